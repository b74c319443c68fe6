#include "support/Apoio.h"
#include "reports/Impressora.h"
#include "reports/Pdf.h"
#include "reports/Previa.h"
#include "reports/SaidaQt.h"
#include "reports/frmRelatorios.h"

#include "common/Mensagens.h"
#include "support/Janela.h"
#include "store/Erros.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QPdfWriter>
#include <QPointer>
#include <QTimer>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace impressao;

namespace {

struct ImpressoraGravada {
    Impressora imp;
    SaidaGravada *saida;
    ImpressoraGravada()
    {
        auto s = std::make_unique<SaidaGravada>();
        saida = s.get();
        imp.defineSaida(std::move(s));
    }
};

} // namespace

TEST(Impressora, ColunasTextosFontesEPaginas)
{
    ImpressoraGravada g;
    auto &p = g.imp;
    p.defineOrientacao(Paisagem);
    p.defineFonte(QStringLiteral("Courier New"));
    p.defineTamanho(12);
    p.defineNegrito(true);
    p.imprime({Coluna{5}, QStringLiteral("TITULO")});
    p.defineNegrito(false);
    p.defineTamanho(8);
    p.imprime({QStringLiteral("A"), Coluna{4}, QStringLiteral("BC"), QStringLiteral("DE"), Coluna{10}, QStringLiteral("F")});
    p.linhaVazia();
    p.novaPagina();
    p.imprime({Coluna{2}, QStringLiteral("segunda")});
    EXPECT_TRUE(g.saida->documentos.isEmpty());   // nothing reaches the printer before the end
    p.fimDocumento();

    ASSERT_EQ(g.saida->documentos.size(), 1);
    const Documento &d = g.saida->documentos[0];
    EXPECT_EQ(d.orientacao, Paisagem);
    ASSERT_EQ(d.paginas.size(), 2);
    ASSERT_EQ(d.paginas[0].linhas.size(), 3);
    const Linha &titulo = d.paginas[0].linhas[0];
    EXPECT_EQ(titulo.texto(), "    TITULO");
    EXPECT_EQ(titulo.trechos[0].tamanho, 12);
    EXPECT_TRUE(titulo.trechos[0].negrito);
    const Linha &detalhe = d.paginas[0].linhas[1];
    EXPECT_EQ(detalhe.texto(), "A  BCDE  F");
    EXPECT_EQ(detalhe.trechos[2].tamanho, 8);
    EXPECT_FALSE(detalhe.trechos[2].negrito);
    EXPECT_FALSE(detalhe.trechos[2].porColuna);   // "DE" follows "BC" without a space
    EXPECT_TRUE(d.paginas[0].linhas[2].trechos.isEmpty());
    EXPECT_EQ(d.texto(), "    TITULO\nA  BCDE  F\n\n\f segunda");
}

// A finished document kept as bytes (a receipt owed) comes back whole; bytes that are not such
// a document, cut short or with a count no bytes could hold, come back as none.
TEST(Impressora, DocumentoGuardadoEmBytes)
{
    ImpressoraGravada g;
    auto &p = g.imp;
    p.defineOrientacao(Paisagem);
    p.defineNegrito(true);
    p.imprime({Coluna{5}, QStringLiteral("ÓRGÃO/ENTIDADE: ÁGUAS")});
    p.defineNegrito(false);
    p.imprime({QStringLiteral("A"), Coluna{40}, QStringLiteral("B")});
    p.novaPagina();
    p.linhaVazia();
    p.fimDocumento();
    ASSERT_EQ(g.saida->documentos.size(), 1);
    const Documento &d = g.saida->documentos[0];
    const QByteArray bytes = emBytes(d);
    const std::optional<Documento> lido = documentoDeBytes(bytes);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->texto(), d.texto());
    EXPECT_EQ(lido->orientacao, Paisagem);
    EXPECT_EQ(lido->propriedades, d.propriedades);
    EXPECT_TRUE(lido->paginas[0].linhas[0].trechos[0].negrito);
    EXPECT_EQ(lido->paginas[0].linhas[1].trechos[1].celula, d.paginas[0].linhas[1].trechos[1].celula);

    // Cut at every length, or a page count as large as can be: none, never a crash.
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(documentoDeBytes(bytes.left(n))) << n;
    for (const bool nosTrechos : {false, true}) {
        QByteArray enorme;
        QDataStream e(&enorme, QIODevice::WriteOnly);
        e.setVersion(QDataStream::Qt_6_4);
        e << quint32(0x50524431) << qint32(Retrato) << QMap<QString, int>();
        if (nosTrechos)
            e << qint32(1) << qint32(1) << qint32(10) << qint32(0x7fffffff);
        else
            e << qint32(0x7fffffff);
        EXPECT_FALSE(documentoDeBytes(enorme)) << nosTrechos;
    }
    EXPECT_FALSE(documentoDeBytes(QByteArray("PRD1 não é um documento")));
    EXPECT_FALSE(documentoDeBytes(bytes + QByteArray(1, 'x')));
}

