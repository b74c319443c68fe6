/*
 * Finds payments made out of chronological order within one exigibilidade (a "Contrato" launch). A
 * break is a paid document P for which another document due earlier was, on P's payment day, still
 * unpaid or paid only later. The earliest-due such document is recorded with the days between the
 * two due dates and whether P's justification was published in time. audita() reads only dates
 * first, finds the breaks, drops the justified ones and then fetches by key only the documents
 * those breaks name. le() reads every document whole instead. The findings become rows for the
 * window, a padded text table, CSV or a landscape printout.
 */
#include "Auditoria.h"

#include "regras/Csv.h"

#include "regras/Regras.h"
#include "reports/Impressora.h"
#include "reports/ListagemCronologica.h"
#include "store/Banco.h"
#include "store/Esquema.h"
#include "store/Valores.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace auditoria {

namespace {

// The value used for an unpaid document: later than any real payment day, so an unpaid document
// always counts as still owed.
constexpr qint64 NuncaPago = std::numeric_limits<qint64>::max();

// Julian day of the payment, or NuncaPago when there is none.
template<typename D>
qint64 diaDoPagamento(const D &d)
{
    return d.pagamento.isValid() ? d.pagamento.toJulianDay() : NuncaPago;
}

// Whether q, due earlier, is "before" r among the documents P may have jumped: the earliest
// due, then the first stored.
template<typename D>
bool antes(const D &q, const D &r)
{
    // Due dates decide first. Documents due the same day fall back to NumeroItem.
    if (q.vencimento != r.vencimento)
        return q.vencimento < r.vencimento;
    return q.numeroItem < r.numeroItem;
}

// Justificada only when a justification has text and a valid publication date on or before the
// payment. For example, a publication dated one day after the payment gives
// PublicadaAposPagamento; no text or no date gives SemJustificativa.
Motivo motivoDe(const QDate &pagamento, const QDate &publicacao, bool comTexto)
{
    if (!publicacao.isValid() || !comTexto)
        return Motivo::SemJustificativa;
    return publicacao <= pagamento ? Motivo::Justificada : Motivo::PublicadaAposPagamento;
}

// The variant for the dates-only records, whose comTexto was computed by the query in leDatas.
Motivo motivoDe(const DatasDocumento &p)
{
    return motivoDe(p.pagamento, p.publicacao, p.comTexto);
}

// Declared here so the public quebras overloads can call it; the definition comes later in the
// file.
template<typename D>
QVector<Quebra> quebrasDe(const QVector<D> &docs);

} // namespace

// Text made only of whitespace counts as no justification.
Motivo motivo(const Documento &p)
{
    return motivoDe(p.pagamento, p.publicacao, !p.justificativa.trimmed().isEmpty());
}

namespace {

// Lets the template call motivoDe(p) for both document types.
Motivo motivoDe(const Documento &p)
{
    return motivo(p);
}

} // namespace

// SemJustificativa, and any value outside the switch, give "sem justificativa".
QString textoDoMotivo(Motivo m)
{
    switch (m) {
    case Motivo::Justificada:
        return QStringLiteral("justificativa publicada");
    case Motivo::PublicadaAposPagamento:
        return QStringLiteral("justificativa publicada após o pagamento");
    case Motivo::SemJustificativa:
        break;
    }
    return QStringLiteral("sem justificativa");
}

QVector<Quebra> quebras(const QVector<Documento> &docs)
{
    return quebrasDe(docs);
}

QVector<Quebra> quebras(const QVector<DatasDocumento> &docs)
{
    return quebrasDe(docs);
}

