#pragma once
#include <QString>

// The numeric value of the number a text begins with (leading blanks skipped, an optional
// sign, digits, a decimal point and digits); 0 when it begins with none. "2O26" gives 2.
double valorNumerico(const QString &texto);