TEST(Impressora, LimitesDeDocumento)
{
    ImpressoraGravada g;
    auto &p = g.imp;
    p.fimDocumento();   // nothing printed: nothing handed over
    EXPECT_TRUE(g.saida->documentos.isEmpty());

    p.imprime({QStringLiteral("descartado")});
    p.cancelaDocumento();
    p.fimDocumento();
    EXPECT_TRUE(g.saida->documentos.isEmpty());

    p.defineOrientacao(Retrato);
    p.definePropriedade(QStringLiteral("PaperBin"), 1);
    p.imprime({QStringLiteral("um")});
    p.novaPagina();   // a trailing new page leaves no blank sheet
    p.fimDocumento();
    p.imprime({QStringLiteral("dois")});
    p.fimDocumento();
    ASSERT_EQ(g.saida->documentos.size(), 2);
    EXPECT_EQ(g.saida->documentos[0].paginas.size(), 1);
    EXPECT_EQ(g.saida->documentos[0].orientacao, Retrato);
    EXPECT_EQ(g.saida->documentos[0].propriedades.value(QStringLiteral("PaperBin")), 1);
    EXPECT_EQ(g.saida->documentos[1].texto(), "dois");

    for (auto f : std::initializer_list<std::function<void()>>{[&] { p.defineOrientacao(3); },
                                                                [&] { p.defineTamanho(0); }}) {
        try {
            f();
            ADD_FAILURE() << "a bad printer property was accepted";
        } catch (const store::ErroBanco &e) {
            EXPECT_GE(e.numero(), 482);
            EXPECT_LE(e.numero(), 487);
        }
    }
}

