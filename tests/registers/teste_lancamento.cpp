/*
 * Drives the document window FrmLancamento the way a user would, with clicks, keys and shortcuts,
 * and checks both the rows written to ItensContrato and what the list model shows. The fixture
 * resets Module1, opens the main database, inserts one organ and contracts 7 and 8, and makes
 * contract 7 current; URLs the window would open are collected in `abertos` instead.
 * LancamentosNosMotores repeats the parameterized cases on each engine, so the same rules must
 * hold on the SQLCipher file and on a PostgreSQL schema. The TEST_F cases use only the file,
 * together with the plain sqlcipher shell, to check the sort keys against the collation and how
 * keys written by another tool are handled.
 */
#include "support/Apoio.h"
#include "support/Janela.h"
#include "support/EsquemaNoServidor.h"
#include "support/PastaTeste.h"

#include "common/Documentos.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "registers/FrmLancamento.h"
#include "registers/ModeloDocumentos.h"
#include "store/Banco.h"
#include "store/Esquema.h"
#include "store/Configuracao.h"
#include "store/Ordem.h"
#include "store/Valores.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using msg::Icone;
using msg::Resposta;
using teste::clica;

namespace {

class Lancamentos : public ::testing::Test {
protected:
    // Order matters: Module1 is reset before the main database is opened, and the rows are
    // inserted only after the delivered files have been copied into the folder.
    void SetUp() override
    {
        Module1::reinicia();
        Module1::abreBancoPrincipal();
        pasta.copiaArquivosEntregues();
        banco().executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', '123')"));
        // Contract 8 gives a second exigibilidade, used to show that item numbers and deletions
        // stay within one exigibilidade and to open an empty list.
        banco().executa(QStringLiteral("INSERT INTO Contrato VALUES (7, 1, 'CT-7', '2026', '1', 'VINCULADO'), "
                                       "(8, 1, 'CT-8', '2026', '1', 'VINCULADO')"));
        // These values match the Orgao and Contrato rows inserted above, so the window's current
        // organ and exigibility agree with the database.
        Module1::OrgaoCorrente = {QStringLiteral("1"), QStringLiteral("PREFEITURA"), QStringLiteral("123")};
        Module1::ExigibilidadeCorrente = {7, QStringLiteral("1"), QStringLiteral("2026"), QStringLiteral("CT-7"),
                                          QStringLiteral("VINCULADO")};
        // Help topics and documents are recorded here instead of being opened. The lambda reports
        // success, so the window takes the open as done.
        documentos::defineAbridor([this](const QUrl &u) {
            abertos << u;
            return true;
        });
    }
    void TearDown() override { Module1::reinicia(); }

    store::Banco &banco() { return Module1::banco(); }
    // Rows of one exigibilidade, ordered by item number so that row 0 is the first document
    // written. The default 7 is the current contract.
    store::Registros documentos(qint64 lancamento = 7)
    {
        return banco().consulta(QStringLiteral("SELECT * FROM ItensContrato WHERE NumeroLancamento = ? ORDER BY NumeroItem"),
                                {lancamento});
    }

    // Writes a row straight to the database, bypassing the window. It stores Pagamento 'NAO' and
    // ParcelaUnica '1', so a loaded row shows "não houve pagamento" and a single instalment.
    void insere(int item, const QString &tipoProcesso, const QString &cnpj, const QString &vencimento,
                qint64 lancamento = 7)
    {
        banco().executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, "
                                       "TipoProcesso, NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, "
                                       "NumeroDocumento, ValorDocumento, DataDocumento, DataVencimento, Pagamento, "
                                       "ParcelaUnica, Ordenador) VALUES (?, ?, 1, ?, 'P', 'F', ?, 'NOTA FISCAL', 'N', "
                                       "100, '2026-01-01', ?, 'NAO', '1', 'ORD')"),
                        {item, lancamento, tipoProcesso, cnpj, vencimento});
    }

    // A complete document typed in the window, mode "I" or "A" already chosen.
    void preencheValido(FrmLancamento &w)
    {
        // Index 1 of the process combo is stored as "Contrato". Index 1 of the document combo
        // gives "NOTA FISCAL", 2 gives "FATURA" and 3 gives "OUTROS", as the later checks show.
        w.CboTipoProcesso->setCurrentIndex(1);
        w.Txtnumeroprocesso->setText("PROC-1");
        w.txtFornecedor->setText("FORNECEDOR");
        // The digits alone; the field formats them when it is left.
        w.MaskEdCnpjCpf->setText("11222333000181");
        w.cboTipoDocumento->setCurrentIndex(1);
        w.txtNumeroDocumento->setText("NF-1");
        w.Txtdatadocumento->setText("02/01/2026");
        // 1.500,00 is later stored as 150000 cents.
        w.txtValorDocumento->setText("1.500,00");
        w.txtDataVencimento->setText("10/01/2026");
        w.TxtDataPagamento->setText("12/01/2026");
        w.TxtOrdenador->setText("JOSE");
    }

    static QWidget *foco() { return QApplication::focusWidget(); }

    // Clicks the centre of column 1 of the row, which is how a user selects a document and has it
    // shown in the fields.
    static void clicaLinha(FrmLancamento &w, int linha)
    {
        // The row must already be in the model; visualRect of a row not yet fetched would be
        // empty.
        const QRect r = w.lvwItensContrato->visualRect(w.itens->index(linha, 1));
        QTest::mouseClick(w.lvwItensContrato->viewport(), Qt::LeftButton, {}, r.center());
    }

    PastaTeste pasta;
    // Installed for the fixture's lifetime: message boxes are recorded in `mostradas`, and each
    // confirmation is answered from `respostas` instead of waiting for a user.
    msg::ServicoTesteInstalado mensagens;
    QList<QUrl> abertos;
};

// The document window with the main database on each engine: the program folder's PRV.MDB, and
// a court's PostgreSQL server (a schema of its own on the test command's throwaway server, named
// in Pravel.ini as a court names its server).
class LancamentosNosMotores : public Lancamentos, public teste::NosMotores {
protected:
    // Skips before anything is created when no throwaway server is available, so the base SetUp
    // never opens a database in that case.
    void SetUp() override
    {
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        // Runs before the base SetUp because Lancamentos::SetUp opens the main database, which
        // must find the server already named in Pravel.ini.
        noServidorSePedido(pasta.caminho(QStringLiteral("Pravel.ini")));
        Lancamentos::SetUp();
    }
    void TearDown() override
    {
        // Module1 is reset and releases its connection before the server schema object is
        // destroyed.
        Lancamentos::TearDown();
        servidor.reset();
    }
};

// Instantiates the TEST_P cases of LancamentosNosMotores over the engines named in the comment
// above the class.
PRAVEL_NOS_DOIS_MOTORES(LancamentosNosMotores);

} // namespace

