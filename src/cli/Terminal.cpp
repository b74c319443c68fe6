/*
 * Gives the commands two text streams, standard output and standard error, each created once on
 * first use. Also gives a progress callback that rewrites a percentage on its own line when
 * standard error is a terminal.
 */
#include "Terminal.h"

#include <QString>

#include <unistd.h>

namespace cli {

QTextStream &saida()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &erros()
{
    static QTextStream s(stderr);
    return s;
}

std::function<bool(qint64, qint64)> progressoNoTerminal(const char *oQue)
{
    if (!::isatty(STDERR_FILENO))
        return {};
    return [oQue](qint64 lidos, qint64 total) {
        // A zero total shows 100%; 50 read of 200 shows 25%.
        erros() << '\r' << oQue << ": " << (total > 0 ? lidos * 100 / total : 100) << "%" << Qt::flush;
        return true;
    };
}

void limpaProgresso()
{
    if (::isatty(STDERR_FILENO))
        erros() << '\r' << QString(30, QLatin1Char(' ')) << '\r' << Qt::flush;
}

void terminaProgresso()
{
    if (::isatty(STDERR_FILENO))
        erros() << '\n' << Qt::flush;
}

} // namespace cli
