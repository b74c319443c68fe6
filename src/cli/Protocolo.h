#pragma once
// What the command line does with a protocol of the court's pravel-servidor: `enviar --para`
// after its upload, and `protocolo` for one sent earlier.
#include "exchange/Internet.h"

#include <QString>

namespace cli {

// "--aguardar" as seconds (0 when not given); false after telling why it is no number of
// seconds.
bool segundosDeEspera(const QString &texto, int &segundos);

// Waits up to `aguardar` seconds while the file is in the queue, prints the situation, and for
// a received file saves the receipt in `recibo` (when not empty). The exit status: 0 shown
// (received, still in the queue, or the very data the court already had), 1 refused or received
// without the file's data (the court kept what it held), 3 received but its receipt not saved
// (not written at the court yet, not fetched, or not written here).
int acompanha(troca::ClienteTribunal &tribunal, troca::SituacaoDoEnvio s, int aguardar, const QString &recibo);

} // namespace cli
