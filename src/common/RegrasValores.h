#pragma once
// The values a row of Orgao, Contrato or ItensContrato may hold, in the store's conventions:
// keys as whole numbers, dates as ISO text or null, amounts as whole centavos, the semester,
// the fiscal year, the sources of funds the program writes, the CNPJ/CPF digits and the
// lengths of the texts. One rule per column, for every door that stores a row: the document
// window, the import and the court's reception ask here, each with its own messages, and the
// database's own CHECK constraints are made from the same list.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace regras {

enum class Tabela { Orgao, Contrato, ItensContrato };

QString nomeDaTabela(Tabela tabela);
// The table's columns in their stored order: a row is given to `confereLinha` in this order.
const QStringList &colunas(Tabela tabela);

// Why `valor` cannot be stored in column `coluna` of `tabela` (a short Portuguese reason),
// or empty text when it can.
QString recusaDoValor(Tabela tabela, int coluna, const QVariant &valor);
QString recusaDoValor(Tabela tabela, const QString &coluna, const QVariant &valor);

struct Recusa {
    QString coluna;
    QString motivo;
};
// The first column of a row (values in stored order) whose value cannot be stored.
std::optional<Recusa> confereLinha(Tabela tabela, const QVariantList &valores);

// The SQL CHECK condition of a column: the part of its rule the engine can test (type, range,
// form, length). A NUL inside a text (which ends it for length(), GLOB and date()) and the
// check digits of a CNPJ/CPF are left to recusaDoValor: testing them on every insert would
// cost more than the rest of the row.
QString condicaoSql(Tabela tabela, int coluna);
// The same condition for a PostgreSQL table, whose columns have their types (BIGINT, TEXT):
// range, form and length. A date's reality is tested by the schema's function
// pravel_data_valida(text).
QString condicaoPostgres(Tabela tabela, int coluna);

// Whether a date may be stored: a real date after 1900 (as ISO text, "yyyy-mm-dd").
bool dataAceita(const QDate &data);

// The stored sources of funds: what the exigibilidade window and the import write.
const QStringList &fontesDeRecurso();

// Limits a stored value keeps to (the amount's is MaiorValorDocumento, Regras.h).
constexpr qint64 MaiorCodigoOrgao = 9999999999;     // the court's code: up to ten digits
constexpr qint64 MaiorNumero = 2147483647;          // exigibilidade and document numbers
constexpr int MaiorJustificativa = 65535;           // characters of a justification's text

} // namespace regras
