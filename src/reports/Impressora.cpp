/*
 * Composes printed documents line by line, hands each finished page to a backend, and turns a
 * finished document into bytes and back. Impressora keeps the current font settings and an open
 * document, opened by the first line or page request with a snapshot of orientation and
 * properties. imprime and linhaVazia fill the current page, and novaPagina and fimDocumento hand
 * it on. The backend's inicia runs only when the first page is handed, so cancelling a document
 * that handed nothing touches no backend. The base Saida gathers pages until termina, then passes
 * the whole document to entrega.
 */
#include "Impressora.h"

#include <QDataStream>
#include <QIODevice>

#include "store/Erros.h"

#include <utility>

namespace impressao {

// Later trechos overwrite earlier ones where they overlap: "abc" at cell 0 then "X" at cell 1
// gives "aXc". A trecho beyond the end is reached by padding spaces first.
QString Linha::texto() const
{
    QString r;
    for (const Trecho &t : trechos) {
        const int inicio = t.celula;
        if (r.size() < inicio)
            r += QString(inicio - r.size(), QLatin1Char(' '));
        r.replace(inicio, t.texto.size(), t.texto);
    }
    return r;
}

namespace {

// The bytes' own mark and version, before the document.
constexpr quint32 MarcaDoDocumento = 0x50524431;   // "PRD1"

} // namespace

QByteArray emBytes(const Documento &documento)
{
    QByteArray bytes;
    QDataStream d(&bytes, QIODevice::WriteOnly);
    d.setVersion(QDataStream::Qt_6_4);
    // Each count is written before its records so that documentoDeBytes can check it against the
    // bytes left before reading them.
    d << MarcaDoDocumento << qint32(documento.orientacao) << documento.propriedades << qint32(documento.paginas.size());
    for (const Pagina &p : documento.paginas) {
        d << qint32(p.linhas.size());
        for (const Linha &l : p.linhas) {
            d << qint32(l.tamanho) << qint32(l.trechos.size());
            for (const Trecho &t : l.trechos)
                d << qint32(t.celula) << t.porColuna << t.texto << t.fonte << qint32(t.tamanho) << t.negrito;
        }
    }
    return bytes;
}

std::optional<Documento> documentoDeBytes(const QByteArray &bytes)
{
    QDataStream d(bytes);
    d.setVersion(QDataStream::Qt_6_4);
    quint32 marca = 0;
    qint32 orientacao = 0, paginas = 0;
    Documento documento;
    d >> marca >> orientacao >> documento.propriedades >> paginas;
    if (marca != MarcaDoDocumento || d.status() != QDataStream::Ok || paginas < 0)
        return std::nullopt;
    // Any stored orientation other than Paisagem reads as Retrato.
    documento.orientacao = orientacao == Paisagem ? Paisagem : Retrato;
    // Each count is checked against the bytes left for records of at least that size: damaged
    // bytes never ask for a huge vector.
    auto quantos = [&](qint32 n, qint64 menorRegistro) {
        // Integer division: with 40 bytes left and records of at least 4 bytes, at most 10 are
        // accepted.
        return d.status() == QDataStream::Ok && n >= 0 && n <= (bytes.size() - d.device()->pos()) / menorRegistro;
    };
    // The smallest encodings: a trecho is a qint32 cell, a bool, two QStrings of at least a 4-byte
    // length each, a qint32 size and a bool, giving 18 bytes.
    constexpr qint64 MenorPagina = 4, MenorLinha = 8, MenorTrecho = 4 + 1 + 4 + 4 + 4 + 1;
    if (!quantos(paginas, MenorPagina))
        return std::nullopt;
    for (qint32 i = 0; i < paginas; ++i) {
        Pagina p;
        qint32 linhas = 0;
        d >> linhas;
        if (!quantos(linhas, MenorLinha))
            return std::nullopt;
        for (qint32 j = 0; j < linhas; ++j) {
            Linha l;
            qint32 tamanho = 0, trechos = 0;
            d >> tamanho >> trechos;
            // Sizes outside 1 to 100 reject the whole bytes, not just the line.
            if (!quantos(trechos, MenorTrecho) || tamanho < 1 || tamanho > 100)
                return std::nullopt;
            l.tamanho = tamanho;
            for (qint32 k = 0; k < trechos; ++k) {
                Trecho t;
                qint32 celula = 0, tamanhoDoTrecho = 0;
                d >> celula >> t.porColuna >> t.texto >> t.fonte >> tamanhoDoTrecho >> t.negrito;
                if (d.status() != QDataStream::Ok || celula < 0 || tamanhoDoTrecho < 1 || tamanhoDoTrecho > 100)
                    return std::nullopt;
                t.celula = celula;
                t.tamanho = tamanhoDoTrecho;
                l.trechos.push_back(t);
            }
            p.linhas.push_back(l);
        }
        documento.paginas.push_back(p);
    }
    // Bytes left over after the last page also mean the bytes are not a document.
    if (d.status() != QDataStream::Ok || !d.atEnd())
        return std::nullopt;
    return documento;
}

QString Documento::texto() const
{
    QStringList paginasTexto;
    for (const Pagina &p : paginas) {
        QStringList linhas;
        for (const Linha &l : p.linhas)
            linhas << l.texto();
        paginasTexto << linhas.join(QLatin1Char('\n'));
    }
    // Between pages comes a line break followed by a form feed.
    return paginasTexto.join(QStringLiteral("\n\f"));
}

void Impressora::defineOrientacao(int orientacao)
{
    if (orientacao != Retrato && orientacao != Paisagem)
        throw store::ErroBanco(ErroPropriedade, QStringLiteral("Orientação de página inválida."));
    orientacao_ = orientacao;
    // An open document takes the new orientation only while nothing of it exists yet. Otherwise
    // the change waits for the next document.
    if (aberto_ && paginasEntregues_ == 0 && atual_.linhas.isEmpty())
        orientacaoAtual_ = orientacao;
}

void Impressora::defineFonte(const QString &nome) { fonte_ = nome; }

void Impressora::defineTamanho(int pontos)
{
    if (pontos <= 0 || pontos > 200)
        throw store::ErroBanco(ErroPropriedade, QStringLiteral("Tamanho de fonte inválido."));
    tamanho_ = pontos;
}

void Impressora::defineNegrito(bool negrito) { negrito_ = negrito; }

void Impressora::definePropriedade(const QString &nome, int valor)
{
    propriedades_[nome] = valor;
    // Properties reach the open document at any time, since they are handed over only at termina.
    if (aberto_)
        propriedadesAtuais_[nome] = valor;
}

Pagina &Impressora::pagina()
{
    // After a document ends, the next request opens a new one.
    if (!aberto_) {
        aberto_ = true;
        iniciado_ = false;
        paginasEntregues_ = 0;
        orientacaoAtual_ = orientacao_;
        propriedadesAtuais_ = propriedades_;
        atual_ = {};
    }
    return atual_;
}

void Impressora::entregaPagina()
{
    if (!iniciado_) {
        iniciado_ = true;
        saida().inicia(orientacaoAtual_);
    }
    ++paginasEntregues_;
    // std::exchange hands the filled page over and leaves an empty one for the following lines.
    saida().pagina(std::exchange(atual_, {}));
}

void Impressora::imprime(const QVector<Item> &itens)
{
    Linha linha;
    int celula = 0;
    bool proximoPorColuna = false;
    for (const Item &item : itens) {
        if (const auto *c = std::get_if<Coluna>(&item)) {
            // Column 1 is cell 0, and numbers below 1 clamp to cell 0. Text after text continues
            // where it ended: "ab" at cell 0 then "c" lands at cell 2.
            celula = std::max(0, c->numero - 1);
            proximoPorColuna = true;
        } else {
            const QString &texto = std::get<QString>(item);
            linha.trechos.push_back({celula, proximoPorColuna, texto, fonte_, tamanho_, negrito_});
            celula += int(texto.size());
            proximoPorColuna = false;
        }
    }
    linha.tamanho = tamanho_;
    pagina().linhas.push_back(std::move(linha));
}

void Impressora::linhaVazia()
{
    Linha linha;
    linha.tamanho = tamanho_;
    pagina().linhas.push_back(linha);
}

void Impressora::novaPagina()
{
    // On a closed printer this opens a document and hands it an empty page.
    pagina();
    entregaPagina();
}

void Impressora::anunciaPaginas(int paginas)
{
    saida().anuncia(paginas);
}

void Impressora::fimDocumento()
{
    if (!aberto_)
        return;
    // A page break at the very end leaves no empty sheet; a document with no line at all
    // is one empty page.
    if (paginasEntregues_ == 0 || !atual_.linhas.isEmpty())
        entregaPagina();
    // The printer is closed before termina, so an entrega that raises (as SaidaSemImpressora's
    // does) still leaves no open document.
    aberto_ = false;
    atual_ = {};
    saida().termina(propriedadesAtuais_);
}

void Impressora::cancelaDocumento()
{
    if (aberto_ && iniciado_)
        saida().cancela();
    aberto_ = false;
    atual_ = {};
}

void Impressora::defineSaida(std::unique_ptr<Saida> saida)
{
    saida_ = std::move(saida);
}

Saida &Impressora::saida()
{
    // Without an installed backend, documents reach SaidaSemImpressora, which raises 484 when a
    // document ends.
    if (!saida_)
        saida_ = std::make_unique<SaidaSemImpressora>();
    return *saida_;
}

void Saida::inicia(int orientacao)
{
    reunido_ = std::make_unique<Documento>();
    reunido_->orientacao = orientacao;
}

void Saida::pagina(Pagina &&pagina)
{
    // A page handed before any inicia starts a portrait document.
    if (!reunido_)
        inicia(Retrato);
    reunido_->paginas.push_back(std::move(pagina));
}

void Saida::termina(const QMap<QString, int> &propriedades)
{
    // Taking the document out first makes a repeated termina, or one after cancela, do nothing,
    // and leaves nothing gathered if entrega raises.
    std::unique_ptr<Documento> pronto = std::move(reunido_);
    if (!pronto)
        return;
    pronto->propriedades = propriedades;
    entrega(*pronto);
}

void Saida::cancela()
{
    reunido_.reset();
}

void SaidaSemImpressora::entrega(const Documento &)
{
    throw store::ErroBanco(ErroSemImpressora, QStringLiteral("Nenhuma impressora disponível."));
}

Impressora &Printer()
{
    // Created on the first call and shared by every caller afterwards.
    static Impressora impressora;
    return impressora;
}

} // namespace impressao
