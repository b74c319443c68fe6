#pragma once
// The Qt backend of the printing facility: shows each document in the print preview, from which
// the user prints it or saves it as a PDF. A document that takes a while to compose is shown
// as soon as its first pages are ready, and grows while the rest is composed; closing the
// preview meanwhile stops the composition (ImpressaoCancelada).
#include "PaginasGuardadas.h"
#include "Pdf.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

namespace impressao {

class JanelaPrevia;

class SaidaQt : public Saida {
public:
    SaidaQt();
    ~SaidaQt() override;
    void inicia(int orientacao) override;
    void pagina(Pagina &&pagina) override;
    void termina(const QMap<QString, int> &propriedades) override;
    void cancela() override;
    void anuncia(int paginas) override { anunciadas_ = paginas; }
    // A whole document at once: shown as one composed page by page.
    void entrega(const Documento &documento) override;

    // How long a composition may take before the preview is shown with what is ready.
    static constexpr int EsperaAntesDeMostrar = 300;   // milliseconds
    static constexpr int PaginasDeUmDocumentoLongo = 20;

private:
    void mostra(bool emComposicao);
    void fecha();
    std::unique_ptr<PaginasGuardadas> paginas_;
    QPointer<JanelaPrevia> janela_;
    QElapsedTimer desdeOInicio_, desdeAUltimaVista_;
    int anunciadas_ = 0;
};

} // namespace impressao