// Each OK click must stop at the first empty required field, in a fixed order of twelve.
TEST_P(LancamentosNosMotores, DozeVerificacoesEmOrdem)
{
    FrmLancamento w(7, 1);
    teste::mostra(w);
    // Insertion mode. Every OK below is refused until the last step has been filled in.
    clica(&w, "cmdIncluir");
    const struct {
        const char *mensagem;
        QWidget *foco;
        std::function<void()> preenche;
    } passos[] = {
        {"O tipo de processo  não foi selecionado !", w.CboTipoProcesso, [&] { w.CboTipoProcesso->setCurrentIndex(1); }},
        {"O preenchimento do número do processo é obrigatório!", w.Txtnumeroprocesso,
         [&] { w.Txtnumeroprocesso->setText("PROC-1"); }},
        {"O preenchimento do fornecedor é obrigatório!", w.txtFornecedor, [&] { w.txtFornecedor->setText("FORN"); }},
        {"O numero de inscrição no CNPJ/CPF é de preenchimento obrigatório!", w.MaskEdCnpjCpf,
         [&] { w.MaskEdCnpjCpf->setText("11.222.333/0001-81"); }},
        {"O tipo de documento não foi selecionado!", w.cboTipoDocumento, [&] { w.cboTipoDocumento->setCurrentIndex(2); }},
        {" O preenchimento do número de documento é obrigatório!", w.txtNumeroDocumento,
         [&] { w.txtNumeroDocumento->setText("F-1"); }},
        {"O preenchimento da data do documento é obrigatório!", w.Txtdatadocumento,
         [&] { w.Txtdatadocumento->setText("01/02/2026"); }},
        {"O preenchimento do valor do documento é obrigatório!", w.txtValorDocumento,
         [&] { w.txtValorDocumento->setText("1234,5"); }},
        {"O preenchimento da data de vencimento é obrigatório!", w.txtDataVencimento,
         [&] { w.txtDataVencimento->setText("10/02/2027"); }},
        {"O preenchimentodo do campo data de pagamento é obrigatorio!", w.TxtDataPagamento,
         [&] {
             w.TxtDataPagamento->setText("15/02/2027");
             // Choosing numbered instalments makes the instalment field required, which is why
             // step 11 follows.
             w.OptNumeroparcelas[0]->setChecked(true);
         }},
        {"O preenchimentodo do campo numero parcelas é obrigatorio!", w.TxtNumeroParcelas,
         [&] { w.TxtNumeroParcelas->setText("0001/0012"); }},
        {"O preenchimento do ordenador é obrigatório!", w.TxtOrdenador, [&] { w.TxtOrdenador->setText("JOSE"); }},
    };
    // Each refusal must show exactly one critical message titled "Pravel", put the focus on the
    // missing field, bring back page 0 (page 1 is chosen beforehand to show this) and stay in mode
    // "I".
    for (const auto &p : passos) {
        mensagens->limpa();
        w.SSTab1->setCurrentIndex(1);
        clica(&w, "cmdOK");
        ASSERT_EQ(mensagens->textosMostrados(), QStringList{QString::fromUtf8(p.mensagem)});
        EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
        EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel");
        EXPECT_EQ(foco(), p.foco) << p.mensagem;
        EXPECT_EQ(w.SSTab1->currentIndex(), 0) << p.mensagem;
        EXPECT_EQ(w.modo(), "I");
        p.preenche();
    }
    // Twelve refusals have written nothing.
    EXPECT_EQ(documentos().quantidade(), 0);

    mensagens->limpa();
    // With every field filled the document is written and no message appears.
    clica(&w, "cmdOK");
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
    const auto r = documentos();
    ASSERT_EQ(r.quantidade(), 1);
    EXPECT_EQ(r.inteiro(0, "NumeroItem"), 1);
    EXPECT_EQ(r.inteiro(0, "CodigoOrgao"), 1);
    EXPECT_EQ(r.texto(0, "TipoProcesso"), "Contrato");
    EXPECT_EQ(r.texto(0, "CnpjCpf"), "11222333000181");   // the digits of the field
    EXPECT_EQ(r.texto(0, "TipoDocumento"), "FATURA");
    // "1234,5" typed gives 1234.50, stored as 123450 cents.
    EXPECT_EQ(r.inteiro(0, "ValorDocumento"), 123450);
    EXPECT_EQ(r.data(0, "DataDocumento"), QDate(2026, 2, 1));
    EXPECT_EQ(r.data(0, "DataVencimento"), QDate(2027, 2, 10));
    EXPECT_EQ(r.data(0, "DataPagamento"), QDate(2027, 2, 15));
    // A payment date stored means Pagamento is NULL. Likewise a numbered instalment means
    // ParcelaUnica is NULL, as checked below.
    EXPECT_TRUE(r.nulo(0, "Pagamento"));
    EXPECT_EQ(r.texto(0, "NumeroParcela"), "0001/0012");
    EXPECT_TRUE(r.nulo(0, "ParcelaUnica"));
    EXPECT_TRUE(r.nulo(0, "DataPublicacaoJustificativa"));
    // With no publication date the justification is stored as empty text, not NULL.
    EXPECT_EQ(r.texto(0, "TextoJustificativa"), "");
    // After a save the window returns to browsing: mode "" with Incluir shown and OK hidden.
    EXPECT_EQ(w.modo(), "");
    EXPECT_TRUE(w.cmdIncluir->isVisible());
    EXPECT_FALSE(w.cmdOK->isVisible());
    ASSERT_EQ(w.itens->rowCount(), 1);
    // The list shows the value formatted from cents and the CNPJ with its mask, while the table
    // keeps only the digits.
    EXPECT_EQ(w.itens->texto(0, ModeloDocumentos::Valor), "1.234,50");
    EXPECT_EQ(w.itens->texto(0, ModeloDocumentos::CnpjCpf), "11.222.333/0001-81");
    EXPECT_EQ(w.itens->texto(0, ModeloDocumentos::NumeroParcelas), "0001/0012");
}

TEST_P(LancamentosNosMotores, IncluiAlteraExcluiComNumeroPorExigibilidade)
{
    // Item 1 of contract 8 already exists. The first document of contract 7 must still get number
    // 1.
    insere(1, "Contrato", "52998224725", "2026-03-01", 8);
    FrmLancamento w(7, 1);
    teste::mostra(w);
    // The list starts empty, so there is nothing to alter and Incluir receives the focus.
    EXPECT_TRUE(w.cmdIncluir->hasFocus());
    EXPECT_FALSE(w.cmdAlterar->isEnabled());

    // "Não Houve Pagamento" and "Parcela Única".
    clica(&w, "cmdIncluir");
    preencheValido(w);
    // "Não houve pagamento" hides the payment date, and the row is then stored with no date.
    w.OptDataPagamento[1]->setChecked(true);
    EXPECT_FALSE(w.TxtDataPagamento->isVisible());
    w.OptDataPagamento[1]->setFocus();
    // The shortcut must save while the focus is on the option button, without any click on OK.
    teste::atalho(w.OptDataPagamento[1], Qt::Key_O);   // "&OK" from the keyboard
    EXPECT_EQ(w.modo(), "");
    // "OUTROS" with no number is accepted.
    clica(&w, "cmdIncluir");
    // A new insertion keeps the process number and the officer of the last document shown, but
    // resets both option groups to their defaults.
    EXPECT_EQ(w.Txtnumeroprocesso->text(), "PROC-1");   // kept from the last document shown
    EXPECT_EQ(w.TxtOrdenador->text(), "JOSE");
    EXPECT_TRUE(w.OptDataPagamento[0]->isChecked());
    EXPECT_TRUE(w.OptNumeroparcelas[1]->isChecked());
    EXPECT_TRUE(w.TxtDataPagamento->isVisible());
    EXPECT_FALSE(w.TxtNumeroParcelas->isVisible());
    preencheValido(w);
    // Index 3 is "OUTROS", the document kind that may have no number.
    w.cboTipoDocumento->setCurrentIndex(3);
    w.txtNumeroDocumento->clear();
    clica(&w, "cmdOK");
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();

    auto r = documentos();
    ASSERT_EQ(r.quantidade(), 2);
    // Rows come back ordered by NumeroItem. Row 0 is the document saved with the shortcut.
    EXPECT_EQ(r.inteiro(0, "NumeroItem"), 1);   // numbers are per exigibilidade
    EXPECT_EQ(r.inteiro(1, "NumeroItem"), 2);
    EXPECT_TRUE(r.nulo(0, "DataPagamento"));
    EXPECT_EQ(r.texto(0, "Pagamento"), "NAO");
    // With the default single-instalment option left on, ParcelaUnica is "1" and NumeroParcela is
    // NULL.
    EXPECT_EQ(r.texto(0, "ParcelaUnica"), "1");
    EXPECT_TRUE(r.nulo(0, "NumeroParcela"));
    EXPECT_EQ(r.data(1, "DataPagamento"), QDate(2026, 1, 12));
    EXPECT_EQ(r.texto(1, "NumeroDocumento"), "");
    EXPECT_EQ(r.texto(1, "TipoDocumento"), "OUTROS");
    EXPECT_EQ(w.itens->rowCount(), 2);

    // "FATURA" with no number is refused.
    clica(&w, "cmdIncluir");
    preencheValido(w);
    // Index 2 is "FATURA", which requires a document number.
    w.cboTipoDocumento->setCurrentIndex(2);
    w.txtNumeroDocumento->clear();
    clica(&w, "cmdOK");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{" O preenchimento do número de documento é obrigatório!"});
    // Leaves the refused insertion without writing it.
    clica(&w, "cmdCancelar");

    // Alter the first: No leaves the row; Yes rewrites it.
    clicaLinha(w, 0);
    EXPECT_EQ(w.OptDataPagamento[1]->isChecked(), true);
    clica(&w, "cmdAlterar");
    w.TxtOrdenador->setText("MARIA");
    mensagens->limpa();
    // The confirmation is answered No: the window stays in mode "A" with OK shown, and the table
    // keeps "JOSE".
    mensagens->respostas = {Resposta::Nao};
    clica(&w, "cmdOK");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Confirma alteração para esse item ?"});
    EXPECT_EQ(mensagens->mostradas[0].titulo, "ATENÇÃO");
    EXPECT_EQ(w.modo(), "A");
    EXPECT_TRUE(w.cmdOK->isVisible());
    EXPECT_EQ(documentos().texto(0, "Ordenador"), "JOSE");
    // The same OK answered Yes rewrites the row but keeps its item number.
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdOK");
    r = documentos();
    EXPECT_EQ(r.texto(0, "Ordenador"), "MARIA");
    EXPECT_EQ(r.inteiro(0, "NumeroItem"), 1);
    EXPECT_EQ(w.itens->texto(0, ModeloDocumentos::Ordenador), "MARIA");
    EXPECT_EQ(w.modo(), "");

    // Esc while altering closes and keeps the row.
    clica(&w, "cmdAlterar");
    w.TxtOrdenador->setText("OUTRO");
    // Esc closes the window even in mode "A", and the typed "OUTRO" is discarded.
    QTest::keyClick(w.TxtOrdenador, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(documentos().texto(0, "Ordenador"), "MARIA");

    // Delete both: the list ends empty with Alter and Delete off.
    FrmLancamento outra(7, 1);
    teste::mostra(outra);
    for (int i = 0; i < 2; ++i) {
        mensagens->limpa();
        mensagens->respostas = {Resposta::Sim};
        // F4 on the list asks for confirmation and deletes the selected document. After each
        // deletion another row is selected, so two presses delete both.
        QTest::keyClick(outra.lvwItensContrato, Qt::Key_F4);
        EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Confirma a exclusão?"});
    }
    EXPECT_EQ(documentos().quantidade(), 0);
    // Deleting contract 7's documents leaves the row of contract 8 alone.
    EXPECT_EQ(documentos(8).quantidade(), 1);
    EXPECT_EQ(outra.itens->rowCount(), 0);
    // An empty list turns Alterar and Excluir off again.
    EXPECT_FALSE(outra.cmdAlterar->isEnabled());
    EXPECT_FALSE(outra.cmdExcluir->isEnabled());
}

