#pragma once
// The Qt backend of the printing facility: shows each document in a print preview from which
// the user prints it or saves it as a PDF.
#include "Impressora.h"

#include <functional>

class QPagedPaintDevice;
class QPrinter;

namespace impressao {

class SaidaQt : public Saida {
public:
    void entrega(const Documento &documento) override;
};

// Told the number of pages painted so far; returns false to stop painting.
using Progresso = std::function<bool(int paginas)>;

// Paints the document's pages on a printer or PDF writer already set up; raises 482 when the
// device cannot be painted on. False when the progress function stopped it.
bool pinta(const Documento &documento, QPrinter &impressora, const Progresso &progresso = {});
// Writes the document as a PDF file, replacing a file of that name only once it is complete.
// False (and nothing written) when the progress function stopped it.
bool salvaPdf(const Documento &documento, const QString &caminho, const Progresso &progresso = {});

} // namespace impressao
