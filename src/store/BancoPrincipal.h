#pragma once
// The program's main database, where Pravel.ini puts it: PRV.MDB in the program's folder
// (the default), or a court's PostgreSQL server ([BancoDeDados] Tipo=postgresql, Conexao=…).
#include "Banco.h"

#include <memory>

namespace store {

// Opens it. On a server, erro::ConexaoRecusada with libpq's reason when it cannot be reached,
// and erro::VersaoDoEsquema (with the command to run) for tables of another version. The
// SQLCipher file is opened as it is: bringing it up to date is the caller's step.
std::unique_ptr<Banco> abreBancoPrincipal();

// True when the main database lives on a server: compaction and the backup of the program's
// folder are the server's business there (pg_dump).
bool bancoNoServidor();

// What the backup, restore and compaction say on a server instead of doing anything.
QString mensagemCopiaNoServidor();

} // namespace store
