#include "support/Janela.h"
#include "support/PastaTeste.h"

#include "common/Documentos.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/SeletorPasta.h"
#include "import/FrmLayout.h"
#include "import/frmImportaArquivos.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QListWidget>
#include <QProgressDialog>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using msg::Icone;
using msg::Resposta;
using teste::clica;

namespace {

QString fixo(std::initializer_list<std::pair<int, QString>> campos)
{
    QString l;
    for (const auto &[coluna, valor] : campos) {
        if (l.size() < coluna - 1)
            l += QString(coluna - 1 - l.size(), QLatin1Char(' '));
        l = l.left(coluna - 1) + valor;
    }
    return l;
}

// A body, an exigibilidade and a document, as an import file writes them.
const QString orgao = fixo({{1, "1"}, {2, "123"}, {12, "PREFEITURA"}});
const QString exig = fixo({{1, "2"}, {2, "1"}, {3, "2026"}, {7, "VINCULADO"}, {21, "CT-1"}});
const QString doc = fixo({{1, "3"}, {2, "C"}, {11, "P-1"}, {41, "FORNECEDOR"}, {101, "11222333000181"},
                          {143, "01/02/2026"}, {153, "00000000100,00"}, {167, "10/02/2026"}, {206, "JOSE"},
                          {236, "NAO"}});

class JanelaImportacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        Module1::reinicia();
        Module1::abreBancoPrincipal();
        pasta.copiaArquivosEntregues();
        documentos::defineAbridor([this](const QUrl &u) {
            abertos << u;
            return true;
        });
    }
    void TearDown() override { Module1::reinicia(); }

    void escreve(const QString &nome, const QStringList &linhas)
    {
        QFile f(QDir(origem.path()).filePath(nome));
        f.open(QIODevice::WriteOnly);
        for (const QString &l : linhas)
            f.write(l.toUtf8() + "\r\n");
    }

    PastaTeste pasta;
    QTemporaryDir origem;
    msg::ServicoTesteInstalado mensagens;
    QList<QUrl> abertos;
};

} // namespace

TEST_F(JanelaImportacao, VerificaEImportaOuMostraALinhaComErro)
{
    escreve("b_bom.TXT", {orgao, exig, doc});
    escreve("a_ruim.txt", {orgao, exig, fixo({{1, "3"}, {2, "X"}})});
    escreve("outro.csv", {"x"});

    frmImportaArquivos w;
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"Atenção, referênte as informações já cadastradas: serão substituídas pelas informações "
                          "da Importação, quando for do mesmo Exercício e Semestre."});
    teste::mostra(w);
    EXPECT_EQ(w.windowTitle(), "Importação de Arquivos");
    w.seletor->definePasta(origem.path());
    ASSERT_EQ(w.File1->count(), 2);   // the .Txt files only, whatever the case of the extension
    EXPECT_EQ(w.File1->currentItem()->text(), "a_ruim.txt");
    EXPECT_TRUE(w.CmdOK->isEnabled());

    // The faulty file: the message of its line, nothing written.
    mensagens->limpa();
    clica(&w, "CmdOK");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"(L)icitação, (C)ontrato ou (D)espesa.Verificar linha\n3"});
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
    EXPECT_EQ(Module1::banco().consulta("SELECT count(*) AS n FROM Orgao").inteiro(0, "n"), 0);

    // The good one: success, the question, and the rows.
    w.File1->setCurrentRow(1);
    mensagens->limpa();
    mensagens->respostas = {Resposta::Ok, Resposta::Sim};
    clica(&w, "CmdOK");
    EXPECT_EQ(mensagens->textosMostrados(),
              (QStringList{"Verificação Concluída com Sucesso!",
                           "Órgãos novos: 1\nExigibilidades novas: 1\nExigibilidades substituídas: 0\n"
                           "Documentos novos: 1\n\nDeseja efetuar a importação agora?",
                           "Importação efetuada com sucesso!"}));
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Informacao);
    EXPECT_EQ(mensagens->mostradas[2].icone, Icone::Exclamacao);
    EXPECT_EQ(Module1::banco().consulta("SELECT count(*) AS n FROM ItensContrato").inteiro(0, "n"), 1);

    // "LAYOUT" opens the import layout document; an empty folder leaves OK off.
    clica(&w, "CmdLayout");
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(QFileInfo(abertos[0].toLocalFile()).fileName(), "Import.html");
    // A folder made after the folder list loaded its parent: a listing of the parent begun
    // before it existed must not move the choice to the neighbouring folder.
    QTemporaryDir vazia;
    w.seletor->definePasta(vazia.path());
    EXPECT_EQ(w.File1->count(), 0);
    EXPECT_FALSE(w.CmdOK->isEnabled());
    QApplication::processEvents();   // what the folder list has loaded meanwhile
    EXPECT_EQ(w.seletor->pasta(), vazia.path());
    EXPECT_EQ(w.File1->count(), 0);
    // A drive that is gone: its message, and the first drive again.
    mensagens->limpa();
    w.drvDrive->addItem(QDir(origem.path()).filePath("sumiu"));
    w.drvDrive->setCurrentIndex(w.drvDrive->count() - 1);
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_TRUE(mensagens->mostradas[0].texto.startsWith("Ocorreu um erro na unidade de disco !\n\n"));
    EXPECT_EQ(mensagens->mostradas[0].titulo, "PRV - ERRO");
    EXPECT_EQ(w.drvDrive->currentIndex(), 0);
    clica(&w, "CmdSair");
    EXPECT_FALSE(w.isVisible());

    FrmLayout layout;
    teste::mostra(layout);
    EXPECT_EQ(layout.windowTitle(), "Layout");
    clica(&layout, "CmdLayout");
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(QFileInfo(abertos[1].toLocalFile()).fileName(), "Posicao.html");
}

