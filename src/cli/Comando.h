#pragma once
// A command of pravel-cli: its name, what it does, its options and its work. The program's
// table of commands (comandos()) is what main() parses the line against and what the help
// lists; each command lives in a file of its own.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace cli {

// What a command returns when the words and options given do not make one of its forms:
// main() shows the command's help on standard error and exits with 2.
constexpr int UsoIncompleto = -1;

class Comando {
public:
    virtual ~Comando() = default;
    // The word that names it on the command line.
    virtual QString nome() const = 0;
    // What follows the name besides the options, as the usage line shows it ("ARQUIVO").
    virtual QString argumentos() const { return {}; }
    // One line for the program's list of commands.
    virtual QString resumo() const = 0;
    // The command's own help: what it does, and what its exit status tells.
    virtual QString descricao() const { return resumo(); }
    virtual QList<QCommandLineOption> opcoes() const { return {}; }
    // Runs it with the parsed line; `argumentos` are the words after the command's name.
    // The exit status: 0 success, 1 input refused (nothing written), 2 wrong usage or a file
    // that cannot be read, 3 received without its receipt; or UsoIncompleto.
    virtual int executa(const QCommandLineParser &linha, const QStringList &argumentos) = 0;
};

// Every command, in the order the help lists them.
std::vector<std::unique_ptr<Comando>> comandos();

std::unique_ptr<Comando> comandoVerificar();
std::unique_ptr<Comando> comandoImportar();
std::unique_ptr<Comando> comandoEnviar();
std::unique_ptr<Comando> comandoReceber();
std::unique_ptr<Comando> comandoOrgao();
std::unique_ptr<Comando> comandoAssinatura();
std::unique_ptr<Comando> comandoListagem();
std::unique_ptr<Comando> comandoAuditoria();
std::unique_ptr<Comando> comandoPublicacao();
std::unique_ptr<Comando> comandoPanorama();
std::unique_ptr<Comando> comandoBanco();
std::unique_ptr<Comando> comandoConferir();
std::unique_ptr<Comando> comandoProtocolo();

} // namespace cli
