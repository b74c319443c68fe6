#include "TeclasAoLado.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

TeclasAoLado::TeclasAoLado(QMdiArea *area) : QObject(area), area_(area)
{
    qApp->installEventFilter(this);
}

QWidget *TeclasAoLado::alvoDaTecla(const QKeyEvent *tecla) const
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
    for (QLabel *r : janela->findChildren<QLabel *>())
        if (r->isVisible() && r->buddy() && r->buddy()->isEnabled() && QKeySequence::mnemonic(r->text()) == sequencia)
            return r;
    return nullptr;
}

bool TeclasAoLado::eventFilter(QObject *, QEvent *evento)
{
    if (evento->type() != QEvent::ShortcutOverride && evento->type() != QEvent::KeyPress)
        return false;
    QWidget *alvo = alvoDaTecla(static_cast<QKeyEvent *>(evento));
    if (!alvo)
        return false;
    if (evento->type() == QEvent::ShortcutOverride) {
        // Taken as a key of the window: the menu's shortcut does not run.
        evento->accept();
        return true;
    }
    // As the control's own mnemonic: a button is pressed without moving the focus, a label
    // sends the focus to its field.
    if (auto *botao = qobject_cast<QAbstractButton *>(alvo))
        botao->animateClick();
    else
        static_cast<QLabel *>(alvo)->buddy()->setFocus(Qt::ShortcutFocusReason);
    return true;
}
