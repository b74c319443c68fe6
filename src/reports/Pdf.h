#pragma once
// Painting a finished document on a paged device (a printer, a PDF file) in the fixed-pitch
// font of its lines. Needs no widgets: the command line writes PDF files with it too.
#include "Impressora.h"

#include <functional>

class QFont;
class QPagedPaintDevice;
class QPaintDevice;

namespace impressao {

// Told the number of pages painted so far; returns false to stop painting.
using Progresso = std::function<bool(int paginas)>;

// The font a text piece is printed in on a device: its family, or the fixed-pitch font with the
// metrics of "Courier New" where the machine lacks it.
QFont fonteDaImpressao(const Trecho &trecho, QPaintDevice *dispositivo);

// Paints the document's pages on a printer or PDF writer already set up; raises 482 when the
// device cannot be painted on. False when the progress function stopped it.
bool pinta(const Documento &documento, QPagedPaintDevice &impressora, const Progresso &progresso = {});
// Writes the document as a PDF file, replacing a file of that name only once it is complete.
// False (and nothing written) when the progress function stopped it.
bool salvaPdf(const Documento &documento, const QString &caminho, const Progresso &progresso = {});

// Hands each document to a PDF file (the command line's printer).
class SaidaPdf : public Saida {
public:
    explicit SaidaPdf(QString caminho) : caminho_(std::move(caminho)) {}
    void entrega(const Documento &documento) override { salvaPdf(documento, caminho_); }

private:
    QString caminho_;
};

} // namespace impressao
