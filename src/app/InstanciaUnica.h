#pragma once
// Tells whether another copy of the program runs from the same program folder.
#include <QString>

namespace instancia {

QString caminhoTrava();
// True when another running copy holds the folder's lock; otherwise this copy takes it.
bool outraCopiaEmExecucao();
void libera();

} // namespace instancia
