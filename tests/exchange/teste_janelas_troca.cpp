// The send and reception windows, driven as a user drives them.
#include "support/Apoio.h"
#include "support/Certificados.h"
#include "support/EsquemaNoServidor.h"
#include "support/Janela.h"
#include "support/PastaTeste.h"
#include "support/ProcessoServidor.h"
#include "support/TribunalFalso.h"

#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/SeletorPasta.h"
#include "exchange/Assinatura.h"
#include "exchange/Envio.h"
#include "exchange/FrmEnviar.h"
#include "exchange/FrmReceber.h"
#include "exchange/Internet.h"
#include "exchange/Recepcao.h"
#include "exchange/Recibo.h"
#include "registers/ListaRelatorio.h"
#include "reports/Impressora.h"
#include "store/Esquema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using msg::Icone;
using msg::Resposta;
using teste::clica;

namespace {

// Compared exactly, trailing space included. It is the question asked after a reception, answered
// here to decide whether the receipt is printed.
const QString PerguntaRecibo = QStringLiteral("Recebimento concluido.Deseja imprimir o recibo ? ");

// The confirmation asked before the send file is written.
const QString Pergunta = QStringLiteral(
    "Verifique se Os Contratos que você deseja enviar ao ZAR estão SELECIONADOS.\nObs.: Para selecionar mais de um "
    "Contrato, utilize as teclas 'Control' ou 'Shift'. Deseja continuar ?");
const QString Sucesso = QStringLiteral("Arquivo gravado com sucesso.");

// The fixture resets program and module state, opens the main database, makes body "2" (CAMARA)
// current, and sends all printing into a SaidaGravada so receipts can be read through recibos.
class JanelasTroca : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State is reset before the database is opened, so nothing from an earlier test is carried
        // over.
        Module1::reinicia();
        programa::reinicia();
        Module1::abreBancoPrincipal();
        Module1::OrgaoCorrente = {"2", "CAMARA", ""};
        auto s = std::make_unique<impressao::SaidaGravada>();
        recibos = s.get();
        // The printer takes ownership of the output, and recibos only points at it. TearDown
        // removes the output before anything else, so the pointer is never read after it is gone.
        impressao::Printer().defineSaida(std::move(s));
    }
    void TearDown() override
    {
        impressao::Printer().defineSaida(nullptr);
        Module1::reinicia();
        programa::reinicia();
    }
    // Two bodies and four contracts, but only three items. Contract 4 ("SEM") has no item, and the
    // send list shows only B2, A1 and C3.
    void dados()
    {
        auto &b = Module1::banco();
        b.executa("INSERT INTO Orgao VALUES (1, 'prefeitura', NULL), (2, 'CAMARA', '9')");
        b.executa("INSERT INTO Contrato VALUES (1, 1, 'A1', '2026', '1', 'VINCULADO'), "
                  "(2, 2, 'B2', '2025', '2', 'NÃO VINCULAD'), (3, 1, 'C3', '2024', '1', 'VINCULADO'), "
                  "(4, 2, 'SEM', '2026', '1', 'VINCULADO')");
        b.executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, ValorDocumento, CnpjCpf) "
                  "VALUES (1, 1, 1, 10, '99999999999999'), (1, 2, 2, 20, '99999999999999'), "
                  "(1, 3, 1, 30, '99999999999999')");
    }
    // One body with one exigibilidade (A1) of one document.
    void umaExigibilidade()
    {
        auto &b = Module1::banco();
        b.executa("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL)");
        b.executa("INSERT INTO Contrato VALUES (1, 1, 'A1', '2026', '1', 'VINCULADO')");
        b.executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, ValorDocumento, CnpjCpf) "
                  "VALUES (1, 1, 1, 0, '99999999999999')");
    }
    // Each row becomes its columns joined by "|", so the whole list can be compared in one
    // expectation.
    QStringList linhas(ListaRelatorio *l)
    {
        QStringList r;
        for (int i = 0; i < l->linhas(); ++i) {
            QStringList c;
            for (int k = 0; k < l->columnCount(); ++k)
                c << l->linha(i)->text(k);
            r << c.join('|');
        }
        return r;
    }
    // Reads PrvEnvio.ZAR from destino and returns its contract numbers in insertion order (rowid),
    // which is the order the send wrote them.
    QStringList contratosNoArquivo()
    {
        auto b = store::Banco::abrir(QDir(destino.path()).filePath("PrvEnvio.ZAR"), PastaTeste::senha());
        const auto r = b->consulta("SELECT NumeroContrato FROM Contrato ORDER BY rowid");
        QStringList l;
        for (int i = 0; i < r.quantidade(); ++i)
            l << r.texto(i, "NumeroContrato");
        return l;
    }

    PastaTeste pasta;
    QTemporaryDir destino;
    msg::ServicoTesteInstalado mensagens;
    impressao::SaidaGravada *recibos = nullptr;
};