namespace {

// Runs one of poppler's PDF tools (an independent reader of the files we write).
QString leitorPdf(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << programa.toStdString() << " falhou: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Palavra {
    int pagina;
    QString texto;
    double x, y;
};

// The words of a PDF with the place of each, as a reader finds them.
QVector<Palavra> palavras(const QString &pdf)
{
    QVector<Palavra> r;
    const QString html = leitorPdf(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression pagina(QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    int n = 0;
    for (const auto &m : pagina.globalMatch(html)) {
        if (m.captured(0).startsWith(QLatin1String("<page")))
            ++n;
        else
            r.push_back({n, m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return r;
}

// A listing-like document: bold titles at 12 points, detail lines at 8, accented text, a page
// with more lines than a sheet holds, and pieces placed by column and after one another.
Documento documentoDeTeste()
{
    ImpressoraGravada g;
    auto &p = g.imp;
    p.defineOrientacao(Paisagem);
    p.defineFonte(QStringLiteral("Courier New"));
    for (int pagina = 0; pagina < 3; ++pagina) {
        p.defineTamanho(12);
        p.defineNegrito(true);
        p.imprime({Coluna{30}, QStringLiteral("ÓRGÃO/ENTIDADE: PREFEITURA DE SÃO JOSÉ (PÁGINA %1)").arg(pagina + 1)});
        p.defineTamanho(8);
        p.defineNegrito(false);
        const int linhas = pagina == 1 ? 75 : 47;
        for (int i = 0; i < linhas; ++i)
            p.imprime({Coluna{1}, QStringLiteral("NºProc-%1").arg(i, 5, 10, QLatin1Char('0')), Coluna{20},
                       QStringLiteral("AÇÚCAR & CAFÉ \\ (LTDA)"), QStringLiteral("-sufixo"), Coluna{90},
                       QStringLiteral("1.234,56"), Coluna{120}, QStringLiteral("€ 31/12/26")});
        p.defineNegrito(true);
        p.imprime({Coluna{1}, QStringLiteral("Total da fonte de recurso: ")});
        p.defineNegrito(false);
        p.novaPagina();
    }
    p.fimDocumento();
    return g.saida->documentos[0];
}

} // namespace

TEST(Impressora, PdfComFontesEmbutidasSoComOsGlifosUsados)
{
    const Documento d = documentoDeTeste();
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("listagem.pdf"));
    ASSERT_TRUE(salvaPdf(d, caminho));

    // Page 2 holds more lines than one sheet: it goes on on a fourth sheet.
    EXPECT_TRUE(leitorPdf(QStringLiteral("pdfinfo"), {caminho}).contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n"))));
    EXPECT_TRUE(leitorPdf(QStringLiteral("pdfinfo"), {caminho}).contains(QStringLiteral("842 x 595 pts (A4)")));

    // Both fonts embedded as subsets (the "XXXXXX+" names), each with its Unicode map.
    const QStringList fontes = leitorPdf(QStringLiteral("pdffonts"), {caminho}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(fontes.size(), 2) << fontes.join(QLatin1Char('\n')).toStdString();
    QStringList nomes;
    for (const QString &f : fontes) {
        const QStringList campos = f.simplified().split(QLatin1Char(' '));
        nomes << campos[0].section(QLatin1Char('+'), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(campos[0]).hasMatch()) << f.toStdString();
        EXPECT_EQ(campos.mid(campos.size() - 5, 3), (QStringList{"yes", "yes", "yes"})) << f.toStdString();
    }
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{"LiberationMono", "LiberationMono-Bold"}));
    // A whole Liberation Mono is some 300 kB; the used glyphs of two fonts take a few.
    EXPECT_LT(QFileInfo(caminho).size(), 60000);

    // The text comes back as printed, accents and symbols included.
    const QString texto = leitorPdf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
    EXPECT_TRUE(texto.contains(QStringLiteral("ÓRGÃO/ENTIDADE: PREFEITURA DE SÃO JOSÉ (PÁGINA 2)")));
    EXPECT_TRUE(texto.contains(QStringLiteral("AÇÚCAR & CAFÉ \\ (LTDA)-sufixo")));
    EXPECT_TRUE(texto.contains(QStringLiteral("NºProc-00074")));
    EXPECT_EQ(texto.count(QStringLiteral("€ 31/12/26")), 47 + 75 + 47);

    // Every word sits where Qt's own PDF output of the same pages puts it (within 0.05 point).
    const QString referencia = dir.filePath(QStringLiteral("referencia.pdf"));
    {
        QPdfWriter qt(referencia);
        qt.setResolution(1200);
        qt.setPageSize(QPageSize(QPageSize::A4));
        ASSERT_TRUE(pinta(d, qt));
    }
    const auto nossas = palavras(caminho);
    const auto deQt = palavras(referencia);
    ASSERT_EQ(nossas.size(), deQt.size());
    for (qsizetype i = 0; i < nossas.size(); ++i) {
        ASSERT_EQ(nossas[i].pagina, deQt[i].pagina) << i;
        ASSERT_EQ(nossas[i].texto, deQt[i].texto) << i;
        ASSERT_NEAR(nossas[i].x, deQt[i].x, 0.05) << nossas[i].texto.toStdString();
        ASSERT_NEAR(nossas[i].y, deQt[i].y, 0.05) << nossas[i].texto.toStdString();
    }
}

TEST(Impressora, FonteSemContornosTrueTypeVaiPeloPdfDoQt)
{
    // Cantarell has PostScript (CFF) outlines, which the writer does not embed: Qt's own PDF
    // output takes the document, and the text is still there.
    ASSERT_EQ(QFontInfo(QFont(QStringLiteral("Cantarell"))).family(), "Cantarell") << "fonts-cantarell";
    ImpressoraGravada g;
    g.imp.defineFonte(QStringLiteral("Cantarell"));
    g.imp.defineTamanho(12);
    g.imp.imprime({Coluna{5}, QStringLiteral("AÇÃO EM CANTARELL")});
    g.imp.fimDocumento();
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("cantarell.pdf"));
    ASSERT_TRUE(salvaPdf(g.saida->documentos[0], caminho));
    EXPECT_TRUE(leitorPdf(QStringLiteral("pdfinfo"), {caminho}).contains(QRegularExpression(QStringLiteral("Producer:\\s+Qt"))));
    EXPECT_TRUE(leitorPdf(QStringLiteral("pdftotext"), {caminho, QStringLiteral("-")}).contains(QStringLiteral("AÇÃO EM CANTARELL")));
    EXPECT_FALSE(QFileInfo::exists(caminho + QStringLiteral(".parcial")));

    // The program's own writer keeps the fonts it embeds.
    const QString proprio = dir.filePath(QStringLiteral("proprio.pdf"));
    ASSERT_TRUE(salvaPdf(documentoDeTeste(), proprio));
    EXPECT_TRUE(leitorPdf(QStringLiteral("pdfinfo"), {proprio}).contains(QRegularExpression(QStringLiteral("Producer:\\s+Pravel"))));
}

TEST(Impressora, PdfInterrompidoNaoGravaNada)
{
    const Documento d = documentoDeTeste();
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("listagem.pdf"));
    ASSERT_TRUE(salvaPdf(d, caminho));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));

