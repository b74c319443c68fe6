#pragma once
// The file steps of the backup and the restore, without windows. Failures raise
// store::ErroBanco with the system's numbers.
#include <QString>

namespace copia {

// Name of the backup in the chosen folder.
QString arquivoDaCopia(const QString &pasta);

// Writes a compacted snapshot of the program's PRV.MDB as "Prv.Bkp" in `pasta`, through a
// file beside it renamed at the end: an existing backup is replaced only by a finished one.
void grava(const QString &pasta);

// Puts "Prv.Bkp" of `pasta` in place of PRV.MDB: copied beside it, checked to be a Pravel
// database that opens with the password (3031 or 3049 otherwise, PRV.MDB untouched), then
// renamed over it. 3356 while another copy of the program holds the folder.
void restaura(const QString &pasta);

// Opens PRV.MDB again as the main database, unless it is open; false when the file is missing.
bool reabreBancoPrincipal();

} // namespace copia
