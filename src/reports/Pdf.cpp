/*
 * Paints documents on paged devices and writes them as PDF. Diagramacao measures fonts on the
 * device, cached by family, size and weight. It splits each page's lines into sheets that fit the
 * printable area and gives each text piece its baseline point, and pintaPaginas drives it one page
 * at a time with a QPainter. salvaPdf writes a whole document through escrevePdf, falling back to
 * QPdfWriter and pinta when a font cannot be embedded. SaidaPdf streams pages to PdfPorPaginas as
 * they come, and gathers the document through the base Saida when its first page is refused. Files
 * are written through store::SaidaDeArquivo and confirmed only after the last page.
 */
#include "Pdf.h"

#include "EscritorPdf.h"
#include "store/Arquivos.h"
#include "store/Erros.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace impressao {

void preparaPdfSemTela(const char *programa)
{
    // A platform the user has already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // Without a session (a batch job, a service) Qt would warn on standard error that it has no
    // runtime folder; it gets a private one, as a session would give: the user's own, 0700.
    const QByteArray pasta = QFile::encodeName(QDir::tempPath()) + '/' + programa + '-' + QByteArray::number(::getuid());
    struct stat st{};
    // It is used only if it was created or already existed, and lstat, which does not follow a
    // symbolic link, shows a directory owned by this user with no group or other permission bits.
    // Otherwise the variable stays unset.
    if ((::mkdir(pasta.constData(), 0700) == 0 || errno == EEXIST) && ::lstat(pasta.constData(), &st) == 0
        && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        qputenv("XDG_RUNTIME_DIR", pasta);
}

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

// The printable area is taken once, in device pixels at its logical DPI, so the paper and
// orientation must be set before construction.
Diagramacao::Diagramacao(QPagedPaintDevice &dispositivo)
    : dispositivo_(dispositivo), area_(dispositivo.pageLayout().paintRectPixels(dispositivo.logicalDpiX()))
{
}

const Medida &Diagramacao::medida(const QString &familia, int tamanho, bool negrito)
{
    // std::map keeps its elements in place, so a returned reference stays valid after later
    // insertions.
    auto i = medidas_.find({familia, tamanho, negrito});
    if (i == medidas_.end()) {
        Trecho t;
        t.fonte = familia;
        t.tamanho = tamanho;
        t.negrito = negrito;
        Medida m;
        m.fonte = fonteDaImpressao(t, &dispositivo_);
        const QFontMetricsF fm(m.fonte, &dispositivo_);
        // The width of "0" is the unit for pieces placed by column.
        m.zero = fm.horizontalAdvance(QLatin1Char('0'));
        m.ascent = fm.ascent();
        m.altura = fm.height();
        m.entreLinhas = fm.lineSpacing();
        i = medidas_.emplace(std::make_tuple(familia, tamanho, negrito), std::move(m)).first;
    }
    return i->second;
}

const Medida &Diagramacao::medidaDaLinha(const Linha &l)
{
    // A line is as tall as its largest size, its own or a piece's. It is measured in its first
    // piece's family, not bold; an empty line uses Courier New at its own size.
    int tamanho = l.tamanho;
    for (const Trecho &t : l.trechos)
        tamanho = std::max(tamanho, t.tamanho);
    return medida(l.trechos.isEmpty() ? QStringLiteral("Courier New") : l.trechos.front().fonte, tamanho, false);
}

QVector<Diagramacao::Folha> Diagramacao::folhas(const Documento &documento)
{
    QVector<Folha> r;
    const qreal altura = area_.height();
    for (int p = 0; p < documento.paginas.size(); ++p) {
        const auto &linhas = documento.paginas[p].linhas;
        Folha folha{p, 0, 0};
        qreal y = 0;
        for (int i = 0; i < linhas.size(); ++i) {
            const Medida &m = medidaDaLinha(linhas[i]);
            if (y + m.altura > altura && y > 0) {
                folha.fim = i;
                r.push_back(folha);
                folha = Folha{p, i, i};
                y = 0;
            }
            y += m.entreLinhas;
        }
        // A page with no lines still yields one empty sheet, which prints blank.
        folha.fim = int(linhas.size());
        r.push_back(folha);
    }
    return r;
}

void Diagramacao::percorre(const Documento &documento, const Folha &folha, const Visita &visita)
{
    const auto &linhas = documento.paginas[folha.pagina].linhas;
    // y counts from the top of the sheet, not of the page.
    qreal y = 0;
    for (int i = folha.inicio; i < folha.fim; ++i) {
        const Linha &linha = linhas[i];
        const Medida &daLinha = medidaDaLinha(linha);
        qreal x = 0;
        for (qsizetype n = 0; n < linha.trechos.size(); ++n) {
            const Trecho &t = linha.trechos[n];
            const Medida &m = medida(t.fonte, t.tamanho, t.negrito);
            if (t.porColuna)
                x = t.celula * m.zero;
            // The baseline uses the line's ascent, so pieces of different sizes on one line share
            // it.
            visita(t, m, QPointF(x, y + daLinha.ascent));
            // The advance is measured only when the next piece follows on from this one.
            if (n + 1 < linha.trechos.size() && !linha.trechos[n + 1].porColuna)
                x += QFontMetricsF(m.fonte, &dispositivo_).horizontalAdvance(t.texto);
        }
        y += daLinha.entreLinhas;
    }
}

namespace {

// Paints `paginas` pages, each given alone as a document of one page by `umaPagina`.
bool pintaPaginas(int orientacao, int paginas, const std::function<Documento(int)> &umaPagina,
                  QPagedPaintDevice &impressora, const Progresso &progresso)
{
    // Set before the painter begins, so Diagramacao reads the printable area in this orientation.
    impressora.setPageOrientation(orientacao == Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&impressora))
        throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
    // One Diagramacao serves all pages, so font measures are cached across them.
    Diagramacao diagramacao(impressora);
    bool primeira = true;
    for (int pagina = 0; pagina < paginas; ++pagina) {
        // Before each page the function is told how many pages are done. Stopping ends the painter
        // and returns false, and what was painted stays.
        if (progresso && !progresso(pagina)) {
            p.end();
            return false;
        }
        // Only one page is held at a time. Its sheets all have pagina 0, which matches this
        // one-page document.
        const Documento documento = umaPagina(pagina);
        for (const auto &folha : diagramacao.folhas(documento)) {
            // A new sheet is started before every sheet except the very first.
            if (!primeira && !impressora.newPage())
                throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
            primeira = false;
            diagramacao.percorre(documento, folha, [&](const Trecho &t, const Medida &m, QPointF base) {
                p.setFont(m.fonte);
                p.drawText(base, t.texto);
            });
        }
    }
    p.end();
    return true;
}

} // namespace

