#include "SaidaQt.h"

#include "Previa.h"
#include "store/Erros.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QWindow>

namespace impressao {

SaidaQt::SaidaQt() = default;

SaidaQt::~SaidaQt()
{
    fecha();
}

void SaidaQt::inicia(int orientacao)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw store::ErroBanco(ErroSemImpressora, QStringLiteral("Nenhuma impressora disponível."));
    fecha();
    paginas_ = std::make_unique<PaginasGuardadas>(orientacao);
    desdeOInicio_.start();
    desdeAUltimaVista_.start();
}

void SaidaQt::mostra(bool emComposicao)
{
    janela_ = new JanelaPrevia(*paginas_, QApplication::activeWindow(), emComposicao, anunciadas_);
    if (const QScreen *tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        janela_->resize(area.width() * 9 / 10, area.height() * 9 / 10);
        janela_->move(area.center() - janela_->rect().center());
    }
    janela_->setWindowState(janela_->windowState() | Qt::WindowMaximized);
    janela_->setWindowModality(Qt::ApplicationModal);
    janela_->show();
    if (!emComposicao)
        return;
    // The composition goes on as soon as this returns and answers events only now and then:
    // the first sheet is drawn now, once the window system has shown the window at its size.
    QElapsedTimer espera;
    espera.start();
    while (janela_ && janela_->vista->desenhadas() == 0 && espera.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (janela_ && janela_->windowHandle() && janela_->windowHandle()->isExposed())
            janela_->vista->viewport()->repaint();
    }
}

void SaidaQt::pagina(Pagina &&pagina)
{
    if (!paginas_)
        inicia(Retrato);
    paginas_->acrescenta(pagina);
    // A document announced long is shown with its first page; another once it takes a while.
    if (!janela_ && anunciadas_ < PaginasDeUmDocumentoLongo && desdeOInicio_.elapsed() < EsperaAntesDeMostrar)
        return;
    if (!janela_) {
        mostra(true);
    } else if (desdeAUltimaVista_.elapsed() < 100) {
        return;
    } else if (!janela_->isVisible()) {
        // Closed by the user before the end: the rest of the document is not composed.
        fecha();
        throw store::ErroBanco(ImpressaoCancelada, QStringLiteral("Impressão cancelada."));
    }
    janela_->acompanha();
    // The preview is drawn and answers (scrolling, closing) while the composition goes on;
    // being modal, it is the only window that takes input meanwhile.
    QCoreApplication::processEvents();
    desdeAUltimaVista_.start();
}

void SaidaQt::termina(const QMap<QString, int> &)
{
    if (!paginas_)
        return;
    if (!janela_)
        mostra(false);
    else
        janela_->composicaoTerminada();
    if (janela_->isVisible()) {
        QEventLoop espera;
        QObject::connect(janela_, &QDialog::finished, &espera, &QEventLoop::quit);
        espera.exec();
    }
    const QString falha = janela_ ? janela_->falha() : QString();
    fecha();
    anunciadas_ = 0;
    if (!falha.isEmpty())
        throw store::ErroBanco(ErroImpressora, falha);
}

void SaidaQt::cancela()
{
    fecha();
    anunciadas_ = 0;
}

void SaidaQt::fecha()
{
    delete janela_.data();
    janela_ = nullptr;
    paginas_.reset();
}

void SaidaQt::entrega(const Documento &documento)
{
    // A document already whole: nothing is being composed, so it is shown once, with its total.
    inicia(documento.orientacao);
    for (const Pagina &p : documento.paginas)
        paginas_->acrescenta(p);
    termina(documento.propriedades);
}

} // namespace impressao
