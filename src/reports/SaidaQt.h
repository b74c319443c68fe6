#pragma once
// The Qt backend of the printing facility: shows each document in the print preview, from which
// the user prints it or saves it as a PDF.
#include "Pdf.h"

namespace impressao {

class SaidaQt : public Saida {
public:
    void entrega(const Documento &documento) override;
};

} // namespace impressao
