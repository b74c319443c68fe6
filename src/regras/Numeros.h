#pragma once
#include <QString>

#include <optional>

// The numeric value of the number a text begins with (leading blanks skipped, an optional
// sign, digits, a decimal point and digits); 0 when it begins with none. "2O26" gives 2.
double valorNumerico(QStringView texto);

// A number written the Brazilian way ("3.000", "3000,9", "03000"), as the regional settings
// read it: a point only between groups of thousands, a comma before the decimals. nullopt
// when the text is not such a number ("3000.5", "CAE").
std::optional<double> numeroBrasileiro(QStringView texto);
// The number formatted with "####" (rounded to a whole number) and read back: 0 for a text
// that is not a number.
qint64 numeroInteiroBrasileiro(const QString &texto);
