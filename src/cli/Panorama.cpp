// pravel-cli panorama --semestre 1|2 --exercicio AAAA --formato csv|html
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "audit/Panorama.h"

#include <QRegularExpression>

namespace cli {

namespace {

// Every body's semester at a glance, written on standard output.
int panoramaDoSemestre(const QString &semestreTexto, const QString &exercicioTexto, const QString &formato)
{
    // The pattern is static, so it is compiled once per process rather than on every call.
    static const QRegularExpression ano(QStringLiteral("^\\d{4}$"));
    // The semester must be exactly "1" or "2", so "01" is refused. The year must be four digits
    // and at least 1901, so "1900" and "26" both exit 2.
    if ((semestreTexto != QLatin1String("1") && semestreTexto != QLatin1String("2"))
        || !ano.match(exercicioTexto).hasMatch() || exercicioTexto.toInt() < 1901) {
        erros() << "Informe --semestre 1 ou 2 e --exercicio com o ano (AAAA).\n";
        return 2;
    }
    BancoDaPasta b;
    // le gathers the whole semester for every body at once. Both output formats are built from
    // this one result.
    const auto s = panorama::le(*b.banco, semestreTexto.toInt(), exercicioTexto.toInt());
    // CSV is produced as one string and written at once. HTML is streamed piece by piece through
    // the callback and also needs the database.
    if (formato == QLatin1String("csv"))
        saida() << panorama::comoCsv(s);
    else
        panorama::comoHtml(*b.banco, s, [](const QString &pedaco) { saida() << pedaco; });
    // Standard output is flushed here so that all the streamed pieces are written before the exit
    // status is returned.
    saida() << Qt::flush;
    return 0;
}

class Panorama : public Comando {
public:
    QString nome() const override { return QStringLiteral("panorama"); }
    QString resumo() const override { return QStringLiteral("escreve o panorama do semestre de todos os órgãos"); }
    QString descricao() const override
    {
        return QStringLiteral("Para cada órgão do banco, as exigibilidades, os documentos, o valor pago e os "
                              "pagamentos fora da ordem cronológica sem justificativa publicada antes, no semestre; "
                              "em HTML, com um gráfico de barras.");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("semestre"), QStringLiteral("o semestre (1 ou 2)"), QStringLiteral("1|2")},
                {QStringLiteral("exercicio"), QStringLiteral("o exercício"), QStringLiteral("AAAA")},
                {QStringLiteral("formato"), QStringLiteral("csv ou html"), QStringLiteral("formato")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        // The format is validated here, which is why panoramaDoSemestre treats anything other than
        // "csv" as HTML. A missing --formato yields an empty value and a usage error.
        const QString formato = linha.value(QStringLiteral("formato"));
        if (!argumentos.isEmpty() || !linha.isSet(QStringLiteral("semestre")) || !linha.isSet(QStringLiteral("exercicio"))
            || (formato != QLatin1String("csv") && formato != QLatin1String("html")))
            return UsoIncompleto;
        return panoramaDoSemestre(linha.value(QStringLiteral("semestre")), linha.value(QStringLiteral("exercicio")),
                                  formato);
    }
};

} // namespace

std::unique_ptr<Comando> comandoPanorama()
{
    return std::make_unique<Panorama>();
}

} // namespace cli