TEST_P(LancamentosNosMotores, ValorQueNaoENumeroAvisaENadaGrava)
{
    // Not a number: the message, nothing written.
    FrmLancamento w(7, 1);
    teste::mostra(w);
    clica(&w, "cmdIncluir");
    // "12,3,4" has two decimal commas. Both inputs must be refused at OK with focus on the value
    // and nothing written.
    for (const char *valor : {"DOZE REAIS", "12,3,4"}) {
        mensagens->limpa();
        preencheValido(w);
        w.txtValorDocumento->setText(QString::fromUtf8(valor));
        clica(&w, "cmdOK");
        EXPECT_EQ(mensagens->textosMostrados(), QStringList{"O valor do documento não é um número válido."}) << valor;
        EXPECT_EQ(foco(), w.txtValorDocumento) << valor;
        EXPECT_EQ(w.modo(), "I");
        EXPECT_TRUE(w.cmdOK->isVisible());
        EXPECT_EQ(documentos().quantidade(), 0) << valor;
    }
    // Below zero or beyond the field's largest amount is odd, not malformed: stored as typed
    // (and listed among the values to review).
    const struct {
        const char *digitado;
        qint64 centavos;
    } odd[] = {{"-5,00", -500}, {"100.000.000.000,00", 10000000000000}};
    for (const auto &v : odd) {
        mensagens->limpa();
        preencheValido(w);
        w.txtValorDocumento->setText(QString::fromUtf8(v.digitado));
        clica(&w, "cmdOK");
        EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
        EXPECT_EQ(w.modo(), "") << v.digitado;
        const auto r = documentos();
        ASSERT_GE(r.quantidade(), 1);
        // The last row by NumeroItem is the document written in this round.
        EXPECT_EQ(r.inteiro(r.quantidade() - 1, "ValorDocumento"), v.centavos) << v.digitado;
        // Starts the next insertion. preencheValido then overwrites the fields, and only the value
        // differs.
        clica(&w, "cmdIncluir");
    }
}

