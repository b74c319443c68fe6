#pragma once
// The two forms of pravel-cli receber: one send file, or a batch of them.
#include <QString>

namespace cli {

// A batch of send files, each received as `receber` receives one, `paralelo` at a time on a
// server. Exit 0 when every file was received (or brought nothing new), 1 when any was
// refused, 2 when the batch cannot be read, 3 when a receipt or the report could not be written.
int receberLote(const QString &caminhoDoLote, const QString &relatorio, const QString &recibos,
                const QString &paraleloTexto);

} // namespace cli