TEST_F(JanelaImportacao, ValoresIncomunsSaoAvisadosEImportados)
{
    // A negative amount and a due date of 1900, both legal: the file imports, the window says
    // them first, and the rows keep them as written.
    QString incomum = doc;
    incomum.replace(152, 14, QStringLiteral("  -00000100,00"));
    incomum.replace(166, 10, QStringLiteral("01/01/1900"));
    escreve("incomum.txt", {orgao, exig, incomum});
    frmImportaArquivos w;
    teste::mostra(w);
    w.seletor->definePasta(origem.path());
    ASSERT_EQ(w.File1->count(), 1);
    mensagens->limpa();
    mensagens->respostas = {Resposta::Ok, Resposta::Ok, Resposta::Sim};
    clica(&w, "CmdOK");
    const QStringList mostradas = mensagens->textosMostrados();
    ASSERT_EQ(mostradas.size(), 4) << mostradas.join('|').toStdString();
    EXPECT_EQ(mostradas[0], "O arquivo tem valores incomuns, que serão importados como estão escritos:\n\n"
                            "Aviso: linha 3, Valor: valor negativo (-00000100,00)\n"
                            "Aviso: linha 3, Data de vencimento: data anterior a 1901 (01/01/1900)");
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Aviso");
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Exclamacao);
    EXPECT_EQ(mostradas[1], "Verificação Concluída com Sucesso!");
    EXPECT_EQ(mostradas[3], "Importação efetuada com sucesso!");
    const auto r = Module1::banco().consulta("SELECT ValorDocumento, DataVencimento FROM ItensContrato");
    ASSERT_EQ(r.quantidade(), 1);
    EXPECT_EQ(r.inteiro(0, "ValorDocumento"), -10000);
    EXPECT_EQ(r.texto(0, "DataVencimento"), "1900-01-01");
}

