#pragma once
// The program's folder and the settings kept in it (Pravel.ini).
#include <QString>

namespace store {

// PRAVEL_HOME when set, otherwise the folder of the running executable.
QString pastaPrograma();
// Path of a file of the program's folder, matched without regard to letter case.
QString arquivoPrograma(const QString &nome);
// The password of every Pravel database file: the setting BancoDeDados/Senha of Pravel.ini
// in `pasta`, which the install step writes. Raises 3029 with a message for the user when
// the setting is missing or empty.
QString senhaBanco(const QString &pasta = pastaPrograma());

} // namespace store
