/*
 * Builds a body's monthly publication of paid documents, in two ways that write the same text.
 * `le` holds the whole month in a Mes, and comoCsv / comoHtml replay it through Escritor.
 * `publica` streams instead: for each exigibilidade it finds the breaks over dates alone, then
 * reads the month's payments a page at a time and hands each one to the same Escritor. Both paths
 * share lancamentosEmOrdem for the order of exigibilidades and antesNaPublicacao for the order of
 * payments, so their output matches. Escritor must be called as inicio, then grupo, pago… and
 * fimDoGrupo for each group, then fim.
 */
#include "Publicacao.h"

#include "regras/Regras.h"
#include "store/Banco.h"
#include "store/Esquema.h"
#include "store/Valores.h"

#include <QLocale>

#include <algorithm>
#include <functional>

namespace publicacao {

namespace {

// Uses the formatted CNPJ/CPF when formaCnpjCpf gives one; when it returns empty, the stored text
// is shown trimmed, so a value that cannot be formatted still appears.
QString cnpjCpf(const QString &guardado)
{
    const QString forma = formaCnpjCpf(guardado);
    return forma.isEmpty() ? guardado.trimmed() : forma;
}

// The "\r\n" pair is replaced before the lone '\n', so a Windows line break becomes a single <br>
// with no stray '\r' left before it.
QString html(const QString &t)
{
    return t.toHtmlEscaped().replace(QLatin1String("\r\n"), QLatin1String("<br>")).replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// For example, numeroContrato "12/2026", semestre "1" and exercicio "2026" give "12/2026 (1º
// semestre de 2026)".
QString exigibilidade(const Grupo &g)
{
    return QStringLiteral("%1 (%2º semestre de %3)").arg(g.numeroContrato, g.semestre, g.exercicio);
}

// The body's exigibilidades in the order the publication shows them.
QVector<qint64> lancamentosEmOrdem(store::Banco &banco, qint64 codigoOrgao)
{
    // The clause from store::nulosPrimeiro is appended to each of the four text and number keys.
    // NumeroLancamento comes last to break ties, so the order is fully fixed and both publication
    // paths see the same sequence.
    const QString nulos = store::nulosPrimeiro(banco);
    return banco.inteiros(QStringLiteral("SELECT NumeroLancamento FROM Contrato WHERE CodigoOrgao = ? "
                                         "ORDER BY FonteRecurso COLLATE PTBR%1, NumeroContrato COLLATE PTBR%1, "
                                         "Exercicio%1, Semestre%1, NumeroLancamento")
                              .arg(nulos),
                          {codigoOrgao});
}

// The order of a month's payments: by payment date, then due date, then as stored.
template<typename D>
bool antesNaPublicacao(const D &a, const D &b)
{
    // This is a template because it compares both auditoria::Documento and
    // auditoria::DatasDocumento, which must each have pagamento, vencimento and numeroItem. For
    // example, two payments on the same day, due on the 5th and the 10th, put the one due on the
    // 5th first; if both dates are equal, the lower numeroItem comes first.
    if (a.pagamento != b.pagamento)
        return a.pagamento < b.pagamento;
    if (a.vencimento != b.vencimento)
        return a.vencimento < b.vencimento;
    return a.numeroItem < b.numeroItem;
}

} // namespace

// The title is escaped here. `estiloAMais` is inserted unescaped after the base rules and before
// the print block, so it can override the base rules.
QString inicioDaPagina(const QString &titulo, const QString &estiloAMais)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n")
           + QStringLiteral("<title>%1</title>\n").arg(html(titulo))
           + QStringLiteral(
               "<style>\n"
               "body { font-family: sans-serif; margin: 1.5em; color: #000; background: #fff; }\n"
               "table { border-collapse: collapse; width: 100%; margin-bottom: 1.5em; }\n"
               "caption { text-align: left; font-weight: bold; padding: 0.3em 0; }\n"
               "th, td { border: 1px solid #555; padding: 0.2em 0.4em; text-align: left; vertical-align: top; }\n"
               "th { background: #e8e8e8; }\n"
               "td.numero { text-align: right; white-space: nowrap; }\n")
           + estiloAMais
           + QStringLiteral(
               "@media print { body { margin: 0; font-size: 9pt; } table { page-break-inside: auto; } "
               "tr { page-break-inside: avoid; } thead { display: table-header-group; } }\n"
               "</style>\n</head>\n<body>\n");
}

// The month name comes from Qt's Brazilian Portuguese locale in long form; mes 12 with ano 2026
// gives "dezembro de 2026".
QString nomeDoMes(int ano, int mes)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(mes, QLocale::LongFormat) + QStringLiteral(" de ")
           + QString::number(ano);
}

