/*
 * Tests the register of bodies (Orgao), the dialog that picks the current body, and how both are
 * reached from the main window, running every test once on each database engine. The fixture opens
 * the main database in a test folder, and its helpers write Orgao, Contrato and ItensContrato rows
 * directly so each test starts from known data. Tests drive the widgets with clicks and keys. They
 * answer confirmations through the installed message service's queued replies. They then check
 * both the widgets and the stored rows. Module1 is reinitialised before and after each test.
 */
#include "support/Apoio.h"
#include "support/EsquemaNoServidor.h"
#include "support/Janela.h"
#include "support/PastaTeste.h"

#include "app/InstanciaUnica.h"
#include "app/MDIPrincipal.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "registers/FrmOrgaoEntidade.h"
#include "registers/FrmSelecionar.h"
#include "registers/ListaRelatorio.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using msg::Icone;
using msg::Resposta;
using teste::clica;

namespace {

// Each test with the main database on each engine: the program folder's PRV.MDB, and a court's
// PostgreSQL server named in Pravel.ini.
class Registro : public ::testing::Test, public teste::NosMotores {
protected:
    void SetUp() override
    {
        // When semServidor() holds, the test is skipped with the shared reason instead of failing.
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        // Must run before abreBancoPrincipal. When this run's engine asks for the server, it
        // writes the server into Pravel.ini, and the database opened next follows that file.
        noServidorSePedido(pasta.caminho(QStringLiteral("Pravel.ini")));
        // Module1 is reinitialised first, so nothing opened by an earlier test remains when the
        // main database opens.
        Module1::reinicia();
        Module1::abreBancoPrincipal();
    }
    void TearDown() override
    {
        Module1::reinicia();
        servidor.reset();
    }

    store::Banco &banco() { return Module1::banco(); }

    // Reads column "n" of the first row, so every counting query passed here must alias its count
    // AS n.
    qint64 conta(const QString &sql, const QVariantList &p = {})
    {
        return banco().consulta(sql, p).inteiro(0, QStringLiteral("n"));
    }

    // Values go in the table's column order: code, name, Unidade Gestora. A default QVariant
    // leaves Unidade Gestora without a value, which the list shows as empty text.
    void insereOrgao(qint64 codigo, const QString &nome, const QVariant &ug = QVariant())
    {
        banco().executa(QStringLiteral("INSERT INTO Orgao VALUES (?, ?, ?)"), {codigo, nome, ug});
    }

    // Writes one Contrato row (semester '1', year '2026', source VINCULADO) and then items
    // numbered 1 to itens, each with value 0 and the same CnpjCpf. For example, (10, 1, 3) gives
    // contract 10 of body 1 with items 1, 2 and 3.
    void insereExigibilidadeComItens(qint64 lancamento, qint64 orgao, int itens)
    {
        banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (?, ?, 'CT', '2026', '1', 'VINCULADO')"),
                        {lancamento, orgao});
        for (int i = 1; i <= itens; ++i)
            banco().executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, "
                                           "ValorDocumento, CnpjCpf) VALUES (?, ?, ?, 0, '99999999999999')"),
                            {i, lancamento, orgao});
    }

    // Reads the rows in their displayed order, so after a header sort it returns the sorted order.
    static QStringList textosDaLista(const ListaRelatorio *l, int coluna = 0)
    {
        QStringList r;
        for (int i = 0; i < l->linhas(); ++i)
            r << l->linha(i)->text(coluna);
        return r;
    }

    // The folder that holds the databases and Pravel.ini for this test.
    PastaTeste pasta;
    // Stands in for message boxes. It records each one shown in mostradas and answers from the
    // queued respostas.
    msg::ServicoTesteInstalado mensagens;
};

// Browsing: the four buttons; editing: OK and Voltar, list disabled, fields enabled.
void confereNavegando(FrmOrgaoEntidade &w)
{
    EXPECT_TRUE(w.cmdIncluir->isVisible());
    EXPECT_TRUE(w.cmdAlterar->isVisible());
    EXPECT_TRUE(w.cmdExcluir->isVisible());
    EXPECT_TRUE(w.CmdSair->isVisible());
    EXPECT_FALSE(w.CmdOk->isVisible());
    EXPECT_FALSE(w.cmdCancelar->isVisible());
    EXPECT_FALSE(w.Txtorgao->isEnabled());
    EXPECT_FALSE(w.txtUnidadeGestora->isEnabled());
}

