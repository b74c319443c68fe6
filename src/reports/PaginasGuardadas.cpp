/*
 * Keeps pages as compressed records. acrescenta packs each page with a QDataStream and keeps only
 * the compressed bytes, and pagina unpacks one on request. Font families are stored once in
 * fontes_, and each piece keeps its index into it. pagina must therefore read the fields in the
 * order and types acrescenta writes them. Pages are only ever appended, indexed from 0 in that
 * order.
 */
#include "PaginasGuardadas.h"

#include <QDataStream>
#include <QIODevice>

namespace impressao {

PaginasGuardadas PaginasGuardadas::de(const Documento &documento)
{
    PaginasGuardadas r(documento.orientacao);
    for (const Pagina &p : documento.paginas)
        r.acrescenta(p);
    return r;
}

void PaginasGuardadas::acrescenta(const Pagina &pagina)
{
    QByteArray dados;
    {
        QDataStream s(&dados, QIODevice::WriteOnly);
        // The record holds the line count; then, per line, its size and piece count; then, per
        // piece, the cell, a flags byte (1 = porColuna, 2 = negrito), the size, the font index and
        // the UTF-8 text.
        s << qint32(pagina.linhas.size());
        for (const Linha &l : pagina.linhas) {
            s << qint32(l.tamanho) << qint32(l.trechos.size());
            for (const Trecho &t : l.trechos) {
                // A family seen for the first time is appended, so indices already written stay
                // valid.
                qsizetype fonte = fontes_.indexOf(t.fonte);
                if (fonte < 0) {
                    fonte = fontes_.size();
                    fontes_ << t.fonte;
                }
                s << qint32(t.celula) << quint8((t.porColuna ? 1 : 0) | (t.negrito ? 2 : 0)) << qint32(t.tamanho)
                  << qint32(fonte) << t.texto.toUtf8();
            }
        }
    }
    // Level 1 is qCompress's fastest.
    QByteArray comprimida = qCompress(dados, 1);
    comprimida.squeeze();   // qCompress leaves the room of the uncompressed page
    paginas_.push_back(std::move(comprimida));
}

Pagina PaginasGuardadas::pagina(int indice) const
{
    // `indice` must lie in 0 … quantidade() − 1.
    const QByteArray dados = qUncompress(paginas_.at(indice));
    QDataStream s(dados);
    Pagina p;
    qint32 linhas = 0;
    s >> linhas;
    p.linhas.resize(linhas);
    for (Linha &l : p.linhas) {
        qint32 tamanho = 0, trechos = 0;
        s >> tamanho >> trechos;
        l.tamanho = tamanho;
        l.trechos.resize(trechos);
        for (Trecho &t : l.trechos) {
            qint32 celula = 0, tamanhoFonte = 0, fonte = 0;
            quint8 marcas = 0;
            QByteArray texto;
            s >> celula >> marcas >> tamanhoFonte >> fonte >> texto;
            t.celula = celula;
            t.porColuna = marcas & 1;
            t.negrito = marcas & 2;
            t.tamanho = tamanhoFonte;
            // A font index with no entry gives an empty family.
            t.fonte = fontes_.value(fonte);
            t.texto = QString::fromUtf8(texto);
        }
    }
    return p;
}

qint64 PaginasGuardadas::bytes() const
{
    qint64 n = 0;
    // Sums the compressed sizes only; fontes_ is not counted.
    for (const QByteArray &p : paginas_)
        n += p.size();
    return n;
}

Documento PaginasGuardadas::documentoDaPagina(int indice) const
{
    Documento d;
    d.orientacao = orientacao_;
    d.paginas.push_back(pagina(indice));
    return d;
}

} // namespace impressao