TEST_P(LancamentosNosMotores, RegrasDosCampos)
{
    FrmLancamento w(7, 1);
    teste::mostra(w);
    clica(&w, "cmdIncluir");

    // With a kind chosen, moving the focus away from the combo later shows no "(Nenhum)" warning
    // that would disturb the message checks.
    w.cboTipoDocumento->setCurrentIndex(1);   // so that leaving it says nothing here

    // Instalments: four digits, "/", four digits; letters change nothing.
    w.OptNumeroparcelas[0]->setChecked(true);
    EXPECT_TRUE(w.TxtNumeroParcelas->isVisible());
    w.TxtNumeroParcelas->setFocus();
    // The mask keeps only digits and places the slash itself, so "0001a0012x" becomes "0001/0012".
    QTest::keyClicks(w.TxtNumeroParcelas, "0001a0012x");
    EXPECT_EQ(w.TxtNumeroParcelas->text(), "0001/0012");

    // The value is formatted when left.
    const struct {
        const char *digitado, *mostrado;
    } valores[] = {{"1500", "1.500,00"}, {"1234,5", "1.234,50"}, {"0,5", "0,50"}, {"abc", "abc"}};
    for (const auto &v : valores) {
        w.txtValorDocumento->setFocus();
        w.txtValorDocumento->setText(v.digitado);
        // Return formats the value and moves the focus to the due date, in the same way as leaving
        // the field.
        QTest::keyClick(w.txtValorDocumento, Qt::Key_Return);
        EXPECT_EQ(w.txtValorDocumento->text(), v.mostrado) << v.digitado;
        EXPECT_EQ(foco(), w.txtDataVencimento);
    }

    // CNPJ/CPF: digits while editing, checked and formatted when left.
    w.MaskEdCnpjCpf->setFocus();
    // One check digit differs from a number accepted elsewhere, so leaving the field shows the
    // message and keeps the focus there.
    w.MaskEdCnpjCpf->setText("52998224724");
    QTest::keyClick(w.MaskEdCnpjCpf, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{" Número de inscrição no CNPJ/CPF inválido!"});
    EXPECT_EQ(foco(), w.MaskEdCnpjCpf);
    mensagens->limpa();
    w.MaskEdCnpjCpf->clear();
    // While editing, non-digits are dropped, so the masked text typed keeps only its 14 digits.
    QTest::keyClicks(w.MaskEdCnpjCpf, "11.222a333/0001-81");
    EXPECT_EQ(w.MaskEdCnpjCpf->text(), "11222333000181");
    QTest::keyClick(w.MaskEdCnpjCpf, Qt::Key_Tab);
    EXPECT_EQ(w.MaskEdCnpjCpf->text(), "11.222.333/0001-81");
    // Coming back into the field shows the bare digits again, all selected so that typing replaces
    // them.
    w.MaskEdCnpjCpf->setFocus();
    EXPECT_EQ(w.MaskEdCnpjCpf->text(), "11222333000181");
    EXPECT_EQ(w.MaskEdCnpjCpf->selectedText(), "11222333000181");
    // Accepted with no message and formatted like any 14-digit number.
    w.MaskEdCnpjCpf->setText("99999999999999");
    QTest::keyClick(w.MaskEdCnpjCpf, Qt::Key_Return);
    EXPECT_EQ(w.MaskEdCnpjCpf->text(), "99.999.999/9999-99");
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();

    // Text fields: apostrophe becomes "´", ";" is refused with a message.
    w.txtFornecedor->setFocus();
    // Letters are uppercased and the apostrophe becomes "´". The ";" is dropped and the supplier
    // field reports it with a message.
    QTest::keyClicks(w.txtFornecedor, "d'avila;");
    EXPECT_EQ(w.txtFornecedor->text(), "D´AVILA");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Caracter inválido."});
    mensagens->limpa();
    w.txtNumeroDocumento->setFocus();
    // The document number drops both the apostrophe and the ";" silently: "nf'1;2" becomes "NF12"
    // with no message.
    QTest::keyClicks(w.txtNumeroDocumento, "nf'1;2");
    EXPECT_EQ(w.txtNumeroDocumento->text(), "NF12");
    EXPECT_TRUE(mensagens->mostradas.empty());

    // Leaving the document kind on "(Nenhum)" warns and moves on all the same.
    w.cboTipoDocumento->setCurrentIndex(0);
    w.cboTipoDocumento->setFocus();
    // Return on "(Nenhum)" warns but still moves the focus on to the document number.
    QTest::keyClick(w.cboTipoDocumento, Qt::Key_Return);
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"O tipo de documento deve ser selecionado!"});
    EXPECT_EQ(foco(), w.txtNumeroDocumento);
    w.cboTipoDocumento->setCurrentIndex(1);
    mensagens->limpa();

    // Dates: slashes while typing, letters dropped; Enter in an empty payment date.
    w.Txtdatadocumento->setFocus();
    // Letters are dropped and slashes inserted, so "01a012003" becomes "01/01/2003".
    QTest::keyClicks(w.Txtdatadocumento, "01a012003");
    EXPECT_EQ(w.Txtdatadocumento->text(), "01/01/2003");
    w.TxtDataPagamento->setFocus();
    // Return in an empty payment date jumps to the "não houve pagamento" option. With a date
    // filled in, it jumps to the instalment options instead.
    QTest::keyClick(w.TxtDataPagamento, Qt::Key_Return);
    EXPECT_EQ(foco(), w.OptDataPagamento[1]);
    w.TxtDataPagamento->setFocus();
    QTest::keyClicks(w.TxtDataPagamento, "05012003");
    QTest::keyClick(w.TxtDataPagamento, Qt::Key_Return);
    EXPECT_EQ(foco(), w.OptNumeroparcelas[1]);
    // Hiding and showing the payment date keeps what was typed in it.
    w.OptDataPagamento[1]->setChecked(true);
    EXPECT_FALSE(w.TxtDataPagamento->isVisible());
    w.OptDataPagamento[0]->setChecked(true);
    EXPECT_TRUE(w.TxtDataPagamento->isVisible());
    EXPECT_EQ(w.TxtDataPagamento->text(), "05/01/2003");

    // F1 in the payment date and a click on its frame open help topic 100; the button opens
    // the "Exigibilidades" document.
    QTest::keyClick(w.TxtDataPagamento, Qt::Key_F1);
    QTest::mouseClick(w.FrmDataPagamento, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(w.SSCommand1, Qt::LeftButton);
    // Exactly three URLs have been recorded: nothing before this point opened a document.
    ASSERT_EQ(abertos.size(), 3);
    EXPECT_EQ(abertos[0].fragment(), "topico100");
    EXPECT_EQ(abertos[1].fragment(), "topico100");
    EXPECT_EQ(QFileInfo(abertos[2].toLocalFile()).fileName(), "Exigibilidades.html");

    // The justification exists only with its publication date. From the officer's field the
    // keyboard goes to its page and lands on the date.
    w.TxtOrdenador->setFocus();
    // Ctrl+Tab switches to the justification page and puts the focus on its publication date.
    QTest::keyClick(w.TxtOrdenador, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.SSTab1->currentIndex(), 1);
    EXPECT_EQ(foco(), w.txtDataPublicacaoJustificativa);
    // The justification stays disabled until a publication date is typed.
    EXPECT_FALSE(w.txtJustificativas->isEnabled());
    QTest::keyClicks(w.txtDataPublicacaoJustificativa, "01022026");
    EXPECT_TRUE(w.txtJustificativas->isEnabled());
    // Leaving the date with Return records "SIM" in Module1::FlagDataPublicacao and moves the
    // focus to the justification.
    QTest::keyClick(w.txtDataPublicacaoJustificativa, Qt::Key_Return);
    EXPECT_EQ(Module1::FlagDataPublicacao, "SIM");
    EXPECT_EQ(foco(), w.txtJustificativas);
    QTest::keyClicks(w.txtJustificativas, "atraso d'agua");
    QTest::keyClick(w.txtJustificativas, Qt::Key_Return);
    // The justification follows the text-field rule: uppercase, with the apostrophe replaced.
    EXPECT_EQ(w.txtJustificativas->toPlainText(), "ATRASO D´AGUA");
    // Emptying the date disables the justification again and erases its text.
    w.txtDataPublicacaoJustificativa->clear();
    EXPECT_FALSE(w.txtJustificativas->isEnabled());
    EXPECT_TRUE(w.txtJustificativas->toPlainText().isEmpty());
}

TEST_P(LancamentosNosMotores, ListaMostraGuardadosEOrdenaPorVencimento)
{
    // Stored out of due-date order, with the process kinds in mixed case.
    insere(1, "LICITAÇÃO", "99999999999999", "2027-01-05");
    insere(2, "Despesas", "52998224725", "2026-12-20");
    insere(3, "Contrato", "11222333000181", "2026-02-01");
    FrmLancamento w(7, 1);
    teste::mostra(w);
    // Loaded in due-date order; the first row shown.
    EXPECT_EQ(w.itens->texto(0, ModeloDocumentos::DataVencimento), "01/02/2026");
    EXPECT_EQ(w.CboTipoProcesso->currentText(), "Contrato");
    // The process kind can only be chosen in insertion or alteration mode.
    EXPECT_FALSE(w.CboTipoProcesso->isEnabled());
    // DtVenc is the hidden column. It must stay hidden.
    EXPECT_EQ(w.lvwItensContrato->header()->isSectionHidden(ModeloDocumentos::DtVenc), true);
    EXPECT_EQ(w.lvwItensContrato->columnWidth(ModeloDocumentos::Fornecedor), 2500 / 15);

    clicaLinha(w, 2);
    // Row 2 is item 1. Its stored "LICITAÇÃO" selects the combo entry "Licitação".
    EXPECT_EQ(w.CboTipoProcesso->currentText(), "Licitação");
    EXPECT_EQ(w.MaskEdCnpjCpf->text(), "99.999.999/9999-99");
    EXPECT_EQ(w.itens->texto(2, ModeloDocumentos::CnpjCpf), "99.999.999/9999-99");
    // Eleven digits are shown with the CPF mask, and fourteen with the CNPJ mask.
    EXPECT_EQ(w.itens->texto(1, ModeloDocumentos::CnpjCpf), "529.982.247-25");
    EXPECT_TRUE(w.OptDataPagamento[1]->isChecked());

    auto *cabecalho = w.lvwItensContrato->header();
    const auto clicaCabecalho = [&](int coluna) {
        // Clicks 10 pixels inside the section, at half the header's height, as a user would click
        // the header.
        QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {},
                          QPoint(cabecalho->sectionViewportPosition(coluna) + 10, cabecalho->height() / 2));
    };
    auto vencimentos = [&] {
        QStringList l;
        for (int i = 0; i < w.itens->rowCount(); ++i)
            l << w.itens->texto(i, ModeloDocumentos::DataVencimento);
        return l;
    };
    // Clicking another column first makes the next click on DataVencimento start in ascending
    // order. A second click on the same column reverses it.
    clicaCabecalho(ModeloDocumentos::Fornecedor);
    clicaCabecalho(ModeloDocumentos::DataVencimento);
    EXPECT_EQ(vencimentos(), (QStringList{"01/02/2026", "20/12/2026", "05/01/2027"}));
    clicaCabecalho(ModeloDocumentos::DataVencimento);
    EXPECT_EQ(vencimentos(), (QStringList{"05/01/2027", "20/12/2026", "01/02/2026"}));
    // Sorted by the text, "05/01/2027" would come first: the hidden key is what sorts.
    clicaCabecalho(ModeloDocumentos::Fornecedor);
    clicaCabecalho(ModeloDocumentos::DataVencimento);
    EXPECT_EQ(vencimentos().first(), "01/02/2026");
    // The selected row keeps showing its own document after sorting.
    EXPECT_EQ(w.CboTipoProcesso->currentText(), "Licitação");
    EXPECT_EQ(w.itens->texto(w.linhaSelecionada(), ModeloDocumentos::TipoProcesso), "LICITAÇÃO");
}

