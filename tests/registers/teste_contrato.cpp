/*
 * Drives the exigibilidades register window (FrmContrato) and the windows it opens as a user
 * would, on each database engine, and checks the rows stored, the messages shown, the focus and
 * the mode after each step. The fixture opens the main database with two bodies, makes body 1 the
 * current one and sends printing to a recorded output that the tests read back. Answers to the
 * window's questions are queued in the installed message service before the click that asks them,
 * and handlers for modal windows are registered before the key that opens them. Audit by F8 and
 * the monthly publication in HTML are checked through the same fixture.
 */
#include "support/Apoio.h"
#include "support/EsquemaNoServidor.h"
#include "support/Janela.h"
#include "support/PastaTeste.h"

#include "audit/Publicacao.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "registers/FrmAuditoria.h"
#include "registers/FrmContrato.h"
#include "registers/FrmLancamento.h"
#include "registers/ListaRelatorio.h"
#include "registers/PublicacaoMensal.h"
#include "reports/Impressora.h"
#include "store/Erros.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using msg::Icone;
using msg::Resposta;
using teste::clica;

namespace {

// Each test with the main database on each engine: the program folder's PRV.MDB, and a court's
// PostgreSQL server named in Pravel.ini.
class Exigibilidades : public ::testing::Test, public teste::NosMotores {
protected:
    void SetUp() override
    {
        // A skipped test touches no database, so nothing below runs for it.
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        // Called before the module reopens the main database, so that opening sees whatever it has
        // set up in the test folder's Pravel.ini.
        noServidorSePedido(pasta.caminho(QStringLiteral("Pravel.ini")));
        // Resetting first leaves no body, exigibilidade or open database from an earlier test; the
        // empty-list test relies on ExigibilidadeCorrente.NumeroLancamento being 0 here.
        Module1::reinicia();
        Module1::abreBancoPrincipal();
        // Body 2 exists only so that tests can store rows that body 1's window must not list or
        // count, such as 'OUTRO ORGAO' and the CT-9 of another body.
        banco().executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', '123'), (2, 'CAMARA', NULL)"));
        // Matches row 1 of Orgao; the window shows and checks only the current body's rows.
        Module1::OrgaoCorrente = {QStringLiteral("1"), QStringLiteral("PREFEITURA"), QStringLiteral("123")};
        // The printer owns the recorded output once it is moved in; impressos is a plain pointer
        // into it that stays valid until TearDown replaces the output.
        auto s = std::make_unique<impressao::SaidaGravada>();
        impressos = s.get();
        impressao::Printer().defineSaida(std::move(s));
    }
    void TearDown() override
    {
        Module1::reinicia();
        // After this, impressos points at released output and must not be read.
        impressao::Printer().defineSaida(nullptr);
        // Done after reinicia, once the module no longer holds the database.
        servidor.reset();
    }

    store::Banco &banco() { return Module1::banco(); }
    // The query must name its count column "n"; only row 0 is read.
    qint64 conta(const QString &sql, const QVariantList &p = {})
    {
        return banco().consulta(sql, p).inteiro(0, QStringLiteral("n"));
    }

    // Includes through the window, answering Yes to the confirmation.
    void inclui(FrmContrato &w, const QString &semestre, const QString &exercicio, int fonte, const QString &numero)
    {
        // Starts a new inclusion each time, so a call may follow a refused or accepted one without
        // any other click.
        clica(&w, "cmdIncluir");
        w.TxtSemestre->setText(semestre);
        w.TxtExercicio->setText(exercicio);
        // The index picks the source of funds: 0 is none chosen, 1 is VINCULADO and 2 is NÃO
        // VINCULADO, as the cases below show.
        w.cboFonte->setCurrentIndex(fonte);
        w.txtNumeroContrato->setText(numero);
        // Queued before OK so the confirmation question takes it; a check that refuses earlier
        // never asks.
        mensagens->respostas = {Resposta::Sim};
        clica(&w, "cmdOK");
    }

    PastaTeste pasta;
    msg::ServicoTesteInstalado mensagens;
    impressao::SaidaGravada *impressos = nullptr;
};

PRAVEL_NOS_DOIS_MOTORES(Exigibilidades);

} // namespace