void confereEditando(FrmOrgaoEntidade &w)
{
    EXPECT_FALSE(w.cmdIncluir->isVisible());
    EXPECT_FALSE(w.cmdAlterar->isVisible());
    EXPECT_TRUE(w.CmdOk->isVisible());
    EXPECT_TRUE(w.cmdCancelar->isVisible());
    EXPECT_EQ(w.cmdCancelar->text(), "&Voltar");
    EXPECT_FALSE(w.Lvworgao->isEnabled());
    EXPECT_TRUE(w.Txtorgao->isEnabled());
    EXPECT_TRUE(w.Txtorgao->hasFocus());
}

// Instantiates the parameterised fixture for both engines, so each TEST_P below runs twice.
PRAVEL_NOS_DOIS_MOTORES(Registro);

} // namespace

TEST_P(Registro, IncluiAlteraEExcluiOrgaos)
{
    FrmOrgaoEntidade w;
    teste::mostra(w);
    EXPECT_EQ(w.windowTitle(), "Pravel - Tesselar");
    EXPECT_EQ(w.Lvworgao->headerItem()->text(0), "Nome Do Órgão");
    EXPECT_EQ(w.Lvworgao->headerItem()->text(1), "Unidade Gestora");
    EXPECT_EQ(w.Lvworgao->columnWidth(0), 5000 / 15);
    EXPECT_TRUE(w.cmdIncluir->isEnabled());
    // On an empty register there is nothing to alter or delete, so only Include starts enabled.
    EXPECT_FALSE(w.cmdAlterar->isEnabled());
    EXPECT_FALSE(w.cmdExcluir->isEnabled());
    EXPECT_TRUE(w.cmdIncluir->hasFocus());

    // Include: an apostrophe typed becomes "´"; an empty "Unidade Gestora" is stored as null.
    clica(&w, "cmdIncluir");
    EXPECT_EQ(w.modo(), "I");
    confereEditando(w);
    QTest::keyClicks(w.Txtorgao, QStringLiteral("prefeitura d'oeste"));
    clica(&w, "CmdOk");
    confereNavegando(w);
    auto r = banco().consulta(QStringLiteral("SELECT * FROM Orgao"));
    ASSERT_EQ(r.quantidade(), 1);
    // The first code on an empty table is 1.
    EXPECT_EQ(r.inteiro(0, "CodigoOrgao"), 1);
    EXPECT_EQ(r.texto(0, "NomeOrgao"), "PREFEITURA D´OESTE");
    EXPECT_TRUE(r.nulo(0, "UnidadeGestora"));
    // The first row of the empty list is the selected row, shown in the fields.
    EXPECT_EQ(w.Lvworgao->selecionado(), w.Lvworgao->linha(0));
    EXPECT_EQ(w.Txtorgao->text(), "PREFEITURA D´OESTE");

    clica(&w, "cmdIncluir");
    EXPECT_TRUE(w.Txtorgao->text().isEmpty());
    QTest::keyClicks(w.Txtorgao, QStringLiteral("camara"));
    QTest::keyClick(w.Txtorgao, Qt::Key_Return);   // Enter moves on to the UG field
    EXPECT_TRUE(w.txtUnidadeGestora->hasFocus());
    QTest::keyClicks(w.txtUnidadeGestora, QStringLiteral("12345678901234"));
    EXPECT_EQ(w.txtUnidadeGestora->text(), "1234567890");   // ten characters at most
    clica(&w, "CmdOk");
    EXPECT_EQ(textosDaLista(w.Lvworgao), (QStringList{"PREFEITURA D´OESTE", "CAMARA"}));
    // The second body gets code 2, and the 14 typed digits were cut to the field's ten.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Orgao WHERE CodigoOrgao = 2 AND UnidadeGestora = '1234567890'")), 1);

    // Alter, answering No: nothing changes.
    w.Lvworgao->seleciona(w.Lvworgao->linha(1));
    EXPECT_EQ(w.Txtorgao->text(), "CAMARA");
    clica(&w, "cmdAlterar");
    EXPECT_EQ(w.modo(), "A");
    confereEditando(w);
    w.Txtorgao->setText(QStringLiteral("OUTRO NOME"));
    // The confirmation shown by OK takes this queued No.
    mensagens->respostas = {Resposta::Nao};
    clica(&w, "CmdOk");
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_EQ(mensagens->mostradas[0].texto, "Confirma Alteração para esse Orgão/Entidade?");
    EXPECT_EQ(mensagens->mostradas[0].titulo, "ATENÇÃO");
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Pergunta);
    // After No, the form returns to browsing and the field shows the stored name again, not the
    // edited one.
    confereNavegando(w);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Orgao WHERE NomeOrgao = 'CAMARA'")), 1);
    EXPECT_EQ(w.Txtorgao->text(), "CAMARA");

    // Alter, answering Yes: an emptied "Unidade Gestora" is stored as empty text.
    clica(&w, "cmdAlterar");
    w.Txtorgao->setText(QStringLiteral("CAMARA MUNICIPAL"));
    w.txtUnidadeGestora->clear();
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "CmdOk");
    r = banco().consulta(QStringLiteral("SELECT * FROM Orgao WHERE CodigoOrgao = 2"));
    EXPECT_EQ(r.texto(0, "NomeOrgao"), "CAMARA MUNICIPAL");
    EXPECT_FALSE(r.nulo(0, "UnidadeGestora"));
    EXPECT_EQ(r.texto(0, "UnidadeGestora"), "");
    // The list shows both a null and an empty Unidade Gestora as empty text.
    EXPECT_EQ(textosDaLista(w.Lvworgao, 1), (QStringList{"", ""}));

    // Delete the highest code: the next body receives it again.
    mensagens->limpa();
    w.Lvworgao->seleciona(w.Lvworgao->linha(1));
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdExcluir");
    // Delete asks a single confirmation; the Yes queued above answers it.
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Cofirma a exclusão?"});
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel");
    EXPECT_EQ(textosDaLista(w.Lvworgao), QStringList{"PREFEITURA D´OESTE"});
    EXPECT_TRUE(w.Lvworgao->hasFocus());
    // With codes {1, 2} and 2 deleted, the highest left is 1, so the new body gets 1 + 1 = 2
    // again.
    clica(&w, "cmdIncluir");
    QTest::keyClicks(w.Txtorgao, QStringLiteral("nova"));
    clica(&w, "CmdOk");
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Orgao WHERE CodigoOrgao = 2 AND NomeOrgao = 'NOVA'")), 1);
}