    // Stopped half-way, nothing is written and an earlier file of that name stays whole.
    EXPECT_FALSE(salvaPdf(d, caminho, [](int paginas) { return paginas < 2; }));
    QFile deNovo(caminho);
    ASSERT_TRUE(deNovo.open(QIODevice::ReadOnly));
    EXPECT_EQ(deNovo.readAll(), pdf);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"listagem.pdf"});

    // A folder that is not there is said with its cause, and nothing is left behind.
    try {
        salvaPdf(d, dir.filePath(QStringLiteral("nao/existe.pdf")));
        ADD_FAILURE() << "a PDF was reported written in a missing folder";
    } catch (const store::ErroBanco &e) {
        EXPECT_EQ(e.numero(), store::erro::CaminhoNaoEncontrado);
        EXPECT_TRUE(e.texto().endsWith(": pasta não encontrada")) << e.texto().toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"listagem.pdf"});
}

TEST(Previa, DesenhaSoAsFolhasVistas)
{
    ImpressoraGravada g;
    auto &p = g.imp;
    p.defineOrientacao(Paisagem);
    p.defineTamanho(8);
    for (int pagina = 1; pagina <= 300; ++pagina) {
        for (int i = 0; i < 47; ++i)
            p.imprime({Coluna{1}, QStringLiteral("PÁGINA %1 LINHA %2").arg(pagina).arg(i)});
        p.novaPagina();
    }
    p.fimDocumento();

    bool vista = false;
    teste::quandoModal([&](QWidget *w) {
        auto *previa = qobject_cast<JanelaPrevia *>(w);
        ASSERT_NE(previa, nullptr);
        vista = true;
        EXPECT_EQ(previa->windowTitle(), "Visualizar impressão");
        EXPECT_EQ(previa->totalPaginas->text().trimmed(), "de 300");
        EXPECT_EQ(previa->numeroPagina->value(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return previa->vista->desenhadas() > 0; }));
        // Only the sheets in view are drawn, not the 300.
        EXPECT_LE(previa->vista->desenhadas(), 3);
        const QImage tela = previa->vista->viewport()->grab().toImage();
        EXPECT_TRUE(std::any_of(tela.bits(), tela.bits() + tela.sizeInBytes(), [](uchar b) { return b < 0x40; }))
            << "no text on the sheet";

        QTest::keyClick(previa->vista, Qt::Key_End);
        EXPECT_EQ(previa->numeroPagina->value(), 300);
        QTest::keyClick(previa->vista, Qt::Key_PageUp);
        EXPECT_EQ(previa->numeroPagina->value(), 299);
        previa->numeroPagina->setValue(150);
        EXPECT_EQ(previa->vista->atual(), 149);
        QTest::keyClick(previa->vista, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(previa->numeroPagina->value(), 1);
        QApplication::processEvents();
        EXPECT_LE(previa->vista->desenhadas(), 12);
        EXPECT_TRUE(previa->acaoSalvarPdf->isEnabled());
        EXPECT_EQ(previa->acaoSalvarPdf->text(), "Salvar PDF");
        QTest::keyClick(previa, Qt::Key_Escape);
    });
    SaidaQt().entrega(g.saida->documentos[0]);
    EXPECT_TRUE(vista);
}

