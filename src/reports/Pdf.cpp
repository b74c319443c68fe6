#include "Pdf.h"

#include "EscritorPdf.h"
#include "store/Arquivos.h"
#include "store/Erros.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace impressao {

QFont fonteDaImpressao(const Trecho &t, QPaintDevice *dispositivo)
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

namespace {

QFont fonteDaLinha(const Linha &l, QPaintDevice *dispositivo)
{
    Trecho t;
    t.fonte = l.trechos.isEmpty() ? QStringLiteral("Courier New") : l.trechos.front().fonte;
    t.tamanho = l.tamanho;
    for (const Trecho &tr : l.trechos)
        t.tamanho = std::max(t.tamanho, tr.tamanho);
    return fonteDaImpressao(t, dispositivo);
}

} // namespace

bool pinta(const Documento &documento, QPagedPaintDevice &impressora, const Progresso &progresso)
{
    impressora.setPageOrientation(documento.orientacao == Paisagem ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&impressora))
        throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
    const QRectF area = impressora.pageLayout().paintRectPixels(impressora.logicalDpiX());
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
                const QFont f = fonteDaImpressao(t, &impressora);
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
    ResultadoPdf resultado = ResultadoPdf::Interrompido;
    try {
        {
            QFile arquivo(parcial);
            if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
            resultado = escrevePdf(documento, arquivo, progresso);
            if (!arquivo.flush())
                throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
        }
        if (resultado == ResultadoPdf::FonteNaoSuportada) {
            // A font the writer cannot embed: Qt's own PDF output takes it.
            QPdfWriter pdf(parcial);
            pdf.setResolution(1200);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setCreator(QStringLiteral("Pravel"));
            resultado = pinta(documento, pdf, progresso) ? ResultadoPdf::Completo : ResultadoPdf::Interrompido;
        }
    } catch (...) {
        QFile::remove(parcial);
        throw;
    }
    if (resultado != ResultadoPdf::Completo) {
        QFile::remove(parcial);
        return false;
    }
    store::substituiAtomicamente(parcial, caminho);
    return true;
}

} // namespace impressao