namespace {

// Finds, for each paid document, the earliest-due document it jumped. A sort followed by one pass
// over running maximums does this in O(n log n).
template<typename D>
QVector<Quebra> quebrasDe(const QVector<D> &docs)
{
    // Documents with a due date, in due-date order (then as stored).
    QVector<int> ordem;
    ordem.reserve(docs.size());
    // Documents without a due date are never part of a break, on either side.
    for (int i = 0; i < docs.size(); ++i)
        if (docs[i].vencimento.isValid())
            ordem.push_back(i);
    // Quebra indices still point into `docs`; `ordem` only gives the order.
    std::sort(ordem.begin(), ordem.end(), [&](int a, int b) { return antes(docs[a], docs[b]); });

    // ultimo[k]: the latest payment day among ordem[0..k] (an unpaid document: never). It only
    // grows, so the first document due before P and still unpaid on P's payment day is found
    // by a binary search, and it is the earliest-due one jumped.
    QVector<qint64> ultimo;
    ultimo.reserve(ordem.size());
    QVector<Quebra> r;
    // Goes through the documents in groups that share a due date.
    for (int inicio = 0; inicio < ordem.size();) {
        int fim = inicio;
        while (fim < ordem.size() && docs[ordem[fim]].vencimento == docs[ordem[inicio]].vencimento)
            ++fim;
        // The group due the same day is compared only with the documents due before it.
        for (int k = inicio; k < fim; ++k) {
            const D &p = docs[ordem[k]];
            if (!p.pagamento.isValid())
                continue;
            const qint64 dia = p.pagamento.toJulianDay();
            // Finds the first position where the running maximum passes P's payment day. Because
            // the maximum up to the position before is no later than that day, the document at
            // this position was itself paid later or never. Example: A due on day 1 and paid on
            // day 10, B due on day 2 and unpaid, C due on day 5 and paid on day 8. This gives
            // ultimo = [10, never], and day 8 stops at A.
            const auto achado = std::upper_bound(ultimo.begin(), ultimo.begin() + inicio, dia);
            // Every document due before P was paid on or before P's payment day: no break.
            if (achado == ultimo.begin() + inicio)
                continue;
            const D &q = docs[ordem[int(achado - ultimo.begin())]];
            // Days from the jumped document's due date to P's due date; always positive, since the
            // jumped document is due strictly earlier.
            r.push_back({ordem[k], ordem[int(achado - ultimo.begin())], int(q.vencimento.daysTo(p.vencimento)), motivoDe(p)});
        }
        // Added only after the whole group is checked, so documents due the same day never count
        // as jumped.
        for (int k = inicio; k < fim; ++k)
            ultimo.push_back(std::max(ultimo.isEmpty() ? std::numeric_limits<qint64>::min() : ultimo.back(),
                                      diaDoPagamento(docs[ordem[k]])));
        inicio = fim;
    }
    // Breaks come out ordered by the paid document's index in `docs`.
    std::sort(r.begin(), r.end(), [](const Quebra &a, const Quebra &b) { return a.pago < b.pago; });
    return r;
}

} // namespace

// Applies the same rule as quebrasDe by comparing every pair in O(n²). It is built from scan
// order, so it comes out ordered by the paid document's index.
QVector<Quebra> quebrasPorPares(const QVector<Documento> &docs)
{
    QVector<Quebra> r;
    for (int p = 0; p < docs.size(); ++p) {
        const Documento &dp = docs[p];
        if (!dp.pagamento.isValid() || !dp.vencimento.isValid())
            continue;
        int saltado = -1;
        for (int q = 0; q < docs.size(); ++q) {
            const Documento &dq = docs[q];
            // Only documents due strictly before P can be jumped.
            if (q == p || !dq.vencimento.isValid() || !(dq.vencimento < dp.vencimento))
                continue;
            // Paid the same day as P or earlier: not jumped.
            if (dq.pagamento.isValid() && dq.pagamento <= dp.pagamento)
                continue;
            // Among all documents jumped, keeps the one that comes first by due date, then by
            // NumeroItem.
            if (saltado < 0 || antes(dq, docs[saltado]))
                saltado = q;
        }
        if (saltado >= 0)
            r.push_back({p, saltado, int(docs[saltado].vencimento.daysTo(dp.vencimento)), motivo(dp)});
    }
    return r;
}

// Reads one exigibilidade's header and its body's name. The LEFT JOIN keeps the row even when no
// Orgao row matches.
Exigibilidade cabecalho(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao)
{
    Exigibilidade e;
    e.numeroLancamento = numeroLancamento;
    e.codigoOrgao = codigoOrgao;
    const auto c = banco.consulta(QStringLiteral("SELECT C.*, O.NomeOrgao FROM Contrato C LEFT JOIN Orgao O "
                                                 "ON O.CodigoOrgao = C.CodigoOrgao "
                                                 "WHERE C.NumeroLancamento = ? AND C.CodigoOrgao = ?"),
                                  {numeroLancamento, codigoOrgao});
    // No such exigibilidade: only the two keys are filled and the text fields stay empty.
    if (c.vazio())
        return e;
    e.nomeOrgao = c.texto(0, QStringLiteral("NomeOrgao"));
    e.semestre = c.texto(0, QStringLiteral("Semestre"));
    e.exercicio = c.texto(0, QStringLiteral("Exercicio"));
    e.fonteRecurso = c.texto(0, QStringLiteral("FonteRecurso"));
    e.numeroContrato = c.texto(0, QStringLiteral("NumeroContrato"));
    return e;
}

