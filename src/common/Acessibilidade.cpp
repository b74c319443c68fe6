#include "Acessibilidade.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace acessibilidade {

namespace {

class JanelaAcessivel : public QAccessibleWidget {
public:
    explicit JanelaAcessivel(QWidget *janela) : QAccessibleWidget(janela, QAccessible::Client) {}

    // The same widget may be a window now and a subwindow's content later: asked each time.
    QAccessible::Role role() const override
    {
        return widget()->isWindow() ? QAccessible::Dialog : QAccessible::Client;
    }
};

// A window class of the program's own built directly on QWidget (Qt's classes have their
// own interfaces).
bool janelaDoPrograma(const QString &classe, QObject *objeto)
{
    if (!objeto || !objeto->isWidgetType() || classe != QLatin1String(objeto->metaObject()->className()))
        return false;
    const QMetaObject *m = objeto->metaObject();
    while (m && m->className()[0] != 'Q')
        m = m->superClass();
    return m == &QWidget::staticMetaObject && m != objeto->metaObject();
}

QAccessibleInterface *fabrica(const QString &classe, QObject *objeto)
{
    if (janelaDoPrograma(classe, objeto))
        return new JanelaAcessivel(static_cast<QWidget *>(objeto));
    return nullptr;
}

} // namespace

void instala()
{
    // Once, however often called.
    [[maybe_unused]] static const bool instalado = [] {
        QAccessible::installFactory(fabrica);
        return true;
    }();
}

void nomeiaExtensao(QToolBar *barra)
{
    if (auto *extensao = barra->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        extensao->setAccessibleName(QStringLiteral("Mais botões"));
}

} // namespace acessibilidade