TEST_P(Registro, NomeVazioFicaNoModo)
{
    FrmOrgaoEntidade w;
    teste::mostra(w);
    clica(&w, "cmdIncluir");
    // A name of spaces alone counts as empty.
    QTest::keyClicks(w.Txtorgao, QStringLiteral("   "));
    QTest::keyClicks(w.txtUnidadeGestora, QStringLiteral("99"));
    // The focus is put on the Unidade Gestora field before OK; confereEditando then checks that
    // the refusal brought it back to the name field.
    w.txtUnidadeGestora->setFocus();
    clica(&w, "CmdOk");
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_EQ(mensagens->mostradas[0].texto, " Nome Orgão/Entidade precisa ser informado.");
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Informacao);
    EXPECT_EQ(w.modo(), "I");
    confereEditando(w);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Orgao")), 0);

    // Voltar with no rows leaves Alter, Delete and the list disabled, because there is no row to
    // show.
    clica(&w, "cmdCancelar");   // "&Voltar" on an empty register
    confereNavegando(w);
    EXPECT_FALSE(w.cmdAlterar->isEnabled());
    EXPECT_FALSE(w.cmdExcluir->isEnabled());
    EXPECT_FALSE(w.Lvworgao->isEnabled());
    EXPECT_TRUE(w.Txtorgao->text().isEmpty());
}