namespace {

// Composes pages of 47 lines until the preview shows itself (the composition has taken long
// enough); the preview, or null when it never came.
JanelaPrevia *compoeAteAPrevia(Impressora &p, int &paginas)
{
    p.defineOrientacao(Paisagem);
    p.defineTamanho(8);
    while (paginas < 200000) {
        for (int i = 0; i < 47; ++i)
            p.imprime({Coluna{1}, QStringLiteral("PÁGINA %1 LINHA %2").arg(paginas + 1).arg(i)});
        p.novaPagina();
        ++paginas;
        if (auto *previa = qobject_cast<JanelaPrevia *>(QApplication::activeModalWidget()))
            return previa;
    }
    return nullptr;
}

} // namespace

TEST(Impressora, CadaPaginaVaiAoDestinoAssimQueTermina)
{
    struct Registro : Saida {
        QStringList &log;
        explicit Registro(QStringList &l) : log(l) {}
        void inicia(int orientacao) override { log << QStringLiteral("inicia %1").arg(orientacao); }
        void pagina(Pagina &&p) override { log << QStringLiteral("pagina %1").arg(p.linhas.size()); }
        void termina(const QMap<QString, int> &) override { log << QStringLiteral("termina"); }
        void cancela() override { log << QStringLiteral("cancela"); }
        void anuncia(int paginas) override { log << QStringLiteral("anuncia %1").arg(paginas); }
        void entrega(const Documento &) override { log << QStringLiteral("entrega"); }
    };
    QStringList log;
    Impressora p;
    p.defineSaida(std::make_unique<Registro>(log));
    p.anunciaPaginas(2);
    p.defineOrientacao(Paisagem);
    p.imprime({QStringLiteral("um")});
    p.linhaVazia();
    EXPECT_EQ(log, (QStringList{"anuncia 2"}));   // a page goes when it is finished
    p.novaPagina();
    EXPECT_EQ(log, (QStringList{"anuncia 2", "inicia 2", "pagina 2"}));
    p.imprime({QStringLiteral("dois")});
    p.novaPagina();   // a break at the very end leaves no empty page
    p.fimDocumento();
    EXPECT_EQ(log, (QStringList{"anuncia 2", "inicia 2", "pagina 2", "pagina 1", "termina"}));

    // A document with no line is one empty page; one given up after a page is cancelled.
    log.clear();
    p.defineOrientacao(Retrato);
    p.linhaVazia();
    p.fimDocumento();
    p.imprime({QStringLiteral("x")});
    p.novaPagina();
    p.cancelaDocumento();
    p.fimDocumento();   // nothing open: nothing happens
    EXPECT_EQ(log, (QStringList{"inicia 1", "pagina 1", "termina", "inicia 1", "pagina 1", "cancela"}));
}

TEST(Previa, AbreDuranteAComposicaoETerminaComOTotal)
{
    Impressora p;
    p.defineSaida(std::make_unique<SaidaQt>());
    p.anunciaPaginas(5000);
    int paginas = 0;
    JanelaPrevia *previa = compoeAteAPrevia(p, paginas);
    ASSERT_NE(previa, nullptr);
    EXPECT_LT(paginas, 5000);
    // While the rest is composed: the first sheet is drawn, nothing can be printed or saved yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return previa->vista->desenhadas() > 0; }));
    EXPECT_FALSE(previa->acaoSalvarPdf->isEnabled());
    EXPECT_FALSE(previa->acaoImprimir->isEnabled());
    EXPECT_EQ(previa->totalPaginas->text(), " de 5000 (compondo...) ");
    for (int i = 0; i < 20; ++i) {
        p.imprime({QStringLiteral("MAIS")});
        p.novaPagina();
    }
    QPointer<JanelaPrevia> aberta = previa;
    QString total;
    bool salvar = false;
    QTimer::singleShot(0, [&] {
        total = aberta->totalPaginas->text();
        salvar = aberta->acaoSalvarPdf->isEnabled() && aberta->acaoImprimir->isEnabled();
        aberta->reject();
    });
    p.fimDocumento();
    EXPECT_EQ(total, QStringLiteral(" de %1 ").arg(paginas + 20));
    EXPECT_TRUE(salvar);
    EXPECT_TRUE(aberta.isNull());
}