// The reception window with the court's main database on each engine: the program folder's
// PRV.MDB, and a PostgreSQL server named in Pravel.ini.
class JanelasTrocaNosMotores : public JanelasTroca, public teste::NosMotores {
protected:
    // Skipped without a server. Pravel.ini is prepared before the base SetUp, which opens the main
    // database.
    void SetUp() override
    {
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        noServidorSePedido(pasta.caminho(QStringLiteral("Pravel.ini")));
        JanelasTroca::SetUp();
    }
    void TearDown() override
    {
        // The base teardown resets the program's state first, and then the server is released.
        JanelasTroca::TearDown();
        servidor.reset();
    }
};

PRAVEL_NOS_DOIS_MOTORES(JanelasTrocaNosMotores);

} // namespace

// With no items at all, the window warns once it is shown and disables Enviar. qWaitFor is needed
// because the warning comes after the window appears.
TEST_F(JanelasTroca, EnviarSemLancamentosAvisaEDesligaOBotao)
{
    FrmEnviar w;
    teste::mostra(w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mensagens->mostradas.empty(); }));   // once the window is up
    EXPECT_EQ(w.windowTitle(), "Enviar arquivo ao DARVO");
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"Arquivo está incompleto, não existe lançamento para uma das categorias econômica!"});
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
    EXPECT_FALSE(w.CmdEnviar->isEnabled());
    // A click on the empty list says it again.
    QTest::mouseClick(w.LvwEnviar->viewport(), Qt::LeftButton);
    EXPECT_EQ(mensagens->mostradas.size(), 2u);
}

TEST_F(JanelasTroca, EnviarAsExigibilidadesSelecionadas)
{
    dados();
    FrmEnviar w;
    teste::mostra(w);
    // Runs the queued calls the window posted when shown, so the empty-message check comes after
    // the window's startup work.
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);   // what the window does once it is up
    EXPECT_TRUE(mensagens->mostradas.empty());
    ASSERT_EQ(w.LvwEnviar->headerItem()->text(1), "Semestre ");
    // "SEM" is absent because it has no item. FonteRecurso is shown as words, and "Não Vinculado "
    // keeps its trailing space.
    EXPECT_EQ(linhas(w.LvwEnviar), (QStringList{"CAMARA|2|2025|Não Vinculado |B2", "prefeitura|1|2026|Vinculado|A1",
                                                "prefeitura|1|2024|Vinculado|C3"}));
    // The first row starts selected.
    EXPECT_EQ(w.LvwEnviar->selecionadosEmOrdem(), QList<QTreeWidgetItem *>{w.LvwEnviar->linha(0)});
    ASSERT_TRUE(w.CmdEnviar->isEnabled());
    w.seletor->definePasta(destino.path());

    // Control+click adds the third row; sorting by "Exercício" keeps the selection.
    const QRect terceira = w.LvwEnviar->visualItemRect(w.LvwEnviar->linha(2));
    // Control keeps B2 selected and adds C3.
    QTest::mouseClick(w.LvwEnviar->viewport(), Qt::LeftButton, Qt::ControlModifier, terceira.center());
    // The click lands 5 pixels into section 2 (Exercício). Sorting moves C3 (2024) to the top
    // while it stays selected.
    QTest::mouseClick(w.LvwEnviar->header()->viewport(), Qt::LeftButton, {},
                      QPoint(w.LvwEnviar->header()->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(w.LvwEnviar->linha(0)->text(4), "C3");
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "CmdEnviar");
    EXPECT_EQ(mensagens->textosMostrados(), (QStringList{Pergunta, Sucesso}));
    EXPECT_EQ(mensagens->mostradas[0].titulo, "ATENÇÃO");
    // The default answer to the confirmation is No.
    EXPECT_EQ(mensagens->mostradas[0].padrao, Resposta::Nao);
    // The file follows the list's current order, C3 then B2. A1 was never selected.
    EXPECT_EQ(contratosNoArquivo(), (QStringList{"C3", "B2"}));   // in the list's present order
    // Sending does not change the current body.
    EXPECT_EQ(Module1::OrgaoCorrente.CodigoOrgao, "2");

    // No to the question writes nothing.
    QFile::remove(QDir(destino.path()).filePath("PrvEnvio.ZAR"));
    mensagens->limpa();
    mensagens->respostas = {Resposta::Nao};
    clica(&w, "CmdEnviar");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{Pergunta});
    EXPECT_FALSE(QFile::exists(QDir(destino.path()).filePath("PrvEnvio.ZAR")));

    // With nothing selected the send is refused before any question, and nothing is written.
    w.LvwEnviar->clearSelection();
    mensagens->limpa();
    clica(&w, "CmdEnviar");
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_TRUE(mensagens->mostradas[0].texto.startsWith("Nenhum Contrato está selecionado."));
    EXPECT_FALSE(QFile::exists(QDir(destino.path()).filePath("PrvEnvio.ZAR")));
}

