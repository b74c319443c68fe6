/*
 * Shows packed pages in a preview window. VistaFolhas lays out each page into sheets with a
 * Diagramacao on an A4 QPdfWriter at 1200 dpi, so lines break and text measures as on the printer.
 * It paints each sheet into an image scaled by escala_, kept in a cache that is cleared whenever
 * the scale changes, and stacks the sheets vertically one step apart in a scroll area.
 * JanelaPrevia adds a toolbar for navigation, zoom, saving as PDF and printing, and keeps the page
 * spin box and the view in step. While pages are still being composed it takes new ones through
 * acompanha, with saving and printing off until composicaoTerminada.
 */
#include "Previa.h"

#include "common/Acessibilidade.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Portugues.h"
#include "store/Erros.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace impressao {

namespace {

// A progress window for documents long enough to take a while; it lets the user stop.
class ProgressoNaTela {
public:
    ProgressoNaTela(const QString &texto, int paginas, QWidget *dono)
    {
        // Under 20 pages no window is made, and funcao then gives an empty function, so painting
        // runs with no progress checks.
        if (paginas < 20)
            return;
        janela_ = janelaDeProgresso(QStringLiteral("Pravel"), texto, paginas, dono);
    }
    ~ProgressoNaTela()
    {
        // Filled to its maximum on the way out, whether the work finished or was stopped; with the
        // dialog's default autoClose this hides it.
        if (janela_)
            janela_->setValue(janela_->maximum());
    }
    Progresso funcao()
    {
        if (!janela_)
            return {};
        return [this](int feitas) {
            janela_->setValue(feitas);
            // Returns false once the user presses cancel, which stops the painting.
            return !janela_->wasCanceled();
        };
    }

private:
    std::unique_ptr<QProgressDialog> janela_;
};

QPdfWriter &preparado(QPdfWriter &w, int orientacao)
{
    // Returning the writer lets it be set up in the member initializer list, so diagramacao_ reads
    // the printable area of an A4 sheet at 1200 dpi in the document's orientation.
    w.setResolution(1200);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageOrientation(orientacao == Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
    return w;
}

} // namespace

// ------------------------------------------------------------------------- the sheets

VistaFolhas::VistaFolhas(const PaginasGuardadas &paginas, QWidget *pai)
    : QAbstractScrollArea(pai), paginas_(paginas), medidas_(&nada_),
      diagramacao_(preparado(medidas_, paginas.orientacao()))
{
    // papel_ is still empty here, so acompanha only collects the sheets; the scroll range comes
    // with recalcula.
    acompanha();
    papel_ = medidas_.pageLayout().fullRectPixels(medidas_.logicalDpiX()).size();
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Páginas"));
    verticalScrollBar()->setSingleStep(40);
}

void VistaFolhas::acompanha()
{
    const int antes = folhas();
    // Resumes after the last page already laid out; each page's sheets are added together, so none
    // of that page is missing.
    const int vistas = folhas_.isEmpty() ? 0 : folhas_.last().pagina + 1;
    for (int pagina = vistas; pagina < paginas_.quantidade(); ++pagina)
        for (Diagramacao::Folha f : diagramacao_.folhas(paginas_.documentoDaPagina(pagina))) {
            // Sheets of a one-page document carry pagina 0, which is replaced by the real page
            // index.
            f.pagina = pagina;
            folhas_.push_back(f);
        }
    if (folhas() != antes && !papel_.isEmpty()) {
        verticalScrollBar()->setRange(0, qMax(0, (folhas() - 1) * passo()));
        // Once two sheets are present, later arrivals only widen the scroll range and need no
        // repaint.
        if (antes < 2)
            viewport()->update();   // the first sheets come into view
    }
}

QSize VistaFolhas::tamanhoFolha() const
{
    // Never below 1×1 pixel, however small the scale.
    return QSize(qMax(1, qRound(papel_.width() * escala_)), qMax(1, qRound(papel_.height() * escala_)));
}

int VistaFolhas::atual() const
{
    // With a step of 1000, scrolling to 666 gives (666 + 333) / 1000 = 0 and scrolling to 667
    // gives 1: a sheet becomes current once the view is two thirds of the way to it.
    return qBound(0, (verticalScrollBar()->value() + passo() / 3) / passo(), qMax(0, folhas() - 1));
}

void VistaFolhas::vaiPara(int folha)
{
    // Clamped, so PageUp on the first sheet and PageDown on the last stay where they are.
    verticalScrollBar()->setValue(qBound(0, folha, qMax(0, folhas() - 1)) * passo());
}

void VistaFolhas::ajustaLargura()
{
    ajuste_ = Ajuste::Largura;
    recalcula();
}

void VistaFolhas::paginaInteira()
{
    ajuste_ = Ajuste::Inteira;
    recalcula();
}

void VistaFolhas::amplia(qreal fator)
{
    ajuste_ = Ajuste::Livre;
    // The scale stays between 0.02 and 1.0, which draws at the printer's own pixels. Aumentar
    // multiplies it by 1.25 and Diminuir by 0.8.
    escala_ = qBound(0.02, escala_ * fator, 1.0);
    recalcula();
}

void VistaFolhas::recalcula()
{
    // Taken before the scale changes, so the view returns to the same sheet afterwards.
    const int folhaVista = atual();
    const QSize area = viewport()->size();
    if (ajuste_ == Ajuste::Largura)
        escala_ = qMax(0.02, (area.width() - 2 * Espaco) / papel_.width());
    else if (ajuste_ == Ajuste::Inteira)
        escala_ = qMax(0.02, qMin((area.width() - 2 * Espaco) / papel_.width(),
                                  (area.height() - 2 * Espaco) / papel_.height()));
    // The cached images were drawn at the old scale.
    imagens_.clear();
    const QSize f = tamanhoFolha();
    verticalScrollBar()->setPageStep(qMax(1, area.height()));
    // The last sheet can come to the top of the view, as any other.
    verticalScrollBar()->setRange(0, qMax(0, (folhas() - 1) * passo()));
    horizontalScrollBar()->setPageStep(qMax(1, area.width()));
    // Scrolls sideways only when the sheet plus its margins is wider than the view.
    horizontalScrollBar()->setRange(0, qMax(0, f.width() + 2 * Espaco - area.width()));
    vaiPara(folhaVista);
    viewport()->update();
}

const QImage &VistaFolhas::imagem(int folha)
{
    if (const QImage *pronta = imagens_.object(folha))
        return *pronta;
    auto *img = new QImage(tamanhoFolha(), QImage::Format_RGB32);
    img->fill(Qt::white);
    // At the printer's resolution, so that its fonts keep their size; the painter scales down.
    const int pontosPorMetro = qRound(medidas_.logicalDpiX() / 0.0254);
    img->setDotsPerMeterX(pontosPorMetro);
    img->setDotsPerMeterY(pontosPorMetro);
    {
        QPainter p(img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.scale(escala_, escala_);
        // The printable area starts at the margins of the paper.
        const QRectF area = diagramacao_.area();
        p.translate(area.topLeft());
        Diagramacao::Folha daPagina = folhas_[folha];
        daPagina.pagina = 0;
        // The one-page document holds its page at index 0, so the sheet's page becomes 0 while its
        // line range is kept.
        diagramacao_.percorre(paginas_.documentoDaPagina(folhas_[folha].pagina), daPagina,
                              [&](const Trecho &t, const Medida &m, QPointF base) {
            p.setFont(m.fonte);
            p.drawText(base, t.texto);
        });
    }
    ++desenhadas_;
    // Each image costs its size in KiB. The cache may drop images, which are drawn again when next
    // needed.
    imagens_.insert(folha, img, int(img->sizeInBytes() / 1024));
    return *img;
}

void VistaFolhas::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    const QSize f = tamanhoFolha();
    const int topo = verticalScrollBar()->value();
    // A sheet narrower than the view is centred; otherwise it starts Espaco from the left, shifted
    // by the horizontal scroll.
    const int x = qMax(Espaco, (viewport()->width() - f.width()) / 2) - horizontalScrollBar()->value();
    // Starts at the first sheet whose step reaches the top of the view and stops at the first one
    // starting below it.
    const int primeira = qMax(0, topo / passo());
    for (int i = primeira; i < folhas(); ++i) {
        const int y = Espaco + i * passo() - topo;
        if (y > viewport()->height())
            break;
        // A darker shadow, offset 3 px, lies behind each sheet.
        p.fillRect(QRect(QPoint(x + 3, y + 3), f), QColor(0x40, 0x40, 0x40));
        p.drawImage(QPoint(x, y), imagem(i));
    }
}

void VistaFolhas::resizeEvent(QResizeEvent *evento)
{
    QAbstractScrollArea::resizeEvent(evento);
    recalcula();
}

void VistaFolhas::scrollContentsBy(int, int)
{
    viewport()->update();
    const int folha = atual();
    // Emitted only when the current sheet changes, not on every pixel scrolled.
    if (folha != ultimaAvisada_) {
        ultimaAvisada_ = folha;
        emit folhaMudou(folha);
    }
}

void VistaFolhas::keyPressEvent(QKeyEvent *evento)
{
    switch (evento->key()) {
    case Qt::Key_Home:
        vaiPara(0);
        return;
    case Qt::Key_End:
        vaiPara(folhas() - 1);
        return;
    case Qt::Key_PageDown:
        vaiPara(atual() + 1);
        return;
    case Qt::Key_PageUp:
        vaiPara(atual() - 1);
        return;
    default:
        // Other keys, such as the arrows, keep the scroll area's behaviour.
        QAbstractScrollArea::keyPressEvent(evento);
    }
}

// ------------------------------------------------------------------------- the window

JanelaPrevia::JanelaPrevia(const PaginasGuardadas &paginas, QWidget *pai, bool emComposicao, int anunciadas)
    : QDialog(pai), paginas_(paginas), emComposicao_(emComposicao), anunciadas_(anunciadas)
{
    setWindowTitle(QStringLiteral("Visualizar impressão"));
    setAccessibleName(windowTitle());
    vista = new VistaFolhas(paginas, this);
    barra = new QToolBar(QStringLiteral("Visualizar impressão"), this);
    barra->setAccessibleName(QStringLiteral("Barra de ferramentas"));
    acessibilidade::nomeiaExtensao(barra);

    // Adds a toolbar button with its shortcut, whose tooltip also shows the shortcut in the
    // platform's notation.
    auto acao = [&](const QString &texto, const QKeySequence &tecla, const QString &dica, auto funcao) {
        auto *a = barra->addAction(texto);
        a->setShortcut(tecla);
        a->setToolTip(dica + (tecla.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(tecla.toString(QKeySequence::NativeText))));
        connect(a, &QAction::triggered, this, funcao);
        return a;
    };
    acaoSalvarPdf = acao(QStringLiteral("Salvar PDF"), QKeySequence(Qt::CTRL | Qt::Key_S),
                         QStringLiteral("Salvar em arquivo PDF"), [this] { salvaPdf(); });
    acaoImprimir = acao(QStringLiteral("Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        QStringLiteral("Imprimir na impressora"), [this] { imprime(); });
    barra->addSeparator();
    acao(QStringLiteral("Primeira"), QKeySequence(Qt::CTRL | Qt::Key_Home), QStringLiteral("Primeira página"),
         [this] { vista->vaiPara(0); });
    acao(QStringLiteral("Anterior"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), QStringLiteral("Página anterior"),
         [this] { vista->vaiPara(vista->atual() - 1); });
    numeroPagina = new QSpinBox(barra);
    numeroPagina->setRange(1, qMax(1, vista->folhas()));
    numeroPagina->setAccessibleName(QStringLiteral("Página"));
    // The value is applied when the user presses Enter or leaves the box, not at each digit.
    numeroPagina->setKeyboardTracking(false);
    barra->addWidget(rotuloDe(QStringLiteral(" Página "), numeroPagina, barra));
    barra->addWidget(numeroPagina);
    totalPaginas = new QLabel(barra);
    barra->addWidget(totalPaginas);
    acao(QStringLiteral("Próxima"), QKeySequence(Qt::CTRL | Qt::Key_PageDown), QStringLiteral("Próxima página"),
         [this] { vista->vaiPara(vista->atual() + 1); });
    acao(QStringLiteral("Última"), QKeySequence(Qt::CTRL | Qt::Key_End), QStringLiteral("Última página"),
         [this] { vista->vaiPara(vista->folhas() - 1); });
    barra->addSeparator();
    acao(QStringLiteral("Ajustar à largura"), QKeySequence(), QStringLiteral("Página na largura da janela"),
         [this] { vista->ajustaLargura(); });
    acao(QStringLiteral("Página inteira"), QKeySequence(), QStringLiteral("Página inteira na janela"),
         [this] { vista->paginaInteira(); });
    acao(QStringLiteral("Aumentar"), QKeySequence(QKeySequence::ZoomIn), QStringLiteral("Aumentar o zoom"),
         [this] { vista->amplia(1.25); });
    acao(QStringLiteral("Diminuir"), QKeySequence(QKeySequence::ZoomOut), QStringLiteral("Diminuir o zoom"),
         [this] { vista->amplia(0.8); });
    barra->addSeparator();
    acao(QStringLiteral("Fechar"), QKeySequence(), QStringLiteral("Fechar a visualização (Esc)"), [this] { reject(); });

    // folhaMudou sets the spin box, which emits valueChanged again; this comparison keeps that
    // from moving the view.
    connect(numeroPagina, &QSpinBox::valueChanged, this, [this](int n) {
        if (n - 1 != vista->atual())
            vista->vaiPara(n - 1);
    });
    connect(vista, &VistaFolhas::folhaMudou, this, [this](int f) { numeroPagina->setValue(f + 1); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barra);
    layout->addWidget(vista, 1);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    vista->setFocus();
    // Off while composing, since later pages are still missing.
    acaoSalvarPdf->setEnabled(!emComposicao_);
    acaoImprimir->setEnabled(!emComposicao_);
    mostraTotal();
}

void JanelaPrevia::mostraTotal()
{
    // While pages are still composed the total is the one announced, when there is one.
    const int folhas = vista->folhas();
    numeroPagina->setRange(1, qMax(1, folhas));
    if (emComposicao_)
        totalPaginas->setText(QStringLiteral(" de %1 (compondo...) ").arg(qMax(anunciadas_, folhas)));
    else
        totalPaginas->setText(QStringLiteral(" de %1 ").arg(folhas));
}

void JanelaPrevia::acompanha()
{
    // Called as new pages arrive during composition.
    vista->acompanha();
    mostraTotal();
}

void JanelaPrevia::composicaoTerminada()
{
    emComposicao_ = false;
    // Takes in the last pages before the total is shown as final.
    vista->acompanha();
    acaoSalvarPdf->setEnabled(true);
    acaoImprimir->setEnabled(true);
    mostraTotal();
}

void JanelaPrevia::salvaPdf()
{
    // Offers listagem.pdf in the home folder.
    const QString caminho = portugues::arquivoParaSalvar(
        this, QStringLiteral("Salvar PDF"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)).filePath(QStringLiteral("listagem.pdf")),
        QStringLiteral("Documento PDF (*.pdf)"));
    if (caminho.isEmpty())
        return;
    try {
        ProgressoNaTela progresso(QStringLiteral("Gravando o PDF..."), paginas_.quantidade(), this);
        impressao::salvaPdf(paginas_,
                            caminho.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? caminho
                                                                                        : caminho + QStringLiteral(".pdf"),
                            progresso.funcao());
    } catch (const store::ErroBanco &e) {
        // The error number and text are shown in a message box, and the preview stays open.
        msg::MsgBox(QString::number(e.numero()) + QStringLiteral(" - ") + e.texto(), msg::Botoes::Ok, msg::Icone::Critico);
    }
}

void JanelaPrevia::imprime()
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setPageSize(QPageSize(QPageSize::A4));
    impressora.setPageOrientation(paginas_.orientacao() == Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog escolha(&impressora, this);
    escolha.setWindowTitle(QStringLiteral("Imprimir"));
    // Found by object name, and named only if the dialog has such a child.
    if (auto *procurar = escolha.findChild<QWidget *>(QStringLiteral("fileBrowser")))
        procurar->setAccessibleName(QStringLiteral("Escolher o arquivo de saída"));
    if (escolha.exec() != QDialog::Accepted)
        return;
    try {
        ProgressoNaTela progresso(QStringLiteral("Imprimindo..."), paginas_.quantidade(), this);
        // If the user stops the printing, pinta returns false and nothing more is done.
        pinta(paginas_, impressora, progresso.funcao());
    } catch (const store::ErroBanco &e) {
        // A printing error is kept in falha_, and the window closes with reject.
        falha_ = QString::number(e.numero()) + QStringLiteral(" - ") + e.texto();
        reject();
    }
}

} // namespace impressao
