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

// The main database's engine, from [BancoDeDados] of Pravel.ini: Tipo=sqlcipher (the
// default: PRV.MDB in the program's folder) or Tipo=postgresql with Conexao, a libpq
// connection string or service ("service=pravel", "host=… dbname=…"). The password of a
// server never goes in Pravel.ini: libpq's password file, service file or environment.
struct ConfiguracaoDoBanco {
    bool postgres = false;
    QString conexao;
};
ConfiguracaoDoBanco configuracaoDoBanco(const QString &pasta = pastaPrograma());

} // namespace store