// Alt+E triggers the button's mnemonic from whichever field has focus. With only one
// exigibilidade, no confirmation is asked.
TEST_F(JanelasTroca, EnviarUmaSoPeloTecladoSemPergunta)
{
    umaExigibilidade();
    FrmEnviar w;
    teste::mostra(w);
    w.seletor->definePasta(destino.path());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    // The button shows a brief press before acting, hence the 2-second wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mensagens->mostradas.empty(); }, 2000));   // the button is pressed briefly
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{Sucesso});
    EXPECT_EQ(contratosNoArquivo(), QStringList{"A1"});

    // A missing template ends the program after its message.
    QFile::remove(pasta.caminho("PrvEnvio_.MDB"));
    QFile::remove(pasta.caminho("PrvEnvio.MDB"));
    mensagens->limpa();
    clica(&w, "CmdEnviar");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Arquivo PrvEnvio está faltando. O sistema será finalizado"});
    EXPECT_TRUE(programa::encerrado());
}

// A template with a damaged page in a table the send never writes. The send writes and commits,
// and only the final compaction fails.
TEST_F(JanelasTroca, FalhaAoCompactarOArquivoDeEnvioEhAvisada)
{
    // The template in the program's folder holds a damaged page, in a table the send never
    // writes: the send goes through, and its final compaction, which reads every page, fails.
    {
        auto modelo = store::Banco::abrir(pasta.caminho("PrvEnvio_.MDB"), PastaTeste::senha());
        modelo->executa("CREATE TABLE Lixo (Texto TEXT)");
    }
    // The size after creating Lixo marks where the rows inserted next will start.
    const qint64 antes = QFileInfo(pasta.caminho("PrvEnvio_.MDB")).size();
    {
        auto modelo = store::Banco::abrir(pasta.caminho("PrvEnvio_.MDB"), PastaTeste::senha());
        store::Transacao t(*modelo);
        // 600 rows of 400 characters, about 240 000 bytes, which grows the file past antes + 2 ×
        // 65536, as the ASSERT checks.
        for (int i = 0; i < 600; ++i)
            modelo->executa("INSERT INTO Lixo VALUES (?)", {QString(400, 'L')});
        t.confirmar();
    }
    QFile f(pasta.caminho("PrvEnvio_.MDB"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), antes + 2 * 65536);
    // 64 bytes are overwritten at antes + 65536 + 100, inside the area the Lixo rows filled.
    f.seek(antes + 65536 + 100);
    f.write(QByteArray(64, '\x5a'));
    f.close();

    umaExigibilidade();
    FrmEnviar w;
    teste::mostra(w);
    w.seletor->definePasta(destino.path());
    clica(&w, "CmdEnviar");
    // The engine's number (sqlcipher_export reports the damage as a general error), the words.
    ASSERT_EQ(mensagens->mostradas.size(), 2u);
    // The first box is "<number> - Erro ao Finalizar", where only the number varies. The success
    // box still follows, and the file holds A1.
    EXPECT_TRUE(QRegularExpression("^[1-9][0-9]* - Erro ao Finalizar$").match(mensagens->mostradas[0].texto).hasMatch())
        << mensagens->mostradas[0].texto.toStdString();
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Nenhum);
    EXPECT_EQ(mensagens->mostradas[1].texto, Sucesso);
    EXPECT_EQ(contratosNoArquivo(), QStringList{"A1"});
}