TEST_P(LancamentosNosMotores, ExigibilidadeSemDocumentos)
{
    // Contract 8 has no documents of its own in this fixture, because insere was not called.
    FrmLancamento w(8, 1);
    teste::mostra(w);
    EXPECT_EQ(w.itens->rowCount(), 0);
    EXPECT_FALSE(w.cmdAlterar->isEnabled());
    EXPECT_FALSE(w.cmdExcluir->isEnabled());
    // With no document to show, the fields are disabled and empty.
    EXPECT_FALSE(w.Txtnumeroprocesso->isEnabled());
    EXPECT_TRUE(w.Txtnumeroprocesso->text().isEmpty());
    // F3 and F4 (alter and delete) do nothing on an empty list, and show no message.
    QTest::keyClick(&w, Qt::Key_F3);
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(w.modo(), "");
    EXPECT_TRUE(mensagens->mostradas.empty());
    // F2 starts an insertion just as Incluir does, with the focus on the process kind.
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.modo(), "I");
    EXPECT_EQ(foco(), w.CboTipoProcesso);
    EXPECT_TRUE(w.cmdOK->isVisible());
    // Esc during an insertion closes the window without writing.
    QTest::keyClick(w.CboTipoProcesso, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(documentos(8).quantidade(), 0);
}

namespace {

// "&OK" by its key: the focus stays where it is; the button answers after a short animation.
void okPelaTecla(QWidget *comFoco)
{
    // Alt+O through teste::atalho, sent to the widget that has the focus, so that the field's
    // leaving rule runs before the save.
    teste::atalho(comFoco, Qt::Key_O);
}

} // namespace

TEST_P(LancamentosNosMotores, PrimeiroDocumentoDaListaVaziaEOSelecionadoDeF3EF4)
{
    // Contract 8 starts empty, so the saved document is the first row of the list.
    FrmLancamento w(8, 1);
    teste::mostra(w);
    QTest::keyClick(&w, Qt::Key_F2);
    preencheValido(w);
    w.TxtOrdenador->setFocus();
    okPelaTecla(w.TxtOrdenador);
    ASSERT_EQ(documentos(8).quantidade(), 1);
    // The first document saved into an empty list becomes the selected row and is shown in the
    // fields.
    EXPECT_EQ(w.linhaSelecionada(), 0);
    EXPECT_EQ(w.Txtnumeroprocesso->text(), "PROC-1");

    // F3, a change, OK by Enter on the focused button, Yes: the row is rewritten.
    QTest::keyClick(w.lvwItensContrato, Qt::Key_F3);
    ASSERT_EQ(w.modo(), "A");
    w.TxtOrdenador->setText("MARIA");
    w.cmdOK->setFocus();
    mensagens->respostas = {Resposta::Sim};
    // Return on the focused OK button saves just as a click does. The confirmation is answered
    // Yes.
    QTest::keyClick(w.cmdOK, Qt::Key_Return);
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Confirma alteração para esse item ?"});
    EXPECT_EQ(documentos(8).texto(0, "Ordenador"), "MARIA");
    EXPECT_EQ(w.itens->texto(0, ModeloDocumentos::Ordenador), "MARIA");
    EXPECT_EQ(w.linhaSelecionada(), 0);

    // F4, Yes: the row is gone.
    mensagens->respostas = {Resposta::Sim};
    // F4 with Yes deletes the only row and empties the list.
    QTest::keyClick(w.lvwItensContrato, Qt::Key_F4);
    EXPECT_EQ(documentos(8).quantidade(), 0);
    EXPECT_EQ(w.itens->rowCount(), 0);
}

TEST_P(LancamentosNosMotores, OkPorTeclaOuMouseAplicaARegraDoCampoQueSeDeixa)
{
    const struct {
        // A pointer to a QLineEdit member, so that each case can name the field it types into.
        QLineEdit *FrmLancamento::*campo;
        const char *valor, *mensagem;
    } casos[] = {
        {&FrmLancamento::MaskEdCnpjCpf, "52998224724", " Número de inscrição no CNPJ/CPF inválido!"},
        {&FrmLancamento::MaskEdCnpjCpf, "5299822", "Número de digitos para o CNPJ/CPF não foi o esperado!"},
        {&FrmLancamento::txtDataVencimento, "01/01/1899", "Ano inválido !"},
        {&FrmLancamento::txtDataVencimento, "31/12/1900", "Ano inválido !"},
        {&FrmLancamento::Txtdatadocumento, "31/02/2026", "Data inválida !"},
        {&FrmLancamento::TxtDataPagamento, "1/2/2026", "A data deve estar no \nformato: dd/MM/aaaa"},
    };
    FrmLancamento w(7, 1);
    teste::mostra(w);
    // Each case runs twice: first saved with Alt+O while the field still has the focus, then with
    // a mouse click on OK.
    for (const bool pelaTecla : {true, false}) {
        for (const auto &c : casos) {
            QLineEdit *campo = w.*(c.campo);
            clica(&w, "cmdIncluir");
            preencheValido(w);
            campo->setFocus();
            campo->setText(QString::fromUtf8(c.valor));
            mensagens->limpa();
            if (pelaTecla)
                okPelaTecla(campo);
            else
                clica(&w, "cmdOK");
            // Lets any queued leaving rule and its message run before the checks.
            QApplication::processEvents();
            const std::string caso = std::string(c.valor) + (pelaTecla ? " (Alt+O)" : " (mouse)");
            EXPECT_EQ(mensagens->textosMostrados(), QStringList{QString::fromUtf8(c.mensagem)}) << caso;
            // The refused field gets the focus back, the window stays in mode "I" and nothing is
            // written.
            EXPECT_EQ(foco(), campo) << caso;
            EXPECT_EQ(w.modo(), "I") << caso;
            EXPECT_EQ(documentos().quantidade(), 0) << caso;
            // Cancels so that the next case starts a fresh insertion.
            clica(&w, "cmdCancelar");
        }
    }

    // A date that was never left by its field is judged by the same rule at OK.
    clica(&w, "cmdIncluir");
    preencheValido(w);
    w.txtDataVencimento->setText("01/01/1899");
    // The focus is on another field, so the due date's own leaving rule never runs. The check at
    // OK shows its own message instead.
    w.txtFornecedor->setFocus();
    mensagens->limpa();
    clica(&w, "cmdOK");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"A data de vencimento não é uma data válida."});
    EXPECT_EQ(foco(), w.txtDataVencimento);
    EXPECT_EQ(documentos().quantidade(), 0);

    // A value with three decimals left by Alt+O is rounded as its field shows it, and saved.
    w.txtDataVencimento->setText("01/01/1901");
    w.txtValorDocumento->setFocus();
    // 10,555 is 1055.5 cents, which the field rounds to 10,56, so 1056 is stored.
    w.txtValorDocumento->setText("10,555");
    mensagens->limpa();
    okPelaTecla(w.txtValorDocumento);
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
    ASSERT_EQ(documentos().quantidade(), 1);
    EXPECT_EQ(documentos().inteiro(0, "ValorDocumento"), 1056);
    // The due date set above, with year 1901, now passes.
    EXPECT_EQ(documentos().data(0, "DataVencimento"), QDate(1901, 1, 1));
}

