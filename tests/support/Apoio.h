#pragma once
// What many tests need: the program's command line run as a user runs it, a file or a PDF
// read back, and a table's rows counted or written out as text.
#include "ImprimeQt.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace store {
class Banco;
}

namespace teste {

// Runs pravel-cli with `argumentos` (and PRAVEL_HOME as the test set it).
struct Execucao {
    int codigo = -1;
    QString saida, erro;
};
Execucao rodaCli(const QStringList &argumentos);

// One line of a command's table: the arguments, the exit code, and the standard output and
// error where the exact text matters (left out, it is not compared).
struct CasoCli {
    QStringList argumentos;
    int codigo;
    std::optional<QString> saida = std::nullopt;
    std::optional<QString> erro = std::nullopt;
};
// Runs every case in order (a case may depend on what the one before it wrote) and checks each;
// gives what each case printed, for the checks a table cannot hold.
std::vector<Execucao> confere(const std::vector<CasoCli> &casos);

QByteArray leArquivo(const QString &caminho);

// The text of a PDF as poppler's pdftotext reads it (an independent reader of our files).
QString textoDoPdf(const QString &pdf, const QStringList &opcoes = {QStringLiteral("-layout")});

// The number of the store's failure that `f` raised; 0 when it raised none.
int numeroDe(const std::function<void()> &f);

qint64 conta(store::Banco &b, const QString &tabela);
// The rows of `tabela` (with an optional WHERE clause written by the test), one text per row,
// its columns joined by '|', nulls as "<null>"; ordered by the first three columns.
QStringList linhas(store::Banco &b, const QString &tabela, const QString &onde = QString());

// The proof a court's reception keeps of the signed file that brought exigibilidade `numero` of
// body `codigo` (a RecepcaoAssinada row and the ExigibilidadeAssinada row that points at it).
void gravaProvaDeAssinatura(store::Banco &b, qint64 codigo, qint64 numero);

// 700 payment documents of exigibilidade 7 of body 1, for the tests of the lists' order: many
// equal values and empty ones across several pages, accented, cased and numbered texts.
void documentosParaOrdenar(store::Banco &b);

// While it lives, no file this process writes may grow beyond `bytes` (a write past it fails
// with "file too large", as a full disk fails); the limit before comes back after.
class LimiteDeArquivo {
public:
    explicit LimiteDeArquivo(qint64 bytes);
    ~LimiteDeArquivo();
    LimiteDeArquivo(const LimiteDeArquivo &) = delete;
    LimiteDeArquivo &operator=(const LimiteDeArquivo &) = delete;

private:
    qint64 antes_, maximo_;
};

// Writes a database as the versions before the value rules wrote them: the same tables and
// columns, no CHECKs, user_version 0 (a main database with its Importacao table).
void criaBancoVersaoAnterior(const QString &caminho, const QString &senha, bool principal);

} // namespace teste
