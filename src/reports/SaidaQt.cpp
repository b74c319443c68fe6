#include "SaidaQt.h"

#include "common/Mensagens.h"
#include "store/Arquivos.h"
#include "store/Erros.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

namespace impressao {

namespace {

// A progress window for documents long enough to take a while; it lets the user stop.
class ProgressoNaTela {
public:
    ProgressoNaTela(const QString &texto, int paginas, QWidget *dono)
    {
        if (paginas < 20)
            return;
        janela_ = std::make_unique<QProgressDialog>(texto, QStringLiteral("Cancelar"), 0, paginas, dono);
        janela_->setWindowTitle(QStringLiteral("Pravel"));
        janela_->setWindowModality(Qt::WindowModal);
        janela_->setMinimumDuration(400);
    }
    ~ProgressoNaTela()
    {
        if (janela_)
            janela_->setValue(janela_->maximum());
    }
    Progresso funcao()
    {
        if (!janela_)
            return {};
        return [this](int feitas) {
            janela_->setValue(feitas);
            return !janela_->wasCanceled();
        };
    }

private:
    std::unique_ptr<QProgressDialog> janela_;
};

} // namespace

void SaidaQt::entrega(const Documento &documento)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw store::ErroBanco(ErroSemImpressora, QStringLiteral("Nenhuma impressora disponível."));
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setPageSize(QPageSize(QPageSize::A4));
    impressora.setPageOrientation(documento.orientacao == Paisagem ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    QPrintPreviewDialog previa(&impressora, QApplication::activeWindow());
    previa.setWindowTitle(QStringLiteral("Visualizar impressão"));
    if (const QScreen *tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        previa.resize(area.width() * 9 / 10, area.height() * 9 / 10);
        previa.move(area.center() - previa.rect().center());
    }
    previa.setWindowState(previa.windowState() | Qt::WindowMaximized);
    QString falha;
    QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, &previa, [&](QPrinter *destino) {
        try {
            ProgressoNaTela progresso(QStringLiteral("Preparando as páginas..."), int(documento.paginas.size()), &previa);
            pinta(documento, *destino, progresso.funcao());
        } catch (const store::ErroBanco &e) {
            falha = QString::number(e.numero()) + QStringLiteral(" - ") + e.texto();
        }
    });
    if (auto *barra = previa.findChild<QToolBar *>()) {
        QAction *primeira = barra->actions().value(0);
        auto *pdf = new QAction(QStringLiteral("Salvar PDF"), barra);
        barra->insertAction(primeira, pdf);
        barra->insertSeparator(primeira);
        pdf->setToolTip(QStringLiteral("Salvar em arquivo PDF"));
        QObject::connect(pdf, &QAction::triggered, &previa, [&] {
            const QString caminho = QFileDialog::getSaveFileName(
                &previa, QStringLiteral("Salvar PDF"),
                QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)).filePath(QStringLiteral("listagem.pdf")),
                QStringLiteral("Documento PDF (*.pdf)"));
            if (caminho.isEmpty())
                return;
            try {
                ProgressoNaTela progresso(QStringLiteral("Gravando o PDF..."), int(documento.paginas.size()), &previa);
                salvaPdf(documento, caminho.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                        ? caminho
                                        : caminho + QStringLiteral(".pdf"),
                         progresso.funcao());
            } catch (const store::ErroBanco &e) {
                msg::MsgBox(QString::number(e.numero()) + QStringLiteral(" - ") + e.texto(), msg::Botoes::Ok,
                            msg::Icone::Critico);
            }
        });
    }
    previa.exec();
    if (!falha.isEmpty())
        throw store::ErroBanco(ErroImpressora, falha);
}

} // namespace impressao
