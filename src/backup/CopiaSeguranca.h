#pragma once
// The file steps of the backup and the restore, without windows. Failures raise
// store::ErroBanco with the system's numbers.
#include <QString>

namespace copia {

// Name of the backup in the chosen folder.
QString arquivoDaCopia(const QString &pasta);

// Copies the program's PRV.MDB to "Prv.Bkp" in `pasta`, through a file beside it renamed at
// the end: an existing backup is replaced only by a finished one.
void grava(const QString &pasta);

// Puts "Prv.Bkp" of `pasta` in place of PRV.MDB, only after checking that it is a Pravel
// database that opens with the password (3031 or 3049 otherwise, PRV.MDB untouched); the
// replacement is atomic.
void restaura(const QString &pasta);

// Opens PRV.MDB again as the main database, unless it is open; false when the file is missing.
bool reabreBancoPrincipal();

} // namespace copia
