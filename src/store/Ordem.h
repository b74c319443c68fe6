#pragma once
// Text in the order a Brazilian reader expects: accents beside their letters ("ÁGUAS" before
// "ZONA"), lower and upper case together, and digit runs by their value ("ITEM 9" before
// "ITEM 10"). The same order serves lists in memory and ORDER BY on every connection.
#include <QString>

class QCollator;

namespace store {

// Name of the collation registered on every connection: "ORDER BY NomeOrgao COLLATE PTBR".
inline constexpr const char *ColacaoBrasileira = "PTBR";

// The collator of this thread (QCollator is not safe to share between threads).
const QCollator &colacao();
// < 0, 0 or > 0 as `a` comes before, with or after `b`.
int comparaTexto(const QString &a, const QString &b);

} // namespace store
