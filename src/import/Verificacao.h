#pragma once
// The line-by-line check of an import file: fixed columns, record types "1" body, "2"
// exigibilidade, "3" payment document; other lines are counted and passed over. The window
// shows the messages of the first faulty line and stops; the command line can list every
// faulty line.
#include "LeitorTexto.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace importacao {

// A message as the window shows it. Texts keep the system's own line breaks (CR LF, CR).
struct Mensagem {
    enum class Icone { Nenhum, Critico, Informacao };
    QString texto;
    Icone icone = Icone::Critico;
    QString titulo;   // empty: the application's title
};

// A message's text with the system's line breaks (CR LF, CR) as plain newlines, for a
// message box or a terminal.
QString comQuebrasDeLinha(QString texto);

// A value the file may hold but that is odd (a date before 1901, a negative or blank amount,
// an unknown spelling of the source of funds): imported as written, and shown as "Aviso:"
// beside the check's result.
struct Aviso {
    qint64 linha = 0;
    QString campo;
    QString texto;
    QString linhaDeAviso() const;   // "Aviso: linha 7, Data de vencimento: data anterior a 1901 (01/01/1900)"
};

struct Falha {
    qint64 linha = 0;
    QChar registro;
    QString campo;                 // which field failed, for the command line's listing
    QVector<Mensagem> mensagens;   // in the order the window shows them; the last is the line's own
};

// Fixed-column field: columns `de` to `ate`, counted from 1; empty when the line is shorter.
// A view into the line: read without copying, on every line of a large file.
QStringView coluna(QStringView linha, int de, int ate);

class Verificador {
public:
    // `pasta`: the imported file's folder, where its justification files must be.
    explicit Verificador(const QString &pasta);
    // Checks the next line of the file.
    std::optional<Falha> linha(const QString &texto);
    qint64 linhasLidas() const { return linhas_; }
    qint64 registrosLidos() const { return registros_; }   // lines of type 1, 2 or 3
    // Lines with text that is no record (they are not imported), and the first of them.
    qint64 ignoradas() const { return ignoradas_; }
    qint64 primeiraIgnorada() const { return primeiraIgnorada_; }
    const QVector<Aviso> &avisos() const { return avisos_; }
    // The justification file named on a type-3 line, as the check accepted it: a regular file
    // of the imported file's folder, its name in any letter case, of at most
    // MaiorArquivoJustificativa bytes. Empty text with `problema` set when it is none.
    QString arquivoDaJustificativa(const QString &nome, QString *problema = nullptr);

private:
    std::optional<Falha> orgao(QStringView l);
    std::optional<Falha> exigibilidade(QStringView l);
    std::optional<Falha> documento(QStringView l);
    Falha falha(QChar registro, const QString &campo, const QString &texto, bool padrao = true) const;
    Falha falhaDeData(const QString &campo, const QString &aviso, const QString &texto) const;
    void avisa(const QString &campo, const QString &texto);
    void avisaData(const QString &campo, QStringView data);

    QDir pasta_;
    std::optional<QHash<QString, QString>> nomes_;   // the folder's names in upper case -> as written
    qint64 linhas_ = 0, registros_ = 0, ignoradas_ = 0, primeiraIgnorada_ = 0;
    bool temOrgao_ = false, temExigibilidade_ = false;
    QSet<QString> chaves_;
    QVector<Aviso> avisos_;
};

// The amount of a document line (columns 153–166) as the import stores it, in centavos: as
// valorDoDocumento reads it, a minus sign before it giving a negative amount; a blank field is
// 0. nullopt for anything else (letters, misplaced dots).
std::optional<qint64> valorImportado(QStringView campo);
// A date field written as no date at all: blank, "00/00/0000" or "  /  /    ".
bool dataEmBranco(QStringView campo);
// The payment date of a document line as the import stores it: the date, or null when it is
// blank, or when it is unreadable on a document marked "NAO" (no payment). nullopt when it is
// unreadable on a document said to be paid.
std::optional<QDate> dataDePagamento(QStringView campo, QStringView indicador, bool *lida = nullptr);

struct Resultado {
    qint64 linhas = 0;
    QByteArray resumo;   // SHA-256 of the bytes checked: the writing must read the same
    QVector<Falha> falhas;
    QVector<Aviso> avisos;
    bool cancelado = false;
    Codificacao codificacao = Codificacao::Utf8;   // as the file was read; the writing reads it so
    // The messages that end a check with no faulty line: success (more than two lines) or
    // an incomplete file.
    bool completo() const { return linhas > 2; }
};

// Checks a whole file: stops at the first faulty line, or goes on to the end when `todos`.
// `progresso` (bytes read, file size) may return false to stop. Raises store::ErroBanco when
// the file cannot be read.
Resultado verificaArquivo(const QString &caminho, bool todos = false,
                          const std::function<bool(qint64, qint64)> &progresso = {});

extern const QString ConcluidaComSucesso;   // "Verificação Concluída com Sucesso!"
extern const QString ArquivoIncompleto;     // "O arquivo está incompleto. Verifique"
extern const QString NadaAImportar;         // a file of lines none of which is a record

// The largest justification file: room for the 65,535 characters the document window keeps,
// in any encoding, while a big file named by mistake is not read into the database.
constexpr qint64 MaiorArquivoJustificativa = 256 * 1024;

} // namespace importacao
