#pragma once
#include <QIcon>
#include <QString>

// Images of the main toolbar, by the button's key.
QIcon iconeDaBarra(const QString &chave);

// The program's own icon (the drawing of the package, at 48, 128 and 256 pixels), from its
// resources.
QIcon iconeDoPrograma();
// Makes it the icon of every window of the program (title bars, the task bar, Alt+Tab).
void instalaIconeDoPrograma();
