#pragma once
// The values a row of Orgao, Contrato or ItensContrato may hold, in the store's conventions:
// keys as positive whole numbers, dates as ISO text or null, amounts as whole centavos, texts
// as text. One rule per column, for every door that stores a row: the document window, the
// import and the court's reception ask here, each with its own messages, and the database's
// own CHECK constraints are made from the same list.
//
// A rule refuses only what is malformed: a value of the wrong kind, a date that is no date, a
// NUL inside a text, a key that is not a positive whole number. What the program may have
// stored and is only odd (a date before 1901, a negative amount, a two-digit year, an unknown
// spelling of the source of funds, a text longer than its box, a CNPJ with wrong check digits)
// is kept and reported as a warning: refusing it would lock a body out of data that earlier
// versions and other doors wrote.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <optional>

namespace regras {

enum class Tabela { Orgao, Contrato, ItensContrato };

QString nomeDaTabela(Tabela tabela);
// The table's columns in their stored order: a row is given to `confereLinha` in this order.
const QStringList &colunas(Tabela tabela);

// The name a user knows a column by ("Valor do documento").
QString rotuloDaColuna(Tabela tabela, int coluna);
QString rotuloDaColuna(Tabela tabela, const QString &coluna);

// Why `valor` cannot be stored in column `coluna` of `tabela` (a short Portuguese reason),
// or empty text when it can.
QString recusaDoValor(Tabela tabela, int coluna, const QVariant &valor);
QString recusaDoValor(Tabela tabela, const QString &coluna, const QVariant &valor);
// Why a value that may be stored is odd enough to be shown to the user, or empty text.
// Meant for values recusaDoValor accepts.
QString avisoDoValor(Tabela tabela, int coluna, const QVariant &valor);
QString avisoDoValor(Tabela tabela, const QString &coluna, const QVariant &valor);

struct Recusa {
    QString coluna;
    QString motivo;
};
// The first column of a row (values in stored order) whose value cannot be stored.
std::optional<Recusa> confereLinha(Tabela tabela, const QVariantList &valores);
// Every column of a row whose value may be stored but is odd, in column order.
QVector<Recusa> avisosDaLinha(Tabela tabela, const QVariantList &valores);

// The SQL CHECK condition of a column: the part of its rule the engine can test (type, a
// key's sign, a real date). A NUL inside a text (which ends it for length() and date()) is left
// to recusaDoValor: testing it on every insert would cost more than the rest of the row.
QString condicaoSql(Tabela tabela, int coluna);
// True in SQL for a value that is neither refused nor odd, except for a CNPJ/CPF's check
// digits: a whole table is looked over at the engine's speed, and only the rows it finds
// are read one by one.
QString condicaoSemAvisoSql(Tabela tabela, int coluna);
// The CHECK condition for a PostgreSQL table, whose columns have their types (BIGINT, TEXT);
// empty where the type says it all. A date's reality is tested by the schema's function
// pravel_data_valida(text).
QString condicaoPostgres(Tabela tabela, int coluna);

// Whether a date is one the program writes without a warning: after 1900.
bool dataRecente(const QDate &data);

// The sources of funds the program writes: what the exigibilidade window and the import store.
const QStringList &fontesDeRecurso();
// A source of funds as it is stored, from any spelling with one meaning: upper case, composed
// accents, "NAO VINCULAD", "NÃO VINCULADO" and "NÃO-VINCULADO" as the window's "NÃO VINCULAD".
// "NAO VINCULADO" is kept, as the import has always stored it; any other text is only put in
// upper case.
QString normalizaFonte(const QString &fonte);

// Limits beyond which a stored value is odd (the amount's is MaiorValorDocumento, Regras.h).
constexpr qint64 MaiorCodigoOrgao = 9999999999;     // the court's code: up to ten digits
constexpr qint64 MaiorNumero = 2147483647;          // exigibilidade and document numbers
constexpr int MaiorJustificativa = 65535;           // characters of a justification's text

} // namespace regras
