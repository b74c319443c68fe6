#pragma once
// The print preview: the sheets of a document one under another, each drawn only when it comes
// into view (a listing of thousands of pages holds a few sheet images and its pages packed).
// It opens while a long document is still being composed, and takes the further pages as they
// come. From it the user prints the document or saves it as a PDF file.
#include "PaginasGuardadas.h"
#include "Pdf.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QCache>
#include <QDialog>
#include <QImage>
#include <QPdfWriter>

class QLabel;
class QSpinBox;
class QToolBar;

namespace impressao {

class VistaFolhas : public QAbstractScrollArea {
    Q_OBJECT
public:
    VistaFolhas(const PaginasGuardadas &paginas, QWidget *pai = nullptr);

    int folhas() const { return int(folhas_.size()); }
    // Takes the sheets of the pages added to the document since the last call.
    void acompanha();
    int atual() const;   // 0-based sheet at the top of the view
    void vaiPara(int folha);
    void ajustaLargura();
    void paginaInteira();
    void amplia(qreal fator);
    int desenhadas() const { return desenhadas_; }   // sheet images drawn so far

signals:
    void folhaMudou(int folha);

protected:
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    enum class Ajuste { Largura, Inteira, Livre };
    QSize tamanhoFolha() const;
    int passo() const { return tamanhoFolha().height() + Espaco; }
    void recalcula();
    const QImage &imagem(int folha);

    static constexpr int Espaco = 12;
    const PaginasGuardadas &paginas_;
    QBuffer nada_;
    QPdfWriter medidas_;   // the printer's paper and measures; never painted on
    Diagramacao diagramacao_;
    QVector<Diagramacao::Folha> folhas_;
    QSizeF papel_;         // in pixels of the measures
    qreal escala_ = 0.1;   // screen pixels per pixel of the measures
    Ajuste ajuste_ = Ajuste::Largura;
    QCache<int, QImage> imagens_{24 * 1024};   // the sheets last drawn, up to 24 MiB (cost in KiB)
    int desenhadas_ = 0;
    int ultimaAvisada_ = -1;
};

class JanelaPrevia : public QDialog {
    Q_OBJECT
public:
    // `emComposicao`: further pages are still to come (acompanha, then composicaoTerminada);
    // `anunciadas` is the number of pages the composer said the document will have (0 if unknown).
    JanelaPrevia(const PaginasGuardadas &paginas, QWidget *pai = nullptr, bool emComposicao = false,
                 int anunciadas = 0);

    // Shows the pages composed since the last call.
    void acompanha();
    // All pages are composed: printing and saving are offered.
    void composicaoTerminada();

    VistaFolhas *vista;
    QToolBar *barra;
    QSpinBox *numeroPagina;
    QLabel *totalPaginas;
    QAction *acaoSalvarPdf, *acaoImprimir;

    const PaginasGuardadas &paginas() const { return paginas_; }
    // A printer failure met while printing from the preview ("" when none).
    QString falha() const { return falha_; }

private:
    void salvaPdf();
    void imprime();
    void mostraTotal();
    const PaginasGuardadas &paginas_;
    bool emComposicao_;
    int anunciadas_;
    QString falha_;
};

} // namespace impressao