// Header plus every document, read whole. The parameter order (launch, then body) must match the
// placeholders of store::documentosDaExigibilidade.
Exigibilidade le(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao)
{
    Exigibilidade e = cabecalho(banco, numeroLancamento, codigoOrgao);
    const QString sql = QStringLiteral("SELECT NumeroItem, TipoDocumento, NumeroDocumento, Fornecedor, CnpjCpf, "
                                       "ValorDocumento, DataVencimento, DataPagamento, "
                                       "DataPublicacaoJustificativa, TextoJustificativa FROM ")
                        + store::documentosDaExigibilidade(banco);
    // The column names are built once and shared by every row of every call.
    static const QString NumeroItem = QStringLiteral("NumeroItem"), Tipo = QStringLiteral("TipoDocumento"),
                         Numero = QStringLiteral("NumeroDocumento"), Fornecedor = QStringLiteral("Fornecedor"),
                         Cnpj = QStringLiteral("CnpjCpf"), Valor = QStringLiteral("ValorDocumento"),
                         Vencimento = QStringLiteral("DataVencimento"), Pagamento = QStringLiteral("DataPagamento"),
                         Publicacao = QStringLiteral("DataPublicacaoJustificativa"),
                         Texto = QStringLiteral("TextoJustificativa");
    // Each callback gets one row, read as row 0 of its Registros; documents are appended in the
    // query's order.
    banco.percorre(sql, {numeroLancamento, codigoOrgao}, [&](const store::Registros &r) {
        Documento d;
        d.numeroItem = r.inteiro(0, NumeroItem);
        d.tipoDocumento = r.texto(0, Tipo);
        d.numeroDocumento = r.texto(0, Numero);
        d.fornecedor = r.texto(0, Fornecedor);
        d.cnpjCpf = r.texto(0, Cnpj);
        d.valor = r.inteiro(0, Valor);
        d.vencimento = store::dataDoBanco(r.valor(0, Vencimento));
        d.pagamento = store::dataDoBanco(r.valor(0, Pagamento));
        d.publicacao = store::dataDoBanco(r.valor(0, Publicacao));
        d.justificativa = r.texto(0, Texto);
        e.documentos.push_back(std::move(d));
    });
    return e;
}

// The exigibilidade's label in the findings: contract number, then semester, year and funding
// source in brackets.
QString descricao(const Exigibilidade &e)
{
    return QStringLiteral("%1 (%2º sem. %3, %4)").arg(e.numeroContrato, e.semestre, e.exercicio, e.fonteRecurso);
}

// `lista` indices must be valid positions in e.documentos. Justified breaks are dropped here.
QVector<Achado> achados(const Exigibilidade &e, const QVector<Quebra> &lista)
{
    QVector<Achado> r;
    const QString nome = descricao(e);
    for (const Quebra &q : lista) {
        if (q.motivo == Motivo::Justificada)
            continue;
        r.push_back({e.numeroLancamento, e.codigoOrgao, e.nomeOrgao, nome, e.documentos[q.pago],
                     e.documentos[q.saltado], q.dias, q.motivo});
    }
    // The order is by payment date, then the paid document's due date. stable_sort keeps the
    // incoming order of full ties.
    std::stable_sort(r.begin(), r.end(), [](const Achado &a, const Achado &b) {
        if (a.pago.pagamento != b.pago.pagamento)
            return a.pago.pagamento < b.pago.pagamento;
        return a.pago.vencimento < b.pago.vencimento;
    });
    return r;
}

// Convenience form for a fully read exigibilidade, as le() returns it.
QVector<Achado> achados(const Exigibilidade &e)
{
    return achados(e, quebras(e.documentos));
}