// The send file holds A1 and C3 of body 1. outro.zar is a lowercase-extension copy, "vazia" is an
// empty folder, and the clock is fixed for the reception date.
TEST_P(JanelasTrocaNosMotores, ReceberArquivoEscolhidoNaLista)
{
    dados();
    troca::gravaEnvio(Module1::banco(), {{1, 1}, {3, 1}}, destino.path());
    QFile::copy(QDir(destino.path()).filePath("PrvEnvio.ZAR"), QDir(destino.path()).filePath("outro.zar"));
    QDir(destino.path()).mkdir("vazia");
    troca::defineRelogio([] { return QDate(2026, 12, 13); });

    FrmReceber w;
    teste::mostra(w);
    EXPECT_EQ(w.windowTitle(), "Receber arquivo de Orgãos/Entidades");
    // The window opens at the top-left of the primary screen's available area.
    EXPECT_EQ(w.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    w.seletor->definePasta(QDir(destino.path()).filePath("vazia"));
    EXPECT_EQ(w.File1->count(), 0);
    EXPECT_FALSE(w.CmdReceber->isEnabled());
    w.seletor->definePasta(destino.path());
    ASSERT_EQ(w.File1->count(), 2);   // "*.ZAR" in any letter case
    // outro.zar comes first (row 0), and PrvEnvio.ZAR is row 1.
    EXPECT_EQ(w.File1->item(1)->text(), "PrvEnvio.ZAR");
    EXPECT_TRUE(w.CmdReceber->isEnabled());
    QTest::mouseClick(w.File1->viewport(), Qt::LeftButton, {}, w.File1->visualItemRect(w.File1->item(1)).center());
    // Printing stays disabled until a reception has been done.
    EXPECT_FALSE(w.CmdImprimir->isEnabled());

    // The code prompt is answered "12". The current body then becomes "0000000012", and the
    // contracts are stored under code 12.
    mensagens->textos = {QStringLiteral("12")};   // the name as the file gives it
    mensagens->respostas = {Resposta::Sim};          // print the receipt
    ASSERT_EQ(QApplication::focusWidget(), w.File1);
    // Alt+R receives the file selected by the click above.
    QTest::keyClick(w.File1, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mensagens->mostradas.empty(); }, 3000));
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{PerguntaRecibo});
    EXPECT_EQ(Module1::OrgaoCorrente.CodigoOrgao, "0000000012");
    EXPECT_EQ(Module1::OrgaoCorrente.NomeOrgao, "CAMARA");
    // After the reception the waiting panel is hidden and the controls are enabled again.
    EXPECT_FALSE(w.Pnlaguarde->isVisible());
    EXPECT_TRUE(w.SSFrame2->isEnabled());
    EXPECT_TRUE(w.CmdReceber->isEnabled());
    ASSERT_EQ(recibos->documentos.size(), 1);
    EXPECT_TRUE(recibos->documentos[0].texto().contains("ÓRGÃO/ENTIDADE: PREFEITURA"));
    // Both received contracts are stored under body 12, and the second has NumeroLancamento 3,
    // which is C3.
    const auto r = Module1::banco().consulta("SELECT NumeroLancamento FROM Contrato WHERE CodigoOrgao = 12 ORDER BY 1");
    ASSERT_EQ(r.quantidade(), 2);
    EXPECT_EQ(r.inteiro(1, "NumeroLancamento"), 3);
    // The clock is restored so later tests see the real date.
    troca::defineRelogio({});
}