Mes le(store::Banco &banco, qint64 codigoOrgao, int ano, int mes)
{
    Mes m;
    m.codigoOrgao = codigoOrgao;
    m.ano = ano;
    m.mes = mes;
    // The month is the half-open range [inicio, fim). addMonths crosses the year, so ano 2026, mes
    // 12 gives 2026-12-01 to 2027-01-01.
    const QDate inicio(ano, mes, 1);
    const QDate fim = inicio.addMonths(1);
    const auto orgao = banco.consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = ?"), {codigoOrgao});
    // When the body is not in Orgao, the name is left empty rather than failing.
    m.nomeOrgao = orgao.vazio() ? QString() : orgao.texto(0, QStringLiteral("NomeOrgao"));
    for (const qint64 numero : lancamentosEmOrdem(banco, codigoOrgao)) {
        const auditoria::Exigibilidade e = auditoria::le(banco, numero, codigoOrgao);
        // `fora` is indexed by the document's position in e.documentos. Breaks are sought over
        // every document, and each break marks its paid document. A document named by several
        // breaks is simply marked again.
        QVector<bool> fora(e.documentos.size(), false);
        for (const auditoria::Quebra &q : auditoria::quebras(e.documentos))
            fora[q.pago] = true;
        Grupo g{e.fonteRecurso, e.numeroContrato, e.semestre, e.exercicio, {}};
        for (int i = 0; i < e.documentos.size(); ++i) {
            const QDate pago = e.documentos[i].pagamento;
            // Documents without a valid payment date (unpaid) are skipped, as are those paid
            // outside the month.
            if (pago.isValid() && pago >= inicio && pago < fim)
                g.pagos.push_back({e.documentos[i], fora[i]});
        }
        // An exigibilidade with no payment in the month produces no group. A month with no groups
        // at all ends with the "no payment" paragraph in HTML.
        if (g.pagos.isEmpty())
            continue;
        // The sort is stable, so documents that tie on every key keep their stored order.
        std::stable_sort(g.pagos.begin(), g.pagos.end(),
                         [](const Pago &a, const Pago &b) { return antesNaPublicacao(a.documento, b.documento); });
        m.grupos.push_back(std::move(g));
    }
    return m;
}

namespace {

// Writes the month a piece at a time, in CSV or HTML, the same bytes whether the month is
// held whole (Mes) or read as it is written (publica).
class Escritor {
public:
    // The output function is held for the writer's lifetime; every piece of text goes through it.
    Escritor(bool html, std::function<void(const QString &)> saida) : html_(html), saida_(std::move(saida)) {}

    // CSV gets only its header row here. HTML gets the page head, the body's name, the month and
    // the explanatory paragraph.
    void inicio(const QString &nomeOrgao, int ano, int mes)
    {
        if (!html_) {
            saida_(QStringLiteral("Fonte de recurso,Exigibilidade,Fornecedor,CNPJ/CPF,Documento,Valor,Vencimento,"
                                  "Pagamento,Fora da ordem,Publicação da justificativa,Justificativa\n"));
            return;
        }
        const QString nome = nomeDoMes(ano, mes);
        // nomeOrgao goes into the title unescaped; inicioDaPagina escapes the whole title.
        QString h = inicioDaPagina(QStringLiteral("Pagamentos em ordem cronológica — %1 — %2").arg(nomeOrgao, nome));
        h += QStringLiteral("<h1>%1</h1>\n").arg(html(nomeOrgao));
        h += QStringLiteral("<h2>Pagamentos de %1 em ordem cronológica</h2>\n").arg(nome);
        h += QStringLiteral("<p>Documentos pagos no mês, por fonte de recurso e exigibilidade, na ordem das datas de "
                            "pagamento. Para os pagamentos feitos fora da ordem cronológica dos vencimentos constam a "
                            "data de publicação da justificativa no Diário Oficial e o seu texto.</p>\n");
        saida_(h);
    }

