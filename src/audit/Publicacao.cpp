#include "Publicacao.h"

#include "common/Regras.h"
#include "store/Banco.h"
#include "store/Valores.h"

#include <QLocale>

#include <algorithm>

namespace publicacao {

namespace {

QString cnpjCpf(const QString &guardado)
{
    const QString forma = formaCnpjCpf(guardado);
    return forma.isEmpty() ? guardado.trimmed() : forma;
}

QString html(const QString &t)
{
    return t.toHtmlEscaped().replace(QLatin1String("\r\n"), QLatin1String("<br>")).replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

QString exigibilidade(const Grupo &g)
{
    return QStringLiteral("%1 (%2º semestre de %3)").arg(g.numeroContrato, g.semestre, g.exercicio);
}

} // namespace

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
    const QDate inicio(ano, mes, 1);
    const QDate fim = inicio.addMonths(1);
    const auto orgao = banco.consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = ?"), {codigoOrgao});
    m.nomeOrgao = orgao.vazio() ? QString() : orgao.texto(0, QStringLiteral("NomeOrgao"));
    const QVector<qint64> lancamentos = banco.inteiros(
        QStringLiteral("SELECT NumeroLancamento FROM Contrato WHERE CodigoOrgao = ? "
                       "ORDER BY FonteRecurso COLLATE PTBR, NumeroContrato COLLATE PTBR, Exercicio, Semestre, "
                       "NumeroLancamento"),
        {codigoOrgao});
    for (const qint64 numero : lancamentos) {
        const auditoria::Exigibilidade e = auditoria::le(banco, numero, codigoOrgao);
        QVector<bool> fora(e.documentos.size(), false);
        for (const auditoria::Quebra &q : auditoria::quebras(e.documentos))
            fora[q.pago] = true;
        Grupo g{e.fonteRecurso, e.numeroContrato, e.semestre, e.exercicio, {}};
        for (int i = 0; i < e.documentos.size(); ++i) {
            const QDate pago = e.documentos[i].pagamento;
            if (pago.isValid() && pago >= inicio && pago < fim)
                g.pagos.push_back({e.documentos[i], fora[i]});
        }
        if (g.pagos.isEmpty())
            continue;
        std::stable_sort(g.pagos.begin(), g.pagos.end(), [](const Pago &a, const Pago &b) {
            if (a.documento.pagamento != b.documento.pagamento)
                return a.documento.pagamento < b.documento.pagamento;
            if (a.documento.vencimento != b.documento.vencimento)
                return a.documento.vencimento < b.documento.vencimento;
            return a.documento.numeroItem < b.documento.numeroItem;
        });
        m.grupos.push_back(std::move(g));
    }
    return m;
}

QString comoCsv(const Mes &m)
{
    QStringList linhas{QStringLiteral("Fonte de recurso,Exigibilidade,Fornecedor,CNPJ/CPF,Documento,Valor,Vencimento,"
                                      "Pagamento,Fora da ordem,Publicação da justificativa,Justificativa")};
    for (const Grupo &g : m.grupos) {
        for (const Pago &p : g.pagos) {
            const auditoria::Documento &d = p.documento;
            linhas << QStringList{auditoria::campoCsv(g.fonteRecurso),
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
                          .join(QLatin1Char(','));
        }
    }
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString comoHtml(const Mes &m)
{
    const QString mes = nomeDoMes(m.ano, m.mes);
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n");
    h += QStringLiteral("<title>Pagamentos em ordem cronológica — %1 — %2</title>\n").arg(html(m.nomeOrgao), mes);
    h += QStringLiteral(
        "<style>\n"
        "body { font-family: sans-serif; margin: 1.5em; color: #000; background: #fff; }\n"
        "table { border-collapse: collapse; width: 100%; margin-bottom: 1.5em; }\n"
        "caption { text-align: left; font-weight: bold; padding: 0.3em 0; }\n"
        "th, td { border: 1px solid #555; padding: 0.2em 0.4em; text-align: left; vertical-align: top; }\n"
        "th { background: #e8e8e8; }\n"
        "td.numero { text-align: right; white-space: nowrap; }\n"
        "@media print { body { margin: 0; font-size: 9pt; } table { page-break-inside: auto; } "
        "tr { page-break-inside: avoid; } thead { display: table-header-group; } }\n"
        "</style>\n</head>\n<body>\n");
    h += QStringLiteral("<h1>%1</h1>\n").arg(html(m.nomeOrgao));
    h += QStringLiteral("<h2>Pagamentos de %1 em ordem cronológica</h2>\n").arg(mes);
    h += QStringLiteral("<p>Documentos pagos no mês, por fonte de recurso e exigibilidade, na ordem das datas de "
                        "pagamento. Para os pagamentos feitos fora da ordem cronológica dos vencimentos constam a "
                        "data de publicação da justificativa no Diário Oficial e o seu texto.</p>\n");
    if (m.grupos.isEmpty())
        h += QStringLiteral("<p>Nenhum pagamento foi feito neste mês.</p>\n");
    for (const Grupo &g : m.grupos) {
        h += QStringLiteral("<table>\n<caption>Fonte de recurso %1 — exigibilidade %2</caption>\n")
                 .arg(html(g.fonteRecurso), html(exigibilidade(g)));
        h += QStringLiteral("<thead><tr><th scope=\"col\">Fornecedor</th><th scope=\"col\">CNPJ/CPF</th>"
                            "<th scope=\"col\">Documento</th><th scope=\"col\">Valor (R$)</th>"
                            "<th scope=\"col\">Vencimento</th><th scope=\"col\">Pagamento</th>"
                            "<th scope=\"col\">Fora da ordem</th><th scope=\"col\">Publicação da justificativa</th>"
                            "<th scope=\"col\">Justificativa</th></tr></thead>\n<tbody>\n");
        for (const Pago &p : g.pagos) {
            const auditoria::Documento &d = p.documento;
            h += QStringLiteral("<tr><td>%1</td><td class=\"numero\">%2</td><td>%3</td><td class=\"numero\">%4</td>"
                                "<td class=\"numero\">%5</td><td class=\"numero\">%6</td><td>%7</td>"
                                "<td class=\"numero\">%8</td><td>%9</td></tr>\n")
                     .arg(html(d.fornecedor), html(cnpjCpf(d.cnpjCpf)), html(auditoria::nomeDoDocumento(d)),
                          store::textoDeCentavos(d.valor), textoDeData(d.vencimento), textoDeData(d.pagamento),
                          p.foraDaOrdem ? QStringLiteral("Sim") : QStringLiteral("Não"),
                          p.foraDaOrdem ? textoDeData(d.publicacao) : QString(),
                          p.foraDaOrdem ? html(d.justificativa.trimmed()) : QString());
        }
        h += QStringLiteral("</tbody>\n</table>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h;
}

} // namespace publicacao
