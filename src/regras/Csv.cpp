/*
 * Turns one text into a CSV cell that a spreadsheet reads back as the same text.
 */
#include "Csv.h"

#include <QRegularExpression>

namespace regras {

QString celulaCsv(const QString &texto, QStringView separadores)
{
    QString t = texto;
    // A number as the program writes it ("-1.234,56") is no formula, and stays a number.
    static const QString inicioDeFormula = QStringLiteral("=+-@\t\r");
    static const QRegularExpression numero(QStringLiteral("^-?[0-9][0-9.]*(,[0-9]+)?$"));
    // An apostrophe goes before a formula start, so "=SOMA(A1)" becomes "'=SOMA(A1)", while
    // "-1.234,56" matches the number pattern and stays as it is. A leading CR gets the apostrophe
    // before it turns into a space.
    if (!t.isEmpty() && inicioDeFormula.contains(t.front()) && !numero.match(t).hasMatch())
        t.prepend(QLatin1Char('\''));
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    bool aspas = t.contains(QLatin1Char('"'));
    for (const QChar s : separadores)
        aspas = aspas || t.contains(s);
    if (aspas)
        t = QLatin1Char('"') + t.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return t;
}

} // namespace regras
