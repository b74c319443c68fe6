#include "reports/Impressora.h"
#include "reports/SaidaQt.h"
#include "reports/frmRelatorios.h"

#include "common/Mensagens.h"
#include "store/Erros.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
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

TEST(Impressora, PdfTemUmaFolhaPorPagina)
{
    ImpressoraGravada g;
    auto &p = g.imp;
    p.defineOrientacao(Paisagem);
    p.defineTamanho(8);
    for (int pagina = 0; pagina < 3; ++pagina) {
        for (int i = 0; i < 47; ++i)
            p.imprime({Coluna{1}, QStringLiteral("%1").arg(i, 5), Coluna{20}, QStringLiteral("linha de teste")});
        p.novaPagina();
    }
    p.fimDocumento();
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("listagem.pdf"));
    salvaPdf(g.saida->documentos[0], caminho);
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    const auto folhas = QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    EXPECT_EQ(folhas, 3);

    // Stopped half-way, nothing is written and an earlier file of that name stays whole.
    EXPECT_FALSE(salvaPdf(g.saida->documentos[0], caminho, [](int paginas) { return paginas < 2; }));
    QFile deNovo(caminho);
    ASSERT_TRUE(deNovo.open(QIODevice::ReadOnly));
    EXPECT_EQ(deNovo.readAll(), pdf);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"listagem.pdf"});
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