TEST_P(Exigibilidades, VerificacoesDoOkEmOrdem)
{
    // Each case passes every check of the cases above it and fails the next one, so the cases also
    // prove the order in which OK checks the fields.
    const struct {
        const char *semestre, *exercicio;
        int fonte;
        const char *numero;
        const char *mensagem, *titulo;
        const char *foco;
    } casos[] = {
        {"", "", 0, "", "O campo semestre precisa ser informado .", "Atenção", "TxtSemestre"},
        {"1", "", 1, "X", "Informe um Exercício válido.", "Atenção", "TxtExercicio"},
        {"1", "ABCD", 1, "X", "Informe um Exercício válido.", "Atenção", "TxtExercicio"},
        {"2", "2026", 0, "", "O prenchimento do campo Nº contrato é obrigatório!", "Pravel", "txtNumeroContrato"},
        {"2", "2026", 0, "15", "A Fonte de Recurso não foi selecionada!", "Pravel", nullptr},
        {"2", "2026", 2, "3001", " O numero do contrato 'Não Vinculado' deverá ser 3000 ou 4000 !", "Pravel",
         "txtNumeroContrato"},
        {"2", "2026", 2, "CAE", " O numero do contrato 'Não Vinculado' deverá ser 3000 ou 4000 !", "Pravel",
         "txtNumeroContrato"},
        // Read as Brazilian numbers: a comma before decimals (rounded), a point between thousands.
        {"2", "2026", 2, "3000,9", " O numero do contrato 'Não Vinculado' deverá ser 3000 ou 4000 !", "Pravel",
         "txtNumeroContrato"},
        {"2", "2026", 2, "3000.5", " O numero do contrato 'Não Vinculado' deverá ser 3000 ou 4000 !", "Pravel",
         "txtNumeroContrato"},
        {"2", "2026", 2, "3,000", " O numero do contrato 'Não Vinculado' deverá ser 3000 ou 4000 !", "Pravel",
         "txtNumeroContrato"},
    };
    FrmContrato w;
    teste::mostra(w);
    clica(&w, "cmdIncluir");
    for (const auto &c : casos) {
        mensagens->limpa();
        w.TxtSemestre->setText(QString::fromUtf8(c.semestre));
        w.TxtExercicio->setText(QString::fromUtf8(c.exercicio));
        w.cboFonte->setCurrentIndex(c.fonte);
        w.txtNumeroContrato->setText(QString::fromUtf8(c.numero));
        // The focus is put on the number field first, so a case that expects another field proves
        // OK moved it there.
        w.txtNumeroContrato->setFocus();
        clica(&w, "cmdOK");
        ASSERT_EQ(mensagens->mostradas.size(), 1u) << c.mensagem;
        EXPECT_EQ(mensagens->mostradas[0].texto, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(mensagens->mostradas[0].titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
        // The unchosen source case has no field to focus, so its focus is not checked.
        if (c.foco) {
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.foco)) << c.mensagem;
        }
        // A refusal keeps the inclusion open, which lets the loop go on without pressing Incluir
        // again.
        EXPECT_EQ(w.modo(), "I");
        EXPECT_TRUE(w.cmdOK->isVisible());
    }
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato")), 0);
}

