#pragma once
// The tables of a court's main database on PostgreSQL, made and brought up to date by
// numbered migrations (pravel-cli banco criar | migrar), with the version recorded in the
// table VersaoEsquema. The columns, keys and rules are those of the SQLCipher file
// (Esquema.h, RegrasValores.h); the Brazilian order is the server's ICU collation "ptbr",
// numbers by value, so the lists sort by the texts themselves.
#include <QString>

#include <functional>

namespace store {

class Banco;

// The schema's version this program works on.
int versaoPostgresDoPrograma();
// The version recorded in the database; 0 when it has none of the program's tables.
int versaoPostgres(Banco &banco);

// Creates the schema in an empty database, in one transaction (erro::VersaoDoEsquema when the
// program's tables are already there).
void criaEsquemaPostgres(Banco &banco);
// Applies the migrations from the recorded version to the program's, in one transaction.
// False when there was nothing to do; erro::VersaoDoEsquema for a database without the tables
// or of a later version.
bool migraEsquemaPostgres(Banco &banco);
// Refuses (erro::VersaoDoEsquema) a database of another version than the program's, with a
// message naming the command to run.
void exigeVersaoPostgres(Banco &banco);

// Copies the main database's rows of a SQLCipher file into an empty PostgreSQL schema of the
// program's version, in one transaction, and checks each table's count after the copy
// (erro::ErroReservado when one differs; nothing is then kept). `progresso` receives the
// table being copied.
struct Copiados {
    qint64 orgaos = 0, exigibilidades = 0, documentos = 0, assinantes = 0;
    qint64 bloqueados = 0, recepcoesAssinadas = 0, exigibilidadesAssinadas = 0, protocolos = 0, recibosPendentes = 0;
};
Copiados copiaParaPostgres(Banco &origem, Banco &destino,
                           const std::function<void(const QString &tabela)> &progresso = {});

// The court's reception on a server: the documents of exigibilidade `numeroLancamento` of body
// `codigoOrigem` in the send file `envio` (already checked whole by the rules) copied through
// COPY under body `codigoDestino`, inside the caller's transaction; the table's CHECKs hold
// them to the rules as well. The number copied.
qint64 copiaDocumentosRecebidos(Banco &envio, Banco &destino, qint64 numeroLancamento, qint64 codigoOrigem,
                                qint64 codigoDestino);

} // namespace store
