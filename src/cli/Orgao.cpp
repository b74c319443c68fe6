// pravel-cli orgao assinante --codigo C [--cnpj N | --remover]
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "exchange/Recepcao.h"
#include "regras/Regras.h"

#include <algorithm>

namespace cli {

namespace {

// Records, forgets or shows the CNPJ that signs a body's send files at the court.
int assinante(const QString &codigoTexto, const QString &cnpjTexto, bool remover, bool informouCnpj)
{
    // The code must be 1 to 10 ASCII digits. The length cap keeps toLongLong well inside qint64,
    // since the largest is 9999999999. Text such as "-5", "+5" or "12a" becomes 0.
    const bool digitos = !codigoTexto.isEmpty() && codigoTexto.size() <= 10
                         && std::all_of(codigoTexto.begin(), codigoTexto.end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 codigo = digitos ? codigoTexto.toLongLong() : 0;
    // Zero, including "0000", is refused with exit 2 together with any malformed text.
    if (codigo < 1) {
        erros() << "Código de órgão inválido: " << codigoTexto << '\n';
        return 2;
    }
    // The CNPJ is checked only when --cnpj was given, so --remover or a plain query never fail
    // here. The digits taken from the text must be exactly 14 and pass cnpjValido.
    const QString cnpj = ExtraiDigitos(cnpjTexto);
    if (informouCnpj && (cnpj.size() != 14 || !cnpjValido(cnpj))) {
        erros() << "CNPJ inválido: " << cnpjTexto << '\n';
        return 2;
    }
    BancoDaPasta b;
    // The code is shown zero-padded to ten digits; for example, 7 is printed as 0000000007.
    const QString nome = QStringLiteral("%1").arg(codigo, 10, 10, QLatin1Char('0'));
    // Only --remover or --cnpj change the record; with neither, the command just shows it. Removal
    // registers an empty CNPJ.
    if (remover || informouCnpj) {
        try {
            troca::registraAssinante(*b.banco, codigo, remover ? QString() : cnpj);
        } catch (const troca::FalhaAssinatura &e) {
            erros() << e.texto() << '\n';
            return 1;
        }
    }
    // The signer is read back after any change, so the output shows what the database now holds.
    // An empty result is reported as "no signer".
    const QString registrado = troca::assinanteRegistrado(*b.banco, codigo);
    if (registrado.isEmpty())
        saida() << "Órgão/Entidade " << nome << ": nenhum assinante registrado.\n";
    else
        saida() << "Órgão/Entidade " << nome << ": assinado pelo CNPJ " << formaCnpj(registrado) << '\n';
    return 0;
}

class Orgao : public Comando {
public:
    QString nome() const override { return QStringLiteral("orgao"); }
    QString argumentos() const override { return QStringLiteral("assinante"); }
    QString resumo() const override
    {
        return QStringLiteral("registra, retira ou mostra o CNPJ que assina os arquivos de um órgão no DARVO");
    }
    QString descricao() const override
    {
        return QStringLiteral("orgao assinante --codigo C: registra (--cnpj), retira (--remover) ou mostra o CNPJ que "
                              "assina os arquivos do órgão no DARVO.");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("codigo"), QStringLiteral("código do órgão no DARVO"), QStringLiteral("C")},
                {QStringLiteral("cnpj"), QStringLiteral("o CNPJ que assina os arquivos do órgão"), QStringLiteral("N")},
                {QStringLiteral("remover"), QStringLiteral("retira o CNPJ registrado")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        // Several cases are usage errors: --cnpj and --remover together, a missing --codigo, or
        // any positional arguments other than the single word "assinante".
        const bool cnpj = linha.isSet(QStringLiteral("cnpj")), remover = linha.isSet(QStringLiteral("remover"));
        if (argumentos != QStringList{QStringLiteral("assinante")} || !linha.isSet(QStringLiteral("codigo"))
            || (cnpj && remover))
            return UsoIncompleto;
        return assinante(linha.value(QStringLiteral("codigo")), linha.value(QStringLiteral("cnpj")), remover, cnpj);
    }
};

} // namespace

std::unique_ptr<Comando> comandoOrgao()
{
    return std::make_unique<Orgao>();
}

} // namespace cli
