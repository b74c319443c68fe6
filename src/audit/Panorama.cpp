/*
 * Builds a semester's overview of each body's payments made out of chronological order without
 * justification, and renders it as CSV or as an HTML page. `le` reads the bodies by name, then the
 * semester's exigibilidades, and runs the audit's pass over only the dates of each one's
 * documents, adding up documents, payments, paid value and unjustified breaks per body; a progress
 * callback can stop it. Exigibilidades whose body is not in the database are set apart as orphans
 * and kept out of every total. `comoHtml` writes the page in pieces through `saida` and reads the
 * detail of each exigibilidade listed in `comQuebras` from `banco` again, so it needs the database
 * that `le` read.
 */
#include "Panorama.h"

#include "Auditoria.h"
#include "Publicacao.h"

#include "store/Banco.h"
#include "store/Esquema.h"
#include "store/Valores.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace panorama {

namespace {

// The most documents of an exigibilidade the page's detail reads whole at once (a few MB).
constexpr qint64 LidaDeUmaVez = 20000;

// Every text taken from the database goes through this before it enters markup.
QString html(const QString &t)
{
    return t.toHtmlEscaped();
}

// The id of a body's section of breaks; the chart and the table link to it only when `comQuebras`
// is not empty, which is also the only case in which the section is written.
QString ancora(const Orgao &o)
{
    return QStringLiteral("orgao-%1").arg(o.codigo);
}

// Brazilian grouping, for example 12345 becomes "12.345".
QString inteiro(qint64 n)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n);
}

// A name for the chart's label: the whole name in the table, a short one beside the bar.
QString rotulo(const QString &nome)
{
    // Names of 38 characters or fewer stay whole; a 50-character name becomes its first 37
    // characters, trimmed, plus an ellipsis.
    return nome.size() <= 38 ? nome : nome.left(37).trimmed() + QChar(0x2026);
}

// The audit's rows of an exigibilidade in one pass over its documents, reading of each only what
// the pass and a row use (the dates, whether the justification has a text, the kind, number
// and supplier).
QVector<auditoria::Achado> achadosDeUmaVez(store::Banco &banco, qint64 numero, qint64 codigo)
{
    // Only the header is read here; the loop below appends to `e.documentos` in step with `datas`,
    // so each break's `pago` and `saltado` indices from the pass point at the same documents in
    // `e.documentos`.
    auditoria::Exigibilidade e = auditoria::cabecalho(banco, numero, codigo);
    QVector<auditoria::DatasDocumento> datas;
    // The fifth column is computed by the database as whether the justification has anything
    // besides the trimmed characters, so the justification text itself is never fetched.
    const QString sql =
        QStringLiteral("SELECT NumeroItem, DataVencimento, DataPagamento, DataPublicacaoJustificativa, "
                       "trim(coalesce(TextoJustificativa, ''), %1) <> '', TipoDocumento, NumeroDocumento, Fornecedor FROM ")
            .arg(store::espacosEmBranco(banco))
        + store::documentosDaExigibilidade(banco);
    banco.percorre(sql, {numero, codigo}, [&](const store::Registros &r) {
        const QVector<QVariant> &v = r.valores(0);
        auditoria::DatasDocumento d{v.at(0).toLongLong(), store::dataDoBanco(v.at(1)), store::dataDoBanco(v.at(2)),
                                    store::dataDoBanco(v.at(3)), v.at(4).toLongLong() != 0};
        auditoria::Documento doc;
        doc.numeroItem = d.numeroItem;
        doc.vencimento = d.vencimento;
        doc.pagamento = d.pagamento;
        doc.publicacao = d.publicacao;
        doc.tipoDocumento = v.at(5).toString();
        doc.numeroDocumento = v.at(6).toString();
        doc.fornecedor = v.at(7).toString();
        datas.push_back(d);
        e.documentos.push_back(std::move(doc));
    });
    // `achados` keeps only the unjustified breaks and builds their rows from `e.documentos`
    // through the indices the pass gave over `datas`.
    return auditoria::achados(e, auditoria::quebras(datas));
}

} // namespace

