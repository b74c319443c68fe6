#include "TeclasAoLado.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>

TeclasAoLado::TeclasAoLado(QMdiArea *area) : QObject(area), area_(area)
{
    qApp->installEventFilter(this);
}

QAbstractButton *TeclasAoLado::botaoDaTecla(const QKeyEvent *tecla) const
{
    if (tecla->modifiers() != Qt::AltModifier)
        return nullptr;
    QMdiSubWindow *janela = area_->activeSubWindow();
    const QWidget *foco = QApplication::focusWidget();
    if (!janela || !foco || !janela->isAncestorOf(foco))
        return nullptr;
    const QKeySequence sequencia(tecla->keyCombination());
    for (QAbstractButton *b : janela->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == sequencia)
            return b;
    return nullptr;
}

bool TeclasAoLado::eventFilter(QObject *, QEvent *evento)
{
    if (evento->type() != QEvent::ShortcutOverride && evento->type() != QEvent::KeyPress)
        return false;
    QAbstractButton *botao = botaoDaTecla(static_cast<QKeyEvent *>(evento));
    if (!botao)
        return false;
    if (evento->type() == QEvent::ShortcutOverride) {
        // Taken as a key of the window: the menu's shortcut does not run.
        evento->accept();
        return true;
    }
    // As the button's own mnemonic: pressed without moving the focus.
    botao->animateClick();
    return true;
}