TEST_P(Exigibilidades, IncluiComChavesDeQualquerTamanho)
{
    // Key 10000 in body 2 is the largest key anywhere, so the inclusions of body 1 must start at
    // 10001.
    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (10000, 2, 'OUTRO ORGAO', '2025', '1', 'VINCULADO')"));
    FrmContrato w;
    teste::mostra(w);
    EXPECT_EQ(w.windowTitle(), "Exigibilidades");
    EXPECT_EQ(w.lvwContrato->linhas(), 0);   // only the current body's rows

    // "NÃO VINCULADO" takes the categories 3000 and 4000, also written with a leading zero (in
    // another year here: "03000" beside "3000" of the same half-year is that exigibilidade again).
    const struct {
        const char *numero;
        int fonte;
        // Cases without a year of their own use 2026.
        const char *exercicio = "2026";
    } aceitos[] = {{"3000", 2}, {"03000", 2, "2025"}, {"4000", 2}, {"3.000", 2}, {"ABC-1", 1},
                   // A year that begins with a number passes, as typed: "26" is odd, not wrong.
                   {"ABC-9", 1, "26"}};
    for (const auto &a : aceitos) {
        mensagens->limpa();
        inclui(w, "1", QString::fromLatin1(a.exercicio), a.fonte, QString::fromLatin1(a.numero));
        EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Confirma inclusão para esse contrato?"}) << a.numero;
        EXPECT_EQ(mensagens->mostradas[0].titulo, "ATENÇÃO");
    }
    // Numbers run over all bodies: one more than the largest of any body.
    const auto r = banco().consulta(QStringLiteral("SELECT NumeroLancamento, FonteRecurso, NumeroContrato, Exercicio FROM Contrato "
                                                   "WHERE CodigoOrgao = 1 ORDER BY NumeroLancamento"));
    // Ordered by key, the rows are 3000, 03000, 4000, 3.000, ABC-1 and ABC-9, numbered 10001 to
    // 10006; ABC-1 is 10005.
    ASSERT_EQ(r.quantidade(), 6);
    EXPECT_EQ(r.inteiro(0, "NumeroLancamento"), 10001);
    EXPECT_EQ(r.inteiro(4, "NumeroLancamento"), 10005);
    // NÃO VINCULADO is stored in 12 characters, while the list shows the full text.
    EXPECT_EQ(r.texto(0, "FonteRecurso"), "NÃO VINCULAD");
    EXPECT_EQ(r.texto(3, "NumeroContrato"), "3.000");   // kept as typed
    EXPECT_EQ(r.texto(4, "FonteRecurso"), "VINCULADO");
    EXPECT_EQ(r.texto(5, "Exercicio"), "26");
    EXPECT_EQ(w.lvwContrato->linha(0)->text(2), "NÃO VINCULADO");
    EXPECT_TRUE(w.cmdAlterar->isEnabled());

    // A reopened window shows the stored source of funds in full and acts on keys above 9999.
    FrmContrato outra;
    teste::mostra(outra);
    ASSERT_EQ(outra.lvwContrato->linhas(), 6);
    EXPECT_EQ(outra.lvwContrato->linha(1)->text(2), "NÃO VINCULADO");
    // List row 4 is ABC-1, key 10005, so the alteration below acts on a key above 9999.
    outra.lvwContrato->seleciona(outra.lvwContrato->linha(4));
    EXPECT_EQ(outra.txtNumeroContrato->text(), "ABC-1");
    EXPECT_EQ(outra.cboFonte->currentText(), "VINCULADO");
    // F3 on the list enters alteration, mode "A".
    QTest::keyClick(outra.lvwContrato, Qt::Key_F3);
    EXPECT_EQ(outra.modo(), "A");
    outra.txtNumeroContrato->setText(QStringLiteral("ABC-2"));
    mensagens->respostas = {Resposta::Sim};
    clica(&outra, "cmdOK");
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato WHERE NumeroLancamento = 10005 AND "
                                   "NumeroContrato = 'ABC-2'")),
              1);
    // The other body's row is left as it was.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato WHERE NumeroContrato = 'OUTRO ORGAO'")), 1);

    // F7 opens the payment documents of the selected exigibilidade, modally.
    QString cabecalho;
    // Registered before F7 because the modal window runs until closed; the handler reads its
    // header fields and closes it with its exit button.
    teste::quandoModal([&](QWidget *m) {
        auto *l = qobject_cast<FrmLancamento *>(m);
        ASSERT_NE(l, nullptr);
        cabecalho = l->TxtSemestre->text() + '|' + l->TxtExercicio->text() + '|' + l->txtFonteRecurso->text() + '|'
            + l->txtNumeroContrato->text();
        clica(l, "cmdEscSair");
    });
    QTest::keyClick(outra.lvwContrato, Qt::Key_F7);
    EXPECT_EQ(cabecalho, "1|2026|VINCULADO|ABC-2");
    // F7 returns only after the modal window closes; the register must be active again.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&outra));   // back to the register
    // F7 also makes the selected row the current exigibilidade, which the payment window reads.
    EXPECT_EQ(Module1::ExigibilidadeCorrente.NumeroLancamento, 10005);
    EXPECT_EQ(Module1::ExigibilidadeCorrente.NumeroContrato, "ABC-2");
    EXPECT_EQ(Module1::ExigibilidadeCorrente.FonteRecurso, "VINCULADO");
    // List row 0 is the 3000 of NÃO VINCULADO, first half of 2026.
    outra.lvwContrato->seleciona(outra.lvwContrato->linha(0));
    teste::quandoModal([](QWidget *m) { clica(m, "cmdEscSair"); });
    QTest::keyClick(outra.lvwContrato, Qt::Key_F7);
    EXPECT_EQ(Module1::ExigibilidadeCorrente.FonteRecurso, "NÃO VINCULADO");
    EXPECT_EQ(Module1::ExigibilidadeCorrente.Semestre, "1");
    EXPECT_EQ(Module1::ExigibilidadeCorrente.Exercicio, "2026");
}

