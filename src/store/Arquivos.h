#pragma once
// File operations on the program's files, failing with the system's numbers (53, 57, 61,
// 70, 75, 76). A database file is only ever replaced by renaming a finished file over it.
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

} // namespace store
