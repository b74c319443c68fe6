/*
 * Opens the main database named by the configuration: the encrypted PRV.MDB file when PostgreSQL
 * is not configured, otherwise a server connection that is checked for the schema version before
 * it is handed back.
 */
#include "BancoPrincipal.h"

#include "Configuracao.h"
#include "Erros.h"
#include "EsquemaPostgres.h"

namespace store {

std::unique_ptr<Banco> abreBancoPrincipal()
{
    const ConfiguracaoDoBanco c = configuracaoDoBanco();
    if (!c.postgres)
        return Banco::abrir(arquivoPrograma(QStringLiteral("PRV.MDB")), senhaBanco());
    // Never libpq's defaults and the environment (PGDATABASE, PGHOST): another database.
    if (c.conexao.isEmpty())
        throw ErroBanco(erro::ConexaoRecusada,
                        QStringLiteral("A conexão do banco de dados PostgreSQL não está configurada: informe-a na "
                                       "chave Conexao da seção [BancoDeDados] de Pravel.ini."));
    std::unique_ptr<Banco> banco = Banco::conecta(c.conexao, c.esquema);
    // Checked before returning, so a caller never gets a server whose tables belong to another
    // version.
    exigeVersaoPostgres(*banco);
    return banco;
}

bool bancoNoServidor()
{
    // Calls configuracaoDoBanco on every call; nothing is cached here.
    return configuracaoDoBanco().postgres;
}

QString mensagemCopiaNoServidor()
{
    return QStringLiteral("O banco de dados do DARVO fica no servidor PostgreSQL: a cópia de segurança e a "
                          "restauração são feitas pelo servidor (pg_dump e pg_restore), não por esta janela.");
}

} // namespace store
