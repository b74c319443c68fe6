#pragma once
// Text in the order a Brazilian reader expects: accents beside their letters ("ÁGUAS" before
// "ZONA"), lower and upper case together, and digit runs by their value ("ITEM 9" before
// "ITEM 10"). One ICU collator gives this order to lists in memory, to ORDER BY on every
// connection and to the stored keys that the documents' indexes are ordered by.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace store {

// Name of the collation registered on every connection: "ORDER BY NomeOrgao COLLATE PTBR".
// No table or index names it: the file stays readable and writable by the plain sqlcipher
// shell.
inline constexpr const char *ColacaoBrasileira = "PTBR";

// Name of the SQL function registered on every connection that gives a text's key of order
// (chaveDeOrdem) as a blob, and null for null.
inline constexpr const char *FuncaoDeOrdem = "pravel_ordem";

// < 0, 0 or > 0 as `a` comes before, with or after `b`.
int comparaTexto(QStringView a, QStringView b);

// The text's key of order: two keys compared byte by byte give the order of their texts.
QByteArray chaveDeOrdem(QStringView texto);

// Names the collator and the version of its rules. Keys stored under another version are made
// again (garanteEsquema): an index ordered by stale keys would skip or repeat rows.
QString versaoDaOrdem();

} // namespace store
