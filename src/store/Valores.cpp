/*
 * Converts dates between QDate and the ISO text in the database, and amounts between
 * Brazilian-formatted text and whole centavos. Both text readers share centavos(), differing only
 * in whether extra decimals are refused or rounded; textoDeCentavos is the inverse for display,
 * and somaCentavos reports an overflowing total as ErroBanco.
 */
#include "Valores.h"

#include "Erros.h"

#include <limits>

#include <QLocale>
#include <QRegularExpression>

namespace store {

QVariant dataParaBanco(const QDate &data)
{
    if (!data.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return data.toString(Qt::ISODate);
}

QDate dataDoBanco(const QVariant &valor)
{
    if (valor.isNull())
        return {};
    return QDate::fromString(valor.toString(), Qt::ISODate);
}

namespace {

// Sign, whole part (digits, or groups of three after points) and decimals of an amount.
std::optional<qint64> centavos(const QString &texto, bool arredonda)
{
    static const QRegularExpression forma(
        QStringLiteral(R"(^\s*(-)?\s*(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d+))?\s*$)"));
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    QString inteiros = m.captured(2);
    inteiros.remove(QLatin1Char('.'));
    // Fifteen digits keep the value, times 100, within qint64.
    if (inteiros.size() > 15)
        return std::nullopt;
    QString decimais = m.captured(3);
    if (decimais.size() > 2 && !arredonda)
        return std::nullopt;
    // Only the third decimal decides: "10,5549" gives 1055; "1,995" gives 100 + 99 + 1 = 200, the
    // carry done by the addition.
    const bool sobe = decimais.size() > 2 && decimais.at(2) >= QLatin1Char('5');
    decimais = decimais.left(2);
    while (decimais.size() < 2)
        decimais += QLatin1Char('0');
    const qint64 valor = inteiros.toLongLong() * 100 + decimais.toLongLong() + (sobe ? 1 : 0);
    return m.captured(1).isEmpty() ? valor : -valor;
}

} // namespace

std::optional<qint64> centavosDeTexto(const QString &texto)
{
    return centavos(texto, false);
}

std::optional<qint64> centavosArredondados(const QString &texto)
{
    return centavos(texto, true);
}

QString textoDeCentavos(qint64 centavos)
{
    const bool negativo = centavos < 0;
    // Taken so the smallest qint64 does not overflow: -(min + 1) is the largest qint64, and adding
    // 1 as unsigned gives its magnitude.
    const quint64 abs = negativo ? quint64(-(centavos + 1)) + 1 : quint64(centavos);
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // The sign is added apart so that -5 shows as "-0,05", with the locale grouping thousands by
    // points.
    const QString inteiros = brasil.toString(qulonglong(abs / 100));
    return (negativo ? QStringLiteral("-") : QString()) + inteiros + QLatin1Char(',')
        + QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

qint64 somaCentavos(qint64 a, qint64 b)
{
    qint64 soma = 0;
    if (__builtin_add_overflow(a, b, &soma))
        throw ErroBanco(erro::Estouro, QStringLiteral("A soma dos valores passa do maior valor que o programa guarda "
                                                      "(%1).")
                                           .arg(textoDeCentavos(b > 0 ? std::numeric_limits<qint64>::max()
                                                                      : std::numeric_limits<qint64>::min())));
    return soma;
}

} // namespace store
