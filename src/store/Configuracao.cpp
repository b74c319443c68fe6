#include "Configuracao.h"

#include "Arquivos.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace store {

QString pastaPrograma()
{
    const QString home = qEnvironmentVariable("PRAVEL_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString arquivoPrograma(const QString &nome)
{
    return localizaArquivo(pastaPrograma(), nome);
}

QString senhaBanco(const QString &pasta)
{
    const QSettings config(localizaArquivo(pasta, QStringLiteral("Pravel.ini")), QSettings::IniFormat);
    return config.value(QStringLiteral("BancoDeDados/Senha"), QStringLiteral("K0D0R0V0N0L0")).toString();
}

} // namespace store