    void grupo(const Grupo &g)
    {
        // Groups are counted in both formats, but only fim reads the count, and only for HTML.
        ++grupos_;
        if (!html_)
            return;
        saida_(QStringLiteral("<table>\n<caption>Fonte de recurso %1 — exigibilidade %2</caption>\n")
                   .arg(html(g.fonteRecurso), html(exigibilidade(g)))
               + QStringLiteral("<thead><tr><th scope=\"col\">Fornecedor</th><th scope=\"col\">CNPJ/CPF</th>"
                                "<th scope=\"col\">Documento</th><th scope=\"col\">Valor (R$)</th>"
                                "<th scope=\"col\">Vencimento</th><th scope=\"col\">Pagamento</th>"
                                "<th scope=\"col\">Fora da ordem</th><th scope=\"col\">Publicação da justificativa</th>"
                                "<th scope=\"col\">Justificativa</th></tr></thead>\n<tbody>\n"));
    }

    // Writes one row per payment. In CSV, an in-order payment leaves the last three fields empty;
    // in HTML it shows "Não" and leaves the last two cells blank.
    void pago(const Grupo &g, const Pago &p)
    {
        const auditoria::Documento &d = p.documento;
        if (!html_) {
            // There are eleven fields, matching inicio's header. Dates are written without
            // campoCsv, and the rest pass through it.
            saida_(QStringList{auditoria::campoCsv(g.fonteRecurso),
                               auditoria::campoCsv(exigibilidade(g)),
                               auditoria::campoCsv(d.fornecedor),
                               auditoria::campoCsv(cnpjCpf(d.cnpjCpf)),
                               auditoria::campoCsv(auditoria::nomeDoDocumento(d)),
                               auditoria::campoCsv(store::textoDeCentavos(d.valor)),
                               textoDeData(d.vencimento),
                               textoDeData(d.pagamento),
                               p.foraDaOrdem ? QStringLiteral("Sim") : QString(),
                               p.foraDaOrdem ? textoDeData(d.publicacao) : QString(),
                               p.foraDaOrdem ? auditoria::campoCsv(d.justificativa.trimmed()) : QString()}
                       .join(QLatin1Char(','))
                   + QLatin1Char('\n'));
            return;
        }
        // The multi-argument QString::arg replaces all nine markers in one pass, so a supplier
        // name containing "%2" is not substituted again.
        saida_(QStringLiteral("<tr><td>%1</td><td class=\"numero\">%2</td><td>%3</td><td class=\"numero\">%4</td>"
                              "<td class=\"numero\">%5</td><td class=\"numero\">%6</td><td>%7</td>"
                              "<td class=\"numero\">%8</td><td>%9</td></tr>\n")
                   .arg(html(d.fornecedor), html(cnpjCpf(d.cnpjCpf)), html(auditoria::nomeDoDocumento(d)),
                        store::textoDeCentavos(d.valor), textoDeData(d.vencimento), textoDeData(d.pagamento),
                        p.foraDaOrdem ? QStringLiteral("Sim") : QStringLiteral("Não"),
                        p.foraDaOrdem ? textoDeData(d.publicacao) : QString(),
                        p.foraDaOrdem ? html(d.justificativa.trimmed()) : QString()));
    }

    // Closes the table opened by grupo; for CSV nothing is written.
    void fimDoGrupo()
    {
        if (html_)
            saida_(QStringLiteral("</tbody>\n</table>\n"));
    }

