#pragma once
// Painting a finished document on a paged device (a printer, a PDF file) in the fixed-pitch
// font of its lines. Needs no widgets: the command line writes PDF files with it too.
#include "Impressora.h"
#include "PaginasGuardadas.h"
#include "store/Arquivos.h"

#include <QFont>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>

class QFont;
class QPagedPaintDevice;
class QPaintDevice;

namespace impressao {

// A program that writes PDF without a display (the command line, the court's server): Qt's
// off-screen platform, and a private runtime folder of the user's own (in the temporary folder,
// named after `programa`) when no session gives one. Called before the application object exists.
void preparaPdfSemTela(const char *programa);

// Told the number of pages painted so far; returns false to stop painting.
using Progresso = std::function<bool(int paginas)>;

// The font a text piece is printed in on a device: its family, or the fixed-pitch font with the
// metrics of "Courier New" where the machine lacks it.
QFont fonteDaImpressao(const Trecho &trecho, QPaintDevice *dispositivo);

// The measures of one font of the printer on a device, in the device's pixels.
struct Medida {
    QFont fonte;
    qreal zero = 0, ascent = 0, altura = 0, entreLinhas = 0;
};

// Where the lines of a document fall on a device's paper. Lines follow one another at the line
// spacing of their largest font; a page with more lines than the paper holds goes on on a
// further sheet, losing nothing. Pieces placed by column start at that many widths of "0";
// the others follow the previous piece.
class Diagramacao {
public:
    // `dispositivo`: the device (its paper and orientation already set) whose pixels are used.
    explicit Diagramacao(QPagedPaintDevice &dispositivo);

    struct Folha {
        int pagina = 0;   // the document's page
        int inicio = 0;   // its lines [inicio, fim) printed on this sheet
        int fim = 0;
    };
    QVector<Folha> folhas(const Documento &documento);

    // Each text piece of a sheet with the point of its baseline, from the top left corner of
    // the paper's printable area.
    using Visita = std::function<void(const Trecho &trecho, const Medida &medida, QPointF base)>;
    void percorre(const Documento &documento, const Folha &folha, const Visita &visita);

    const Medida &medida(const QString &familia, int tamanho, bool negrito);
    QPaintDevice &dispositivo() { return dispositivo_; }
    QRectF area() const { return area_; }

private:
    const Medida &medidaDaLinha(const Linha &linha);
    QPaintDevice &dispositivo_;
    QRectF area_;
    std::map<std::tuple<QString, int, bool>, Medida> medidas_;
};

// Paints the document's pages on a printer or PDF writer already set up; raises 482 when the
// device cannot be painted on. False when the progress function stopped it.
bool pinta(const Documento &documento, QPagedPaintDevice &impressora, const Progresso &progresso = {});
// The same for pages kept packed, unpacked one at a time.
bool pinta(const PaginasGuardadas &paginas, QPagedPaintDevice &impressora, const Progresso &progresso = {});
// Writes the document as a PDF file, replacing a file of that name only once it is complete.
// False (and nothing written) when the progress function stopped it.
bool salvaPdf(const Documento &documento, const QString &caminho, const Progresso &progresso = {},
              store::SaidaDeArquivo::Substituir substituir = store::SaidaDeArquivo::Substituir::Sim);
bool salvaPdf(const PaginasGuardadas &paginas, const QString &caminho, const Progresso &progresso = {});

// Writes each document to a PDF file as its pages come (the command line's printer): a
// listing of any size holds one page in memory. The file replaces one of that name only once
// it is complete.
class SaidaPdf : public Saida {
public:
    // Nunca: an existing file of that name is kept, and the output fails (a batch's receipts).
    explicit SaidaPdf(QString caminho,
                      store::SaidaDeArquivo::Substituir substituir = store::SaidaDeArquivo::Substituir::Sim);
    ~SaidaPdf() override;
    void inicia(int orientacao) override;
    void pagina(Pagina &&pagina) override;
    void termina(const QMap<QString, int> &propriedades) override;
    void cancela() override;
    // A document whose first page has a font the writer cannot embed, gathered whole: Qt's
    // own PDF output takes it.
    void entrega(const Documento &documento) override;

private:
    QString caminho_;
    store::SaidaDeArquivo::Substituir substituir_;
    struct Escrita;
    std::unique_ptr<Escrita> escrita_;
};

} // namespace impressao
