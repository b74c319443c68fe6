// pravel-cli importar ARQUIVO
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"
#include "Verificar.h"

#include "import/Gravacao.h"

namespace cli {

namespace {

// The "importar" command takes exactly one positional argument, the file, and returns
// UsoIncompleto for any other count.
class Importar : public Comando {
public:
    QString nome() const override { return QStringLiteral("importar"); }
    QString argumentos() const override { return QStringLiteral("ARQUIVO"); }
    QString resumo() const override { return QStringLiteral("verifica e importa um arquivo de texto (.Txt)"); }
    QString descricao() const override
    {
        return QStringLiteral("Verifica o arquivo de texto e, se ele passar, grava tudo de uma vez (ou nada). Sai "
                              "com 1 quando o arquivo é recusado.");
    }
    int executa(const QCommandLineParser &, const QStringList &argumentos) override
    {
        if (argumentos.size() != 1)
            return UsoIncompleto;
        const QString &arquivo = argumentos[0];
        importacao::Codificacao codificacao;
        QByteArray resumo;
        // Verification runs first and fills in the encoding and a summary, which are then passed
        // to the recording. Any non-zero result means the file was refused, so the command exits 1
        // without opening the database.
        if (verificaNoTerminal(arquivo, false, QString(), &codificacao, &resumo) != 0)
            return 1;
        BancoDaPasta b;
        try {
            // The database is opened only after verification passes, and the recording gets a
            // terminal progress callback labelled "importando".
            const auto g =
                importacao::grava(*b.banco, arquivo, progressoNoTerminal("importando"), codificacao, resumo);
            // The progress display is ended before the success message so that the message and the
            // counts start on a line of their own.
            terminaProgresso();
            saida() << "Importação efetuada com sucesso!\n" << g.contagem.texto() << '\n';
        } catch (const importacao::ErroGravacao &e) {
            erros() << importacao::comQuebrasDeLinha(e.mensagem()) << '\n' << e.texto << '\n';
            return 1;
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<Comando> comandoImportar()
{
    return std::make_unique<Importar>();
}

} // namespace cli