// With a certificate named in Pravel.ini, every send first asks for its password.
TEST_F(JanelasTroca, EnviarAssinadoPedeASenhaDoCertificado)
{
    QTemporaryDir chaves;
    const teste::Certificados certificados(chaves.path());
    QSettings(pasta.caminho("Pravel.ini"), QSettings::IniFormat)
        .setValue("Assinatura/Certificado", certificados.pfx(teste::Certificados::Valido));
    umaExigibilidade();
    FrmEnviar w;
    teste::mostra(w);
    w.seletor->definePasta(destino.path());
    const QString zar = QDir(destino.path()).filePath("PrvEnvio.ZAR");

    // Cancelled, then a wrong password: nothing written.
    mensagens->textos = {std::nullopt, QString("errada")};
    clica(&w, "CmdEnviar");
    EXPECT_TRUE(mensagens->mostradas.empty());
    clica(&w, "CmdEnviar");
    ASSERT_EQ(mensagens->perguntadas.size(), 2u);
    // The prompt names the certificate's file, uses a password field, and starts empty.
    EXPECT_EQ(mensagens->perguntadas[0].texto, "Senha do certificado digital valido.pfx:");
    EXPECT_EQ(mensagens->perguntadas[0].titulo, "Pravel - Assinatura digital");
    EXPECT_TRUE(mensagens->perguntadas[0].senha);   // typed in a password field
    EXPECT_EQ(mensagens->perguntadas[0].padrao, "");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"A senha do certificado digital não confere."});
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
    EXPECT_TRUE(QDir(destino.path()).entryList(QDir::Files).isEmpty());

    mensagens->limpa();
    // With the right password, the success box adds the signer and the CNPJ, and the signature is
    // written beside the file as .p7s.
    mensagens->textos = {QString::fromLatin1(teste::Certificados::Senha)};
    clica(&w, "CmdEnviar");
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{Sucesso + "\n\nAssinado por: PREFEITURA DE TESTE:11222333000181\nCNPJ do certificado: "
                                    "11.222.333/0001-81"});
    EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files), (QStringList{"PrvEnvio.ZAR", "PrvEnvio.ZAR.p7s"}));
    EXPECT_EQ(contratosNoArquivo(), QStringList{"A1"});
}

// With the court's address in Pravel.ini the window sends over the internet: the file written
// and signed as always, uploaded to the court's pravel-servidor, the protocol and the reception
// shown at the end and the receipt saved beside the file. Without a certificate it sends nothing.
TEST_F(JanelasTroca, EnviarPelaInternetMostraOProtocoloEGravaORecibo)
{
    QTemporaryDir chaves, corte;
    const teste::Certificados certificados(chaves.path());
    umaExigibilidade();
    {
        FrmEnviar sem;
        teste::mostra(sem);
        // Without a court address the internet button stays hidden.
        EXPECT_TRUE(sem.CmdInternet->isHidden());   // no court address: only the file
    }
    // The court: its own folder, trusting the root, body 1 recorded for the certificate's CNPJ.
    {
        QSettings ini(QDir(corte.path()).filePath("Pravel.ini"), QSettings::IniFormat);
        ini.setValue("BancoDeDados/Senha", PastaTeste::senha());
        ini.setValue("Assinatura/AutoridadesConfiaveis", certificados.confiaveis());
        ini.setValue("Servidor/Porta", "0");
    }
    store::criaBancoPrincipal(QDir(corte.path()).filePath("PRV.MDB"), PastaTeste::senha());
    store::criaBancoEnvio(QDir(corte.path()).filePath("PrvEnvio_.MDB"), PastaTeste::senha());
    {
        auto b = store::Banco::abrir(QDir(corte.path()).filePath("PRV.MDB"), PastaTeste::senha());
        troca::registraAssinante(*b, 1, "11222333000181");
    }
    teste::ProcessoServidor servidor(QStringLiteral(PRAVEL_SERVIDOR_TESTE), corte.path());
    // Startup must return a positive value. Otherwise the server's log is printed.
    ASSERT_GT(servidor.inicia(), 0) << qPrintable(servidor.registro());
    QSettings(pasta.caminho("Pravel.ini"), QSettings::IniFormat).setValue("Tribunal/Endereco", servidor.url());

    FrmEnviar w;
    teste::mostra(w);
    w.seletor->definePasta(destino.path());
    ASSERT_TRUE(w.CmdInternet->isVisible());
    EXPECT_EQ(w.CmdInternet->text(), "Enviar pela &internet");
    EXPECT_TRUE(w.CmdInternet->isEnabled());
    // Without a certificate the internet send refuses with instructions and writes nothing.
    clica(&w, "CmdInternet");
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"O envio pela internet precisa do arquivo assinado: indique o certificado digital do "
                          "Órgão/Entidade (Certificado, na seção [Assinatura] de Pravel.ini)."});
    EXPECT_TRUE(QDir(destino.path()).entryList(QDir::Files).isEmpty());

    mensagens->limpa();
    QSettings(pasta.caminho("Pravel.ini"), QSettings::IniFormat)
        .setValue("Assinatura/Certificado", certificados.pfx(teste::Certificados::Valido));
    mensagens->textos = {QString::fromLatin1(teste::Certificados::Senha)};
    // With the certificate and its password, one final box shows the protocol, the counts and
    // where the receipt was saved, in native separators.
    clica(&w, "CmdInternet");
    const QString recibo = QDir(destino.path()).filePath("recibo-1.pdf");
    ASSERT_EQ(mensagens->mostradas.size(), 1u) << qPrintable(mensagens->textosMostrados().join("\n---\n"));
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel - Enviar pela internet");
    EXPECT_EQ(mensagens->mostradas[0].texto,
              "Protocolo: 1\nSituação: recebido\nÓrgão/Entidade: 0000000001\nExigibilidades: 1\nDocumentos: 1\n\n"
              "Recibo gravado em " + QDir::toNativeSeparators(recibo));
    EXPECT_TRUE(teste::textoDoPdf(recibo).contains("Protocolo: 1"));
    EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files),
              (QStringList{"PrvEnvio.ZAR", "PrvEnvio.ZAR.p7s", "recibo-1.pdf"}));
    // The court's own database now holds A1 for body 1.
    auto b = store::Banco::abrir(QDir(corte.path()).filePath("PRV.MDB"), PastaTeste::senha());
    EXPECT_EQ(b->consulta("SELECT NumeroContrato FROM Contrato WHERE CodigoOrgao = 1").texto(0, "NumeroContrato"), "A1");
}