// Reads, for each document, only its dates and whether it has a justification text. This is all
// quebras needs, without loading the texts.
QVector<DatasDocumento> leDatas(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao)
{
    // Whether a justification has a text is all the pass needs of it: a mark, not the text.
    const QString sql =
        QStringLiteral("SELECT NumeroItem, DataVencimento, DataPagamento, DataPublicacaoJustificativa, "
                       "trim(coalesce(TextoJustificativa, ''), %1) <> '' FROM ")
            .arg(store::espacosEmBranco(banco))
        + store::documentosDaExigibilidade(banco);
    QVector<DatasDocumento> datas;
    banco.percorre(sql, {numeroLancamento, codigoOrgao}, [&](const store::Registros &r) {
        const QVector<QVariant> &v = r.valores(0);
        // Columns by position: item, due date, payment date, publication date and the text flag,
        // which is nonzero when trimmed text remains.
        datas.push_back({v.at(0).toLongLong(), store::dataDoBanco(v.at(1)), store::dataDoBanco(v.at(2)),
                         store::dataDoBanco(v.at(3)), v.at(4).toLongLong() != 0});
    });
    return datas;
}

// The statement has a fixed count of Pagina item placeholders, so every page runs the same SQL
// text.
LeitorDeDocumentos::LeitorDeDocumentos(store::Banco &banco) : banco_(banco)
{
    QStringList marcas(Pagina, QStringLiteral("?"));
    sql_ = QStringLiteral("SELECT NumeroItem, TipoDocumento, NumeroDocumento, Fornecedor, CnpjCpf, ValorDocumento, "
                          "TextoJustificativa FROM ItensContrato WHERE CodigoOrgao = ? AND NumeroLancamento = ? "
                          "AND NumeroItem IN (%1)")
               .arg(marcas.join(QLatin1Char(',')));
}

// Returns one Documento per entry of `quais`, in that order, with its dates taken from `datas[i]`.
// The other fields are read from ItensContrato one page of keys at a time.
QVector<Documento> LeitorDeDocumentos::le(qint64 codigoOrgao, qint64 numeroLancamento,
                                          const QVector<DatasDocumento> &datas, const QVector<int> &quais)
{
    QVector<Documento> r;
    r.reserve(quais.size());
    // Each entry of `quais` must be a valid index into `datas`.
    for (const int i : quais) {
        const DatasDocumento &x = datas.at(i);
        Documento d;
        d.numeroItem = x.numeroItem;
        d.vencimento = x.vencimento;
        d.pagamento = x.pagamento;
        d.publicacao = x.publicacao;
        r.push_back(std::move(d));
    }
    QHash<qint64, qsizetype> lugar;   // NumeroItem -> place in r, for the page being read
    lugar.reserve(Pagina);
    // Each page covers positions [inicio, fim) of `r`.
    for (qsizetype inicio = 0; inicio < r.size(); inicio += Pagina) {
        const qsizetype fim = std::min(inicio + Pagina, r.size());
        lugar.clear();
        // A short last page repeats its last key: the statement keeps its one form.
        QVariantList parametros{codigoOrgao, numeroLancamento};
        for (qsizetype k = inicio; k < inicio + Pagina; ++k) {
            // Past `fim` the last key is repeated. For example, if Pagina were 4, a last page of
            // items 7 and 9 would send 7, 9, 9, 9.
            const qsizetype j = std::min(k, fim - 1);
            parametros << r.at(j).numeroItem;
            lugar.insert(r.at(j).numeroItem, j);
        }
        // At most a page of rows: read whole in one answer.
        const store::Registros linhas = banco_.consulta(sql_, parametros);
        for (int l = 0; l < linhas.quantidade(); ++l) {
            const QVector<QVariant> &v = linhas.valores(l);
            const auto onde = lugar.constFind(v.at(0).toLongLong());
            // A row whose item is not on this page is ignored. A document whose row is missing
            // keeps empty fields and a value of 0.
            if (onde == lugar.cend())
                continue;
            Documento &d = r[*onde];
            d.tipoDocumento = v.at(1).toString();
            d.numeroDocumento = v.at(2).toString();
            d.fornecedor = v.at(3).toString();
            d.cnpjCpf = v.at(4).toString();
            d.valor = v.at(5).toLongLong();
            d.justificativa = v.at(6).toString();
        }
    }
    return r;
}

