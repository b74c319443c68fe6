#pragma once
// Where the commands write: results on standard output, everything else on standard error.
#include <QTextStream>

#include <functional>

namespace cli {

QTextStream &saida();
QTextStream &erros();

// The percentage of a long work, on standard error when it is a terminal; nothing otherwise.
std::function<bool(qint64 lidos, qint64 total)> progressoNoTerminal(const char *oQue);
// Clears that percentage's line, or ends it (on a terminal).
void limpaProgresso();
void terminaProgresso();

} // namespace cli