// The court already holds these exigibilidades with other content: the window asks whether to
// replace them. Yes sends the same file again asking for it, and the final box is the
// reception's; No leaves the court's data, and says how to replace them later.
TEST_F(JanelasTroca, EnviarPelaInternetPerguntaSeSubstituiOQueODarvoTem)
{
    QTemporaryDir chaves;
    const teste::Certificados certificados(chaves.path());
    umaExigibilidade();
    const QString Pergunta = "O DARVO já tem estas exigibilidades com outro conteúdo.\n\nDeseja substituí-las pelas "
                             "deste arquivo?";
    const QString Concluido = "Protocolo: 5\nSituação: recebido\nÓrgão/Entidade: 0000000001\n";
    const QString zar = QDir(destino.path()).filePath("PrvEnvio.ZAR");
    const QString recibo = QDir(destino.path()).filePath("recibo-5.pdf");
    const struct {
        Resposta resposta;
        QString final;
        Icone icone;
        QStringList rotas;
    } casos[] = {
        {Resposta::Sim,
         Concluido + "Exigibilidades: 1\nDocumentos: 1\n\nRecibo gravado em " + QDir::toNativeSeparators(recibo),
         Icone::Informacao,
         {"POST /api/envios", "GET /api/envios/5", "POST /api/envios", "GET /api/envios/5",
          "GET /api/envios/5/recibo.pdf"}},
        {Resposta::Nao,
         Concluido + "Exigibilidades: 0\nDocumentos: 0\nObservação: A exigibilidade A1 já foi recebida com outro "
                     "conteúdo.\nO DARVO já tem estas exigibilidades com outro conteúdo e não as substituiu: envie de "
                     "novo e confirme a substituição quando o Pravel perguntar.",
         Icone::Exclamacao,
         {"POST /api/envios", "GET /api/envios/5"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.resposta == Resposta::Sim ? "Sim" : "Não");
        // Protocol 5 brings nothing new until the same file comes asking for the replacement.
        auto substituiu = std::make_shared<std::atomic<bool>>(false);
        teste::TribunalFalso tribunal([substituiu](const teste::TribunalFalso::Pedido &p, int) {
            const QByteArray comum = R"("protocolo": 5, "sha256": "ab", "orgao": "0000000001", "avisos": [])";
            if (p.metodo == "POST" && p.caminho == "/api/envios") {
                if (p.campo("substituir") == "sim")
                    *substituiu = true;
                return teste::TribunalFalso::Resposta{202, "{" + comum + R"(, "situacao": "na fila"})"};
            }
            if (p.metodo == "GET" && p.caminho == "/api/envios/5")
                return teste::TribunalFalso::Resposta{
                    200, "{" + comum
                             + (*substituiu ? R"(, "situacao": "recebido", "exigibilidades": 1, "documentos": 1,
                                                "desfecho": {"tipo": "recebido"}, "recibo": "/api/envios/5/recibo.pdf"})"
                                            : R"(, "situacao": "recebido", "exigibilidades": 0, "documentos": 0,
                                                "desfecho": {"tipo": "nada novo", "razao": "outro conteudo",
                                                "texto": "A exigibilidade A1 já foi recebida com outro conteúdo."},
                                                "recibo": "/api/envios/5/recibo.pdf"})")};
            if (p.metodo == "GET" && p.caminho == "/api/envios/5/recibo.pdf")
                return teste::TribunalFalso::Resposta{200, "%PDF-1.4\n% recibo do protocolo 5\n", "application/pdf"};
            return teste::TribunalFalso::Resposta{404, R"({"erro": "Não há esse caminho."})"};
        });
        {
            // QSettings writes the file when this scope ends, before the window reads it.
            QSettings ini(pasta.caminho("Pravel.ini"), QSettings::IniFormat);
            ini.setValue("Tribunal/Endereco", tribunal.url());
            ini.setValue("Assinatura/Certificado", certificados.pfx(teste::Certificados::Valido));
        }
        FrmEnviar w;
        teste::mostra(w);
        w.seletor->definePasta(destino.path());
        mensagens->limpa();
        mensagens->textos = {QString::fromLatin1(teste::Certificados::Senha)};
        // The single answer is for the replacement question.
        mensagens->respostas = {c.resposta};
        clica(&w, "CmdInternet");

        // Exactly two boxes: the replacement question and the final outcome.
        ASSERT_EQ(mensagens->mostradas.size(), 2u) << qPrintable(mensagens->textosMostrados().join("\n---\n"));
        const msg::Mensagem &pergunta = mensagens->mostradas[0];
        EXPECT_EQ(pergunta.texto, Pergunta);
        EXPECT_EQ(pergunta.botoes, msg::Botoes::SimNao);
        EXPECT_EQ(pergunta.icone, Icone::Pergunta);
        EXPECT_EQ(pergunta.titulo, "Pravel - Enviar pela internet");
        EXPECT_EQ(pergunta.padrao, Resposta::Nao);
        EXPECT_EQ(mensagens->mostradas[1].texto, c.final);
        EXPECT_EQ(mensagens->mostradas[1].icone, c.icone);
        EXPECT_EQ(mensagens->mostradas[1].titulo, "Pravel - Enviar pela internet");
        // Yes repeats the POST and GET and then fetches the receipt. No stops after the first GET,
        // and no receipt is fetched.
        EXPECT_EQ(tribunal.rotas(), c.rotas);
        // The same file both times; the replacement asked the second time only.
        const auto pedidos = tribunal.pedidos();
        const QByteArray arquivo = teste::leArquivo(zar);
        // Both POSTs carry the same file bytes, with "substituir" set to "nao" the first time and
        // "sim" the second.
        for (std::size_t i = 0; i < pedidos.size(); ++i)
            if (pedidos[i].metodo == "POST") {
                EXPECT_EQ(pedidos[i].campo("arquivo"), arquivo) << i;
                EXPECT_EQ(pedidos[i].campo("substituir"), i == 0 ? "nao" : "sim") << i;
            }
        EXPECT_EQ(QFileInfo::exists(recibo), c.resposta == Resposta::Sim);
        // The receipt is removed so the next case's existence check starts clean.
        QFile::remove(recibo);
    }
}

