// pravel-cli verificar [--todos] [--formato texto|csv] ARQUIVO
#include "Verificar.h"

#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "import/Gravacao.h"
#include "regras/Csv.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"

namespace cli {

namespace {

// Restores the line breaks of a field or message, then quotes it as a single CSV cell with a comma
// separator.
QString csv(const QString &t)
{
    return regras::celulaCsv(importacao::comQuebrasDeLinha(t), u",");
}

// Prints every message of one failure, one per line.
void mostraMensagens(const importacao::Falha &f)
{
    for (const auto &m : f.mensagens)
        saida() << importacao::comQuebrasDeLinha(m.texto) << '\n';
}

class Verificar : public Comando {
public:
    QString nome() const override { return QStringLiteral("verificar"); }
    QString argumentos() const override { return QStringLiteral("ARQUIVO"); }
    QString resumo() const override
    {
        return QStringLiteral("verifica um arquivo de texto (.Txt) como a janela de importação");
    }
    QString descricao() const override
    {
        return QStringLiteral("Mostra as mensagens que a janela de importação mostraria para o arquivo de texto e, "
                              "quando ele passa, o que a importação faria no banco do programa. Sai com 1 quando o "
                              "arquivo é recusado.");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("todos"), QStringLiteral("lista todas as linhas com erro")},
                {QStringLiteral("formato"), QStringLiteral("texto ou csv (com --todos)"), QStringLiteral("formato"),
                 QStringLiteral("texto")}};
    }
    // The format defaults to "texto". Any other argument count or format returns UsoIncompleto,
    // which main answers with the command's help and status 2.
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        const QString formato = linha.value(QStringLiteral("formato"));
        if (argumentos.size() != 1 || (formato != QLatin1String("texto") && formato != QLatin1String("csv")))
            return UsoIncompleto;
        // The check, then what importing the file would do to the program's database (when it
        // has one).
        importacao::Codificacao codificacao;
        // A refused file returns its 1 here, before the database is touched.
        if (const int r = verificaNoTerminal(argumentos[0], linha.isSet(QStringLiteral("todos")), formato, &codificacao))
            return r;
        // Without the program's database only the check is shown, and the command still ends with
        // 0.
        if (!store::existeArquivo(store::arquivoPrograma(QStringLiteral("PRV.MDB"))))
            return 0;
        BancoDaPasta b;
        saida() << importacao::planeja(*b.banco, argumentos[0], codificacao).texto() << '\n';
        return 0;
    }
};

} // namespace

int verificaNoTerminal(const QString &arquivo, bool todos, const QString &formato,
                       importacao::Codificacao *codificacao, QByteArray *resumo)
{
    // The encoding and summary are handed out before anything is printed, so callers get them even
    // for a refused file.
    const auto r = importacao::verificaArquivo(arquivo, todos, progressoNoTerminal("verificando"));
    if (codificacao)
        *codificacao = r.codificacao;
    if (resumo)
        *resumo = r.resumo;
    limpaProgresso();
    if (!todos) {
        if (!r.falhas.isEmpty()) {
            mostraMensagens(r.falhas.first());
            return 1;
        }
    } else if (!r.falhas.isEmpty()) {
        if (formato == QLatin1String("csv"))
            saida() << "linha,registro,campo,mensagem\n";
        for (const auto &f : r.falhas) {
            const QString mensagem = f.mensagens.last().texto;
            if (formato == QLatin1String("csv"))
                saida() << f.linha << ',' << f.registro << ',' << csv(f.campo) << ',' << csv(mensagem) << '\n';
            else
                saida() << "linha " << f.linha << ", registro " << f.registro << ", " << f.campo << ": "
                        << importacao::comQuebrasDeLinha(mensagem).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
        }
        return 1;
    }
    // A file with no failing line can still be refused as incomplete.
    if (!r.completo()) {
        saida() << importacao::ArquivoIncompleto << '\n';
        return 1;
    }
    for (const auto &a : r.avisos)
        saida() << a.linhaDeAviso() << '\n';
    saida() << importacao::ConcluidaComSucesso << '\n';
    return 0;
}

std::unique_ptr<Comando> comandoVerificar()
{
    return std::make_unique<Verificar>();
}

} // namespace cli
