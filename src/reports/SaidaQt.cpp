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

QFont fonteDo(const Trecho &t, QPaintDevice *dispositivo)
{
    QFont f(t.fonte);
    // "Courier New" is matched by fontconfig to Liberation Mono, which has the same metrics.
    f.setFamilies({t.fonte, QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(t.tamanho);
    f.setBold(t.negrito);
    return QFont(f, dispositivo);
}

QFont fonteDaLinha(const Linha &l, QPaintDevice *dispositivo)
{
    Trecho t;
    t.fonte = l.trechos.isEmpty() ? QStringLiteral("Courier New") : l.trechos.front().fonte;
    t.tamanho = l.tamanho;
    for (const Trecho &tr : l.trechos)
        t.tamanho = std::max(t.tamanho, tr.tamanho);
    return fonteDo(t, dispositivo);
}

} // namespace

bool pinta(const Documento &documento, QPrinter &impressora, const Progresso &progresso)
{
    impressora.setPageOrientation(documento.orientacao == Paisagem ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&impressora))
        throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
    const QRectF area = impressora.pageLayout().paintRectPixels(impressora.resolution());
    const qreal altura = area.height();
    bool primeira = true;
    int feitas = 0;
    for (const Pagina &pagina : documento.paginas) {
        if (progresso && !progresso(feitas++)) {
            p.end();
            return false;
        }
        if (!primeira && !impressora.newPage())
            throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
        primeira = false;
        qreal y = 0;
        for (const Linha &linha : pagina.linhas) {
            const QFontMetricsF medidaLinha(fonteDaLinha(linha, &impressora), &impressora);
            if (y + medidaLinha.height() > altura && y > 0) {
                // More lines than the paper holds: go on on a further sheet, losing nothing.
                impressora.newPage();
                y = 0;
            }
            qreal x = 0;
            for (const Trecho &t : linha.trechos) {
                const QFont f = fonteDo(t, &impressora);
                const QFontMetricsF m(f, &impressora);
                if (t.porColuna)
                    x = t.celula * m.horizontalAdvance(QLatin1Char('0'));
                p.setFont(f);
                p.drawText(QPointF(x, y + medidaLinha.ascent()), t.texto);
                x += m.horizontalAdvance(t.texto);
            }
            y += medidaLinha.lineSpacing();
        }
    }
    p.end();
    return true;
}

bool salvaPdf(const Documento &documento, const QString &caminho, const Progresso &progresso)
{
    const QString parcial = caminho + QStringLiteral(".parcial");
    bool completo = false;
    {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(parcial);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setCreator(QStringLiteral("Pravel"));
        try {
            completo = pinta(documento, pdf, progresso);
        } catch (...) {
            QFile::remove(parcial);
            throw;
        }
    }
    if (!completo) {
        QFile::remove(parcial);
        return false;
    }
    store::substituiAtomicamente(parcial, caminho);
    return true;
}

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
