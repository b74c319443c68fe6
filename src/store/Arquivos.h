#pragma once
// File operations on the program's files, failing with the system's numbers. One table says
// which: a missing file 53, a missing folder 76, a full disk 61, an I/O error 57, a device
// gone or not ready 71, a write-protected disk 70, and no access (a folder in the way, a
// read-only file, permissions) 75. A database file is only ever replaced by renaming a
// finished file over it.
#include <QString>

namespace store {

bool existeArquivo(const QString &caminho);
// Flushes a file (or a folder's entries) to the disk.
void sincronizaArquivo(const QString &caminho);
// Path of `nome` inside `pasta`, matching an existing file's name without regard to case;
// when none matches, `pasta` + "/" + `nome`.
QString localizaArquivo(const QString &pasta, const QString &nome);
void removeArquivo(const QString &caminho);
// Flushes `novo` and renames it over `alvo` in one step: after a crash either the old or the
// new file is whole under the name `alvo`.
void substituiAtomicamente(const QString &novo, const QString &alvo);
// Copies `origem` to `destino` through a temporary file beside `destino`, renamed at the end.
void copiaAtomica(const QString &origem, const QString &destino);
// Copies `origem` to `destino` (created or truncated) and flushes it.
void copiaArquivo(const QString &origem, const QString &destino);
// 75 when `alvo` cannot be replaced: a folder of that name, or a file marked read-only.
void exigeSubstituivel(const QString &alvo);
// 75 when `alvo` is there and is no regular file to replace: a symbolic link (whatever it
// points to), a folder, a device, a FIFO or a socket; or a file marked read-only. For what the
// program writes for the user (PDF, HTML, receipt, send file, backup): an output never
// replaces anything but a file of its own kind.
void exigeSaidaComum(const QString &alvo);
// Raises the folder's error (75, 70, 61, 71…) when a file cannot be written in it.
void exigeGravacaoNaPasta(const QString &pasta);
// The system's number for an errno value.
int numeroDoErroDeArquivo(int numeroErrno);

} // namespace store