TEST_P(LancamentosNosMotores, FlagDaPublicacaoRegistraCadaSaidaDoCampo)
{
    FrmLancamento w(7, 1);
    teste::mostra(w);
    // Towards "&Cancelar". Ctrl+Tab brings the page and its first field.
    clica(&w, "cmdIncluir");
    // Ctrl+Tab from the first field also reaches the publication date.
    QTest::keyClick(w.CboTipoProcesso, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.SSTab1->currentIndex(), 1);
    ASSERT_EQ(foco(), w.txtDataPublicacaoJustificativa);
    QTest::keyClicks(w.txtDataPublicacaoJustificativa, "01022026");
    // A mouse click on Cancelar leaves the date field too, and with a date typed the flag becomes
    // "SIM".
    clica(&w, "cmdCancelar");
    EXPECT_EQ(Module1::FlagDataPublicacao, "SIM");

    // Towards "&Cancelar" by its key, with the date emptied.
    clica(&w, "cmdIncluir");
    QTest::keyClick(w.CboTipoProcesso, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(foco(), w.txtDataPublicacaoJustificativa);
    QTest::keyClicks(w.txtDataPublicacaoJustificativa, "0102");
    w.txtDataPublicacaoJustificativa->clear();
    // Alt+C cancels the insertion. Leaving the emptied date records "NÃO".
    teste::atalho(w.txtDataPublicacaoJustificativa, Qt::Key_C);
    EXPECT_EQ(w.modo(), "");
    EXPECT_EQ(Module1::FlagDataPublicacao, "NÃO");
    // The flag is reset to "SIM" so that the next case has to change it again.
    Module1::FlagDataPublicacao = QStringLiteral("SIM");

    // Towards Esc, with the date emptied.
    clica(&w, "cmdIncluir");
    w.SSTab1->setCurrentIndex(1);
    w.txtDataPublicacaoJustificativa->setFocus();
    w.txtDataPublicacaoJustificativa->setText("01/02/2026");
    w.txtDataPublicacaoJustificativa->clear();
    // Esc closes the window, but leaving the emptied date still records "NÃO".
    QTest::keyClick(w.txtDataPublicacaoJustificativa, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Module1::FlagDataPublicacao, "NÃO");
}

TEST_P(LancamentosNosMotores, GravaEAlteraCadaColunaComSeuValor)
{
    // Every field a value of its own, so that two columns swapped in a statement show.
    auto preencheTudo = [](FrmLancamento &w, int n) {
        const QString s = QString::number(n);
        // Process index 3 gives "Licitação" and index 2 gives "Despesas"; document index 1 gives
        // "NOTA FISCAL" and index 2 gives "FATURA".
        w.CboTipoProcesso->setCurrentIndex(n == 1 ? 3 : 2);
        w.Txtnumeroprocesso->setText("PROC-" + s);
        w.txtFornecedor->setText("FORNECEDOR " + s);
        w.MaskEdCnpjCpf->setText(n == 1 ? "11222333000181" : "52998224725");
        w.cboTipoDocumento->setCurrentIndex(n == 1 ? 1 : 2);
        w.txtNumeroDocumento->setText("DOC-" + s);
        w.Txtdatadocumento->setText(QString("0%1/03/2026").arg(n));
        // For n=1 this types "1.234,51", which is 123451 cents. For n=2 it types "2.234,52", which
        // is 223452 cents. Both match n*100000+23450+n.
        w.txtValorDocumento->setText(QString("%1.234,5%1").arg(n));
        w.txtDataVencimento->setText(QString("1%1/04/2026").arg(n));
        w.OptDataPagamento[0]->setChecked(true);
        w.TxtDataPagamento->setText(QString("2%1/05/2026").arg(n));
        w.OptNumeroparcelas[0]->setChecked(true);
        w.TxtNumeroParcelas->setText(QString("000%1/0012").arg(n));
        w.TxtOrdenador->setText("ORDENADOR " + s);
        // The justification page must be showing for its fields to take the focus.
        w.SSTab1->setCurrentIndex(1);
        w.txtDataPublicacaoJustificativa->setFocus();
        w.txtDataPublicacaoJustificativa->setText(QString("0%1/06/2026").arg(n));
        w.txtJustificativas->setFocus();   // leaving the date records the flag
        w.txtJustificativas->setPlainText("JUSTIFICATIVA " + s);
    };
    // Compares each column as text, so dates are given in the ISO form the row returns. NULL is
    // expected only for Pagamento and ParcelaUnica.
    auto confere = [this](int n) {
        const QString s = QString::number(n);
        const auto r = documentos();
        // An alteration must rewrite the same row, not add a second one.
        ASSERT_EQ(r.quantidade(), 1);
        const std::pair<const char *, QVariant> esperado[] = {
            {"NumeroItem", 1},
            {"NumeroLancamento", 7},
            {"CodigoOrgao", 1},
            {"TipoProcesso", n == 1 ? "Licitação" : "Despesas"},
            {"NumeroProcesso", "PROC-" + s},
            {"Fornecedor", "FORNECEDOR " + s},
            {"CnpjCpf", n == 1 ? "11222333000181" : "52998224725"},
            {"TipoDocumento", n == 1 ? "NOTA FISCAL" : "FATURA"},
            {"NumeroDocumento", "DOC-" + s},
            {"ValorDocumento", n * 100000 + 23450 + n},
            {"DataDocumento", QString("2026-03-0%1").arg(n)},
            {"DataVencimento", QString("2026-04-1%1").arg(n)},
            {"DataPagamento", QString("2026-05-2%1").arg(n)},
            {"Pagamento", QVariant()},
            {"NumeroParcela", QString("000%1/0012").arg(n)},
            {"ParcelaUnica", QVariant()},
            {"Ordenador", "ORDENADOR " + s},
            {"DataPublicacaoJustificativa", QString("2026-06-0%1").arg(n)},
            {"flagDataPublicacaoJustificativa", "SIM"},
            {"TextoJustificativa", "JUSTIFICATIVA " + s},
        };
        for (const auto &[coluna, valor] : esperado) {
            const QVariant lido = r.valor(0, QString::fromLatin1(coluna));
            if (valor.isNull())
                EXPECT_TRUE(lido.isNull()) << coluna;
            else
                EXPECT_EQ(lido.toString(), valor.toString()) << coluna;
        }
    };
    FrmLancamento w(7, 1);
    teste::mostra(w);
    clica(&w, "cmdIncluir");
    preencheTudo(w, 1);
    clica(&w, "cmdOK");
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
    confere(1);

    clica(&w, "cmdAlterar");
    preencheTudo(w, 2);
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdOK");
    // Every column now holds the n=2 value, which shows the UPDATE sets each column from its own
    // field.
    confere(2);
}

TEST_P(LancamentosNosMotores, ListaOrdenaTextoComoLeitorBrasileiroEValoresPeloValor)
{
    insere(1, "Contrato", "11222333000181", "2026-01-01");
    insere(2, "Contrato", "11222333000181", "2026-01-02");
    insere(3, "Contrato", "11222333000181", "2026-01-03");
    insere(4, "Contrato", "11222333000181", "2026-01-04");
    const struct {
        int item;
        const char *fornecedor;
        int valor;
    } linhas[] = {{1, "ZONA SUL", 99900}, {2, "ÁGUAS CLARAS", 100000}, {3, "aguas mansas", 5}, {4, "ÉPOCA", 100}};
    for (const auto &l : linhas)
        banco().executa(QStringLiteral("UPDATE ItensContrato SET Fornecedor = ?, ValorDocumento = ? WHERE NumeroItem = ?"),
                        {QString::fromUtf8(l.fornecedor), l.valor, l.item});
    FrmLancamento w(7, 1);
    teste::mostra(w);
    auto coluna = [&](int c) {
        QStringList l;
        for (int i = 0; i < w.itens->rowCount(); ++i)
            l << w.itens->texto(i, c);
        return l;
    };
    // Sorts through the model, not the header. Ascending order is expected.
    w.itens->sort(ModeloDocumentos::Fornecedor);
    EXPECT_EQ(coluna(ModeloDocumentos::Fornecedor),
              (QStringList{"ÁGUAS CLARAS", "aguas mansas", "ÉPOCA", "ZONA SUL"}));
    w.itens->sort(ModeloDocumentos::Valor);
    // A text sort would put "1.000,00" before "999,00". The order by cents keeps it last.
    EXPECT_EQ(coluna(ModeloDocumentos::Valor), (QStringList{"0,05", "1,00", "999,00", "1.000,00"}));
}

TEST_P(LancamentosNosMotores, ListaLongaBuscaAsLinhasAoRolarEEditaLinhasDistantes)
{
    // 2,000 documents with due dates out of the order they were stored in.
    const int n = 2000;
    {
        // The 2,000 inserts go into one transaction, which is committed below.
        store::Transacao t(banco());
        for (int i = 1; i <= n; ++i)
            banco().executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, "
                                           "TipoProcesso, NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, "
                                           "NumeroDocumento, ValorDocumento, DataDocumento, DataVencimento, "
                                           "Pagamento, ParcelaUnica, Ordenador) VALUES (?, 7, 1, 'Contrato', 'P', ?, "
                                           "'11222333000181', 'NOTA FISCAL', ?, ?, '2026-01-01', ?, 'NAO', '1', 'ORD')"),
                            {i, QStringLiteral("FORNECEDOR %1").arg(i % 37), QStringLiteral("D%1").arg(i), i * 7 % 1000,
                             QDate(2020, 1, 1).addDays(i * 7919 % 1999).toString(Qt::ISODate)});
        t.confirmar();
    }
    // The document at a row of the due-date order, as the database sees it.
    auto numeroNaOrdem = [&](int linha) {
        // Uses the same tie-breaker as the list, so documents due on the same day come in the same
        // order in both.
        return banco()
            .consulta(QStringLiteral("SELECT NumeroDocumento FROM ItensContrato WHERE NumeroLancamento = 7 "
                                     "ORDER BY DataVencimento, %1 LIMIT 1 OFFSET ?")
                          .arg(store::desempateDosDocumentos(banco())),
                      {linha})
            .texto(0, "NumeroDocumento");
    };
    FrmLancamento w(7, 1);
    teste::mostra(w);
    // Only the first rows are given to the list; the rest come as it scrolls.
    const int antes = w.itens->rowCount();
    // One fetch step has been loaded, but not the whole list.
    EXPECT_GE(antes, ModeloDocumentos::Passo);
    EXPECT_LT(antes, n);
    EXPECT_EQ(w.txtNumeroDocumento->text(), numeroNaOrdem(0));

    // A row not yet fetched is selected and shown.
    ASSERT_LT(antes, 900);
    // Selecting row 900 makes the model fetch up to that row first.
    w.selecionaLinha(900);
    EXPECT_GT(w.itens->rowCount(), 900);
    EXPECT_EQ(w.linhaSelecionada(), 900);
    EXPECT_EQ(w.txtNumeroDocumento->text(), numeroNaOrdem(900));

    // Altered in the middle of the list: the row shows the new supplier, in place.
    const QString alterado = w.txtNumeroDocumento->text();
    clica(&w, "cmdAlterar");
    w.txtFornecedor->setText("ÚLTIMA FORNECEDORA");
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdOK");
    // The altered row keeps index 900 and its document number. Only the supplier changes.
    EXPECT_EQ(w.itens->texto(900, ModeloDocumentos::Fornecedor), "ÚLTIMA FORNECEDORA");
    EXPECT_EQ(w.itens->texto(900, ModeloDocumentos::NumeroDocumento), alterado);

    // Deleted in the middle: the next document takes its row.
    const QString seguinte = numeroNaOrdem(901);
    mensagens->respostas = {Resposta::Sim};
    // Deleting row 900 shifts the next document into that row, and it becomes the selected
    // document.
    clica(&w, "cmdExcluir");
    EXPECT_EQ(w.linhaSelecionada(), 900);
    EXPECT_EQ(w.txtNumeroDocumento->text(), seguinte);
    EXPECT_EQ(banco().consulta(QStringLiteral("SELECT COUNT(*) AS N FROM ItensContrato WHERE NumeroDocumento = ?"),
                               {alterado}).inteiro(0, "N"), 0);

    // Included while the end of the list is not read: it comes in its place (the latest due
    // date, the end) when the list gets there; the selection stays where it was.
    ASSERT_TRUE(w.itens->canFetchMore({}));
    clica(&w, "cmdIncluir");
    preencheValido(w);
    w.txtNumeroDocumento->setText("NOVO-1");
    clica(&w, "cmdOK");
    // The new document is not placed among the loaded rows, so the selection and the fields stay
    // on the same document.
    EXPECT_EQ(w.linhaSelecionada(), 900);
    EXPECT_EQ(w.txtNumeroDocumento->text(), seguinte);
    // Reads to the end. With 2000 - 1 + 1 rows, NOVO-1 is last, because its due date of 2026-01-10
    // is later than any scattered date, which are at most 1998 days after 2020-01-01.
    w.itens->garanteLinha(n);
    EXPECT_EQ(w.itens->rowCount(), n);
    EXPECT_FALSE(w.itens->canFetchMore({}));
    EXPECT_EQ(w.itens->texto(n - 1, ModeloDocumentos::NumeroDocumento), "NOVO-1");
    // Included with every row read, it is in its place at once: here in the middle, after the
    // documents due the same day.
    clica(&w, "cmdIncluir");
    preencheValido(w);
    w.txtNumeroDocumento->setText("NOVO-2");
    // A due date of 2021-05-15, a day that stored documents may share.
    w.txtDataVencimento->setText(QDate(2020, 1, 1).addDays(500).toString("dd/MM/yyyy"));
    clica(&w, "cmdOK");
    EXPECT_EQ(w.itens->rowCount(), n + 1);
    // NOVO-2 comes after every other document due on or before that day, so its row index equals
    // their count.
    const int meio = int(banco()
                             .consulta(QStringLiteral("SELECT COUNT(*) AS N FROM ItensContrato WHERE NumeroLancamento = 7 "
                                                      "AND DataVencimento <= '2021-05-15' AND NumeroDocumento <> 'NOVO-2'"))
                             .inteiro(0, "N"));
    EXPECT_EQ(QDate(2020, 1, 1).addDays(500), QDate(2021, 5, 15));
    EXPECT_EQ(w.itens->texto(meio, ModeloDocumentos::NumeroDocumento), "NOVO-2");

    // Sorted by a header in the database: every row in the order of the values, the selected
    // document still selected wherever it now stands.
    const QString selecionado = w.txtNumeroDocumento->text();
    // The header signal makes the model sort in the database and select the same document again
    // after reading rows.
    w.lvwItensContrato->header()->sectionClicked(ModeloDocumentos::Valor);
    QApplication::processEvents();
    ASSERT_GE(w.linhaSelecionada(), 0);
    EXPECT_EQ(w.itens->texto(w.linhaSelecionada(), ModeloDocumentos::NumeroDocumento), selecionado);
    w.itens->garanteLinha(n);
    ASSERT_EQ(w.itens->rowCount(), n + 1);
    qint64 anterior = -1;
    for (int i = 0; i <= n; ++i) {
        // Parses the shown value back to cents, to check that the order is by amount.
        const qint64 valor = *store::centavosDeTexto(w.itens->texto(i, ModeloDocumentos::Valor));
        ASSERT_LE(anterior, valor) << i;
        anterior = valor;
    }
    w.lvwItensContrato->header()->sectionClicked(ModeloDocumentos::Valor);
    // A second click sorts descending. Both new documents are worth 150000 cents, above the
    // 999-cent maximum of the stored ones.
    EXPECT_EQ(w.itens->texto(0, ModeloDocumentos::Valor), "1.500,00");   // the included one, descending
    w.close();

    // Scrolled to its bottom, the list is given further rows, in the database's order.
    FrmLancamento outra(7, 1);
    teste::mostra(outra);
    // A fresh window holds only the first fetch.
    const int primeiras = outra.itens->rowCount();
    EXPECT_LT(primeiras, n);
    auto *barra = outra.lvwItensContrato->verticalScrollBar();
    // Scrolling to the maximum asks the model for more rows.
    barra->setValue(barra->maximum());
    QApplication::processEvents();
    EXPECT_GT(outra.itens->rowCount(), primeiras);
    // The rows, including the first one fetched by scrolling, must match the database's order at
    // the same positions.
    for (int linha : {0, 255, 256, primeiras})
        EXPECT_EQ(outra.itens->texto(linha, ModeloDocumentos::NumeroDocumento), numeroNaOrdem(linha)) << linha;
}

