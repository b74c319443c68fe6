#include "Ordem.h"

#include <QCollator>
#include <QLocale>

namespace store {

const QCollator &colacao()
{
    thread_local const QCollator c = [] {
        QCollator x(QLocale(QLocale::Portuguese, QLocale::Brazil));
        x.setNumericMode(true);
        return x;
    }();
    return c;
}

int comparaTexto(const QString &a, const QString &b)
{
    return colacao().compare(a, b);
}

} // namespace store