// The audit used by the window. Only the documents of unjustified breaks are read whole.
// `nomeOrgao`, when given, receives the body's name from the header.
QVector<Achado> audita(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao, QString *nomeOrgao)
{
    Exigibilidade e = cabecalho(banco, numeroLancamento, codigoOrgao);
    if (nomeOrgao)
        *nomeOrgao = e.nomeOrgao;
    const QVector<DatasDocumento> datas = leDatas(banco, numeroLancamento, codigoOrgao);
    QVector<Quebra> lista = quebras(datas);
    // Justified breaks are removed before the documents are read, so their documents are not
    // fetched.
    lista.erase(std::remove_if(lista.begin(), lista.end(),
                               [](const Quebra &q) { return q.motivo == Motivo::Justificada; }),
                lista.end());
    // The documents of the breaks only, read whole by their keys; the breaks point at them.
    QHash<int, int> lugar;   // index among the pass's documents -> index in e.documentos
    QVector<int> quais;
    for (Quebra &q : lista) {
        // Renumbers both ends of each break into `quais` order. A document shared by several
        // breaks is listed once. Example: breaks (5,2) and (7,2) become (0,1) and (2,1), with
        // quais = [5, 2, 7].
        for (int *i : {&q.pago, &q.saltado}) {
            auto achado = lugar.constFind(*i);
            if (achado == lugar.cend()) {
                achado = lugar.insert(*i, int(quais.size()));
                quais.push_back(*i);
            }
            *i = *achado;
        }
    }
    // After the renumbering, e.documentos holds exactly the documents the breaks point at.
    e.documentos = LeitorDeDocumentos(banco).le(codigoOrgao, numeroLancamento, datas, quais);
    return achados(e, lista);
}

// Type abbreviation, or the type itself when none is known, then the number. trimmed() drops the
// space left by an empty part.
QString nomeDoDocumento(const Documento &d)
{
    const QString sigla = listagem::siglaDoDocumento(d.tipoDocumento);
    return ((sigla.isEmpty() ? d.tipoDocumento : sigla) + QLatin1Char(' ') + d.numeroDocumento).trimmed();
}

namespace {

// The columns of the list, as the window, the text, the CSV and the print show them.
const QStringList Titulos{QStringLiteral("Órgão/Entidade"), QStringLiteral("Exigibilidade"), QStringLiteral("Documento pago"),
                          QStringLiteral("Fornecedor"), QStringLiteral("Vencimento"), QStringLiteral("Pagamento"),
                          QStringLiteral("Documento saltado"), QStringLiteral("Vencimento do saltado"),
                          QStringLiteral("Dias"), QStringLiteral("Situação")};

// One field per column of Titulos, in the same order.
QStringList campos(const Achado &a)
{
    return {a.orgao,
            a.exigibilidade,
            nomeDoDocumento(a.pago),
            a.pago.fornecedor,
            textoDeData(a.pago.vencimento),
            textoDeData(a.pago.pagamento),
            nomeDoDocumento(a.saltado),
            textoDeData(a.saltado.vencimento),
            QString::number(a.dias),
            textoDoMotivo(a.motivo)};
}

} // namespace

QStringList titulosDosAchados()
{
    return Titulos;
}

QStringList camposDoAchado(const Achado &achado)
{
    return campos(achado);
}

// Prepares one cell through regras::celulaCsv, passing both comma and semicolon.
QString campoCsv(QString t)
{
    return regras::celulaCsv(t, u",;");
}

QStringList comoCsv(const QVector<Achado> &lista)
{
    // The header row joins the titles without passing them through campoCsv.
    QStringList linhas{Titulos.join(QLatin1Char(','))};
    for (const Achado &a : lista) {
        QStringList c = campos(a);
        for (QString &x : c)
            x = campoCsv(x);
        linhas << c.join(QLatin1Char(','));
    }
    return linhas;
}