bool pinta(const Documento &documento, QPagedPaintDevice &impressora, const Progresso &progresso)
{
    return pintaPaginas(
        documento.orientacao, int(documento.paginas.size()),
        [&](int i) {
            Documento d;
            d.orientacao = documento.orientacao;
            d.paginas.push_back(documento.paginas.at(i));
            return d;
        },
        impressora, progresso);
}

bool pinta(const PaginasGuardadas &paginas, QPagedPaintDevice &impressora, const Progresso &progresso)
{
    return pintaPaginas(
        paginas.orientacao(), paginas.quantidade(), [&](int i) { return paginas.documentoDaPagina(i); }, impressora,
        progresso);
}

bool salvaPdf(const PaginasGuardadas &paginas, const QString &caminho, const Progresso &progresso)
{
    // Goes through SaidaPdf, so only one page is unpacked at a time and the file is confirmed only
    // in termina.
    SaidaPdf saida(caminho);
    saida.inicia(paginas.orientacao());
    for (int i = 0; i < paginas.quantidade(); ++i) {
        if (progresso && !progresso(i)) {
            // Dropping the output removes the unfinished file.
            saida.cancela();
            return false;
        }
        saida.pagina(paginas.pagina(i));
    }
    saida.termina({});
    return true;
}

namespace {

// Runs `f`, which writes through `saida`'s device: a write that failed is said with its cause
// (a full disk) rather than as the writer's bare failure.
template<typename F>
auto escrevendo(store::SaidaDeArquivo &saida, F &&f)
{
    try {
        return f();
    } catch (const store::ErroBanco &) {
        // When confereEscrita returns normally, the writer's own error goes on unchanged.
        saida.confereEscrita();
        throw;
    }
}

} // namespace