TEST_P(Registro, ExcluirLevaExigibilidadesEDocumentosOuNada)
{
    insereOrgao(1, QStringLiteral("A"));
    insereOrgao(2, QStringLiteral("B"));
    insereExigibilidadeComItens(10, 1, 3);
    insereExigibilidadeComItens(11, 2, 2);
    // Writes a signed-exigibilidade row for each body and its contract, so deletion must also
    // clear ExigibilidadeAssinada.
    teste::gravaProvaDeAssinatura(banco(), 1, 10);
    teste::gravaProvaDeAssinatura(banco(), 2, 11);
    FrmOrgaoEntidade w;
    teste::mostra(w);

    // No keeps everything.
    mensagens->respostas = {Resposta::Nao};
    // The form opens with its first row, body A (code 1), selected, so every Delete below targets
    // body 1 until it is gone.
    clica(&w, "cmdExcluir");
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Orgao")), 2);

    // A failure on the last statement leaves the body with all its rows: the three deletions
    // are one transaction here, so the documents and exigibilidades already deleted come back.
    banco().executaScript(QStringLiteral("CREATE TABLE Vinculo (CodigoOrgao INTEGER REFERENCES Orgao (CodigoOrgao));"
                                         "INSERT INTO Vinculo VALUES (1);"));
    mensagens->limpa();
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdExcluir");
    EXPECT_EQ(mensagens->textosMostrados(),
              (QStringList{"Cofirma a exclusão?", "Existe lançamento para esse Orgão/Entidade, exclusão não permitida."}));
    // The refusal after the failed deletion is shown with the critical icon, unlike the question
    // before it.
    EXPECT_EQ(mensagens->mostradas[1].icone, Icone::Critico);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM ItensContrato WHERE CodigoOrgao = 1")), 3);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato WHERE CodigoOrgao = 1")), 1);
    // The list is reloaded unchanged, because body 1 survived.
    EXPECT_EQ(w.Lvworgao->linhas(), 2);
    banco().executaScript(QStringLiteral("DROP TABLE Vinculo;"));

    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdExcluir");
    // All four tables lose every row of body 1, while the counts just below show body 2's rows
    // untouched.
    for (const char *tabela : {"Orgao", "Contrato", "ItensContrato", "ExigibilidadeAssinada"})
        EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM %1 WHERE CodigoOrgao = 1").arg(tabela)), 0) << tabela;
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM ItensContrato WHERE CodigoOrgao = 2")), 2);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM ExigibilidadeAssinada WHERE CodigoOrgao = 2")), 1);

    // Deleting the last body: empty list, Alter and Delete off, the focus on Include.
    EXPECT_EQ(w.Txtorgao->text(), "B");
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdExcluir");
    EXPECT_EQ(w.Lvworgao->linhas(), 0);
    EXPECT_FALSE(w.cmdAlterar->isEnabled());
    EXPECT_FALSE(w.cmdExcluir->isEnabled());
    EXPECT_TRUE(w.cmdIncluir->hasFocus());
    EXPECT_TRUE(w.Txtorgao->text().isEmpty());
}

TEST_P(Registro, ListaOrdenaPeloCabecalhoEMostraALinhaDasTeclas)
{
    insereOrgao(1, QStringLiteral("MARIA"), QStringLiteral("300"));
    insereOrgao(2, QStringLiteral("ANA"), QStringLiteral("100"));
    insereOrgao(3, QStringLiteral("ZECA"));
    FrmOrgaoEntidade w;
    teste::mostra(w);
    // Before any sort, the list shows the rows in code order, so MARIA (code 1) is selected first.
    EXPECT_EQ(w.Txtorgao->text(), "MARIA");
    w.Lvworgao->setFocus();
    QTest::keyClick(w.Lvworgao, Qt::Key_Down);
    EXPECT_EQ(w.Txtorgao->text(), "ANA");
    EXPECT_EQ(w.txtUnidadeGestora->text(), "100");
    QTest::keyClick(w.Lvworgao, Qt::Key_End);
    EXPECT_EQ(w.Txtorgao->text(), "ZECA");
    // ZECA has no Unidade Gestora, so its field shows empty text.
    EXPECT_EQ(w.txtUnidadeGestora->text(), "");

    auto *cabecalho = w.Lvworgao->header();
    // Clicks 10 pixels into the column's header section, at half the header's height.
    const auto clicaCabecalho = [&](int coluna) {
        QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {},
                          QPoint(cabecalho->sectionViewportPosition(coluna) + 10, cabecalho->height() / 2));
    };
    clicaCabecalho(0);
    EXPECT_EQ(textosDaLista(w.Lvworgao), (QStringList{"ANA", "MARIA", "ZECA"}));
    // A second click on the same column reverses the order.
    clicaCabecalho(0);
    EXPECT_EQ(textosDaLista(w.Lvworgao), (QStringList{"ZECA", "MARIA", "ANA"}));
    // Sorting by Unidade Gestora: "" < "100" < "300", which gives ZECA, ANA, MARIA.
    clicaCabecalho(1);
    EXPECT_EQ(textosDaLista(w.Lvworgao), (QStringList{"ZECA", "ANA", "MARIA"}));
    // Keys travel with their rows: the selected row still shows its own body.
    w.Lvworgao->seleciona(w.Lvworgao->linha(2));
    EXPECT_EQ(w.Txtorgao->text(), "MARIA");
}

