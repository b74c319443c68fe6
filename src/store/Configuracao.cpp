/*
 * Works out where the program's files live and reads the settings in Pravel.ini. pastaPrograma
 * chooses PRAVEL_HOME first, then the user's data folder when an installation folder with
 * Pravel.ini sits beside the executable, and otherwise the executable's own folder. On an
 * installed program's first start, preparaPastaDoUsuario copies Pravel.ini and only then creates
 * both databases, because senhaBanco reads the password from that copy. configuracaoDoBanco reads
 * the engine settings and avisoDaConexao checks them.
 */
#include "Configuracao.h"

#include "Arquivos.h"
#include "Erros.h"
#include "Esquema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <functional>

namespace store {

QString pastaPrograma()
{
    // An absolute path is returned, so a relative PRAVEL_HOME is resolved against the current
    // directory.
    const QString home = qEnvironmentVariable("PRAVEL_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    if (!pastaDaInstalacao().isEmpty())
        return pastaDoUsuario();
    return QCoreApplication::applicationDirPath();
}

QString pastaDaInstalacao()
{
    // cleanPath folds the "..", so /usr/bin/../share/pravel becomes /usr/share/pravel. The folder
    // counts only when Pravel.ini is a regular file in it.
    const QString pasta = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pravel"));
    return QFileInfo(QDir(pasta).filePath(QStringLiteral("Pravel.ini"))).isFile() ? pasta : QString();
}

QString pastaDoUsuario()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Pravel"));
}

QStringList preparaPastaDoUsuario()
{
    const QString origem = pastaDaInstalacao();
    // An uninstalled program, or one run on PRAVEL_HOME, has no user folder to prepare, so the
    // caller gets an empty list.
    if (origem.isEmpty() || !qEnvironmentVariableIsEmpty("PRAVEL_HOME"))
        return {};
    const QString destino = pastaDoUsuario();
    auto falha = [&](const QString &o_que) {
        return ErroBanco(75, QStringLiteral("Não foi possível criar %1 na pasta de dados do Pravel (%2).")
                                 .arg(o_que, QDir::toNativeSeparators(destino)));
    };
    if (!QFileInfo(destino).isDir()) {
        if (!QDir().mkpath(destino))
            throw falha(QStringLiteral("a pasta"));
        // Owner-only permissions are set only on a folder made here; a folder that already exists
        // keeps its own mode.
        QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList feitos;
    // Written under another name and renamed, owner-only: a start stopped midway leaves no
    // half file under the real name, and nobody else ever reads one.
    auto poe = [&](const QString &nome, const std::function<bool(const QString &)> &escreve) {
        const QString alvo = QDir(destino).filePath(nome);
        // exists() follows links, so a dangling link is caught by isSymLink. Either case is left
        // untouched, and a later start never replaces the user's file.
        if (QFileInfo::exists(alvo) || QFileInfo(alvo).isSymLink())
            return;
        const QString parcial = alvo + QStringLiteral(".parcial");
        // A .parcial left by an interrupted start is removed first, because QFile::copy does not
        // write over an existing file.
        QFile::remove(parcial);
        if (!escreve(parcial) || !QFile::setPermissions(parcial, QFile::ReadOwner | QFile::WriteOwner)
            || !QFile::rename(parcial, alvo)) {
            QFile::remove(parcial);
            throw falha(nome);
        }
        feitos << nome;
    };
    // The settings are the installation's; the databases are made here, each with a salt of
    // its own (the package ships none, so that two builds of it are the same).
    poe(QStringLiteral("Pravel.ini"), [&](const QString &parcial) {
        return QFile::copy(QDir(origem).filePath(QStringLiteral("Pravel.ini")), parcial);
    });
    // The password is read from the destination's Pravel.ini, just copied or already there, so
    // both databases are made with the password of the user's own copy.
    const QString senha = senhaBanco(destino);
    // Turns a creator that throws ErroBanco into the bool writer that poe expects. Capturing senha
    // by reference is sound because poe calls the writer before this function returns.
    auto cria = [&](void (*criaBanco)(const QString &, const QString &)) {
        return [&senha, criaBanco](const QString &parcial) {
            try {
                criaBanco(parcial, senha);
            } catch (const ErroBanco &) {
                return false;
            }
            return true;
        };
    };
    poe(QStringLiteral("PRV.MDB"), cria(&criaBancoPrincipal));
    poe(QStringLiteral("PrvEnvio_.MDB"), cria(&criaBancoEnvio));
    return feitos;
}

QString mensagemDaPastaDoUsuario(const QStringList &feitos)
{
    QString lista = feitos.join(QStringLiteral(", "));
    // Only the last name is joined with " e ": {"Pravel.ini", "PRV.MDB", "PrvEnvio_.MDB"} gives
    // "Pravel.ini, PRV.MDB e PrvEnvio_.MDB". A single name stays as it is.
    if (feitos.size() > 1)
        lista = QStringList(feitos.mid(0, feitos.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" e ") + feitos.last();
    return QStringLiteral("Pasta de dados do Pravel criada em %1, com %2.")
        .arg(QDir::toNativeSeparators(pastaDoUsuario()), lista);
}

QString documentoEntregue(const QString &nome)
{
    const QString instalacao = pastaDaInstalacao();
    return instalacao.isEmpty() ? arquivoPrograma(nome) : localizaArquivo(instalacao, nome);
}

QString arquivoPrograma(const QString &nome)
{
    return localizaArquivo(pastaPrograma(), nome);
}

QString senhaBanco(const QString &pasta)
{
    const QString arquivo = localizaArquivo(pasta, QStringLiteral("Pravel.ini"));
    // A PRAVEL_HOME that names a folder with nothing of the program's (a mistyped path, an
    // empty folder): reinstalling would not help, the variable is what to change.
    const QString home = qEnvironmentVariable("PRAVEL_HOME");
    // This error is raised only when pasta is the PRAVEL_HOME folder and has neither Pravel.ini
    // nor PRV.MDB. A folder with PRV.MDB but no Pravel.ini falls through to the missing-password
    // error below.
    if (!home.isEmpty() && QDir(home).absolutePath() == QDir(pasta).absolutePath() && !QFileInfo(arquivo).isFile()
        && !QFileInfo(localizaArquivo(pasta, QStringLiteral("PRV.MDB"))).exists())
        throw ErroBanco(erro::SenhaNaoConfigurada,
                        QStringLiteral("A pasta %1, indicada pela variável PRAVEL_HOME, não tem o arquivo Pravel.ini "
                                       "do Pravel. Aponte PRAVEL_HOME para a pasta que tem os dados do Pravel "
                                       "(com Pravel.ini e PRV.MDB) ou remova a variável para usar a pasta de dados "
                                       "do usuário.")
                            .arg(QDir::toNativeSeparators(pasta)));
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

namespace {

// A setting's text as written: QSettings reads a value with commas as a list (libpq's form for
// several servers, "host=db1,db2 port=5432,5432 …"), put back together here.
QString comoEscrito(const QSettings &config, const QString &chave)
{
    const QVariant v = config.value(chave);
    return (v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString()).trimmed();
}

} // namespace

ConfiguracaoDoBanco configuracaoDoBanco(const QString &pasta)
{
    const QSettings config(localizaArquivo(pasta, QStringLiteral("Pravel.ini")), QSettings::IniFormat);
    ConfiguracaoDoBanco c;
    // Tipo is trimmed and compared without regard to case. Any other value, or none, leaves the
    // SQLCipher default.
    c.postgres = config.value(QStringLiteral("BancoDeDados/Tipo")).toString().trimmed().toLower()
                 == QLatin1String("postgresql");
    c.conexao = comoEscrito(config, QStringLiteral("BancoDeDados/Conexao"));
    c.esquema = comoEscrito(config, QStringLiteral("BancoDeDados/Esquema"));
    bool ok = false;
    // A value that is not a whole number, or lies outside 1 to 3600, keeps the default 120: "0" or
    // "abc" gives 120, and " 30 " gives 30.
    const int espera = config.value(QStringLiteral("BancoDeDados/EsperaDeTrava")).toString().trimmed().toInt(&ok);
    if (ok && espera >= 1 && espera <= 3600)
        c.esperaDeTrava = espera;
    return c;
}

QString avisoDaConexao(const ConfiguracaoDoBanco &c)
{
    static const QRegularExpression senha(
        QStringLiteral("(^|\\s)password\\s*=|^postgres(ql)?://[^/@]*:[^/@]*@"), QRegularExpression::CaseInsensitiveOption);
    if (!c.postgres || !senha.match(c.conexao).hasMatch())
        return {};
    return QStringLiteral("Aviso: a conexão do banco de dados (Conexao, na seção [BancoDeDados] de Pravel.ini) traz a "
                          "senha do PostgreSQL, que fica legível para quem ler o arquivo. Guarde-a no ~/.pgpass "
                          "(permissão 0600) ou num arquivo de serviço do libpq, e tire-a de Conexao.");
}

} // namespace store
