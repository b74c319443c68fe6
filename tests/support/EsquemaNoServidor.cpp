/*
 * Gives each test its own PostgreSQL schema, named teste_ plus a random number, on the server that
 * an empty connection string reaches. Tables are created through a connection whose search_path
 * points at the schema, and the destructor drops it with CASCADE. NosMotores reads the gtest
 * parameter to decide whether a test runs on the server.
 */
#include "EsquemaNoServidor.h"

#include "store/BancoPostgres.h"
#include "store/EsquemaPostgres.h"

#include <QRandomGenerator>
#include <QSettings>

namespace teste {

EsquemaNoServidor::EsquemaNoServidor(Conteudo conteudo)
    : nome_(QStringLiteral("teste_%1").arg(QRandomGenerator::global()->generate()))
{
    // The name is made here of digits: nothing from outside reaches these statements.
    store::BancoPostgres::conecta(QString())->executaScript(QStringLiteral("CREATE SCHEMA %1;").arg(nome_));
    if (conteudo == ComTabelas)
        store::criaEsquemaPostgres(*store::BancoPostgres::conecta(conexao()));
}

EsquemaNoServidor::~EsquemaNoServidor()
{
    try {
        // Errors are caught because a destructor must not throw; a schema left behind is reported
        // as a test failure.
        store::BancoPostgres::conecta(QString())->executaScript(QStringLiteral("DROP SCHEMA %1 CASCADE;").arg(nome_));
    } catch (const std::exception &e) {
        ADD_FAILURE() << "esquema " << nome_.toStdString() << " não removido: " << e.what();
    }
}

QString EsquemaNoServidor::conexao() const
{
    // With search_path set to the schema, unqualified table names resolve there.
    return QStringLiteral("options='-c search_path=%1'").arg(nome_);
}

std::unique_ptr<store::Banco> EsquemaNoServidor::abre() const
{
    return store::BancoPostgres::conecta(conexao());
}

void EsquemaNoServidor::nomeiaNoIni(const QString &ini) const
{
    QSettings s(ini, QSettings::IniFormat);
    s.setValue(QStringLiteral("BancoDeDados/Tipo"), QStringLiteral("postgresql"));
    s.setValue(QStringLiteral("BancoDeDados/Conexao"), conexao());
}

bool NosMotores::noServidor() const
{
    return QLatin1String(GetParam()) == QLatin1String("PostgreSQL");
}

bool NosMotores::semServidor() const
{
    return noServidor() && qEnvironmentVariableIsEmpty("PRAVEL_TESTE_POSTGRES");
}

void NosMotores::noServidorSePedido(const QString &ini)
{
    // The schema lives as long as the fixture, and it is created only on the server run.
    if (noServidor())
        servidor.emplace().nomeiaNoIni(ini);
}

std::string nomeDoMotor(const ::testing::TestParamInfo<const char *> &info)
{
    return info.param;
}

} // namespace teste
