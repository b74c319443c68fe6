// pravel-cli conferir
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "store/Esquema.h"

namespace cli {

namespace {

// Lists the values the database holds that need reviewing, then sets the exit status by whether
// any remain.
class Conferir : public Comando {
public:
    QString nome() const override { return QStringLiteral("conferir"); }
    QString resumo() const override
    {
        return QStringLiteral("lista os valores do banco a revisar: os incomuns e os guardados à parte");
    }
    QString descricao() const override
    {
        return QStringLiteral("Lista os valores do banco a revisar, com o órgão, a exigibilidade, o documento e o "
                              "campo: os incomuns (Aviso:) e os que uma abertura guardou à parte por não conseguir "
                              "lê-los (Guardado à parte:). Sai com 1 enquanto houver algum.");
    }
    int executa(const QCommandLineParser &, const QStringList &argumentos) override
    {
        // The command takes no options, so any word after its name is wrong usage.
        if (!argumentos.isEmpty())
            return UsoIncompleto;
        // Those an opening put aside first, then the odd ones where they are stored, each with
        // the names the user knows.
        BancoDaPasta b;
        qint64 n = 0;
        store::percorreValoresARevisar(*b.banco, [&](const store::ValorARevisar &v) {
            // The prefix tells the two kinds apart: values an opening could not read and put
            // aside, and unusual ones left where they are stored.
            saida() << (v.postoDeLado ? "Guardado à parte: " : "Aviso: ") << v.texto() << '\n';
            ++n;
            return true;
        });
        if (n == 0) {
            saida() << "Nenhum valor a revisar.\n";
            return 0;
        }
        // The total goes to standard error while the entries go to standard output, so redirected
        // output holds just the list; exit 1 as long as any value is left.
        erros() << n << " valor(es) a revisar.\n";
        return 1;
    }
};

} // namespace

std::unique_ptr<Comando> comandoConferir()
{
    return std::make_unique<Conferir>();
}

} // namespace cli
