#include "InstanciaUnica.h"

#include "common/Module1.h"

namespace instancia {

namespace {
// A copy that compacts on exit holds the folder alone for a moment: wait for it.
constexpr int EsperaPelaCompactacaoMs = 10000;
} // namespace

bool outraCopiaEmExecucao()
{
    store::TravaPasta &trava = Module1::trava();
    if (!trava.ehCompartilhada() && !trava.ehExclusiva() && !trava.compartilha(EsperaPelaCompactacaoMs))
        return true;   // still held alone by another copy
    return trava.outraCopia();
}

void libera()
{
    Module1::Trava.reset();
}

} // namespace instancia
