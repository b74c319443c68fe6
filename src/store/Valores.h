#pragma once
// How dates and amounts are kept in the database files: dates as ISO text (yyyy-mm-dd) so
// that ordering is chronological, amounts as whole centavos so that they stay exact.
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace store {

QVariant dataParaBanco(const QDate &data);               // invalid date -> null
QDate dataDoBanco(const QVariant &valor);                 // null or bad text -> invalid date

// Amount typed or shown as "1.234,50" (Brazilian separators) -> centavos. Refuses text with
// letters, more than two decimals or no digits.
std::optional<qint64> centavosDeTexto(const QString &texto);
// The same, with any number of decimals rounded to centavos half away from zero, as the
// "#,##0.00" display form rounds: "10,555" gives 1056.
std::optional<qint64> centavosArredondados(const QString &texto);
QString textoDeCentavos(qint64 centavos);                  // "1.234,50", "-0,05"
// a + b, or erro::Estouro when the total passes the largest amount (92.233.720.368.547.758,07):
// a total is never shown wrong.
qint64 somaCentavos(qint64 a, qint64 b);

} // namespace store
