/*
 * Helpers the windows share. mostraModal shows a widget as an application-modal top-level window,
 * runs a local event loop until a filter sees it hide or close, and then deletes it. fechaJanela
 * closes either the work-area frame or the widget itself, and the key helpers bind shortcuts that
 * act from any child control. The programa namespace keeps a flag and a replaceable handler for
 * ending the program.
 */
#include "Janelas.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QShortcut>
#include <QWidget>

namespace {

class AoFechar : public QObject {
public:
    AoFechar(QWidget *alvo, QEventLoop *laco) : QObject(alvo), laco_(laco) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close)
            QMetaObject::invokeMethod(laco_, "quit", Qt::QueuedConnection);
        return false;
    }

private:
    QEventLoop *laco_;
};

} // namespace

void mostraModal(QWidget *janela, QWidget *dono)
{
    // The window can be deleted while the loop runs. The guard then turns null, so the checks and
    // the delete below do nothing.
    QPointer<QWidget> guarda(janela);
    janela->setParent(dono, Qt::Window | Qt::Dialog);
    janela->setWindowModality(Qt::ApplicationModal);
    // Closing must not delete the window under the running loop; it is deleted below, once the
    // loop has returned.
    janela->setAttribute(Qt::WA_DeleteOnClose, false);
    QEventLoop laco;
    janela->installEventFilter(new AoFechar(janela, &laco));
    janela->show();
    janela->activateWindow();
    // If the window is already gone or hidden right after show, no Hide or Close would arrive to
    // end the loop, so the loop is not entered.
    if (guarda && guarda->isVisible())
        laco.exec(QEventLoop::DialogExec);
    delete guarda.data();
    // The owner is the window the user goes back to.
    if (dono && dono->window()->isVisible())
        dono->window()->activateWindow();
}

void fechaJanela(QWidget *janela)
{
    // Inside the work area the widget sits in a QMdiSubWindow, and closing that frame removes the
    // whole entry rather than only its contents.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget()))
        sub->close();
    else
        janela->close();
}

void teclaDaJanela(QWidget *janela, const QKeySequence &tecla, std::function<void()> acao)
{
    auto *atalho = new QShortcut(tecla, janela);
    atalho->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(atalho, &QShortcut::activated, janela, std::move(acao));
}

void teclaDoBotao(QWidget *janela, int tecla, QWidget *botao, std::function<void()> acao)
{
    teclaDaJanela(janela, QKeySequence(tecla), [botao, acao = std::move(acao)] {
        // Only the enabled state is checked, not visibility, so an enabled but hidden button's key
        // still acts.
        if (botao->isEnabled())
            acao();
    });
}

void nomeia(QWidget *controle, const char *nome, const QString &acessivel)
{
    controle->setObjectName(QString::fromUtf8(nome));
    controle->setAccessibleName(acessivel);
}

QLabel *rotuloDe(const QString &texto, QWidget *campo, QWidget *pai)
{
    auto *rotulo = new QLabel(texto, pai);
    rotulo->setBuddy(campo);
    return rotulo;
}

void alargaParaOTitulo(QWidget *janela)
{
    QFont negrito = QApplication::font("QMdiSubWindowTitleBar");
    negrito.setBold(true);
    const QSize tamanho = janela->sizeHint();
    // 160 pixels are kept for the icon and the three buttons, and the width never drops below the
    // size hint. For example, a 300-wide hint and a 240-pixel title give 400; the height stays the
    // hint's.
    janela->resize(qMax(tamanho.width(), QFontMetrics(negrito).horizontalAdvance(janela->windowTitle()) + 160),
                   tamanho.height());
}

std::unique_ptr<QProgressDialog> janelaDeProgresso(const QString &titulo, const QString &texto, int maximo,
                                                   QWidget *dono)
{
    auto janela = std::make_unique<QProgressDialog>(texto, QStringLiteral("Cancelar"), 0, maximo, dono);
    janela->setObjectName(QStringLiteral("dlgProgresso"));
    janela->setWindowTitle(titulo);
    janela->setWindowModality(Qt::WindowModal);
    janela->setMinimumDuration(400);
    alargaParaOTitulo(janela.get());
    return janela;
}

namespace programa {

namespace {
bool foiEncerrado = false;
std::function<void()> &encerramento()
{
    static std::function<void()> f;
    return f;
}
} // namespace

void encerra()
{
    // Set before the handler runs, so code that checks encerrado() while the program is ending
    // already sees true.
    foiEncerrado = true;
    if (encerramento())
        encerramento()();
    else
        QCoreApplication::exit(0);
}

void defineEncerramento(std::function<void()> f)
{
    encerramento() = std::move(f);
}

bool encerrado()
{
    return foiEncerrado;
}

void reinicia()
{
    // Clears the flag only; the handler given to defineEncerramento stays in place.
    foiEncerrado = false;
}

} // namespace programa
