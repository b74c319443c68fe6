#include "Configuracao.h"

#include "Arquivos.h"
#include "Erros.h"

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
    const QString arquivo = localizaArquivo(pasta, QStringLiteral("Pravel.ini"));
    const QSettings config(arquivo, QSettings::IniFormat);
    const QString senha = config.value(QStringLiteral("BancoDeDados/Senha")).toString();
    if (senha.isEmpty())
        throw ErroBanco(erro::SenhaNaoConfigurada,
                        QStringLiteral("A senha dos bancos de dados não está configurada: o arquivo Pravel.ini da "
                                       "pasta do programa (%1) deve ter a chave Senha na seção [BancoDeDados]. "
                                       "Reinstale o programa ou restaure esse arquivo.")
                            .arg(QDir::toNativeSeparators(pasta)));
    return senha;
}

} // namespace store

namespace store {

ConfiguracaoDoBanco configuracaoDoBanco(const QString &pasta)
{
    const QSettings config(localizaArquivo(pasta, QStringLiteral("Pravel.ini")), QSettings::IniFormat);
    ConfiguracaoDoBanco c;
    c.postgres = config.value(QStringLiteral("BancoDeDados/Tipo")).toString().trimmed().toLower()
                 == QLatin1String("postgresql");
    c.conexao = config.value(QStringLiteral("BancoDeDados/Conexao")).toString().trimmed();
    return c;
}

} // namespace store
