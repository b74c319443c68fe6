#pragma once
// The tables of the delivered database files. Only the install step creates them; the
// running program never creates tables.
#include <QString>

namespace store {

// Writes a new, empty main database (Orgao, Contrato, ItensContrato, Importacao).
void criaBancoPrincipal(const QString &caminho, const QString &senha);
// Writes a new, empty send database (Orgao, Contrato, ItensContrato only).
void criaBancoEnvio(const QString &caminho, const QString &senha);

} // namespace store
