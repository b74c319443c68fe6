#pragma once
// The Qt backend of the printing facility: shows each document in a print preview from which
// the user prints it or saves it as a PDF.
#include "Impressora.h"

class QPagedPaintDevice;
class QPrinter;

namespace impressao {

class SaidaQt : public Saida {
public:
    void entrega(const Documento &documento) override;
};

// Paints the document's pages on a printer or PDF writer already set up; raises 482 when the
// device cannot be painted on.
void pinta(const Documento &documento, QPrinter &impressora);
// Writes the document as a PDF file.
void salvaPdf(const Documento &documento, const QString &caminho);

} // namespace impressao
