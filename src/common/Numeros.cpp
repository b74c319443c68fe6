/*
 * Reads numbers from text in two ways. valorNumerico takes the number a text begins with, using a
 * point as the decimal mark. numeroBrasileiro reads the whole trimmed text in pt_BR form, with a
 * comma decimal and dot grouping, so "1.234,56" gives 1234.56; numeroInteiroBrasileiro rounds that
 * result.
 */
#include "Numeros.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

double valorNumerico(QStringView texto)
{
    // Leading blanks, an optional sign, digits, a decimal point and digits: read by hand, as
    // the import reads it on every line.
    int i = 0;
    const int n = int(texto.size());
    while (i < n && texto.at(i).isSpace())
        ++i;
    const int inicio = i;
    if (i < n && (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-')))
        ++i;
    auto digito = [&](int k) { return k < n && texto.at(k) >= QLatin1Char('0') && texto.at(k) <= QLatin1Char('9'); };
    const int antesDosDigitos = i;
    while (digito(i))
        ++i;
    bool temDigitos = i > antesDosDigitos;
    if (i < n && texto.at(i) == QLatin1Char('.')) {
        const int ponto = i++;
        while (digito(i))
            ++i;
        temDigitos = temDigitos || i > ponto + 1;
    }
    // A sign or a point with no digit reads as 0: "-" and "." give 0, while "5." and ".5" give 5
    // and 0.5.
    if (!temDigitos)
        return 0.0;
    return texto.mid(inicio, i - inicio).toDouble();
}

std::optional<double> numeroBrasileiro(QStringView texto)
{
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    bool ok = false;
    const double v = brasil.toDouble(texto.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

qint64 numeroInteiroBrasileiro(const QString &texto)
{
    const auto v = numeroBrasileiro(texto);
    // llround rounds halves away from zero, so "2,5" gives 3; text that cannot be read gives 0.
    return v ? std::llround(*v) : 0;
}