TEST_P(Exigibilidades, RepetidaNoMesmoOrgaoERecusada)
{
    // Body 2 holds the same semester, year, source and number that body 1 is about to include.
    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (5, 2, 'CT-9', '2026', '1', 'VINCULADO')"));
    FrmContrato w;
    teste::mostra(w);
    inclui(w, "1", "2026", 1, "CT-9");   // the same values in another body are accepted
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato WHERE CodigoOrgao = 1")), 1);

    mensagens->limpa();
    // The same values a second time in body 1 are refused.
    inclui(w, "1", "2026", 1, "CT-9");
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"Essa categoria econômica(CAE)já existe para essa fonte de recurso!"});
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Nenhum);
    // A refusal empties the semester, the number and the source (index 0) and puts the focus back
    // on the semester, still including.
    EXPECT_TRUE(w.TxtSemestre->text().isEmpty());
    EXPECT_TRUE(w.txtNumeroContrato->text().isEmpty());
    EXPECT_EQ(w.cboFonte->currentIndex(), 0);
    EXPECT_TRUE(w.TxtSemestre->hasFocus());
    EXPECT_EQ(w.modo(), "I");
    clica(&w, "cmdCancelar");

    // Letters are compared in either case: a number stored in lower case (as a reception may
    // bring it) is the same number.
    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (60, 1, 'ab-3', '2026', '2', 'VINCULADO')"));
    mensagens->limpa();
    inclui(w, "2", "2026", 1, "AB-3");
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"Essa categoria econômica(CAE)já existe para essa fonte de recurso!"});
    // Still only CT-9 and ab-3 for body 1.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato WHERE CodigoOrgao = 1")), 2);
    clica(&w, "cmdCancelar");
    // Removed so that the alteration below acts on CT-9 alone.
    banco().executa(QStringLiteral("DELETE FROM Contrato WHERE NumeroLancamento = 60"));

    // An alteration that changes nothing is refused the same way.
    mensagens->limpa();
    // The selection is CT-9, and OK with its values unchanged meets itself as an existing
    // exigibilidade.
    clica(&w, "cmdAlterar");
    clica(&w, "cmdOK");
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"Essa categoria econômica(CAE)já existe para essa fonte de recurso!"});

    // No to the inclusion: nothing written, fields emptied, still including.
    clica(&w, "cmdCancelar");
    mensagens->limpa();
    clica(&w, "cmdIncluir");
    w.TxtSemestre->setText("2");
    w.TxtExercicio->setText("2026");
    w.cboFonte->setCurrentIndex(1);
    w.txtNumeroContrato->setText("NOVO");
    // No to the confirmation writes nothing, empties the fields and keeps the window including.
    mensagens->respostas = {Resposta::Nao};
    clica(&w, "cmdOK");
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato WHERE CodigoOrgao = 1")), 1);
    EXPECT_TRUE(w.txtNumeroContrato->text().isEmpty());
    EXPECT_TRUE(w.cmdOK->isVisible());
}

// The rule that makes two exigibilidades one (regras::chaveDaExigibilidade): what an import or a
// reception stored in another spelling is refused as a second one.
TEST_P(Exigibilidades, MesmaExigibilidadeEmOutraGrafiaERecusada)
{
    // Stored spellings to compare against: case of letters (CT-1, ab-7, vinculado), leading zeros
    // (12), and a source of funds without its accent (NAO VINCULADO).
    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'CT-1', '2026', '1', 'VINCULADO'), "
                                   "(2, 1, '12', '2026', '1', 'VINCULADO'), "
                                   "(3, 1, '3000', '2026', '1', 'NAO VINCULADO'), "
                                   "(4, 1, 'ab-7', '2026', '2', 'vinculado')"));
    FrmContrato w;
    teste::mostra(w);
    const struct {
        const char *semestre, *numero;
        int fonte;
        bool recusada;
    } casos[] = {
        {"1", "ct-1", 1, true}, {"1", "0012", 1, true}, {"1", "3000", 2, true}, {"2", "AB-7", 1, true},
        {"2", "CT-1", 1, false}, {"1", "4000", 2, false},
    };
    qint64 esperadas = conta(QStringLiteral("SELECT count(*) AS n FROM Contrato"));
    for (const auto &c : casos) {
        mensagens->limpa();
        inclui(w, c.semestre, "2026", c.fonte, QString::fromUtf8(c.numero));
        EXPECT_EQ(mensagens->textosMostrados(),
                  QStringList{c.recusada ? "Essa categoria econômica(CAE)já existe para essa fonte de recurso!"
                                         : "Confirma inclusão para esse contrato?"})
            << c.numero;
        // Only an accepted inclusion adds a row.
        esperadas += c.recusada ? 0 : 1;
        EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato")), esperadas) << c.numero;
        // A refusal leaves the window including, so it is cancelled before the next case.
        if (c.recusada)
            clica(&w, "cmdCancelar");
    }
}

