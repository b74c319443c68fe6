// pravel-cli publicacao --mes AAAA-MM [--orgao C] --formato csv|html
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "audit/Publicacao.h"

#include <QRegularExpression>

namespace cli {

namespace {

// The monthly publication of a body's payments, written on standard output.
int publicar(const QString &mes, const QString &orgao, const QString &formato)
{
    // The month must be written as four digits, a hyphen and two digits, so "2026-3" and
    // "2026-03-01" are refused.
    static const QRegularExpression formaDoMes(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const auto m = formaDoMes.match(mes);
    // The captures are read before the match is checked. On a failed match they are empty and
    // toInt gives 0, and the check below rejects that case.
    const int ano = m.captured(1).toInt(), numeroDoMes = m.captured(2).toInt();
    // Months 00 and 13 or above exit 2. The year is not bounded beyond being four digits.
    if (!m.hasMatch() || numeroDoMes < 1 || numeroDoMes > 12) {
        erros() << "Mês inválido: " << mes << " (use AAAA-MM).\n";
        return 2;
    }
    BancoDaPasta b;
    qint64 codigo = 0;
    // Without --orgao, the database must hold exactly one body. With none or several, the count is
    // reported and the command exits 2.
    if (orgao.isEmpty()) {
        const QVector<qint64> orgaos = b.banco->inteiros(QStringLiteral("SELECT CodigoOrgao FROM Orgao"));
        if (orgaos.size() != 1) {
            erros() << "Há " << orgaos.size() << " órgãos no banco de dados: informe --orgao.\n";
            return 2;
        }
        codigo = orgaos.front();
    } else if (const int r = orgaoInformado(*b.banco, orgao, codigo)) {
        return r;
    }
    // The boolean chooses HTML over CSV, and the publication is streamed piece by piece to
    // standard output, which is flushed afterwards.
    publicacao::publica(*b.banco, codigo, ano, numeroDoMes, formato == QLatin1String("html"),
                        [](const QString &pedaco) { saida() << pedaco; });
    saida() << Qt::flush;
    return 0;
}

class Publicacao : public Comando {
public:
    QString nome() const override { return QStringLiteral("publicacao"); }
    QString resumo() const override { return QStringLiteral("escreve a publicação mensal dos pagamentos de um órgão"); }
    QString descricao() const override
    {
        return QStringLiteral("Escreve na saída padrão a publicação mensal dos pagamentos do órgão (sem --orgao, o "
                              "único órgão do banco).\n"
                              "Exemplo: pravel-cli publicacao --mes 2026-03 --orgao 7 --formato html > "
                              "pagamentos-2026-03.html");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("mes"), QStringLiteral("o mês dos pagamentos"), QStringLiteral("AAAA-MM")},
                {QStringLiteral("orgao"), QStringLiteral("código do órgão"), QStringLiteral("C")},
                {QStringLiteral("formato"), QStringLiteral("csv ou html"), QStringLiteral("formato")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        // The format is validated here, so publicar receives only "csv" or "html". An absent
        // --formato yields an empty value and a usage error.
        const QString formato = linha.value(QStringLiteral("formato"));
        if (!argumentos.isEmpty() || !linha.isSet(QStringLiteral("mes"))
            || (formato != QLatin1String("csv") && formato != QLatin1String("html")))
            return UsoIncompleto;
        return publicar(linha.value(QStringLiteral("mes")), linha.value(QStringLiteral("orgao")), formato);
    }
};

} // namespace

std::unique_ptr<Comando> comandoPublicacao()
{
    return std::make_unique<Publicacao>();
}

} // namespace cli