bool salvaPdf(const Documento &documento, const QString &caminho, const Progresso &progresso,
              store::SaidaDeArquivo::Substituir substituir)
{
    store::SaidaDeArquivo saida(caminho, substituir);
    ResultadoPdf resultado =
        escrevendo(saida, [&] { return escrevePdf(documento, *saida.dispositivo(), progresso); });
    if (resultado == ResultadoPdf::FonteNaoSuportada) {
        // A font the writer cannot embed: Qt's own PDF output takes it.
        saida.recomeca();
        QPdfWriter pdf(saida.dispositivo());
        pdf.setResolution(1200);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setCreator(QStringLiteral("Pravel"));
        resultado = pinta(documento, pdf, progresso) ? ResultadoPdf::Completo : ResultadoPdf::Interrompido;
    }
    if (resultado != ResultadoPdf::Completo)
        return false;   // the new file goes with `saida`
    // Only a complete file is confirmed and takes the place of an existing one.
    saida.confirma();
    return true;
}

// State of one file between inicia and termina or cancela: paginas counts the pages already
// streamed, and reunindo is set when the first page was refused.
struct SaidaPdf::Escrita {
    std::unique_ptr<store::SaidaDeArquivo> saida;
    int orientacao;
    std::unique_ptr<PdfPorPaginas> pdf;
    int paginas = 0;
    bool reunindo = false;   // gathered whole by the base class instead
};

SaidaPdf::SaidaPdf(QString caminho, store::SaidaDeArquivo::Substituir substituir)
    : caminho_(std::move(caminho)), substituir_(substituir)
{
}

SaidaPdf::~SaidaPdf()
{
    // A file left unfinished goes away with the object.
    cancela();
}

void SaidaPdf::inicia(int orientacao)
{
    // A file still open from an earlier document is dropped first.
    cancela();
    escrita_ = std::make_unique<Escrita>();
    escrita_->orientacao = orientacao;
    try {
        escrita_->saida = std::make_unique<store::SaidaDeArquivo>(caminho_, substituir_);
    } catch (...) {
        escrita_.reset();
        throw;
    }
    escrita_->pdf = std::make_unique<PdfPorPaginas>(*escrita_->saida->dispositivo(), orientacao);
}

void SaidaPdf::pagina(Pagina &&pagina)
{
    if (!escrita_)
        throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
    if (!escrita_->reunindo) {
        // When the writer accepts the page, it is counted and streaming goes on.
        if (escrevendo(*escrita_->saida, [&] { return escrita_->pdf->pagina(pagina); })) {
            ++escrita_->paginas;
            return;
        }
        // Only a refusal of the first page can switch to gathering. Once pages are in the file, a
        // refusal is raised as an error.
        if (escrita_->paginas > 0)
            throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
        escrita_->reunindo = true;
        // From here every page goes to the base class, started with the same orientation.
        Saida::inicia(escrita_->orientacao);
    }
    Saida::pagina(std::move(pagina));
}

void SaidaPdf::termina(const QMap<QString, int> &propriedades)
{
    if (!escrita_)
        return;
    // The streamed attempt is released first, so none of its output remains while the base class
    // finishes with the gathered pages.
    if (escrita_->reunindo) {
        escrita_.reset();
        Saida::termina(propriedades);
        return;
    }
    try {
        // Any failure in finishing or confirming drops the file, and the error still reaches the
        // caller.
        escrevendo(*escrita_->saida, [&] { escrita_->pdf->termina(); });
        escrita_->saida->confirma();
    } catch (...) {
        cancela();
        throw;
    }
    escrita_.reset();
}

void SaidaPdf::cancela()
{
    if (escrita_) {
        // The writer is released before the output it writes through.
        escrita_->pdf.reset();
        escrita_.reset();   // the new file is removed with its output
    }
    Saida::cancela();
}

void SaidaPdf::entrega(const Documento &documento)
{
    // The whole document is written at once, with no progress and with this object's replacing
    // rule; its result is not checked.
    salvaPdf(documento, caminho_, {}, substituir_);
}

} // namespace impressao