// An alteration that keeps the exigibilidade (its spelling only) is saved; one that makes it
// another of the body's is refused.
TEST_P(Exigibilidades, AlteracaoQueMantemAExigibilidadeEGravada)
{
    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'ct-1', '2026', '1', 'VINCULADO'), "
                                   "(2, 1, '0012', '2026', '1', 'VINCULADO')"));
    FrmContrato w;
    teste::mostra(w);
    // Selects the row whose number column (3) shows the given text, then alters only the number
    // and confirms.
    auto altera = [&](const QString &de, const QString &para) {
        for (int i = 0; i < w.lvwContrato->linhas(); ++i)
            if (w.lvwContrato->linha(i)->text(3) == de)
                w.lvwContrato->seleciona(w.lvwContrato->linha(i));
        // The selection must have loaded the row into the fields, or the alteration would act on
        // another row.
        ASSERT_EQ(w.txtNumeroContrato->text(), de);
        mensagens->limpa();
        clica(&w, "cmdAlterar");
        w.txtNumeroContrato->setText(para);
        mensagens->respostas = {Resposta::Sim};
        clica(&w, "cmdOK");
    };
    // Both alterations only respell the stored value, so each keeps its own exigibilidade and is
    // saved.
    altera(QStringLiteral("ct-1"), QStringLiteral("CT-1"));
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Confirma alteração para esse contrato?"});
    altera(QStringLiteral("0012"), QStringLiteral("12"));
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Confirma alteração para esse contrato?"});
    EXPECT_EQ(teste::linhas(banco(), QStringLiteral("Contrato")),
              (QStringList{"1|1|CT-1|2026|1|VINCULADO", "2|1|12|2026|1|VINCULADO"}));

    // "ct-1" now meets row 1's CT-1, so the alteration of row 2 is refused and the window stays
    // altering.
    altera(QStringLiteral("12"), QStringLiteral("ct-1"));
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"Essa categoria econômica(CAE)já existe para essa fonte de recurso!"});
    EXPECT_EQ(w.modo(), "A");
    clica(&w, "cmdCancelar");
    // The refused alteration left row 2's number as it was.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato WHERE NumeroContrato = '12'")), 1);
}

TEST_P(Exigibilidades, ListaVaziaSoIncluiImprimeESai)
{
    FrmContrato w;
    teste::mostra(w);
    // With no rows only Incluir takes the focus.
    EXPECT_TRUE(w.cmdIncluir->hasFocus());
    for (QPushButton *b : {w.cmdAlterar, w.cmdExcluir, w.cmdLancamento})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // F3, F4 and F7 need a selected row; with none they do nothing and show nothing.
    for (Qt::Key k : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F7})
        QTest::keyClick(&w, k);
    EXPECT_TRUE(mensagens->mostradas.empty());
    EXPECT_EQ(w.modo(), "");
    EXPECT_EQ(Module1::ExigibilidadeCorrente.NumeroLancamento, 0);

    // Printing with no rows shows its message but sends no document.
    clica(&w, "CmdImprimir");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Aguarde o final da impressão..."});
    EXPECT_TRUE(impressos->documentos.isEmpty());

    // F2 starts an inclusion as the Incluir button does.
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.modo(), "I");
    EXPECT_TRUE(w.TxtSemestre->hasFocus());
    // Escape in a field closes the window.
    QTest::keyClick(w.TxtSemestre, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_P(Exigibilidades, TeclasDosCampos)
{
    FrmContrato w;
    teste::mostra(w);
    clica(&w, "cmdIncluir");
    // Only "2" survives from "a;3'2": letters, punctuation and the digit 3 are dropped, with no
    // message.
    QTest::keyClicks(w.TxtSemestre, QStringLiteral("a;3'2"));
    EXPECT_EQ(w.TxtSemestre->text(), "2");
    EXPECT_TRUE(mensagens->mostradas.empty());   // dropped without a word
    // Return moves the focus to the next field in order: semester, year, source, number.
    QTest::keyClick(w.TxtSemestre, Qt::Key_Return);
    EXPECT_TRUE(w.TxtExercicio->hasFocus());
    QTest::keyClick(w.TxtExercicio, Qt::Key_Return);
    EXPECT_TRUE(w.cboFonte->hasFocus());

    // Leaving the source of funds unchosen brings the focus back with a message.
    QTest::keyClick(w.cboFonte, Qt::Key_Return);
    // Lets the queued events run, so the check made on leaving the combo has shown its message.
    QApplication::processEvents();
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"A fonte de recurso deve ser selecionada!"});
    EXPECT_TRUE(w.cboFonte->hasFocus());
    w.cboFonte->setCurrentIndex(1);
    QTest::keyClick(w.cboFonte, Qt::Key_Return);
    EXPECT_TRUE(w.txtNumeroContrato->hasFocus());

    mensagens->limpa();
    // Worked example: "d'a;b" becomes "D´AB", letters upper-cased, the apostrophe turned into an
    // acute accent and the semicolon dropped with one message.
    QTest::keyClicks(w.txtNumeroContrato, QStringLiteral("d'a;b"));
    EXPECT_EQ(w.txtNumeroContrato->text(), "D´AB");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Caracter inválido."});
}