Semestre le(store::Banco &banco, int semestre, int exercicio,
            const std::function<bool(qint64 feitas, qint64 total)> &progresso)
{
    Semestre s;
    s.semestre = semestre;
    s.exercicio = exercicio;
    // Maps a body's code to its index in `s.orgaos`; it holds only because `s.orgaos` keeps its
    // name order until the sort after the loop.
    QHash<qint64, int> lugar;
    banco.percorre(QStringLiteral("SELECT CodigoOrgao, NomeOrgao FROM Orgao ORDER BY NomeOrgao COLLATE PTBR, CodigoOrgao"),
                   {}, [&](const store::Registros &r) {
                       Orgao o;
                       o.codigo = r.inteiro(0, QStringLiteral("CodigoOrgao"));
                       o.nome = r.texto(0, QStringLiteral("NomeOrgao"));
                       lugar.insert(o.codigo, int(s.orgaos.size()));
                       s.orgaos.push_back(o);
                   });

    // Semester and year are bound as text.
    const QVariantList chave{QString::number(semestre), QString::number(exercicio)};
    QVector<std::pair<qint64, qint64>> exigibilidades;   // (body, exigibilidade)
    banco.percorre(QStringLiteral("SELECT CodigoOrgao, NumeroLancamento FROM Contrato WHERE Semestre = ? AND Exercicio = ? "
                                  "ORDER BY CodigoOrgao, NumeroLancamento"),
                   chave, [&](const store::Registros &r) {
                       exigibilidades.push_back({r.inteiro(0, QStringLiteral("CodigoOrgao")),
                                                 r.inteiro(0, QStringLiteral("NumeroLancamento"))});
                   });

    // Each exigibilidade's documents once: counted, summed, and their dates through the audit's pass.
    const QString sql =
        QStringLiteral("SELECT NumeroItem, DataVencimento, DataPagamento, DataPublicacaoJustificativa, "
                       "trim(coalesce(TextoJustificativa, ''), %1) <> '', ValorDocumento FROM ")
            .arg(store::espacosEmBranco(banco))
        + store::documentosDaExigibilidade(banco);
    // Reused for every exigibilidade: cleared each time rather than built anew.
    QVector<auditoria::DatasDocumento> datas;
    qint64 feitas = 0;
    for (const auto &[codigo, numero] : std::as_const(exigibilidades)) {
        const auto onde = lugar.constFind(codigo);
        // The body code is not in the bodies' table: the exigibilidade is listed as an orphan but
        // still counted for progress, so that `feitas` can reach the total.
        if (onde == lugar.cend()) {
            s.orfas.push_back({codigo, numero});
            // When the callback answers false, the partial result returns flagged as interrupted
            // and still in name order, since the sort below is skipped.
            if (progresso && !progresso(++feitas, exigibilidades.size())) {
                s.interrompido = true;
                return s;
            }
            continue;
        }
        Orgao &o = s.orgaos[*onde];
        ++o.exigibilidades;
        datas.clear();
        banco.percorre(sql, {numero, codigo}, [&](const store::Registros &r) {
            const QVector<QVariant> &v = r.valores(0);
            auditoria::DatasDocumento d{v.at(0).toLongLong(), store::dataDoBanco(v.at(1)), store::dataDoBanco(v.at(2)),
                                        store::dataDoBanco(v.at(3)), v.at(4).toLongLong() != 0};
            // Only a document with a payment date counts as a payment and adds its value in cents;
            // `documentos` below counts every document, paid or not.
            if (d.pagamento.isValid()) {
                ++o.pagamentos;
                o.valorPago = store::somaCentavos(o.valorPago, v.at(5).toLongLong());
            }
            datas.push_back(d);
        });
        o.documentos += datas.size();
        qint64 fora = 0;
        for (const auditoria::Quebra &q : auditoria::quebras(datas))
            fora += q.motivo != auditoria::Motivo::Justificada;
        if (fora > 0) {
            o.foraDaOrdem += fora;
            // Keeps the exigibilidade's number with its document count, which later decides how
            // `comoHtml` reads its detail.
            o.comQuebras.push_back({numero, datas.size()});
        }
        if (progresso && !progresso(++feitas, exigibilidades.size())) {
            s.interrompido = true;
            return s;
        }
    }
    // The largest share first; then more payments out of order; then by name, as read.
    std::stable_sort(s.orgaos.begin(), s.orgaos.end(), [](const Orgao &a, const Orgao &b) {
        if (a.parcela() != b.parcela())
            return a.parcela() > b.parcela();
        return a.foraDaOrdem > b.foraDaOrdem;
    });
    return s;
}

const QString NadaNoSemestre = QStringLiteral("Nenhum órgão/entidade no banco de dados: não há o que mostrar.");

// Empty when there are no orphans; otherwise, for example, "12 (órgão 3), 15 (órgão 3)" inside the
// sentence.
QString textoDasOrfas(const Semestre &s)
{
    if (s.orfas.isEmpty())
        return {};
    QStringList quais;
    for (const auto &[codigo, numero] : s.orfas)
        quais << QStringLiteral("%1 (órgão %2)").arg(numero).arg(codigo);
    return QStringLiteral("Exigibilidades sem órgão/entidade no banco de dados, fora das contas acima: %1.")
        .arg(quais.join(QStringLiteral(", ")));
}