TEST_F(JanelaImportacao, ListaSempreDaPastaEscolhida)
{
    // P holds p.txt and two folders: A with two files, B empty (the one chosen).
    const QDir p(origem.path());
    ASSERT_TRUE(p.mkpath("A") && p.mkpath("B"));
    escreve("p.txt", {"x"});
    escreve("A/a1.txt", {"x"});
    escreve("A/a2.txt", {"x"});
    auto nomes = [](const QListWidget *l) {
        QStringList n;
        for (int i = 0; i < l->count(); ++i)
            n << l->item(i)->text();
        return n;
    };
    frmImportaArquivos w;
    teste::mostra(w);
    w.seletor->definePasta(p.filePath("A"));
    EXPECT_EQ(nomes(w.File1), (QStringList{"a1.txt", "a2.txt"}));
    w.seletor->definePasta(p.filePath("B"));
    EXPECT_EQ(nomes(w.File1), QStringList{});
    EXPECT_FALSE(w.CmdOK->isEnabled());

    // Files copied in while the window is open appear; the file chosen stays chosen.
    escreve("B/novo.txt", {"x"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.File1->count() == 1; })) << nomes(w.File1).join(',').toStdString();
    EXPECT_TRUE(w.CmdOK->isEnabled());
    escreve("B/antes.TXT", {"x"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.File1->count() == 2; })) << nomes(w.File1).join(',').toStdString();
    EXPECT_EQ(nomes(w.File1), (QStringList{"antes.TXT", "novo.txt"}));
    ASSERT_NE(w.File1->currentItem(), nullptr);
    EXPECT_EQ(w.File1->currentItem()->text(), "novo.txt");
    EXPECT_EQ(w.arquivoEscolhido(), p.filePath("B/novo.txt"));

    // The chosen folder taken away: the choice goes up to P, never over to A, whose files
    // would then be offered with OK enabled.
    ASSERT_TRUE(QDir(p.filePath("B")).removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.seletor->pasta() == p.path(); })) << w.seletor->pasta().toStdString();
    EXPECT_EQ(nomes(w.File1), QStringList{"p.txt"});
    EXPECT_EQ(w.arquivoEscolhido(), p.filePath("p.txt"));

    // Another folder chosen just as the chosen one leaves the folder list: the new choice holds.
    ASSERT_TRUE(p.mkpath("C"));
    w.seletor->definePasta(p.filePath("C"));
    ASSERT_EQ(w.seletor->pasta(), p.filePath("C"));
    auto *modelo = w.seletor->findChild<QFileSystemModel *>();
    ASSERT_NE(modelo, nullptr);
    bool saindoC = false, escolheu = false;
    QObject::connect(modelo, &QAbstractItemModel::rowsAboutToBeRemoved, &w, [&](const QModelIndex &pai, int de, int ate) {
        for (int r = de; r <= ate; ++r)
            saindoC |= modelo->filePath(modelo->index(r, 0, pai)) == p.filePath("C");
    });
    QObject::connect(modelo, &QAbstractItemModel::rowsRemoved, &w, [&] {
        if (saindoC && !escolheu) {
            escolheu = true;
            w.seletor->definePasta(p.filePath("A"));
        }
    });
    ASSERT_TRUE(QDir(p.filePath("C")).removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor([&] { return escolheu; }));
    QApplication::processEvents();   // what the removal left to do
    EXPECT_EQ(w.seletor->pasta(), p.filePath("A"));
    EXPECT_EQ(nomes(w.File1), (QStringList{"a1.txt", "a2.txt"}));
}

namespace {

// Presses Cancel in the window's progress window whose text is `texto`, once it is there.
void cancelaQuando(QWidget &janela, const QString &texto)
{
    auto *timer = new QTimer(&janela);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [&janela, texto, timer] {
        for (QProgressDialog *d : janela.findChildren<QProgressDialog *>())
            if (d->labelText() == texto && !d->wasCanceled()) {
                d->cancel();
                timer->stop();
                timer->deleteLater();
            }
    });
    timer->start();
}

} // namespace

