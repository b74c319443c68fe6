#pragma once
// The program's folder and the settings kept in it (Pravel.ini).
#include <QString>
#include <QStringList>

namespace store {

// The program's folder: PRAVEL_HOME when set; for a program installed by its Debian package,
// the user's data folder (pastaDoUsuario); otherwise the folder of the running executable.
QString pastaPrograma();
// The delivered files of a program installed by its package (the installer's Pravel.ini and
// databases, help, layouts): share/pravel beside the executable's bin folder, as /usr/share/pravel
// is beside /usr/bin, so that an unpacked package works where it lies. Empty when the program
// runs from a folder of its own.
QString pastaDaInstalacao();
// The installed program's data folder of the user: Pravel in the user's data location
// (~/.local/share/Pravel).
QString pastaDoUsuario();
// On an installed program's first start, makes the user's data folder (mode 0700) with
// Pravel.ini copied from pastaDaInstalacao(), and the empty PRV.MDB and PrvEnvio_.MDB made
// with its password (each mode 0600), never replacing a file that is there. Gives the names of the files it made: none when there was
// nothing to do, or the program is not installed or runs on PRAVEL_HOME. Raises 75 when the
// folder or a file cannot be made.
QStringList preparaPastaDoUsuario();
// What the first start says of it: "Pasta de dados do Pravel criada em …, com PRV.MDB e …".
QString mensagemDaPastaDoUsuario(const QStringList &feitos);
// A delivered document (help, layouts): from pastaDaInstalacao() when installed, otherwise
// from the program's folder.
QString documentoEntregue(const QString &nome);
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
    // EsperaDeTrava: the seconds a reception waits on a server for another reception of the
    // same body to end, before it gives up and names who holds it (1 to 3600; 120 by default,
    // room for a large file received beside it in a batch).
    int esperaDeTrava = 120;
    // Esquema: the server's schema that holds the court's tables, set as the connection's only
    // search path (so that a role's schema of its own is never written in). Empty when the
    // setting is absent: the schema the role's own search path gives, as the DBA set it.
    QString esquema;
};
ConfiguracaoDoBanco configuracaoDoBanco(const QString &pasta = pastaPrograma());
// The warning for a Conexao that holds the server's password (password=…, or a URI with a
// user's password), which anyone who reads Pravel.ini then reads; empty when it holds none.
QString avisoDaConexao(const ConfiguracaoDoBanco &c);

} // namespace store