QString titulo(const Semestre &s)
{
    return QStringLiteral("Panorama do %1º semestre de %2").arg(s.semestre).arg(s.exercicio);
}

QString textoDaParcela(const Orgao &o)
{
    // In the Brazilian locale with one decimal: a share of 0.0734 gives "7,3%".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(o.parcela() * 100.0, 'f', 1) + QLatin1Char('%');
}

QString comoCsv(const Semestre &s)
{
    QString t = QStringLiteral("Código,Órgão/Entidade,Exigibilidades,Documentos,Pagamentos,Valor pago,"
                               "Fora da ordem sem justificativa,Parcela\n");
    // The name, the value text and the share (which carries a decimal comma) go through
    // `campoCsv`; the plain numbers need no quoting.
    for (const Orgao &o : s.orgaos)
        t += QStringList{QString::number(o.codigo), auditoria::campoCsv(o.nome), QString::number(o.exigibilidades),
                         QString::number(o.documentos), QString::number(o.pagamentos),
                         auditoria::campoCsv(store::textoDeCentavos(o.valorPago)), QString::number(o.foraDaOrdem),
                         auditoria::campoCsv(textoDaParcela(o))}
                 .join(QLatin1Char(','))
            + QLatin1Char('\n');
    if (!s.orfas.isEmpty())
        t += QStringLiteral(",%1\n").arg(auditoria::campoCsv(textoDasOrfas(s)));
    return t;
}