    void fim()
    {
        if (!html_)
            return;
        // No table was written: the page says so where the tables would stand.
        saida_((grupos_ == 0 ? QStringLiteral("<p>Nenhum pagamento foi feito neste mês.</p>\n") : QString())
               + QStringLiteral("</body>\n</html>\n"));
    }

private:
    // Fixed at construction, so one writer never mixes the two formats.
    const bool html_;
    const std::function<void(const QString &)> saida_;
    int grupos_ = 0;
};

// Collects every piece into `r` through a lambda capturing it by reference; `e` does not outlive
// `r`.
QString escreveMes(const Mes &m, bool html)
{
    QString r;
    Escritor e(html, [&](const QString &t) { r += t; });
    e.inicio(m.nomeOrgao, m.ano, m.mes);
    for (const Grupo &g : m.grupos) {
        e.grupo(g);
        for (const Pago &p : g.pagos)
            e.pago(g, p);
        e.fimDoGrupo();
    }
    e.fim();
    return r;
}

} // namespace

QString comoCsv(const Mes &m)
{
    return escreveMes(m, false);
}

QString comoHtml(const Mes &m)
{
    return escreveMes(m, true);
}

// Opens with the same header as `le`, but keeps only one exigibilidade's dates and one page of
// documents in memory at a time.
void publica(store::Banco &banco, qint64 codigoOrgao, int ano, int mes, bool html,
             const std::function<void(const QString &)> &saida)
{
    // This is the same half-open month range as in `le`.
    const QDate inicio(ano, mes, 1);
    const QDate fim = inicio.addMonths(1);
    const auto orgao = banco.consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = ?"), {codigoOrgao});
    Escritor e(html, saida);
    e.inicio(orgao.vazio() ? QString() : orgao.texto(0, QStringLiteral("NomeOrgao")), ano, mes);
    // One reader serves every exigibilidade and page of the month.
    auditoria::LeitorDeDocumentos leitor(banco);
    for (const qint64 numero : lancamentosEmOrdem(banco, codigoOrgao)) {
        // The pass over the exigibilidade's dates finds the breaks; the month's payments are
        // then read whole a page at a time, in order of payment, and written at once.
        const QVector<auditoria::DatasDocumento> datas = auditoria::leDatas(banco, numero, codigoOrgao);
        // These are break marks indexed by position in `datas`, worked out the same way as in
        // `le`.
        QVector<bool> fora(datas.size(), false);
        for (const auditoria::Quebra &q : auditoria::quebras(datas))
            fora[q.pago] = true;
        // `pagos` holds indices into `datas`, not documents, so only dates are held for payments
        // that are not yet written.
        QVector<int> pagos;
        for (int i = 0; i < datas.size(); ++i)
            if (datas[i].pagamento.isValid() && datas[i].pagamento >= inicio && datas[i].pagamento < fim)
                pagos.push_back(i);
        if (pagos.isEmpty())
            continue;
        // Sorting indices by their dates gives the same order as sorting the documents in `le`;
        // ties keep index order.
        std::stable_sort(pagos.begin(), pagos.end(), [&](int a, int b) { return antesNaPublicacao(datas[a], datas[b]); });
        // The exigibilidade's header is read only when it has payments in the month.
        const auditoria::Exigibilidade c = auditoria::cabecalho(banco, numero, codigoOrgao);
        const Grupo g{c.fonteRecurso, c.numeroContrato, c.semestre, c.exercicio, {}};
        e.grupo(g);
        // Here `inicio` is a page's offset in `pagos`, shadowing the month's first day. With 5
        // indices and a page of 2, the pages are [0,2), [2,4) and [4,5).
        for (qsizetype inicio = 0; inicio < pagos.size(); inicio += auditoria::LeitorDeDocumentos::Pagina) {
            const QVector<int> pagina = pagos.mid(inicio, auditoria::LeitorDeDocumentos::Pagina);
            // The k-th document read is written with the break mark of pagina.at(k), so `lidos` is
            // taken to follow the page's order.
            const QVector<auditoria::Documento> lidos = leitor.le(codigoOrgao, numero, datas, pagina);
            for (qsizetype k = 0; k < pagina.size(); ++k)
                e.pago(g, {lidos.at(k), fora[pagina.at(k)]});
        }
        e.fimDoGrupo();
    }
    // Written even when no exigibilidade had payments, so the HTML page is always closed.
    e.fim();
}

} // namespace publicacao