TEST_P(JanelasTrocaNosMotores, ReceberArquivoAssinadoMostraQuemAssinouOuARecusa)
{
    QTemporaryDir chaves;
    const teste::Certificados certificados(chaves.path());
    QSettings(pasta.caminho("Pravel.ini"), QSettings::IniFormat)
        .setValue("Assinatura/AutoridadesConfiaveis", certificados.confiaveis());
    umaExigibilidade();
    troca::Senha senha;
    for (const char c : teste::Certificados::Senha)
        senha.acrescenta(c);
    const auto certificado = troca::Certificado::carrega(certificados.pfx(teste::Certificados::Valido), senha);
    // The main send file is signed with the valid certificate.
    troca::gravaEnvio(Module1::banco(), {{1, 1}}, destino.path(), &certificado);
    // Another copy of the file, whose signature is by an authority the court does not trust.
    QFile::copy(QDir(destino.path()).filePath("PrvEnvio.ZAR"), QDir(destino.path()).filePath("outro.zar"));
    QFile assinatura(QDir(destino.path()).filePath("outro.zar.p7s"));
    ASSERT_TRUE(assinatura.open(QIODevice::WriteOnly));
    // The copy gets a signature made with a certificate from an authority the receiving side does
    // not trust.
    assinatura.write(certificados.assinaDireto(teste::Certificados::Desconhecido, QDir(destino.path()).filePath("outro.zar")));
    assinatura.close();

    FrmReceber w;
    teste::mostra(w);
    w.seletor->definePasta(destino.path());
    // The .p7s files are not listed, only the two .zar files.
    ASSERT_EQ(w.File1->count(), 2);   // the signatures are not offered as files to receive
    w.File1->setCurrentRow(0);        // outro.zar
    mensagens->textos = {QStringLiteral("12")};
    clica(&w, "CmdReceber");
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_TRUE(mensagens->mostradas[0].texto.contains("autoridade certificadora desconhecida"));
    // The untrusted signature is refused before the code prompt, so nothing is asked and nothing
    // is stored. The button stays enabled for another attempt.
    EXPECT_TRUE(mensagens->perguntadas.empty());   // refused before the body's code is asked
    EXPECT_TRUE(Module1::banco().consulta("SELECT 1 FROM Contrato WHERE CodigoOrgao = 12").vazio());
    EXPECT_TRUE(w.CmdReceber->isEnabled());

    mensagens->limpa();
    w.File1->setCurrentRow(1);   // PrvEnvio.ZAR
    mensagens->textos = {QStringLiteral("12")};
    // Ok dismisses the signer box, and Sim prints the receipt.
    mensagens->respostas = {Resposta::Ok, Resposta::Sim};
    clica(&w, "CmdReceber");
    // The signer is shown before the body's code is asked.
    const QString quem = "Assinado por: PREFEITURA DE TESTE:11222333000181\nCNPJ do certificado: 11.222.333/0001-81";
    ASSERT_EQ(mensagens->textosMostrados().size(), 2);
    EXPECT_TRUE(mensagens->textosMostrados()[0].startsWith("Arquivo assinado digitalmente.\n\n" + quem
                                                           + "\nCertificado válido de "));
    EXPECT_EQ(mensagens->textosMostrados()[1], PerguntaRecibo);
    ASSERT_EQ(recibos->documentos.size(), 1);
    // The printed receipt repeats the signer and the certificate's serial.
    EXPECT_TRUE(recibos->documentos[0].texto().contains("\n" + quem + "\nCertificado: série "));
    // The proof kept on either engine: the signature's bytes, tied to the exigibilidade received.
    const auto prova = Module1::banco().consulta(
        "SELECT r.Assinatura, r.Cnpj, e.NumeroLancamento FROM RecepcaoAssinada r "
        "JOIN ExigibilidadeAssinada e ON e.Recepcao = r.Id WHERE r.CodigoOrgao = 12");
    ASSERT_EQ(prova.quantidade(), 1);
    // The stored signature matches the .p7s file byte for byte, with the signer's CNPJ alongside.
    EXPECT_EQ(prova.valor(0, "Assinatura").toByteArray(),
              teste::leArquivo(QDir(destino.path()).filePath("PrvEnvio.ZAR.p7s")));
    EXPECT_EQ(prova.texto(0, "Cnpj"), "11222333000181");
}