// With no bodies the whole page goes out in one call; otherwise through several calls: heading,
// chart and table first, then one per body with breaks, then the closing tags.
void comoHtml(store::Banco &banco, const Semestre &s, const std::function<void(const QString &)> &saida)
{
    const QString nome = titulo(s);
    QString h = publicacao::inicioDaPagina(
        nome, QStringLiteral("svg.grafico { display: block; max-width: 100%; height: auto; margin-bottom: 1.5em; }\n"
                             "svg.grafico text { font-family: sans-serif; font-size: 12px; }\n"
                             "@media print { svg.grafico rect { fill: #000; } }\n"));
    h += QStringLiteral("<h1>%1</h1>\n").arg(html(nome));
    if (s.orgaos.isEmpty()) {
        saida(h + QStringLiteral("<p>%1</p>\n").arg(html(NadaNoSemestre)) + QStringLiteral("</body>\n</html>\n"));
        return;
    }
    h += QStringLiteral("<p>Para cada órgão/entidade: as exigibilidades do semestre, os documentos, o valor pago e os "
                        "pagamentos feitos fora da ordem cronológica sem justificativa publicada no Diário Oficial "
                        "antes do pagamento, com a parcela que representam dos pagamentos do órgão. Os órgãos vêm da "
                        "maior parcela para a menor.</p>\n");

    // The chart: one bar per body, in the table's order, scaled to the largest share.
    double maior = 0;
    // The largest share sets the scale, so that body's bar spans the full `larguraBarra`.
    for (const Orgao &o : s.orgaos)
        maior = std::max(maior, o.parcela());
    const int altura = 20, largura = 880, inicioBarra = 300, larguraBarra = 480;
    // One 20-pixel row per body plus 10 of margin: 12 bodies give a height of 250.
    const int total = int(s.orgaos.size()) * altura + 10;
    h += QStringLiteral("<h2 id=\"grafico-titulo\">Parcela dos pagamentos fora da ordem sem justificativa</h2>\n");
    h += QStringLiteral("<svg class=\"grafico\" role=\"img\" aria-labelledby=\"grafico-titulo\" "
                        "xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n")
             .arg(largura)
             .arg(total);
    for (int i = 0; i < s.orgaos.size(); ++i) {
        const Orgao &o = s.orgaos.at(i);
        const int y = i * altura + 5;
        // Rounded to the nearest pixel: a share of 0.05 against a largest of 0.20 gives 0.25 × 480
        // + 0.5 = 120.5, so 120; when every share is 0 each bar is 0 wide, with no division.
        const int barra = maior > 0 ? int(o.parcela() / maior * larguraBarra + 0.5) : 0;
        // Numbers first, names last and all at once: a name is the body's own text (it may hold
        // "%5"), and an arg() after it would read its place markers as the page's.
        const QString parcela = textoDaParcela(o);
        // Right-aligned so that the name ends 8 pixels before the bar starts.
        QString rot = QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">").arg(inicioBarra - 8).arg(y + 14)
                      + html(rotulo(o.nome)) + QStringLiteral("</text>");
        // Linked only when the body has a section below to jump to.
        if (!o.comQuebras.isEmpty())
            rot = QStringLiteral("<a href=\"#") + ancora(o) + QStringLiteral("\">") + rot + QStringLiteral("</a>");
        h += QStringLiteral("<g data-orgao=\"%1\"><title>").arg(o.codigo) + html(o.nome) + QStringLiteral(": ") + parcela
             + QStringLiteral("</title>") + rot
             + QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#8b1a1a\"/><text x=\"%5\" y=\"%6\">")
                   .arg(inicioBarra)
                   .arg(y + 2)
                   .arg(barra)
                   .arg(altura - 6)
                   .arg(inicioBarra + barra + 6)
                   .arg(y + 14)
             + parcela + QStringLiteral("</text></g>\n");
    }
    h += QStringLiteral("</svg>\n");

    h += QStringLiteral("<table>\n<caption>%1</caption>\n<thead><tr><th scope=\"col\">Órgão/Entidade</th>"
                        "<th scope=\"col\">Código</th><th scope=\"col\">Exigibilidades</th><th scope=\"col\">Documentos</th>"
                        "<th scope=\"col\">Pagamentos</th><th scope=\"col\">Valor pago (R$)</th>"
                        "<th scope=\"col\">Fora da ordem sem justificativa</th><th scope=\"col\">Parcela</th></tr></thead>\n"
                        "<tbody>\n")
             .arg(html(nome));
    for (const Orgao &o : s.orgaos) {
        const QString nomeOrgao =
            o.comQuebras.isEmpty() ? html(o.nome) : QStringLiteral("<a href=\"#%1\">%2</a>").arg(ancora(o), html(o.nome));
        h += QStringLiteral("<tr><th scope=\"row\">%1</th><td class=\"numero\">%2</td><td class=\"numero\">%3</td>"
                            "<td class=\"numero\">%4</td><td class=\"numero\">%5</td><td class=\"numero\">%6</td>"
                            "<td class=\"numero\">%7</td><td class=\"numero\">%8</td></tr>\n")
                 .arg(nomeOrgao, QString::number(o.codigo), inteiro(o.exigibilidades), inteiro(o.documentos),
                      inteiro(o.pagamentos), store::textoDeCentavos(o.valorPago), inteiro(o.foraDaOrdem),
                      textoDaParcela(o));
    }
    h += QStringLiteral("</tbody>\n</table>\n");
    if (!s.orfas.isEmpty())
        h += QStringLiteral("<p class=\"aviso\">%1</p>\n").arg(html(textoDasOrfas(s)));
    // The overview goes out before any detail is read, so the caller has it while the sections
    // below are still being built from the database.
    saida(h);

    // Each body's breaks, as the audit lists them (without the body's column, said in the heading).
    QStringList titulos = auditoria::titulosDosAchados();
    // Drops the first title, the body's column, matching the first field dropped from each row
    // below.
    titulos.removeFirst();
    for (const Orgao &o : s.orgaos) {
        if (o.comQuebras.isEmpty())
            continue;
        h = QStringLiteral("<section id=\"%1\">\n<h2>%2 (código %3)</h2>\n<table>\n<caption>Pagamentos fora da ordem "
                           "cronológica sem justificativa publicada antes do pagamento: %4</caption>\n<thead><tr>")
                .arg(ancora(o), html(o.nome), QString::number(o.codigo), inteiro(o.foraDaOrdem));
        for (const QString &t : std::as_const(titulos))
            h += QStringLiteral("<th scope=\"col\">%1</th>").arg(html(t));
        h += QStringLiteral("</tr></thead>\n<tbody>\n");
        for (const auto &[numero, documentos] : o.comQuebras) {
            // An exigibilidade of usual size is read whole at once; a very large one through
            // the audit's pass, which reads whole only the documents of its breaks.
            const QVector<auditoria::Achado> achados = documentos <= LidaDeUmaVez
                                                           ? achadosDeUmaVez(banco, numero, o.codigo)
                                                           : auditoria::audita(banco, numero, o.codigo);
            for (const auditoria::Achado &a : achados) {
                QStringList c = auditoria::camposDoAchado(a);
                // Drops the body's field, as with the titles.
                c.removeFirst();
                h += QStringLiteral("<tr>");
                for (const QString &x : std::as_const(c))
                    h += QStringLiteral("<td>%1</td>").arg(html(x));
                h += QStringLiteral("</tr>\n");
            }
        }
        h += QStringLiteral("</tbody>\n</table>\n</section>\n");
        // Each section is handed on as soon as it is written, so the whole page is never held at
        // once.
        saida(h);
    }
    // The page's closing tags, sent after the last section.
    saida(QStringLiteral("</body>\n</html>\n"));
}

} // namespace panorama