TEST_P(Exigibilidades, ExcluirLevaOsDocumentosOuNada)
{
    // Contract 1 has two documents and contract 2 one, all with value 0.
    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'A', '2026', '1', 'VINCULADO'), "
                                   "(2, 1, 'B', '2026', '1', 'VINCULADO')"));
    banco().executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, ValorDocumento, "
                                   "CnpjCpf) VALUES (1, 1, 1, 0, '99999999999999'), (2, 1, 1, 0, '99999999999999'), "
                                   "(1, 2, 1, 0, '99999999999999')"));
    // At a court, the proof of the signed file that brought each of them.
    teste::gravaProvaDeAssinatura(banco(), 1, 1);
    teste::gravaProvaDeAssinatura(banco(), 1, 2);
    // Keys that still have a proof of signature, in order.
    auto provas = [&] {
        return banco().inteiros(QStringLiteral("SELECT NumeroLancamento FROM ExigibilidadeAssinada ORDER BY 1"));
    };
    FrmContrato w;
    teste::mostra(w);

    // A refused deletion removes nothing: the documents go with their exigibilidade in one
    // transaction, so those deleted before the refusal come back.
    banco().executaScript(QStringLiteral(
        "CREATE TABLE Vinculo (CodigoOrgao INTEGER, NumeroLancamento INTEGER, "
        "FOREIGN KEY (CodigoOrgao, NumeroLancamento) REFERENCES Contrato (CodigoOrgao, NumeroLancamento));"
        "INSERT INTO Vinculo VALUES (1, 1);"));
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdExcluir");
    EXPECT_EQ(mensagens->textosMostrados(),
              (QStringList{"Confirma a exclusão desse contrato e seus itens ?",
                           "Existe lançamento para essa exigibilidade, exclusão não permitida."}));
    // The rollback brought back both documents of contract 1 and its proof.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM ItensContrato WHERE NumeroLancamento = 1")), 2);
    EXPECT_EQ(provas(), (QVector<qint64>{1, 2}));
    banco().executaScript(QStringLiteral("DROP TABLE Vinculo;"));

    mensagens->respostas = {Resposta::Sim};
    // With Vinculo gone the deletion goes through: contract 1, its documents and its proof, while
    // contract 2 keeps all of its own.
    clica(&w, "cmdExcluir");
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM ItensContrato WHERE NumeroLancamento = 1")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato WHERE NumeroLancamento = 1")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM ItensContrato WHERE NumeroLancamento = 2")), 1);
    EXPECT_EQ(provas(), QVector<qint64>{2});
    ASSERT_EQ(w.lvwContrato->linhas(), 1);
    // After a deletion the remaining row is selected and loaded, with the focus on the list.
    EXPECT_EQ(w.txtNumeroContrato->text(), "B");
    EXPECT_TRUE(w.lvwContrato->hasFocus());

    // The listing of the selected exigibilidade goes to the printer, then the message.
    mensagens->limpa();
    clica(&w, "CmdImprimir");
    ASSERT_EQ(impressos->documentos.size(), 1);
    // The printed listing is of the selected exigibilidade, B.
    EXPECT_TRUE(impressos->documentos[0].texto().contains("Contrato/CAE: B"));
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Aguarde o final da impressão..."});

    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdExcluir");
    // Deleting the last row leaves the empty-list state: alteration and documents disabled, focus
    // on Incluir.
    EXPECT_EQ(w.lvwContrato->linhas(), 0);
    EXPECT_FALSE(w.cmdAlterar->isEnabled());
    EXPECT_FALSE(w.cmdLancamento->isEnabled());
    EXPECT_TRUE(w.cmdIncluir->hasFocus());
}

TEST_P(Exigibilidades, PrimeiraDaListaVaziaServeAF7EAImprimir)
{
    FrmContrato w;
    teste::mostra(w);
    // The first inclusion into an empty list must select the new row, so F7 and printing have a
    // row to act on.
    inclui(w, "1", "2026", 1, "CT-1");
    ASSERT_EQ(w.lvwContrato->linhas(), 1);
    EXPECT_EQ(w.lvwContrato->selecionado(), w.lvwContrato->linha(0));
    EXPECT_EQ(w.txtNumeroContrato->text(), "CT-1");

    mensagens->limpa();
    QString aberta;
    teste::quandoModal([&](QWidget *m) {
        auto *l = qobject_cast<FrmLancamento *>(m);
        ASSERT_NE(l, nullptr);
        aberta = l->txtNumeroContrato->text();
        clica(l, "cmdEscSair");
    });
    QTest::keyClick(w.lvwContrato, Qt::Key_F7);
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
    EXPECT_EQ(aberta, "CT-1");

    // A document with a due date, for the listing to print.
    banco().executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, "
                                   "DataVencimento, ValorDocumento, CnpjCpf) VALUES (1, 1, 1, '2026-02-01', 0, "
                                   "'99999999999999')"));
    clica(&w, "CmdImprimir");
    ASSERT_EQ(impressos->documentos.size(), 1);
    EXPECT_TRUE(impressos->documentos[0].texto().contains("Contrato/CAE: CT-1"));
}

TEST_P(Exigibilidades, OkPelaTeclaComFonteNaoEscolhidaAplicaARegraDaFonte)
{
    FrmContrato w;
    teste::mostra(w);
    clica(&w, "cmdIncluir");
    w.TxtSemestre->setText("1");
    w.TxtExercicio->setText("2026");
    w.txtNumeroContrato->setText("CT-1");
    w.cboFonte->setFocus();
    // The OK shortcut pressed while the combo has the focus still applies the source rule of
    // leaving the combo, not OK's checks, and stores nothing.
    teste::atalho(w.cboFonte, Qt::Key_O);
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"A fonte de recurso deve ser selecionada!"});
    EXPECT_TRUE(w.cboFonte->hasFocus());
    EXPECT_EQ(w.modo(), "I");
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) AS n FROM Contrato")), 0);
}

