/*
 * Reads numbers from text: a fast hand-written reader of dot-decimal numbers, plus readers of
 * Brazilian-formatted numbers that go through the pt-BR locale.
 */
#include "Numeros.h"

#include <QLocale>

#include <cmath>

double valorNumerico(QStringView texto)
{
    // Leading blanks, an optional sign, digits, a decimal point and digits: read by hand, as
    // the import reads it on every line.
    int i = 0;
    const int n = int(texto.size());
    while (i < n && texto.at(i).isSpace())
        ++i;
    bool negativo = false;
    if (i < n && (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-')))
        negativo = texto.at(i++) == QLatin1Char('-');
    auto digito = [&](int k) { return k < n && texto.at(k) >= QLatin1Char('0') && texto.at(k) <= QLatin1Char('9'); };
    const int inicio = i;
    quint64 inteiro = 0;
    int digitos = 0;
    while (digito(i)) {
        inteiro = inteiro * 10 + quint64(texto.at(i).unicode() - '0');
        ++digitos;
        ++i;
    }
    quint64 fracao = 0, escala = 1;
    int decimais = 0;
    if (i < n && texto.at(i) == QLatin1Char('.')) {
        ++i;
        while (digito(i)) {
            fracao = fracao * 10 + quint64(texto.at(i).unicode() - '0');
            escala *= 10;
            ++decimais;
            ++i;
        }
    }
    // Nothing was read: "abc" and "-" give 0, while ".5" gives 0.5 because a fraction alone
    // counts.
    if (digitos == 0 && decimais == 0)
        return 0.0;
    if (digitos > 18 || decimais > 18)   // beyond exact whole numbers: the general reader
        return texto.mid(inicio - (negativo ? 1 : 0), i - inicio + (negativo ? 1 : 0)).toDouble();
    // For "  -12.50kg": inteiro is 12, fracao 50 and escala 100, giving -12.5; reading stops at
    // "k".
    const double v = double(inteiro) + (decimais ? double(fracao) / double(escala) : 0.0);
    return negativo ? -v : v;
}

std::optional<double> numeroBrasileiro(QStringView texto)
{
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    bool ok = false;
    // In pt-BR a point groups thousands and a comma starts the decimals; the blanks around the
    // text are dropped first.
    const double v = brasil.toDouble(texto.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

qint64 numeroInteiroBrasileiro(const QString &texto)
{
    const auto v = numeroBrasileiro(texto);
    // llround rounds half away from zero: "3.000,5" reads as 3000.5 and gives 3001, and "abc"
    // gives 0.
    return v ? std::llround(*v) : 0;
}