TEST_P(Registro, SelecionarDefineOOrgaoCorrente)
{
    {
        // The empty dialog is scoped so it is destroyed before any body is inserted.
        FrmSelecionar vazia;
        teste::mostra(vazia);
        EXPECT_EQ(vazia.Lvworgao->linhas(), 0);
        EXPECT_FALSE(vazia.CmdOk->isEnabled());
    }
    insereOrgao(1, QStringLiteral("MARIA"), QStringLiteral("300"));
    insereOrgao(2, QStringLiteral("ANA"));
    insereOrgao(12345678, QStringLiteral("BETO"), QStringLiteral("777"));

    FrmSelecionar w;
    teste::mostra(w);
    EXPECT_EQ(w.windowTitle(), "Selecionar Orgão/Entidade ");
    EXPECT_EQ(w.Lvworgao->headerItem()->text(1), "UnidadeGestora ");
    // The dialog lists the bodies by name, not by code, and selects the first row.
    EXPECT_EQ(textosDaLista(w.Lvworgao), (QStringList{"ANA", "BETO", "MARIA"}));
    EXPECT_EQ(w.Lvworgao->selecionado(), w.Lvworgao->linha(0));
    EXPECT_TRUE(w.CmdOk->isEnabled());
    w.Lvworgao->seleciona(w.Lvworgao->linha(1));
    clica(&w, "CmdOk");
    EXPECT_FALSE(w.isVisible());
    // The current body keeps its code as text: 12345678 becomes "12345678".
    EXPECT_EQ(Module1::OrgaoCorrente.CodigoOrgao, "12345678");
    EXPECT_EQ(Module1::OrgaoCorrente.NomeOrgao, "BETO");
    EXPECT_EQ(Module1::OrgaoCorrente.UnidadeGestora, "777");

    FrmSelecionar outra;
    teste::mostra(outra);
    EXPECT_EQ(outra.Lvworgao->selecionado()->text(0), "ANA");   // the first row, not the current body
    clica(&outra, "CmdVoltar");
    EXPECT_FALSE(outra.isVisible());
    EXPECT_EQ(Module1::OrgaoCorrente.NomeOrgao, "BETO");

    // Esc leaves as "Voltar" does.
    FrmSelecionar pelaTecla;
    teste::mostra(pelaTecla);
    pelaTecla.Lvworgao->seleciona(pelaTecla.Lvworgao->linha(2));
    // Esc is sent to the list. The row picked just before must not become current.
    QTest::keyClick(pelaTecla.Lvworgao, Qt::Key_Escape);
    EXPECT_FALSE(pelaTecla.isVisible());
    EXPECT_EQ(Module1::OrgaoCorrente.NomeOrgao, "BETO");
}

