#include "Numeros.h"

#include <QRegularExpression>

double valorNumerico(const QString &texto)
{
    static const QRegularExpression inicio(QStringLiteral(R"(^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+)))"));
    const auto m = inicio.match(texto);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}