// Runs only on the SQLCipher file. The expected order comes from SQL using the PTBR collation,
// with rowid in the same direction as the tie-breaker.
TEST_F(Lancamentos, LeituraPorPaginasDaMesmaOrdemQueABaseEmCadaColuna)
{
    teste::documentosParaOrdenar(banco());
    const struct {
        int coluna;
        const char *ordem;
    } casos[] = {{ModeloDocumentos::DataVencimento, "DataVencimento"},
                 {ModeloDocumentos::Fornecedor, "Fornecedor COLLATE PTBR"},
                 {ModeloDocumentos::DataPagamento, "DataPagamento"},
                 {ModeloDocumentos::Valor, "ValorDocumento"},
                 {ModeloDocumentos::NumeroParcelas, "NumeroParcela COLLATE PTBR"},
                 {ModeloDocumentos::NumeroDocumento, "NumeroDocumento COLLATE PTBR"}};
    // Rows written by another tool have no keys of order: the list sorts by the collation.
    // Once the opening has made their keys, it sorts by the keys: the same rows either way.
    ModeloDocumentos m;
    // First pass: the rows as documentosParaOrdenar leaves them, with no keys. Second pass: after
    // garanteEsquema has built the keys.
    for (const bool chaves : {false, true}) {
    if (chaves)
        store::garanteEsquema(banco());
    ASSERT_EQ(store::chavesCompletas(banco()), chaves);
    // Reloaded in each pass so the model sees whether the keys are complete.
    m.carrega(banco(), 7, 1);
    for (const auto &c : casos) {
        for (const auto sentido : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const QString s = sentido == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
            const QVector<qint64> esperado = banco().inteiros(
                QStringLiteral("SELECT rowid FROM ItensContrato WHERE NumeroLancamento = 7 ORDER BY ")
                + QString::fromLatin1(c.ordem) + s + QStringLiteral(", rowid") + s);
            m.sort(c.coluna, sentido);
            // Right after a sort only one fetch step is loaded.
            EXPECT_EQ(m.rowCount(), ModeloDocumentos::Passo) << c.ordem;
            while (m.canFetchMore({}))
                m.fetchMore({});
            QVector<qint64> lido;
            for (int i = 0; i < m.rowCount(); ++i)
                lido << m.idDaLinha(i);
            EXPECT_EQ(lido, esperado) << c.ordem << s.toStdString() << chaves;
            // Any document found again by its place in that order.
            for (int linha : {0, 300, 699}) {
                // Sorting again resets the model to its first page, so linhaDoId has to find rows
                // that are not yet loaded.
                m.sort(c.coluna, sentido);
                EXPECT_EQ(m.linhaDoId(esperado[linha]), linha) << c.ordem << s.toStdString() << chaves;
            }
        }
    }
    }
}