TEST_P(Exigibilidades, CabecalhoOrdenaComoLeitorBrasileiro)
{
    // Worked order on column 3: the accent of ÁGUAS is ignored, case is ignored, and digits
    // compare as numbers, so FUNDO 9 comes before fundo 10.
    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'ZONA', '2026', '1', 'VINCULADO'), "
                                   "(2, 1, 'ÁGUAS CLARAS', '2026', '1', 'VINCULADO'), "
                                   "(3, 1, 'fundo 10', '2026', '1', 'VINCULADO'), "
                                   "(4, 1, 'FUNDO 9', '2026', '1', 'VINCULADO')"));
    FrmContrato w;
    teste::mostra(w);
    w.lvwContrato->ordenaPor(3);
    QStringList numeros;
    for (int i = 0; i < w.lvwContrato->linhas(); ++i)
        numeros << w.lvwContrato->linha(i)->text(3);
    EXPECT_EQ(numeros, (QStringList{"ÁGUAS CLARAS", "FUNDO 9", "fundo 10", "ZONA"}));
}

TEST_P(Exigibilidades, AuditoriaDaOrdemCronologicaPelaTeclaF8)
{
    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (7, 1, 'CT-7', '2026', '1', 'VINCULADO'), "
                                   "(8, 1, 'CT-8', '2026', '1', 'VINCULADO')"));
    // Each document is a NOTA FISCAL numbered "D" plus its item, valued 100; a null payment date
    // means unpaid.
    auto doc = [&](int lancamento, int item, const QString &fornecedor, const char *vence, const QVariant &paga) {
        banco().executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, "
                                       "TipoDocumento, NumeroDocumento, Fornecedor, CnpjCpf, ValorDocumento, "
                                       "DataVencimento, DataPagamento) VALUES (?, ?, 1, 'NOTA FISCAL', ?, ?, "
                                       "'11222333000181', 100, ?, ?)"),
                        {item, lancamento, QStringLiteral("D%1").arg(item), fornecedor, QString::fromLatin1(vence), paga});
    };
    // CT-7: documents 2 and 3 are paid while 1, due first, waits.
    doc(7, 1, QStringLiteral("ÁGUA"), "2026-03-01", QVariant());
    doc(7, 2, QStringLiteral("ZÉ OBRAS"), "2026-03-10", QStringLiteral("2026-03-11"));
    doc(7, 3, QStringLiteral("BETA"), "2026-03-05", QStringLiteral("2026-03-20"));
    // CT-8: in order.
    doc(8, 1, QStringLiteral("GAMA"), "2026-03-01", QStringLiteral("2026-03-02"));
    doc(8, 2, QStringLiteral("DELTA"), "2026-03-09", QStringLiteral("2026-03-09"));

    FrmContrato w;
    teste::mostra(w);
    EXPECT_EQ(w.cmdAuditoria->text(), "F8 - Auditoria");
    auto linhaDe = [&](const QString &contrato) {
        for (int i = 0; i < w.lvwContrato->linhas(); ++i)
            if (w.lvwContrato->linha(i)->text(3) == contrato)
                return w.lvwContrato->linha(i);
        return static_cast<QTreeWidgetItem *>(nullptr);
    };
    // In order: a message says so and no window opens.
    w.lvwContrato->seleciona(linhaDe("CT-8"));
    QTest::keyClick(w.lvwContrato, Qt::Key_F8);
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"A ordem cronológica foi respeitada: nenhum pagamento fora da ordem sem justificativa "
                          "publicada antes do pagamento em 1 exigibilidade(s) auditada(s)."});

    w.lvwContrato->seleciona(linhaDe("CT-7"));
    bool vista = false;
    QString documentoAberto;
    // Registered before F8; both the checks and the closing of the audit window happen inside the
    // handler, while it is modal.
    teste::quandoModal([&](QWidget *m) {
        auto *a = qobject_cast<FrmAuditoria *>(m);
        ASSERT_NE(a, nullptr);
        vista = true;
        EXPECT_EQ(a->windowTitle(), "Auditoria da Ordem Cronológica");
        ASSERT_EQ(a->lvwAuditoria->linhas(), 2);
        auto linha = [&](int i) {
            QStringList l;
            for (int c = 0; c < a->lvwAuditoria->columnCount(); ++c)
                l << a->lvwAuditoria->linha(i)->text(c);
            return l;
        };
        // In order of payment: 2 (paid 11/03) then 3 (paid 20/03), both jumping document 1.
        EXPECT_EQ(linha(0), (QStringList{"CT-7 (1º sem. 2026, VINCULADO)", "NF D2", "ZÉ OBRAS", "10/03/2026",
                                         "11/03/2026", "NF D1", "01/03/2026", "9", "sem justificativa"}));
        EXPECT_EQ(linha(1)[1], "NF D3");
        EXPECT_EQ(linha(1)[7], "4");
        EXPECT_EQ(a->lblTotal->text(), "Total: 2 pagamento(s) fora da ordem sem justificativa.");
        EXPECT_TRUE(a->lblOrgao->text().startsWith("Órgão/Entidade: PREFEITURA"));
        // Sorted by the supplier: BETA before ZÉ OBRAS.
        a->lvwAuditoria->ordenaPor(2);
        EXPECT_EQ(linha(0)[2], "BETA");
        // Enter opens the payment-document window on the chosen row's document.
        a->lvwAuditoria->seleciona(a->lvwAuditoria->linha(1));
        // Nested inside the audit handler because the payment window opens modally from the audit
        // window.
        teste::quandoModal([&](QWidget *l) {
            auto *documentos = qobject_cast<FrmLancamento *>(l);
            ASSERT_NE(documentos, nullptr);
            documentoAberto = documentos->txtNumeroDocumento->text();
            clica(l, "cmdEscSair");
        });
        QTest::keyClick(a->lvwAuditoria, Qt::Key_Return);
        EXPECT_EQ(documentoAberto, "D2");
        // Printed through the printer layer.
        clica(a, "cmdImprimir");
        ASSERT_EQ(impressos->documentos.size(), 1);
        const QString texto = impressos->documentos[0].texto();
        EXPECT_TRUE(texto.contains("PRAVEL - AUDITORIA DA ORDEM CRONOLÓGICA")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("ÓRGÃO/ENTIDADE: PREFEITURA"));
        EXPECT_TRUE(texto.contains("NF D3")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("Total: 2 pagamento(s) fora da ordem sem justificativa em 1 exigibilidade(s)"));
        EXPECT_EQ(impressos->documentos[0].orientacao, impressao::Paisagem);
        // Escape on the list closes the audit window, which ends F8.
        QTest::keyClick(a->lvwAuditoria, Qt::Key_Escape);
    });
    mensagens->limpa();
    QTest::keyClick(w.lvwContrato, Qt::Key_F8);
    EXPECT_TRUE(vista);
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
}

