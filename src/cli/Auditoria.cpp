// pravel-cli auditoria [--exigibilidade N ...] [--orgao C] [--formato texto|csv]
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "audit/Auditoria.h"

namespace cli {

namespace {

// The audit of the chronological order over the given exigibilidades, or over every one of
// the database (of one body with --orgao). Exit 0: no unjustified break; 1: some.
int auditar(const QStringList &numeros, const QString &orgao, const QString &formato)
{
    // Opened before the body is checked, since orgaoInformado looks the code up in it.
    BancoDaPasta b;
    qint64 codigoOrgao = 0;
    // A nonzero result is always 2 here; with no --orgao the code stays 0 and only the text orgao
    // decides the queries below.
    if (const int r = orgaoInformado(*b.banco, orgao, codigoOrgao))
        return r;
    QVector<QPair<qint64, qint64>> chaves;
    // With no numbers, every exigibilidade is audited, ordered by body and then number, so
    // findings come grouped by body.
    if (numeros.isEmpty()) {
        const auto todas = orgao.isEmpty()
                               ? b.banco->consulta(QStringLiteral("SELECT NumeroLancamento, CodigoOrgao FROM Contrato "
                                                                  "ORDER BY CodigoOrgao, NumeroLancamento"))
                               : b.banco->consulta(QStringLiteral("SELECT NumeroLancamento, CodigoOrgao FROM Contrato "
                                                                  "WHERE CodigoOrgao = ? ORDER BY NumeroLancamento"),
                                                   {codigoOrgao});
        for (int i = 0; i < todas.quantidade(); ++i)
            chaves.push_back({todas.inteiro(i, QStringLiteral("NumeroLancamento")),
                              todas.inteiro(i, QStringLiteral("CodigoOrgao"))});
    }
    // This loop and the query above never both add keys, as it only runs when numbers were given.
    // The first number that fails stops the run before anything is audited.
    for (const QString &n : numeros) {
        qint64 numero = 0, codigo = 0;
        // Here 1 tells of breaks found: an exigibilidade that is not there is a usage error.
        if (achaExigibilidade(*b.banco, n, orgao, numero, codigo) != 0)
            return 2;
        chaves.push_back({numero, codigo});
    }
    QVector<auditoria::Achado> todos;
    // Each exigibilidade is audited on its own and the findings are concatenated in key order.
    for (const auto &[numero, codigo] : chaves)
        todos += auditoria::audita(*b.banco, numero, codigo);
    // CSV gets only the rows comoCsv gives, with no closing total even when empty; the exit status
    // still tells whether there were findings.
    if (formato == QLatin1String("csv")) {
        for (const QString &l : auditoria::comoCsv(todos))
            saida() << l << '\n';
    } else if (todos.isEmpty()) {
        // The count is of exigibilidades audited, not of payments: three keys with no findings
        // print "em 3 exigibilidade(s)".
        saida() << "Nenhum pagamento fora da ordem cronológica sem justificativa em " << chaves.size()
                << " exigibilidade(s).\n";
    } else {
        for (const QString &l : auditoria::comoTexto(todos))
            saida() << l << '\n';
        saida() << "Total: " << todos.size() << " pagamento(s) fora da ordem sem justificativa em " << chaves.size()
                << " exigibilidade(s) auditada(s).\n";
    }
    // The same status for both formats: 1 as soon as there is any finding.
    return todos.isEmpty() ? 0 : 1;
}

class Auditoria : public Comando {
public:
    QString nome() const override { return QStringLiteral("auditoria"); }
    QString resumo() const override
    {
        return QStringLiteral("lista os pagamentos fora da ordem cronológica sem justificativa");
    }
    QString descricao() const override
    {
        return QStringLiteral("Lista os pagamentos feitos fora da ordem cronológica sem justificativa publicada "
                              "antes do pagamento, nas exigibilidades dadas ou em todas (do órgão, com --orgao). Sai "
                              "com 0 quando não há nenhum, e com 1 quando há algum.");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("exigibilidade"), QStringLiteral("número da exigibilidade (pode repetir)"),
                 QStringLiteral("N")},
                {QStringLiteral("orgao"), QStringLiteral("código do órgão"), QStringLiteral("C")},
                {QStringLiteral("formato"), QStringLiteral("texto ou csv"), QStringLiteral("formato"),
                 QStringLiteral("texto")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        const QString formato = linha.value(QStringLiteral("formato"));
        // formato always has a value, since the option defaults to "texto"; any other value, or
        // any word after the command name, is wrong usage.
        if (!argumentos.isEmpty() || (formato != QLatin1String("texto") && formato != QLatin1String("csv")))
            return UsoIncompleto;
        return auditar(linha.values(QStringLiteral("exigibilidade")), linha.value(QStringLiteral("orgao")), formato);
    }
};

} // namespace

std::unique_ptr<Comando> comandoAuditoria()
{
    return std::make_unique<Auditoria>();
}

} // namespace cli
