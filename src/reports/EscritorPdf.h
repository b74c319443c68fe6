#pragma once
// The PDF file writer of printed documents. A document is lines of text in fixed-pitch
// TrueType fonts, so the file is written directly: each text piece is one text operation at
// the place the printer gives it on paper, each font is embedded with only the glyphs the
// document uses (with their Unicode values, so that the text can be selected and searched),
// and every stream is compressed. A listing of thousands of pages is written in about the time
// it takes to compress its text.
#include "Impressora.h"
#include "Pdf.h"

class QIODevice;

#include <memory>

namespace impressao {

enum class ResultadoPdf {
    Completo,
    Interrompido,        // the progress function stopped it: what was written is incomplete
    FonteNaoSuportada,   // a font without TrueType outlines: nothing was written
};

// Writes the document as a PDF file to `destino`, page by page. Raises 482 when the device
// cannot be written.
ResultadoPdf escrevePdf(const Documento &documento, QIODevice &destino, const Progresso &progresso = {});

// The same file written as the pages come: each page's sheets are written at once, and only
// the places of the objects and the glyphs used are kept until the end, where the fonts go.
class PdfPorPaginas {
public:
    PdfPorPaginas(QIODevice &destino, int orientacao);
    ~PdfPorPaginas();
    // Writes the page; false (and nothing of it written) when one of its fonts has no TrueType
    // outlines. Raises 482 when the device cannot be written.
    bool pagina(const Pagina &pagina);
    void termina();

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};

} // namespace impressao
