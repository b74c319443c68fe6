/*
 * Writes a PDF by hand, object by object, from a laid-out Documento. Diagramacao places each text
 * piece; Escritor turns each sheet into a compressed content stream and a page object. At the end
 * it embeds a subset of every font used, then writes the page tree, the catalog and the
 * cross-reference table. The catalog, page tree and resources get their numbers first, so that
 * pages can point to them, and are written last. Text uses two-byte codes assigned per font in
 * order of first use, so fonts can only be written after every page. escrevePdf writes a whole
 * document in one call; PdfPorPaginas takes one page at a time and needs termina() to close the
 * file.
 */
#include "EscritorPdf.h"

#include "store/Erros.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QHash>
#include <QIODevice>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRawFont>

#include <hb-subset.h>
#include <zlib.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace impressao {

namespace {

// Big-endian fields of a font table.
quint32 u16(const QByteArray &t, int pos)
{
    // A read outside the table gives 0 rather than failing, so a short or missing table yields
    // zero metrics.
    if (pos < 0 || pos + 2 > t.size())
        return 0;
    return (quint32(quint8(t[pos])) << 8) | quint8(t[pos + 1]);
}

// Reads the same two bytes as signed: 0xFFFF gives -1.
qint32 s16(const QByteArray &t, int pos)
{
    return qint16(quint16(u16(t, pos)));
}

void poe16(QByteArray &b, quint32 v)
{
    b.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

void poe32(QByteArray &b, quint32 v)
{
    poe16(b, v >> 16);
    poe16(b, v & 0xFFFF);
}

// A number in thousandths, written as PDF writes decimals ("12.5", "-3", "0.001").
void milesimos(QByteArray &b, qint64 v)
{
    // The sign is written first and v is made positive, so / and % below give non-negative parts.
    // Examples: 12500 writes "12.5", -3000 writes "-3" and 1 writes "0.001"; trailing zeros of the
    // three decimals are dropped.
    if (v < 0) {
        b.append('-');
        v = -v;
    }
    b.append(QByteArray::number(v / 1000));
    if (const qint64 resto = v % 1000) {
        char casas[5] = {'.', char('0' + resto / 100), char('0' + resto / 10 % 10), char('0' + resto % 10), 0};
        int fim = 4;
        while (casas[fim - 1] == '0')
            --fim;
        b.append(casas, fim);
    }
}

qint64 emMilesimos(qreal v)
{
    // Rounds to the nearest thousandth, with halves going away from zero.
    return qint64(std::llround(v * 1000.0));
}

// Compresses the streams of one file with one deflate state, reset for each stream: a state
// set up anew for each page would map and fault in a quarter of a megabyte every time.
class Compressor {
public:
    Compressor()
    {
        // A failed setup throws the printer error, so no Escritor is ever built without a working
        // compressor.
        if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
    }
    ~Compressor() { deflateEnd(&z_); }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    const QByteArray &comprime(const QByteArray &dados)
    {
        // The output is sized by deflateBound, the most deflate can produce for this input, so a
        // single Z_FINISH call has to end the stream; anything else is reported as a printer
        // error. The returned reference stays valid only until the next call, and fluxo writes it
        // before it compresses again.
        deflateReset(&z_);
        saida_.resize(qsizetype(deflateBound(&z_, uLong(dados.size()))));
        z_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
        z_.avail_in = uInt(dados.size());
        z_.next_out = reinterpret_cast<Bytef *>(saida_.data());
        z_.avail_out = uInt(saida_.size());
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END)
            throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
        saida_.resize(qsizetype(z_.total_out));
        return saida_;
    }

private:
    z_stream z_{};
    QByteArray saida_;
};

// One embedded font: the codes used in the text are assigned in order of first use, one per
// character, and mapped to the font's glyphs when the font is written.
struct FontePdf {
    QRawFont bruta;
    int numero = 0;                            // the resource name /F<numero>
    // A direct table for the basic plane. 0 means "no code yet", which works because code 0 is
    // never handed out.
    std::vector<quint16> codigoBmp = std::vector<quint16>(0x10000, 0);
    QHash<char32_t, quint16> codigoAlem;       // characters beyond the basic plane
    // glifo and caractere grow together and are indexed by the code written in the text, so their
    // size minus one is the number of codes in use.
    std::vector<quint32> glifo{0};             // code → glyph of the whole font (code 0 unused)
    std::vector<char32_t> caractere{0};        // code → the character it prints
    qreal larguraDoZero = 0;                   // advance of "0" in em units