// A fixed-width table, header row first. Each column is as wide as its longest cell.
QStringList comoTexto(const QVector<Achado> &lista)
{
    QVector<QStringList> tabela{Titulos};
    for (const Achado &a : lista)
        tabela << campos(a);
    QVector<int> larguras(Titulos.size(), 0);
    for (const QStringList &l : tabela)
        for (int c = 0; c < l.size(); ++c)
            larguras[c] = std::max<int>(larguras[c], int(l[c].size()));
    QStringList linhas;
    for (const QStringList &l : tabela) {
        QStringList c;
        for (int i = 0; i < l.size(); ++i)
            c << (i == 8 ? l[i].rightJustified(larguras[i]) : l[i].leftJustified(larguras[i]));
        // Two spaces separate columns. trimmed() removes the padding after the last column.
        linhas << c.join(QStringLiteral("  ")).trimmed();
    }
    return linhas;
}

// Prints the findings in landscape Courier New. Each page starts with the title, the body, the
// heading and a rule, followed by at most 47 findings, and a total closes the document.
void imprime(impressao::Impressora &p, const QVector<Achado> &lista, const QString &nomeOrgao,
             int exigibilidadesAuditadas)
{
    using impressao::Coluna;
    // Findings per page, after the header block.
    constexpr int LinhasPorPagina = 47;
    int linhas = 0;
    auto cabecalho = [&] {
        p.defineTamanho(12);
        p.defineNegrito(true);
        const QString titulo = QStringLiteral("PRAVEL - AUDITORIA DA ORDEM CRONOLÓGICA");
        p.imprime({Coluna{listagem::colunaCentrada(titulo)}, titulo});
        p.linhaVazia();
        const QString orgao = QStringLiteral("ÓRGÃO/ENTIDADE: ") + nomeOrgao;
        p.imprime({Coluna{listagem::colunaCentrada(orgao)}, orgao});
        p.defineTamanho(8);
        p.linhaVazia();
        p.imprime({Coluna{1}, QStringLiteral("Pagamentos fora da ordem cronológica sem justificativa publicada "
                                             "antes do pagamento")});
        p.linhaVazia();
        p.imprime({Coluna{1}, QStringLiteral("Exigibilidade"), Coluna{38}, QStringLiteral("Documento pago"), Coluna{58},
                   QStringLiteral("Fornecedor"), Coluna{80}, QStringLiteral("Vencim."), Coluna{89},
                   QStringLiteral("Pgto"), Coluna{98}, QStringLiteral("Doc. saltado"), Coluna{118},
                   QStringLiteral("Vencim."), Coluna{127}, QStringLiteral("Dias"), Coluna{133},
                   QStringLiteral("Situação")});
        p.imprime({Coluna{1}, QString(157, QLatin1Char('='))});
        p.defineNegrito(false);
        // Resets the page's line count, so the caller must call this after each new page.
        linhas = 0;
    };
    // Two-digit-year dates; an invalid date prints as blank.
    auto curta = [](const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yy")) : QString(); };
    p.defineOrientacao(impressao::Paisagem);
    p.defineFonte(QStringLiteral("Courier New"));
    cabecalho();
    for (const Achado &a : lista) {
        // The page break is checked before each finding, so a page never ends on an empty header.
        if (linhas == LinhasPorPagina) {
            p.novaPagina();
            cabecalho();
        }
        // Each text is cut short of the next column's start. For example, the paid document starts
        // at column 38, gets 19 characters, and leaves a space before column 58.
        p.imprime({Coluna{1}, a.exigibilidade.left(36), Coluna{38}, nomeDoDocumento(a.pago).left(19), Coluna{58},
                   a.pago.fornecedor.left(21), Coluna{80}, curta(a.pago.vencimento), Coluna{89},
                   curta(a.pago.pagamento), Coluna{98}, nomeDoDocumento(a.saltado).left(19), Coluna{118},
                   curta(a.saltado.vencimento), Coluna{127}, QString::number(a.dias).rightJustified(5), Coluna{133},
                   a.motivo == Motivo::PublicadaAposPagamento ? QStringLiteral("publicada após o pagamento")
                                                              : textoDoMotivo(a.motivo)});
        ++linhas;
    }
    p.linhaVazia();
    p.defineNegrito(true);
    // The count is of findings printed. The number of exigibilidades audited comes from the
    // caller.
    p.imprime({Coluna{1}, QStringLiteral("Total: %1 pagamento(s) fora da ordem sem justificativa em %2 "
                                         "exigibilidade(s) auditada(s).")
                              .arg(lista.size())
                              .arg(exigibilidadesAuditadas)});
    p.defineNegrito(false);
    p.fimDocumento();
}

} // namespace auditoria
