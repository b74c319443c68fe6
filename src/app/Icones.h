#pragma once
#include <QIcon>
#include <QString>

// Images of the main toolbar, by the button's key.
QIcon iconeDaBarra(const QString &chave);