TEST_F(JanelaImportacao, NaoCancelarEFalhasNadaGravam)
{
    escreve("dados.txt", QStringList{orgao, exig} + QStringList(2000, doc));
    const QString verificada = "Verificação Concluída com Sucesso!";
    const QString pergunta = "Órgãos novos: 1\nExigibilidades novas: 1\nExigibilidades substituídas: 0\n"
                             "Documentos novos: 2000\n\nDeseja efetuar a importação agora?";
    auto nadaGravado = [] {
        auto &b = Module1::banco();
        for (const char *t : {"Orgao", "Contrato", "ItensContrato"})
            EXPECT_EQ(b.consulta(QStringLiteral("SELECT count(*) AS n FROM %1").arg(t)).inteiro(0, "n"), 0) << t;
    };
    frmImportaArquivos w;
    teste::mostra(w);
    w.seletor->definePasta(origem.path());
    ASSERT_EQ(w.File1->count(), 1);

    // No to the question.
    mensagens->limpa();
    mensagens->respostas = {Resposta::Ok, Resposta::Nao};
    clica(&w, "CmdOK");
    EXPECT_EQ(mensagens->textosMostrados(), (QStringList{verificada, pergunta}));
    EXPECT_EQ(mensagens->mostradas[1].botoes, msg::Botoes::SimNao);
    nadaGravado();

    // Cancel while the file is checked: no message, nothing written, the window as it was.
    mensagens->limpa();
    cancelaQuando(w, "Verificando o arquivo...");
    clica(&w, "CmdOK");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{});
    nadaGravado();
    EXPECT_TRUE(w.CmdOK->isEnabled());

    // Cancel while it is written.
    mensagens->limpa();
    mensagens->respostas = {Resposta::Ok, Resposta::Sim};
    cancelaQuando(w, "Importando o arquivo...");
    clica(&w, "CmdOK");
    EXPECT_EQ(mensagens->textosMostrados(), (QStringList{verificada, pergunta, "Importação cancelada: nada foi gravado."}));
    nadaGravado();

    // Another copy of the program in the middle of its own writing: the import's message with
    // the engine's number (the writing could not begin: line 0), and nothing written.
    {
        auto outra = pasta.abrePrincipal();
        outra->executa("BEGIN IMMEDIATE");
        mensagens->limpa();
        mensagens->respostas = {Resposta::Ok, Resposta::Sim};
        clica(&w, "CmdOK");
        ASSERT_EQ(mensagens->mostradas.size(), 3u);
        EXPECT_EQ(mensagens->mostradas[2].texto,
                  " Erro inesperado na importação:3045.Alguma informação não foi consistida pelo programa,linha0");
        outra->executa("ROLLBACK");
    }
    nadaGravado();

    // The file changed while the question is on screen: the bytes written must be the ones
    // checked, so nothing is written and the user is told to check it again.
    mensagens->limpa();
    mensagens->respostas = {Resposta::Ok, Resposta::Sim};
    mensagens->aoMostrar = [&](const msg::Mensagem &m) {
        if (m.texto == pergunta)
            escreve("dados.txt", QStringList{orgao, exig} + QStringList(2000, doc) + QStringList{doc});
    };
    clica(&w, "CmdOK");
    mensagens->aoMostrar = nullptr;
    EXPECT_EQ(mensagens->textosMostrados(),
              (QStringList{verificada, pergunta,
                           "O arquivo foi alterado depois da verificação: verifique-o de novo.\nNada foi gravado."}));
    EXPECT_EQ(mensagens->mostradas[2].icone, Icone::Critico);
    nadaGravado();

    // The file taken away between the choice and OK.
    ASSERT_TRUE(QFile::remove(QDir(origem.path()).filePath("dados.txt")));
    mensagens->limpa();
    w.CmdOK->click();   // before the list hears of it
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"Não foi possível ler o arquivo " + QDir(origem.path()).filePath("dados.txt") + " (erro 53)."});
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
    // Then the list follows the folder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.File1->count() == 0; }));
    EXPECT_FALSE(w.CmdOK->isEnabled());
}
