#include "Numeros.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

double valorNumerico(const QString &texto)
{
    static const QRegularExpression inicio(QStringLiteral(R"(^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+)))"));
    const auto m = inicio.match(texto);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

std::optional<double> numeroBrasileiro(const QString &texto)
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
    return v ? std::llround(*v) : 0;
}
