#pragma once
// Tells whether another copy of the program runs from the same program folder, through the
// folder's lock that every copy holds (store/Trava.h).
#include <QString>

namespace instancia {

// Takes this copy's share of the folder's lock, waiting a few seconds for a copy that is
// compacting; then true when another running copy holds the folder too.
bool outraCopiaEmExecucao();
// Gives up this copy's lock (tests stand for several copies in one process).
void libera();

} // namespace instancia
