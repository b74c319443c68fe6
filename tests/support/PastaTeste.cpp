/*
 * Builds a temporary program folder and points PRAVEL_HOME at it, so the code under test finds its
 * files there. It writes the database password into Pravel.ini, creates the envio database and,
 * unless told not to, the principal one, all with senha(). The destructor restores the earlier
 * PRAVEL_HOME.
 */
#include "PastaTeste.h"

#include "store/Configuracao.h"
#include "store/Esquema.h"

#include <QDir>
#include <QSettings>

PastaTeste::PastaTeste(bool comBancoPrincipal)
{
    // Kept so the destructor can put it back; an unset variable comes back as empty.
    homeAnterior_ = qgetenv("PRAVEL_HOME");
    qputenv("PRAVEL_HOME", QFile::encodeName(dir_.path()));
    // The settings the install step writes, with the tests' own password.
    QSettings(caminho(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("BancoDeDados/Senha"), senha());
    if (comBancoPrincipal)
        store::criaBancoPrincipal(caminho(QStringLiteral("PRV.MDB")), senha());
    store::criaBancoEnvio(caminho(QStringLiteral("PrvEnvio_.MDB")), senha());
}

PastaTeste::~PastaTeste()
{
    qputenv("PRAVEL_HOME", homeAnterior_);
}

QString PastaTeste::caminho(const QString &nome) const
{
    return QDir(dir_.path()).filePath(nome);
}

QString PastaTeste::senha()
{
    return QStringLiteral("K0D0R0V0N0L0");
}

std::unique_ptr<store::Banco> PastaTeste::abrePrincipal() const
{
    return store::Banco::abrir(caminho(QStringLiteral("PRV.MDB")), senha());
}

void PastaTeste::copiaArquivosEntregues() const
{
    const QDir origem(QStringLiteral(PRAVEL_DIST));
    // QFile::copy does not overwrite, so a file already in the folder keeps its own version.
    for (const QString &f : origem.entryList(QDir::Files))
        QFile::copy(origem.filePath(f), caminho(f));
}
