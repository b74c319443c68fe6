// Writes the delivered empty databases into the program's folder: the main database
// PRV.MDB (only when none exists: an installed PRV.MDB holds the user's data) and the
// empty send template PrvEnvio_.MDB.
// Usage: pravel-banco <program folder>
#include "store/Arquivos.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "uso: pravel-banco <pasta do programa>\n";
        return 2;
    }
    const QString pasta = QDir(args[1]).absolutePath();
    try {
        // The password comes from the folder's Pravel.ini, installed before this runs.
        const QString senha = store::senhaBanco(pasta);
        const QString principal = store::localizaArquivo(pasta, QStringLiteral("PRV.MDB"));
        if (!store::existeArquivo(principal)) {
            store::criaBancoPrincipal(principal, senha);
            err << "criado " << principal << "\n";
        }
        const QString modelo = store::localizaArquivo(pasta, QStringLiteral("PrvEnvio_.MDB"));
        const QString novo = modelo + QStringLiteral(".novo");
        if (store::existeArquivo(novo))
            store::removeArquivo(novo);
        store::criaBancoEnvio(novo, senha);
        store::substituiAtomicamente(novo, modelo);
        err << "criado " << modelo << "\n";
    } catch (const store::ErroBanco &e) {
        err << e.numero() << " - " << e.texto() << "\n";
        return 1;
    }
    return 0;
}