TEST_P(Registro, SelecaoPelaJanelaPrincipalAtualizaStatusEComandos)
{
    insereOrgao(1, QStringLiteral("PREFEITURA"), QStringLiteral("123456"));
    insereOrgao(2, QStringLiteral("AUTARQUIA"));
    Module1::BancoPrincipal.reset();
    instancia::libera();
    MDIPrincipal principal;
    teste::mostra(principal);
    // Toolbar button 4 stays disabled until a body is chosen.
    EXPECT_FALSE(principal.botao(4)->isEnabled());

    // quandoModal must be set before the trigger. The callback runs on the next modal window,
    // which here is the selection dialog.
    teste::quandoModal([](QWidget *m) {
        auto *s = qobject_cast<FrmSelecionar *>(m);
        ASSERT_NE(s, nullptr);
        s->Lvworgao->seleciona(s->Lvworgao->linha(1));
        clica(m, "CmdOk");
    });
    principal.botao(2)->trigger();
    // The status shows Unidade Gestora, then ten spaces, then the name: "123456" + 10 spaces +
    // "PREFEITURA".
    EXPECT_EQ(principal.cmdLeitura->text(), "123456" + QString(10, ' ') + "PREFEITURA");
    // A screen reader reads the body itself.
    EXPECT_EQ(principal.cmdLeitura->accessibleName(), "123456 PREFEITURA");
    EXPECT_EQ(principal.cmdLeitura->accessibleDescription(), "Órgão corrente");
    // Choosing a body enables these toolbar buttons.
    for (int posicao : {4, 6, 8, 10, 12})
        EXPECT_TRUE(principal.botao(posicao)->isEnabled()) << posicao;

    // A body without "Unidade Gestora": ten spaces before the name.
    teste::quandoModal([](QWidget *m) { clica(m, "CmdOk"); });
    // The dialog opens on its first row by name, AUTARQUIA, so OK alone chooses it.
    principal.Mnuselecionar->trigger();
    EXPECT_EQ(principal.cmdLeitura->text(), QString(10, ' ') + "AUTARQUIA");

    // "Voltar" changes nothing.
    teste::quandoModal([](QWidget *m) { clica(m, "CmdVoltar"); });
    principal.botao(2)->trigger();
    // Voltar leaves AUTARQUIA (code 2) current.
    EXPECT_EQ(Module1::OrgaoCorrente.CodigoOrgao, "2");

    // The register opens modally from the toolbar and beside the main window from the menu.
    teste::quandoModal([](QWidget *m) {
        EXPECT_NE(qobject_cast<FrmOrgaoEntidade *>(m), nullptr);
        clica(m, "CmdSair");
    });
    // Only the toolbar trigger opens the register modally; the callback closes it with Sair.
    principal.botao(1)->trigger();
    principal.mnucadastrar->trigger();
    // Triggering the menu twice must still leave a single register beside the main window.
    principal.mnucadastrar->trigger();
    EXPECT_EQ(principal.findChildren<FrmOrgaoEntidade *>().size(), 1);
    EXPECT_EQ(Module1::OrgaoCorrente.CodigoOrgao, "2");
}

TEST_P(Registro, NomesOrdenadosComoLeitorBrasileiro)
{
    // The expected order ignores case and accents and compares digits as numbers, so "ÓRGÃO 9"
    // comes before "Órgão 10".
    const QStringList nomes{"ZONA", "ÁGUAS CLARAS", "prefeitura", "PREFEITURA B", "Órgão 10", "ÓRGÃO 9"};
    const QStringList esperado{"ÁGUAS CLARAS", "ÓRGÃO 9", "Órgão 10", "prefeitura", "PREFEITURA B", "ZONA"};
    for (int i = 0; i < nomes.size(); ++i)
        insereOrgao(i + 1, nomes[i]);

    FrmSelecionar selecao;
    teste::mostra(selecao);
    EXPECT_EQ(textosDaLista(selecao.Lvworgao), esperado);

    FrmOrgaoEntidade registro;
    teste::mostra(registro);
    // The register does not open sorted by name, so it is sorted here before being compared with
    // the dialog's order.
    registro.Lvworgao->ordenaPor(0);
    EXPECT_EQ(textosDaLista(registro.Lvworgao), esperado);
}

TEST_P(Registro, TeclasDoRegistroAoLadoVencemAsDoMenu)
{
    Module1::BancoPrincipal.reset();
    instancia::libera();
    MDIPrincipal principal;
    teste::mostra(principal);
    principal.mnucadastrar->trigger();
    auto *w = principal.findChild<FrmOrgaoEntidade *>();
    ASSERT_NE(w, nullptr);
    // Shortcuts are routed only to the active window, so the test waits for it before pressing
    // any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&principal));
    ASSERT_TRUE(w->cmdIncluir->hasFocus());

    // Alt+I is "&Incluir" here, not the menu "&Importar"; Alt+S is the register's "&Sair".
    teste::atalho(QApplication::focusWidget(), Qt::Key_I);
    ASSERT_EQ(w->modo(), "I");
    QTest::keyClicks(w->Txtorgao, QStringLiteral("camara"));
    // Alt+O is the register's OK, which saves the typed name.
    teste::atalho(w->Txtorgao, Qt::Key_O);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Orgao WHERE NomeOrgao = 'CAMARA'")), 1);
    teste::atalho(QApplication::focusWidget(), Qt::Key_S);
    EXPECT_EQ(principal.findChild<FrmOrgaoEntidade *>(), nullptr);
    // Closing the register with its own Sair must not end the program.
    EXPECT_FALSE(principal.programaEncerrado());
}
