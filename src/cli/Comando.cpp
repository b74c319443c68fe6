/*
 * Builds the table of commands from each command's factory, in the order the help lists them; a
 * new command needs its factory declared in Comando.h and pushed here.
 */
#include "Comando.h"

namespace cli {

std::vector<std::unique_ptr<Comando>> comandos()
{
    std::vector<std::unique_ptr<Comando>> t;
    t.push_back(comandoVerificar());
    t.push_back(comandoImportar());
    t.push_back(comandoEnviar());
    t.push_back(comandoProtocolo());
    t.push_back(comandoReceber());
    t.push_back(comandoOrgao());
    t.push_back(comandoAssinatura());
    t.push_back(comandoListagem());
    t.push_back(comandoAuditoria());
    t.push_back(comandoPublicacao());
    t.push_back(comandoPanorama());
    t.push_back(comandoBanco());
    t.push_back(comandoConferir());
    return t;
}

} // namespace cli