TEST_P(Exigibilidades, PublicacaoMensalGravadaEmHtml)
{
    // Accepted forms: month/year with one or two month digits, year-month with two, and spaces
    // around either.
    const struct {
        const char *texto;
        int ano, mes;
    } validos[] = {{"03/2026", 2026, 3}, {"3/2026", 2026, 3}, {"2026-03", 2026, 3}, {" 12/2025 ", 2025, 12}};
    for (const auto &v : validos)
        EXPECT_EQ(publicacao::mesDigitado(QString::fromLatin1(v.texto)), std::make_pair(v.ano, v.mes)) << v.texto;
    // Refused: month 13 or 00, year first with a slash, words, empty text, two-digit year and
    // one-digit month after a dash.
    for (const char *ruim : {"13/2026", "00/2026", "2026/03", "março", "", "03/26", "2026-3"})
        EXPECT_FALSE(publicacao::mesDigitado(QString::fromUtf8(ruim))) << ruim;

    banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (7, 1, 'CT-7', '2026', '1', 'VINCULADO')"));
    // ValorDocumento is in cents, so 12345 must appear as "123,45"; the ampersand checks HTML
    // escaping.
    banco().executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                   "ValorDocumento, DataVencimento, DataPagamento, CnpjCpf) "
                                   "VALUES (1, 7, 1, 'ÁGUA & LUZ', 12345, '2026-03-01', '2026-03-02', '99999999999999')"));
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("pagamentos-2026-03.html"));
    publicacao::gravaHtml(1, 2026, 3, caminho);
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString pagina = QString::fromUtf8(f.readAll());
    // The file holds exactly the page built from what le reads for body 1, March 2026.
    EXPECT_EQ(pagina, publicacao::comoHtml(publicacao::le(banco(), 1, 2026, 3)));
    EXPECT_TRUE(pagina.contains("<h1>PREFEITURA</h1>"));
    EXPECT_TRUE(pagina.contains("<h2>Pagamentos de março de 2026 em ordem cronológica</h2>"));
    EXPECT_TRUE(pagina.contains("ÁGUA &amp; LUZ"));
    EXPECT_TRUE(pagina.contains("123,45"));
    // A path in a folder that does not exist makes the writing throw store::ErroBanco.
    EXPECT_THROW(publicacao::gravaHtml(1, 2026, 3, dir.filePath(QStringLiteral("nao/existe.html"))), store::ErroBanco);
}
