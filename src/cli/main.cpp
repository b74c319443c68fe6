// pravel-cli: the batch forms of the program's work, for the same program folder as the
// windows (PRAVEL_HOME, or the folder of the executable).
//   pravel-cli verificar [--todos] [--formato texto|csv] ARQUIVO
//   pravel-cli importar ARQUIVO
// Exit status: 0 success, 1 input refused (nothing written), 2 wrong usage or a file that
// cannot be read.
#include "import/Gravacao.h"
#include "import/Verificacao.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Trava.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

namespace {

QTextStream &saida()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &erros()
{
    static QTextStream s(stderr);
    return s;
}

QString csv(const QString &t)
{
    QString r = importacao::comQuebrasDeLinha(t).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (r.contains(QLatin1Char(',')) || r.contains(QLatin1Char('"')))
        r = QLatin1Char('"') + r.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return r;
}

void mostraMensagens(const importacao::Falha &f)
{
    for (const auto &m : f.mensagens)
        saida() << importacao::comQuebrasDeLinha(m.texto) << '\n';
}

std::function<bool(qint64, qint64)> progressoNoTerminal(const char *o_que)
{
    if (!::isatty(STDERR_FILENO))
        return {};
    return [o_que](qint64 lidos, qint64 total) {
        erros() << '\r' << o_que << ": " << (total > 0 ? lidos * 100 / total : 100) << "%" << Qt::flush;
        return true;
    };
}

int verificar(const QString &arquivo, bool todos, const QString &formato,
              importacao::Codificacao *codificacao = nullptr)
{
    const auto r = importacao::verificaArquivo(arquivo, todos, progressoNoTerminal("verificando"));
    if (codificacao)
        *codificacao = r.codificacao;
    if (::isatty(STDERR_FILENO))
        erros() << '\r' << QString(30, QLatin1Char(' ')) << '\r' << Qt::flush;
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
    if (!r.completo()) {
        saida() << importacao::ArquivoIncompleto << '\n';
        return 1;
    }
    saida() << importacao::ConcluidaComSucesso << '\n';
    return 0;
}

int importar(const QString &arquivo)
{
    importacao::Codificacao codificacao;
    if (verificar(arquivo, false, QString(), &codificacao) != 0)
        return 1;
    const QString pasta = store::pastaPrograma();
    store::TravaPasta trava(pasta);
    trava.compartilha(10000);
    auto banco = store::Banco::abrir(store::arquivoPrograma(QStringLiteral("PRV.MDB")), store::senhaBanco(pasta));
    try {
        const auto g = importacao::grava(*banco, arquivo, progressoNoTerminal("importando"), codificacao);
        if (::isatty(STDERR_FILENO))
            erros() << '\n';
        saida() << "Importação efetuada com sucesso!\n"
                << "Órgãos: " << g.orgaos << "\nExigibilidades: " << g.contratos << "\nDocumentos: " << g.documentos
                << '\n';
    } catch (const importacao::ErroGravacao &e) {
        erros() << importacao::comQuebrasDeLinha(e.mensagem()) << '\n' << e.texto << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravel-cli"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Pravel na linha de comando: verificar e importar arquivos de texto."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("comando"), QStringLiteral("verificar ou importar"));
    p.addPositionalArgument(QStringLiteral("arquivo"), QStringLiteral("o arquivo de texto (.Txt)"));
    const QCommandLineOption todos(QStringLiteral("todos"), QStringLiteral("lista todas as linhas com erro"));
    const QCommandLineOption formato(QStringLiteral("formato"), QStringLiteral("texto ou csv (com --todos)"),
                                     QStringLiteral("formato"), QStringLiteral("texto"));
    p.addOption(todos);
    p.addOption(formato);
    if (!p.parse(app.arguments())) {
        erros() << p.errorText() << '\n';
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        saida() << p.helpText();
        return 0;
    }
    const QStringList args = p.positionalArguments();
    const QString f = p.value(formato);
    if (args.size() != 2 || (f != QLatin1String("texto") && f != QLatin1String("csv"))) {
        erros() << p.helpText();
        return 2;
    }
    try {
        if (args[0] == QLatin1String("verificar"))
            return verificar(args[1], p.isSet(todos), f);
        if (args[0] == QLatin1String("importar"))
            return importar(args[1]);
    } catch (const store::ErroBanco &e) {
        erros() << e.numero() << " - " << e.texto() << '\n';
        return 2;
    }
    erros() << p.helpText();
    return 2;
}
