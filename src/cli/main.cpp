// pravel-cli: the batch forms of the program's work, for the same program folder as the
// windows (PRAVEL_HOME, or the folder of the executable). Each command is a Comando of its
// own file (Comando.h); this file finds the one the line names and runs it.
// Exit status: 0 success, 1 input refused (nothing written), 2 wrong usage or a file that
// cannot be read, 3 received without its receipt.
#include "Comando.h"
#include "Terminal.h"

#include "reports/Pdf.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Erros.h"
#include "store/Segredos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSet>
#include <QTranslator>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using cli::erros;
using cli::saida;

// Writing a receipt or a listing as PDF needs fonts, which a GUI application object provides;
// without a display it draws off screen. Decided from the raw words, before any application
// object exists.
bool precisaFontes(int argc, char **argv)
{
    bool precisa = false;
    for (int i = 1; i < argc; ++i)
        precisa |= qstrcmp(argv[i], "--recibo") == 0 || qstrncmp(argv[i], "--recibo=", 9) == 0
                   || qstrcmp(argv[i], "--recibos") == 0 || qstrncmp(argv[i], "--recibos=", 10) == 0
                   || qstrcmp(argv[i], "listagem") == 0;
    if (!precisa)
        return false;
    impressao::preparaPdfSemTela("pravel-cli");
    return true;
}

// The program's help: what it does and the list of its commands.
QString ajudaGeral(const std::vector<std::unique_ptr<cli::Comando>> &comandos)
{
    QCommandLineParser p;
    QString lista;
    int largura = 0;
    for (const auto &c : comandos)
        largura = std::max(largura, int(c->nome().size()));
    for (const auto &c : comandos)
        lista += QStringLiteral("  %1  %2\n").arg(c->nome().leftJustified(largura), c->resumo());
    p.setApplicationDescription(
        QStringLiteral("Pravel na linha de comando: verificar e importar arquivos de texto, enviar (assinados ou não) "
                       "e receber arquivos do DARVO, gravar a listagem de uma exigibilidade em PDF, auditar a ordem "
                       "cronológica dos pagamentos e gerar a publicação mensal e o panorama do semestre.\n\n"
                       "Comandos:\n%1\n"
                       "As opções de cada comando: pravel-cli COMANDO --help.")
            .arg(lista));
    p.addHelpOption();
    p.addVersionOption();
    p.addPositionalArgument(QStringLiteral("comando"), QStringLiteral("um dos comandos acima"));
    return p.helpText();
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything reaches OpenSSL: what it frees (a certificate's password) is wiped.
    store::apagaMemoriaDaCriptografia();
    std::unique_ptr<QCoreApplication> aplicacao = precisaFontes(argc, argv)
                                                      ? std::make_unique<QGuiApplication>(argc, argv)
                                                      : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PRAVEL_VERSAO));
    // Qt's own texts of the help ("Usage:", "Options:") in Portuguese, as the windows have them.
    QTranslator textosDoQt;
    if (textosDoQt.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&textosDoQt);
    const QStringList linha = QCoreApplication::arguments();
    const auto comandos = cli::comandos();

    // The command's name is the first word that is no option nor an option's value, wherever
    // the options stand. One name may be a switch of one command and take a value in another
    // (--substituir of enviar and of receber): a command whose own options read the line and
    // find its name first is the one; otherwise a reading with every command's options finds it.
    QCommandLineParser todas;
    todas.addHelpOption();
    todas.addVersionOption();
    QCommandLineParser *leitura = &todas;
    std::unique_ptr<QCommandLineParser> propria;
    for (const auto &c : comandos) {
        propria = std::make_unique<QCommandLineParser>();
        propria->addHelpOption();
        propria->addVersionOption();
        propria->addOptions(c->opcoes());
        if (propria->parse(linha) && propria->positionalArguments().value(0) == c->nome()) {
            leitura = propria.get();
            break;
        }
    }
    if (leitura == &todas) {
        QSet<QString> vistas;
        for (const auto &c : comandos)
            for (const QCommandLineOption &o : c->opcoes())
                if (!vistas.contains(o.names().constFirst())) {   // one of each name: the first command's
                    vistas.insert(o.names().constFirst());
                    todas.addOption(o);
                }
        if (!todas.parse(linha)) {
            erros() << todas.errorText() << '\n';
            return 2;
        }
    }
    const QString nome = leitura->positionalArguments().value(0);
    const auto achado = std::find_if(comandos.begin(), comandos.end(), [&](const auto &c) { return c->nome() == nome; });
    if (leitura->isSet(QStringLiteral("version"))) {
        saida() << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    // A server lists this copy's sessions by its command.
    if (achado != comandos.end())
        store::Banco::defineNomeDaSessao(QStringLiteral("pravel-cli ") + nome);
    if (achado == comandos.end()) {
        if (leitura->isSet(QStringLiteral("help")) && nome.isEmpty()) {
            saida() << ajudaGeral(comandos);
            return 0;
        }
        if (!nome.isEmpty())
            erros() << "Comando desconhecido: " << nome << "\n\n";
        erros() << ajudaGeral(comandos);
        return 2;
    }

    // Then the line read again with that command's options only: another command's option
    // is refused, and the help is the command's.
    cli::Comando &comando = **achado;
    QCommandLineParser p;
    p.setApplicationDescription(comando.descricao());
    p.addPositionalArgument(comando.nome(), comando.resumo(),
                            (comando.nome() + QLatin1Char(' ') + comando.argumentos()).trimmed());
    p.addHelpOption();
    p.addOptions(comando.opcoes());
    if (!p.parse(linha)) {
        erros() << p.errorText() << '\n';
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        saida() << p.helpText();
        return 0;
    }
    // Installed by the package: the user's data folder is made on the first start.
    try {
        const QStringList feitos = store::preparaPastaDoUsuario();
        if (!feitos.isEmpty())
            erros() << store::mensagemDaPastaDoUsuario(feitos) << '\n' << Qt::flush;
    } catch (const store::ErroBanco &e) {
        erros() << e.texto() << '\n';
        return 2;
    }
    int saidaDoComando = 0;
    try {
        saidaDoComando = comando.executa(p, p.positionalArguments().mid(1));
    } catch (const store::ErroBanco &e) {
        erros() << e.numero() << " - " << e.texto() << '\n';
        return 2;
    }
    if (saidaDoComando == cli::UsoIncompleto) {
        erros() << p.helpText();
        return 2;
    }
    return saidaDoComando;
}