TEST(Previa, FecharDuranteAComposicaoAInterrompe)
{
    Impressora p;
    p.defineSaida(std::make_unique<SaidaQt>());
    int paginas = 0;
    JanelaPrevia *previa = compoeAteAPrevia(p, paginas);
    ASSERT_NE(previa, nullptr);
    QTest::keyClick(previa, Qt::Key_Escape);
    int numero = 0;
    try {
        for (int i = 0; i < 100000; ++i) {
            p.imprime({QStringLiteral("MAIS")});
            p.novaPagina();
        }
    } catch (const store::ErroBanco &e) {
        numero = e.numero();
    }
    EXPECT_EQ(numero, ImpressaoCancelada);
    p.cancelaDocumento();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Previa, SalvarPdfGravaOuDizPorQueNao)
{
    const Documento d = documentoDeTeste();
    QTemporaryDir dir;
    msg::ServicoTesteInstalado mensagens;
    auto salvaComo = [&](QWidget *previa, const QString &nome) {
        // The keys reach the preview once it is the active window again (the offscreen platform
        // does not give the activation back when a dialog closes, as a window manager does).
        previa->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(previa));
        teste::respondeArquivo(QStringLiteral("Salvar PDF"), dir.path(), nome);
        QTest::keyClick(previa, Qt::Key_S, Qt::ControlModifier);
    };
    bool vista = false;
    QStringList depoisDoPrimeiro;
    teste::quandoModal([&](QWidget *m) {
        vista = true;
        salvaComo(m, QStringLiteral("listagem"));   // ".pdf" is added
        depoisDoPrimeiro = mensagens->textosMostrados();
        {
            // A disk that fills up midway (a limit on the size of a file this process writes).
            const teste::LimiteDeArquivo cheio(2048);
            salvaComo(m, QStringLiteral("falha"));
        }
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m));
        QTest::keyClick(m, Qt::Key_Escape);
    });
    SaidaQt().entrega(d);
    ASSERT_TRUE(vista);
    EXPECT_EQ(depoisDoPrimeiro, QStringList{});
    const QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
    const QString texto = leitorPdf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(texto.contains(QStringLiteral("ÓRGÃO/ENTIDADE: PREFEITURA DE SÃO JOSÉ (PÁGINA 3)"))) << texto.left(300).toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("€ 31/12/26")), 47 + 75 + 47);
    ASSERT_EQ(mensagens->textosMostrados(),
              QStringList{"61 - Não foi possível gravar " + dir.filePath(QStringLiteral("falha.pdf")) + ": disco cheio"});
    EXPECT_EQ(mensagens->mostradas[0].icone, msg::Icone::Critico);
    // Nothing is left behind: neither the PDF nor a partial file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"listagem.pdf"});
}

TEST(frmRelatorios, SoVoltarFunciona)
{
    msg::ServicoTesteInstalado mensagens;
    frmRelatorios janela;
    janela.show();
    EXPECT_EQ(janela.windowTitle(), "Relatórios");
    EXPECT_EQ(janela.lvwRelatorio->topLevelItemCount(), 0);
    QTest::mouseClick(janela.cmdImprimir, Qt::LeftButton);
    QTest::mouseClick(janela.optTodos, Qt::LeftButton);
    EXPECT_TRUE(janela.isVisible());
    EXPECT_TRUE(mensagens->mostradas.empty());
    EXPECT_EQ(janela.cmdSair->text(), "&Voltar");
    QTest::mouseClick(janela.cmdSair, Qt::LeftButton);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(janela.result(), QDialog::Rejected);
}