    // Reads the advance of "0" from hmtx, four bytes per entry. numberOfHMetrics (hhea offset 34)
    // caps the glyph index, since glyphs past it share the last advance; unitsPerEm (head offset
    // 18, at least 16) turns the advance into em units. Example: an advance of 1139 with 2048
    // units gives about 0.556.
    void mede()
    {
        const QByteArray head = bruta.fontTable("head"), hhea = bruta.fontTable("hhea"), hmtx = bruta.fontTable("hmtx");
        QChar zero(u'0');
        quint32 g = 0;
        int n = 1;
        bruta.glyphIndexesForChars(&zero, 1, &g, &n);
        g = std::min<quint32>(g, std::max<quint32>(1, u16(hhea, 34)) - 1);
        larguraDoZero = qreal(u16(hmtx, int(g * 4))) / std::max<quint32>(16, u16(head, 18));
    }

    // Returns the character's code, or assigns the next free one and records the font's glyph for
    // it (0, the missing glyph, when the font has none). The first character of a document gets
    // code 1, the next new one 2.
    quint16 codigo(char32_t c)
    {
        quint16 *achado = c < 0x10000 ? &codigoBmp[c] : nullptr;
        if (achado && *achado)
            return *achado;
        if (!achado) {
            const auto i = codigoAlem.constFind(c);
            if (i != codigoAlem.constEnd())
                return *i;
        }
        if (glifo.size() >= 0xFFFF)
            return 0;   // more distinct characters than one font can carry: shown as missing
        QChar unidades[2];
        int n = 0;
        // A character beyond the basic plane is passed as a surrogate pair, and only the first
        // glyph returned is kept.
        if (QChar::requiresSurrogates(c)) {
            unidades[n++] = QChar(QChar::highSurrogate(c));
            unidades[n++] = QChar(QChar::lowSurrogate(c));
        } else {
            unidades[n++] = QChar(char16_t(c));
        }
        quint32 g[2] = {0, 0};
        int glifos = 2;
        bruta.glyphIndexesForChars(unidades, n, g, &glifos);
        const auto novo = quint16(glifo.size());
        glifo.push_back(glifos > 0 ? g[0] : 0);
        caractere.push_back(c);
        if (achado)
            *achado = novo;
        else
            codigoAlem.insert(c, novo);
        return novo;
    }
};

class Escritor {
public:
    // escala_ turns Qt's device units at the writer's resolution into PDF points at 72 per inch:
    // at 1200 dpi it is 0.06. The header's second line holds bytes above 127, the PDF convention
    // that marks the file as binary.
    Escritor(QIODevice &destino, QPdfWriter &medidas)
        : destino_(destino), diagramacao_(medidas), area_(diagramacao_.area()),
          folha_(medidas.pageLayout().fullRectPoints()), escala_(72.0 / medidas.logicalDpiX())
    {
        escreve("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        catalogo_ = reserva();
        paginas_ = reserva();
        recursos_ = reserva();
    }

    // Also enters every font of the document into porNome_. folha uses the font without a null
    // test, so it relies on this having returned true.
    bool fontesSuportadas(const Documento &d)
    {
        for (const Pagina &p : d.paginas)
            for (const Linha &l : p.linhas)
                for (const Trecho &t : l.trechos)
                    if (!fonte(t))
                        return false;
        return true;
    }

    Diagramacao &diagramacao() { return diagramacao_; }
    void folha(const Documento &documento, const Diagramacao::Folha &folha);
    void termina();

private:
    int reserva()
    {
        // -1 marks a number that is reserved but not yet written. Every number is written before
        // termina builds the cross-reference table.
        deslocamentos_.push_back(-1);
        return int(deslocamentos_.size()) - 1;
    }

    void escreve(const QByteArray &b)
    {
        // posicao_ counts the bytes written, which gives each object's offset for the
        // cross-reference table. A short write throws.
        if (destino_.write(b) != b.size())
            throw store::ErroBanco(ErroImpressora, QStringLiteral("Erro de impressora."));
        posicao_ += b.size();
    }

    void objeto(int numero, const QByteArray &corpo)
    {
        deslocamentos_[numero] = posicao_;
        escreve(QByteArray::number(numero) + " 0 obj\n" + corpo + "\nendobj\n");
    }

    int objeto(const QByteArray &corpo)
    {
        const int n = reserva();
        objeto(n, corpo);
        return n;
    }

    int fluxo(const QByteArray &dados)
    {
        // Length is the compressed size; the stream bytes go out as they are, between "stream" and
        // "endstream".
        const QByteArray &comprimido = compressor_.comprime(dados);
        const int n = reserva();
        deslocamentos_[n] = posicao_;
        escreve(QByteArray::number(n) + " 0 obj\n<< /Length " + QByteArray::number(comprimido.size())
                + " /Filter /FlateDecode >>\nstream\n");
        escreve(comprimido);
        escreve("\nendstream\nendobj\n");
        return n;
    }

    // The embedded font of a text piece; null when its font has no TrueType outlines.
    FontePdf *fonte(const Trecho &t)
    {
        // The key is the family plus boldness only, so all sizes of a font share one entry.
        const QString chave = t.fonte + QLatin1String(t.negrito ? "|b" : "|");
        auto i = porNome_.find(chave);
        if (i != porNome_.end())
            return i->second;
        const QRawFont bruta = QRawFont::fromFont(diagramacao_.medida(t.fonte, t.tamanho, t.negrito).fonte);
        FontePdf *f = nullptr;
        // Only fonts with glyf and loca tables, that is TrueType outlines, can be embedded as
        // CIDFontType2; any other font is cached as null.
        if (bruta.isValid() && !bruta.fontTable("glyf").isEmpty() && !bruta.fontTable("loca").isEmpty()) {
            const QString arquivo = bruta.familyName() + QLatin1Char('|') + bruta.styleName();
            // Requests that resolve to the same family and style share one FontePdf, so a
            // substituted font is embedded only once.
            auto &unica = porArquivo_[arquivo];
            if (!unica) {
                unica = std::make_unique<FontePdf>();
                unica->bruta = bruta;
                unica->mede();
                // numero is the count after insertion, so fonts are numbered 1, 2, … in order of
                // first use.
                unica->numero = int(porArquivo_.size());
            }
            f = unica.get();
        }
        porNome_.emplace(chave, f);
        return f;
    }

    int escreveFonte(FontePdf &f);

    QIODevice &destino_;
    Compressor compressor_;
    Diagramacao diagramacao_;
    QRectF area_;
    QRect folha_;
    qreal escala_ = 0;
    qint64 posicao_ = 0;
    std::vector<qint64> deslocamentos_{0};   // object number → place in the file (0 unused)
    int catalogo_ = 0, paginas_ = 0, recursos_ = 0;
    std::vector<int> folhas_;
    std::map<QString, FontePdf *> porNome_;
    std::map<QString, std::unique_ptr<FontePdf>> porArquivo_;
};

void Escritor::folha(const Documento &documento, const Diagramacao::Folha &folha)
{
    // Builds one sheet's content stream. Font and size are written only when they change, each
    // position is written relative to the previous piece, and each character is written as its
    // two-byte code.
    QByteArray c;
    c.reserve(40000);
    const FontePdf *fonteAtual = nullptr;
    int tamanhoAtual = 0;
    qint64 ultimoX = 0, ultimoY = 0;
    c.append("BT\n");
    diagramacao_.percorre(documento, folha, [&](const Trecho &t, const Medida &m, QPointF base) {
        FontePdf *f = fonte(t);
        if (f != fonteAtual || t.tamanho != tamanhoAtual) {
            // Tf and Tc hold until the next change inside BT…ET, which is why they are written
            // only when the font or the size changes.
            c.append("/F").append(QByteArray::number(f->numero)).append(' ');
            c.append(QByteArray::number(t.tamanho)).append(" Tf ");
            // Glyphs follow one another at the printer's advance, which Qt rounds at each size,
            // rather than at the font's own: the character spacing makes up the difference, so
            // that a long line ends where it does on paper.
            milesimos(c, emMilesimos(m.zero * escala_ - f->larguraDoZero * t.tamanho));
            c.append(" Tc\n");
            fonteAtual = f;
            tamanhoAtual = t.tamanho;
        }
        const qint64 px = emMilesimos((area_.left() + base.x()) * escala_);
        // PDF's y axis runs up from the bottom, so the sheet's height minus the scaled layout
        // position turns the layout's downward y into it.
        const qint64 py = emMilesimos(folha_.height() - (area_.top() + base.y()) * escala_);
        // Td moves from the previous piece's start, and the first piece of the sheet moves from
        // 0,0.
        milesimos(c, px - ultimoX);
        c.append(' ');
        milesimos(c, py - ultimoY);
        c.append(" Td (");
        ultimoX = px;
        ultimoY = py;
        const QChar *s = t.texto.constData();
        const qsizetype tamanhoTexto = t.texto.size();
        for (qsizetype i = 0; i < tamanhoTexto; ++i) {
            char32_t u = s[i].unicode();
            if (s[i].isHighSurrogate() && i + 1 < tamanhoTexto && s[i + 1].isLowSurrogate()) {
                u = QChar::surrogateToUcs4(s[i], s[i + 1]);
                ++i;
            }
            const quint16 codigo = f->codigo(u);
            // Each code is two bytes, high byte first, as Identity-H reads them. Parentheses and
            // backslash are escaped, and a CR byte is written as \r, because a raw line end inside
            // a string is read as a LF.
            for (const char b : {char(codigo >> 8), char(codigo & 0xFF)}) {
                if (b == '(' || b == ')' || b == '\\')
                    c.append('\\').append(b);
                else if (b == '\r')
                    c.append("\\r");
                else
                    c.append(b);
            }
        }
        c.append(") Tj\n");
    });
    c.append("ET\n");
    const int conteudo = fluxo(c);
    // A page names no resources itself: it inherits them from the page tree, its Parent.
    folhas_.push_back(objeto("<< /Type /Page /Parent " + QByteArray::number(paginas_) + " 0 R /Contents "
                             + QByteArray::number(conteudo) + " 0 R >>"));
}

// An sfnt file made of the font's own tables, for the subsetter.
QByteArray arquivoDaFonte(const QRawFont &bruta)
{
    // Tags are in ascending byte order, as the sfnt table directory requires; "OS/2" sorts before
    // the lower-case tags.
    static const char *const etiquetas[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                                            "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};
    QVector<QPair<QByteArray, QByteArray>> tabelas;
    for (const char *e : etiquetas) {
        const QByteArray t = bruta.fontTable(e);
        if (!t.isEmpty())
            tabelas.push_back({QByteArray(e), t});
    }
    const int n = int(tabelas.size());
    // potencia is the largest power of two not above n. Example: 12 tables give potencia 8,
    // expoente 3, searchRange 128 and rangeShift 64.
    int potencia = 1, expoente = 0;
    while (potencia * 2 <= n) {
        potencia *= 2;
        ++expoente;
    }
    QByteArray r;
    poe32(r, 0x00010000);
    poe16(r, quint32(n));
    poe16(r, quint32(potencia * 16));
    poe16(r, quint32(expoente));
    poe16(r, quint32(n * 16 - potencia * 16));
    // Table data starts after the 12-byte header and one 16-byte directory record per table.
    qint64 deslocamento = 12 + 16 * n;
    QByteArray dados;
    for (const auto &[etiqueta, tabela] : tabelas) {
        quint32 soma = 0;
        // Each table is padded to 4 bytes, and its checksum sums the padded bytes as big-endian
        // 32-bit words; the recorded length is the unpadded size.
        QByteArray alinhada = tabela;
        while (alinhada.size() % 4)
            alinhada.append('\0');
        for (int i = 0; i < alinhada.size(); i += 4)
            soma += (quint32(u16(alinhada, i)) << 16) | u16(alinhada, i + 2);
        r.append(etiqueta);
        poe32(r, soma);
        poe32(r, quint32(deslocamento + dados.size()));
        poe32(r, quint32(tabela.size()));
        dados.append(alinhada);
    }
    return r + dados;
}

// The six capital letters that mark an embedded subset, taken from the glyphs it holds so that
// the same document always gives the same file.
QByteArray marcaDoSubconjunto(const FontePdf &f)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayView(reinterpret_cast<const char *>(f.glifo.data()), qsizetype(f.glifo.size() * sizeof(quint32))));
    const QByteArray d = h.result();
    QByteArray marca;
    // Each of the first six hash bytes, modulo 26, picks a letter, and "+" ends the tag before the
    // font name.
    for (int i = 0; i < 6; ++i)
        marca.append(char('A' + quint8(d[i]) % 26));
    return marca + '+';
}

QByteArray hex16(quint32 v)
{
    // Four upper-case hex digits, zero-padded: 0x41 gives "0041".
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

// Writes the font file stream, the code-to-glyph map, a ToUnicode CMap, the descriptor, the CID
// font and the Type0 font, and returns the Type0 font's number. mil scales font units to
// thousandths of an em; 1854 in 2048 units gives 905.
int Escritor::escreveFonte(FontePdf &f)
{
    const QByteArray head = f.bruta.fontTable("head");
    const QByteArray hhea = f.bruta.fontTable("hhea");
    const QByteArray hmtx = f.bruta.fontTable("hmtx");
    const QByteArray os2 = f.bruta.fontTable("OS/2");
    const qreal unidades = std::max<quint32>(16, u16(head, 18));
    auto mil = [&](qint32 v) { return QByteArray::number(qRound(v * 1000.0 / unidades)); };

    // The subset: the glyphs of the codes used, renumbered by the subsetter.
    const QByteArray arquivo = arquivoDaFonte(f.bruta);
    // The blob reads arquivo's bytes without copying them, so arquivo must outlive the blob and
    // the face; both are destroyed below, while arquivo is still in scope.
    hb_blob_t *blob = hb_blob_create(arquivo.constData(), unsigned(arquivo.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                     nullptr);
    hb_face_t *face = hb_face_create(blob, 0);
    hb_subset_input_t *entrada = hb_subset_input_create_or_fail();
    if (entrada) {
        hb_set_t *glifos = hb_subset_input_glyph_set(entrada);
        // Every glyph of the codes in use is kept, including glyph 0 from the unused code 0.
        for (quint32 g : f.glifo)
            hb_set_add(glifos, g);
    }
    hb_subset_plan_t *plano = entrada ? hb_subset_plan_create_or_fail(face, entrada) : nullptr;
    hb_face_t *subconjunto = plano ? hb_subset_plan_execute_or_fail(plano) : nullptr;
    QByteArray fonteEmbutida;
    QByteArray mapa;
    if (subconjunto) {
        hb_blob_t *saida = hb_face_reference_blob(subconjunto);
        unsigned tamanho = 0;
        const char *dados = hb_blob_get_data(saida, &tamanho);
        fonteEmbutida = QByteArray(dados, qsizetype(tamanho));
        hb_blob_destroy(saida);
        const hb_map_t *novos = hb_subset_plan_old_to_new_glyph_mapping(plano);
        // The map is written in code order, two bytes per code, giving each code its renumbered
        // glyph; a glyph the plan dropped maps to 0.
        for (quint32 g : f.glifo) {
            const hb_codepoint_t novo = hb_map_get(novos, g);
            poe16(mapa, novo == HB_MAP_VALUE_INVALID ? 0 : novo);
        }
        hb_face_destroy(subconjunto);
    }
    // Each HarfBuzz object is freed only when its creation succeeded, since any of the steps above
    // can fail.
    if (plano)
        hb_subset_plan_destroy(plano);
    if (entrada)
        hb_subset_input_destroy(entrada);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    if (fonteEmbutida.isEmpty()) {
        // The subsetter refused the font: embed it whole, each code naming its own glyph.
        fonteEmbutida = arquivo;
        mapa.clear();
        for (quint32 g : f.glifo)
            poe16(mapa, g);
    }

    QString familia = f.bruta.familyName() + (f.bruta.weight() >= QFont::Bold ? QStringLiteral("-Bold") : QString());
    // The name is written as a PDF name without escapes, so spaces are taken out.
    familia.remove(QLatin1Char(' '));
    const QByteArray nome = marcaDoSubconjunto(f) + familia.toLatin1();
    const int arquivoFonte = fluxo(fonteEmbutida);
    const int mapaGlifos = fluxo(mapa);

    // Widths in thousandths of the text size, from the font's horizontal metrics.
    const quint32 metricas = std::max<quint32>(1, u16(hhea, 34));
    QByteArray larguras = "[1 [";
    for (size_t c = 1; c < f.glifo.size(); ++c) {
        const quint32 g = std::min(f.glifo[c], metricas - 1);
        larguras.append(mil(qint32(u16(hmtx, int(g * 4))))).append(' ');
    }
    larguras.append("]]");

    // The text each code stands for, so that readers can copy and search it.
    QByteArray unicode = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar block holds at most 100 entries, so the codes are written in groups of 100.
    for (size_t inicio = 1; inicio < f.glifo.size(); inicio += 100) {
        const size_t fim = std::min(f.glifo.size(), inicio + 100);
        unicode.append(QByteArray::number(quint64(fim - inicio))).append(" beginbfchar\n");
        for (size_t c = inicio; c < fim; ++c) {
            const char32_t u = f.caractere[c];
            // A character beyond the basic plane is written as its UTF-16 surrogate pair, as
            // ToUnicode expects.
            QByteArray destino = QChar::requiresSurrogates(u)
                                     ? hex16(QChar::highSurrogate(u)) + hex16(QChar::lowSurrogate(u))
                                     : hex16(u);
            unicode.append('<').append(hex16(quint32(c))).append("> <").append(destino).append(">\n");
        }
        unicode.append("endbfchar\n");
    }
    unicode.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    const int paraUnicode = fluxo(unicode);

    // Cap height comes from OS/2 version 2 or later (sCapHeight at offset 88). An older or missing
    // OS/2 table falls back to the ascender.
    const qint32 altura = os2.size() >= 90 && u16(os2, 0) >= 2 ? s16(os2, 88) : s16(hhea, 4);
    const int descritor = objeto(
        "<< /Type /FontDescriptor /FontName /" + nome + " /Flags 5 /FontBBox [" + mil(s16(head, 36)) + ' '
        + mil(s16(head, 38)) + ' ' + mil(s16(head, 40)) + ' ' + mil(s16(head, 42)) + "] /ItalicAngle 0 /Ascent "
        + mil(s16(hhea, 4)) + " /Descent " + mil(s16(hhea, 6)) + " /CapHeight " + mil(altura)
        + " /StemV 80 /FontFile2 " + QByteArray::number(arquivoFonte) + " 0 R >>");
    const int descendente = objeto(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + nome
        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
        + QByteArray::number(descritor) + " 0 R /W " + larguras + " /CIDToGIDMap " + QByteArray::number(mapaGlifos)
        + " 0 R >>");
    return objeto("<< /Type /Font /Subtype /Type0 /BaseFont /" + nome + " /Encoding /Identity-H /DescendantFonts ["
                  + QByteArray::number(descendente) + " 0 R] /ToUnicode " + QByteArray::number(paraUnicode)
                  + " 0 R >>");
}

// Runs after every page, when all codes are known. A font with no code in use (glifo holds only
// the unused 0) is left out of the resources. Then the reserved resources, page tree and catalog
// are written, followed by an info dictionary and the cross-reference table.
void Escritor::termina()
{
    QByteArray fontes;
    for (auto &[arquivo, f] : porArquivo_) {
        if (f->glifo.size() > 1)
            fontes.append("/F" + QByteArray::number(f->numero) + ' ' + QByteArray::number(escreveFonte(*f)) + " 0 R ");
    }
    objeto(recursos_, "<< /Font << " + fontes + ">> >>");
    QByteArray filhas;
    for (int f : folhas_)
        filhas.append(QByteArray::number(f)).append(" 0 R ");
    objeto(paginas_, "<< /Type /Pages /Kids [" + filhas + "] /Count " + QByteArray::number(qsizetype(folhas_.size()))
                         + " /Resources " + QByteArray::number(recursos_) + " 0 R /MediaBox [0 0 "
                         + QByteArray::number(folha_.width()) + ' ' + QByteArray::number(folha_.height()) + "] >>");
    objeto(catalogo_, "<< /Type /Catalog /Pages " + QByteArray::number(paginas_) + " 0 R >>");
    const int info = objeto("<< /Creator (Pravel) /Producer (Pravel) >>");
    const qint64 xref = posicao_;
    // Object numbers are dense from 0, so one subsection covers them all. Each entry is exactly 20
    // bytes: a ten-digit offset, a space, the generation, a space, the type, a space and a
    // newline.
    QByteArray tabela = "xref\n0 " + QByteArray::number(qsizetype(deslocamentos_.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < deslocamentos_.size(); ++i)
        tabela.append(QByteArray::number(deslocamentos_[i]).rightJustified(10, '0')).append(" 00000 n \n");
    tabela.append("trailer\n<< /Size " + QByteArray::number(qsizetype(deslocamentos_.size())) + " /Root "
                  + QByteArray::number(catalogo_) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n"
                  + QByteArray::number(xref) + "\n%%EOF\n");
    escreve(tabela);
}

} // namespace

// The measures and the paper of Qt's PDF output at the printer's resolution; never painted on.
struct Medidas {
    // Qt's writer serves only for its page layout and its metrics; whatever it would write goes to
    // an in-memory buffer.
    QBuffer nada;
    QPdfWriter pdf{&nada};
    explicit Medidas(int orientacao)
    {
        // At 1200 dpi, escala_ comes to 0.06 points per device unit.
        pdf.setResolution(1200);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(orientacao == Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
};

// Member order matters: medidas is built before escritor, which takes its writer.
struct PdfPorPaginas::Dados {
    Medidas medidas;
    Escritor escritor;
    Documento umaPagina;   // the page being written, as a document of one page
    Dados(QIODevice &destino, int orientacao) : medidas(orientacao), escritor(destino, medidas.pdf)
    {
        umaPagina.orientacao = orientacao;
        umaPagina.paginas.resize(1);
    }
};

PdfPorPaginas::PdfPorPaginas(QIODevice &destino, int orientacao)
    : d_(std::make_unique<Dados>(destino, orientacao))
{
}

PdfPorPaginas::~PdfPorPaginas() = default;

// Lays out and writes one page as a one-page document. It returns false, with nothing written,
// when one of the page's fonts cannot be embedded. Codes stay assigned across pages, because the
// Escritor and its fonts live until termina.
bool PdfPorPaginas::pagina(const Pagina &pagina)
{
    d_->umaPagina.paginas[0] = pagina;
    if (!d_->escritor.fontesSuportadas(d_->umaPagina))
        return false;
    for (const auto &folha : d_->escritor.diagramacao().folhas(d_->umaPagina))
        d_->escritor.folha(d_->umaPagina, folha);
    // Clears the copied page, so its text is not held until the next call.
    d_->umaPagina.paginas[0] = {};
    return true;
}

void PdfPorPaginas::termina()
{
    d_->escritor.termina();
}

// Checks every font before any sheet is written, so FonteNaoSuportada leaves only the header on
// destino. Progress is asked once per page, with the page number, not once per sheet; a false
// answer stops with Interrompido and an unfinished file.
ResultadoPdf escrevePdf(const Documento &documento, QIODevice &destino, const Progresso &progresso)
{
    Medidas medidas(documento.orientacao);
    Escritor escritor(destino, medidas.pdf);
    if (!escritor.fontesSuportadas(documento))
        return ResultadoPdf::FonteNaoSuportada;
    const auto folhas = escritor.diagramacao().folhas(documento);
    int pagina = -1;
    for (const auto &folha : folhas) {
        if (folha.pagina != pagina) {
            pagina = folha.pagina;
            if (progresso && !progresso(pagina))
                return ResultadoPdf::Interrompido;
        }
        escritor.folha(documento, folha);
    }
    escritor.termina();
    return ResultadoPdf::Completo;
}

} // namespace impressao