namespace {

// Runs the plain sqlcipher shell (no function or collation of ours) on the program's main
// database: its output, or a failure.
QString shellSemExtensao(const QString &comandos)
{
    // Starts the external sqlcipher program on the main file. Nothing of the program's own store
    // code is involved.
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {store::arquivoPrograma(QStringLiteral("PRV.MDB"))});
    // A failure to start comes back as a text that can never equal the expected output.
    if (!shell.waitForStarted())
        return QStringLiteral("sqlcipher não iniciou");
    // (the key's own "ok" is left out of the output)
    shell.write(QStringLiteral(".output /dev/null\nPRAGMA key = '%1';\nPRAGMA cipher_page_size = %2;\n.output stdout\n"
                               ".bail on\n%3\n")
                    .arg(PastaTeste::senha())
                    .arg(store::TamanhoPaginaCifrada)
                    .arg(comandos)
                    .toUtf8());
    // Closing the input ends the script, so the shell exits on its own.
    shell.closeWriteChannel();
    // Waits up to 30 seconds.
    if (!shell.waitForFinished(30000))
        return QStringLiteral("sqlcipher não terminou");
    const QString erro = QString::fromUtf8(shell.readAllStandardError());
    // Any error text or a non-zero exit counts as a failure, even when the shell wrote some
    // output.
    if (shell.exitCode() != 0 || !erro.isEmpty())
        return QStringLiteral("falhou: ") + erro;
    return QString::fromUtf8(shell.readAllStandardOutput());
}

} // namespace

TEST_F(Lancamentos, OutraFerramentaConfereEGravaEAListaMantemAOrdemBrasileira)
{
    insere(1, "Contrato", "11222333000181", "2026-01-01");
    insere(2, "Contrato", "11222333000181", "2026-01-02");
    insere(3, "Contrato", "11222333000181", "2026-01-03");
    // Item 1 becomes "ZONA SUL", item 2 "item 10" and item 3 "ÁGUAS", all written without keys.
    banco().executa(QStringLiteral("UPDATE ItensContrato SET Fornecedor = CASE NumeroItem WHEN 1 THEN 'ZONA SUL' "
                                   "WHEN 2 THEN 'item 10' ELSE 'ÁGUAS' END"));
    Module1::abreBancoPrincipal();   // each row gets its keys of order
    ASSERT_TRUE(store::chavesCompletas(banco()));
    // A new window for each reading, so that each one loads the current state of the table and
    // sorts by supplier from the header.
    auto fornecedores = [] {
        FrmLancamento w(7, 1);
        teste::mostra(w);
        w.lvwItensContrato->header()->sectionClicked(ModeloDocumentos::Fornecedor);
        QStringList l;
        for (int i = 0; i < w.itens->rowCount(); ++i)
            l << w.itens->texto(i, ModeloDocumentos::Fornecedor);
        return l;
    };
    // Accent and case are ignored: ÁGUAS, item 10, ZONA SUL.
    EXPECT_EQ(fornecedores(), (QStringList{"ÁGUAS", "item 10", "ZONA SUL"}));

    // The plain shell checks the whole file and writes a document, with no key of order.
    EXPECT_EQ(shellSemExtensao(QStringLiteral(
                  "PRAGMA integrity_check;\n"
                  "INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, CnpjCpf, "
                  "ValorDocumento) VALUES (4, 7, 1, 'Item 9', '99999999999999', 100);")),
              QStringLiteral("ok\n"));
    // The list does not trust keys some rows lack; the next opening makes them.
    EXPECT_FALSE(store::chavesCompletas(banco()));
    // While the keys are incomplete the list still sorts by the collation, so "Item 9" falls
    // before "item 10" and after ÁGUAS.
    EXPECT_EQ(fornecedores(), (QStringList{"ÁGUAS", "Item 9", "item 10", "ZONA SUL"}));
    // Reopening builds the key for the row that the shell wrote.
    Module1::abreBancoPrincipal();
    EXPECT_TRUE(store::chavesCompletas(banco()));
    EXPECT_EQ(fornecedores(), (QStringList{"ÁGUAS", "Item 9", "item 10", "ZONA SUL"}));

    // Keys made by another version of the collator (here: made wrong on purpose) are all made
    // again on opening, and the version recorded.
    banco().executa(QStringLiteral("UPDATE ItensContrato SET FornecedorOrdem = CAST(Fornecedor AS BLOB)"));
    banco().executa(QStringLiteral("UPDATE OrdemDosTextos SET Versao = 'ICU 1.0 pt_BR numerico 1.0'"));
    // The version is still recorded, so the keys count as complete and the list trusts them.
    EXPECT_EQ(fornecedores(), (QStringList{"Item 9", "ZONA SUL", "item 10", "ÁGUAS"}));   // what stale keys do
    // The recorded version differs from store::versaoDaOrdem(), so opening rebuilds every key and
    // records the current version.
    Module1::abreBancoPrincipal();
    EXPECT_EQ(fornecedores(), (QStringList{"ÁGUAS", "Item 9", "item 10", "ZONA SUL"}));
    EXPECT_EQ(banco().consulta(QStringLiteral("SELECT Versao FROM OrdemDosTextos")).texto(0, "Versao"),
              store::versaoDaOrdem());
    // The file written by the program still passes the plain shell's integrity check.
    EXPECT_EQ(shellSemExtensao(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok\n"));
}
