// pravel-cli listagem --exigibilidade N [--orgao C] --pdf SAIDA.pdf
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "reports/Impressora.h"
#include "reports/ListagemCronologica.h"
#include "reports/Pdf.h"

namespace cli {

namespace {

// The chronological listing of one exigibilidade written as PDF, by the same code as the
// preview's "Salvar PDF".
int listar(const QString &numeroTexto, const QString &orgao, const QString &pdf)
{
    BancoDaPasta b;
    qint64 numero = 0, codigo = 0;
    // orgaoInformado resolves the --orgao text into codigo. Any non-zero result is already the
    // exit status and is returned unchanged.
    if (const int r = orgaoInformado(*b.banco, orgao, codigo))
        return r;
    // achaExigibilidade turns the typed number into numero, possibly together with codigo. The
    // trailing text completes its message for an exigibilidade with no payment documents, and any
    // non-zero result is returned as the exit status.
    if (const int r = achaExigibilidade(*b.banco, numeroTexto, orgao, numero, codigo,
                                        " não tem documentos de pagamento: não há o que listar."))
        return r;
    // The body's name heads the listing. When the query finds no row, an empty name is passed
    // rather than failing.
    const auto nome = b.banco->consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = ?"), {codigo});
    impressao::Impressora impressora;
    // The printer is given a PDF output in place of a device, so the same imprime path writes the
    // file at the path taken from --pdf.
    impressora.defineSaida(std::make_unique<impressao::SaidaPdf>(pdf));
    // imprime takes a list of (numero, codigo) pairs; here the list holds exactly one.
    listagem::imprime(*b.banco, impressora, {{numero, codigo}},
                      nome.vazio() ? QString() : nome.texto(0, QStringLiteral("NomeOrgao")));
    saida() << "Listagem: " << pdf << '\n';
    return 0;
}

class Listagem : public Comando {
public:
    QString nome() const override { return QStringLiteral("listagem"); }
    QString resumo() const override
    {
        return QStringLiteral("grava em PDF a listagem em ordem cronológica de uma exigibilidade");
    }
    QString descricao() const override
    {
        return QStringLiteral("Grava em PDF a listagem em ordem cronológica da exigibilidade, como o \"Salvar PDF\" "
                              "da visualização da listagem.");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("exigibilidade"), QStringLiteral("número da exigibilidade"), QStringLiteral("N")},
                {QStringLiteral("orgao"), QStringLiteral("código do órgão"), QStringLiteral("C")},
                {QStringLiteral("pdf"), QStringLiteral("grava a listagem neste PDF"), QStringLiteral("SAIDA.pdf")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        // Exactly one --exigibilidade value and a --pdf option are required, with no positional
        // arguments. --orgao is optional and reaches listar as an empty string when absent.
        if (!argumentos.isEmpty() || linha.values(QStringLiteral("exigibilidade")).size() != 1
            || !linha.isSet(QStringLiteral("pdf")))
            return UsoIncompleto;
        return listar(linha.value(QStringLiteral("exigibilidade")), linha.value(QStringLiteral("orgao")),
                      linha.value(QStringLiteral("pdf")));
    }
};

} // namespace

std::unique_ptr<Comando> comandoListagem()
{
    return std::make_unique<Listagem>();
}

} // namespace cli
