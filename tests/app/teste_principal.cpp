/*
 * Drives the main window through whole program starts and exits, each against a fresh PastaTeste
 * folder whose database is prepared beforehand through abrePrincipal. The fixture resets the
 * global Module1 state and the single-instance hold around every test. It installs the `mensagens`
 * stub, which records each message and question and answers from queued replies. Help opening is
 * routed into `abertos`. Modal windows are handled by a callback given to quandoModal before the
 * action that opens them. The last pair of tests relaunches this same binary as child processes to
 * hold the folder's lock.
 */
#include "support/Apoio.h"
#include "support/EsquemaNoServidor.h"
#include "support/Janela.h"
#include "support/PastaTeste.h"

#include "app/Icones.h"
#include "app/InstanciaUnica.h"
#include "app/MDIPrincipal.h"
#include "app/frmSair.h"

#include "common/Documentos.h"
#include "exchange/FrmReceber.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "audit/Publicacao.h"
#include "registers/FrmLancamento.h"
#include "registers/FrmValoresARevisar.h"
#include "registers/ListaRelatorio.h"
#include "registers/PanoramaDoSemestre.h"
#include "store/Esquema.h"
#include "reports/frmRelatorios.h"
#include "store/Arquivos.h"
#include "store/BancoPostgres.h"
#include "store/Configuracao.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include "common/CompactaBanco.h"
#include "store/Trava.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using msg::Icone;

namespace {

// Compared verbatim with the first message shown, so the exact text matters, including the missing
// space after the comma.
const QString SemBanco = QStringLiteral("Banco de dados não encontrado,favor restaurar cópia de segurança.");

class Principal : public ::testing::Test {
protected:
    // Every test begins as a fresh program start: no open database, no current body, no
    // single-instance hold left from the test before.
    void SetUp() override
    {
        Module1::reinicia();
        instancia::libera();
        // Documents are never really opened here: the lambda records each URL in `abertos` and
        // reports success, so help tests can check what would have been opened.
        documentos::defineAbridor([this](const QUrl &u) {
            abertos << u;
            return true;
        });
    }
    // Repeats the resets so an open database or current body cannot leak from this test into the
    // next one.
    void TearDown() override
    {
        Module1::reinicia();
        instancia::libera();
    }

    // Copies each file of the PRAVEL_DIST folder, not its subfolders, into the test folder so the
    // help file is found there. QFile::copy does not overwrite, so a file already present with the
    // same name stays as it was.
    void copiaAjuda(const PastaTeste &pasta)
    {
        for (const QString &f : QDir(QStringLiteral(PRAVEL_DIST)).entryList(QDir::Files))
            QFile::copy(QDir(QStringLiteral(PRAVEL_DIST)).filePath(f), pasta.caminho(f));
    }

    // quandoModal is given its callback before the call that opens the modal window, as every test
    // here does. The callback then answers that window, usually by clicking one of its buttons.
    static void quandoModal(std::function<void(QWidget *)> acao) { teste::quandoModal(std::move(acao)); }
    static void mostra(QWidget &w) { teste::mostra(w); }
    static void clica(QWidget *janela, const char *botao) { teste::clica(janela, botao); }

    // Stub message service: `mostradas` and `perguntadas` record text, icon, title and default.
    // `respostas` and `textos` are consumed as answers, where std::nullopt stands for the user
    // giving up. `limpa` empties the records.
    msg::ServicoTesteInstalado mensagens;
    // URLs handed to the document opener, in the order they were asked for.
    QList<QUrl> abertos;
};

// Inserts bodies with codes `de` through `ate` inclusive in one transaction; for example, 1 and
// 300 give 300 rows. The long names make rows large, so deleting many leaves enough free space for
// the compaction tests to see a smaller file.
void insereOrgaos(store::Banco &b, int de, int ate)
{
    store::Transacao t(b);
    for (int i = de; i <= ate; ++i)
        b.executa(QStringLiteral("INSERT INTO Orgao (CodigoOrgao, NomeOrgao, UnidadeGestora) VALUES (?, ?, ?)"),
                  {i, QStringLiteral("Órgão número %1 com um nome bem comprido").arg(i), QStringLiteral("UG%1").arg(i)});
    t.confirmar();
}

// Returns the file's inode so a test can tell whether the path now names a different file, one
// renamed into place, rather than the same file rewritten. A failed stat is a non-fatal failure
// and yields 0 from the zeroed struct.
ino_t inode(const QString &arquivo)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0) << arquivo.toStdString();
    return st.st_ino;
}

qint64 contaOrgaos(store::Banco &b)
{
    return teste::conta(b, QStringLiteral("Orgao"));
}

} // namespace

// A normal start must show no message at all and leave the main database open.
TEST_F(Principal, InicioNormalMostraTituloMenuBarraEStatus)
{
    PastaTeste pasta;
    MDIPrincipal w;
    mostra(w);
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
    EXPECT_EQ(w.windowTitle(), "Pravel-Tesselar v-1.0.0");
    ASSERT_TRUE(Module1::BancoPrincipal && Module1::BancoPrincipal->aberto());

    // The status line: ten spaces and nothing else while no body is selected; not pressable.
    EXPECT_EQ(w.cmdLeitura->text(), QString(10, ' '));
    // 15320 / 15 evaluates to 1021 pixels, the width the status button must have.
    EXPECT_EQ(w.cmdLeitura->width(), 15320 / 15);
    EXPECT_FALSE(w.Toolbar2->isEnabled());

    // Expected toolbar actions by position. The positions missing from this table are the
    // separators checked below. Eleven actions plus six separators make the 17 actions counted
    // afterwards.
    const struct {
        int posicao;
        const char *chave;
        const char *dica;
        bool habilitado;
    } barra[] = {
        {1, "Orgao", "Cadastrar Orgão", true},      {2, "Seleciona", "Seleciona Orgão", true},
        {4, "Lanca", "Lançamento", false},          {6, "Importa", "Importação", true},
        {8, "Relatorio", "Relatório", false},       {10, "Enviar", "Enviar arquivo", false},
        {11, "Recebe", "Receber", true},            {12, "Copia", "Cópia de segurança", false},
        {13, "Restaura", "Restaurar cópia de segurança ", true},
        {15, "Ajuda", "Ajuda", true},               {17, "Sair", "Sair", true},
    };
    for (const auto &b : barra) {
        QAction *a = w.botao(b.posicao);
        ASSERT_NE(a, nullptr) << b.posicao;
        EXPECT_EQ(a->objectName(), QString::fromLatin1(b.chave));
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(b.dica));
        // Before any body is chosen, Lanca, Relatorio, Enviar and Copia are disabled; the rest
        // work without a body.
        EXPECT_EQ(a->isEnabled(), b.habilitado) << b.chave;
    }
    for (int separador : {3, 5, 7, 9, 14, 16})
        EXPECT_TRUE(w.botao(separador)->isSeparator()) << separador;
    EXPECT_EQ(w.Toolbar1->actions().size(), 17);

    // Only visible menu titles are collected, so menus hidden at start do not count.
    QStringList menus;
    for (QAction *a : w.menuBar()->actions())
        if (a->isVisible())
            menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&Cadastrar Orgão", "&Lançamentos", "&Importar", "&Utilitários", "&Ajuda", "&Sair"}));
    EXPECT_FALSE(w.mnuLanca->menuAction()->isEnabled());
    // The menu's object name keeps the cedilla, unlike the toolbar key "Lanca".
    EXPECT_EQ(w.mnuLanca->objectName(), "mnuLança");
    EXPECT_EQ(w.mnuconteudo->shortcut(), QKeySequence(Qt::Key_F1));
    QStringList itens;
    for (QAction *a : w.MnuUtil->actions())
        if (a->isVisible())
            itens << a->objectName() + '=' + a->text();
    EXPECT_EQ(itens, (QStringList{"Mnuseg=&Cópia de Segurança", "MnuDarvo=&Enviar arquivo ao DARVO",
                                  "MnuPanorama=&Panorama do semestre", "MnuRestcopseg=&Restauração da Cópia de Segurança",
                                  "MnuRevisar=&Valores a revisar"}));
}

TEST_F(Principal, SemBancoAvisaEContinuaUsavel)
{
    // A folder with no PRV.MDB, as the later check that the file is never created confirms.
    PastaTeste pasta(false);
    // An interrupted compaction's copy is removed even so: it never takes the database's place.
    QFile resto(pasta.caminho(QStringLiteral("PRV_.MDB")));
    ASSERT_TRUE(resto.open(QIODevice::WriteOnly));
    resto.close();
    MDIPrincipal w;
    mostra(w);
    // Exactly one message: the missing database is reported once, and the leftover copy is removed
    // silently.
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_EQ(mensagens->mostradas[0].texto, SemBanco);
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel - Atenção");
    EXPECT_EQ(w.windowTitle(), "Pravel-Tesselar v-1.0.0");
    EXPECT_TRUE(w.botao(13)->isEnabled());   // "Restaura" stays available
    EXPECT_TRUE(w.botao(1)->isEnabled());
    EXPECT_FALSE(w.botao(4)->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(pasta.caminho(QStringLiteral("PRV.MDB"))));   // never created
    EXPECT_FALSE(QFileInfo::exists(resto.fileName()));

    // The exit still works without a database: nothing to compact, no message.
    mensagens->limpa();
    // The exit window is answered with "Sair do sistema", so close() runs the whole exit path
    // without a database to compact.
    quandoModal([](QWidget *m) { clica(m, "CmdSair"); });
    w.close();
    EXPECT_TRUE(w.programaEncerrado());
    EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
}

TEST_F(Principal, OutraFalhaAoAbrirEOutraCopiaSoAvisam)
{
    PastaTeste pasta;
    // The temporary QSettings is written out on destruction, leaving a wrong password in the
    // folder's ini file.
    QSettings(pasta.caminho(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("BancoDeDados/Senha"), QStringLiteral("outra"));
    // Takes a shared share of the folder's lock as a running copy would; the start below must see
    // it.
    store::TravaPasta outraCopia(pasta.pasta());   // another copy running from the same folder
    ASSERT_TRUE(outraCopia.compartilha());
    QFile resto(pasta.caminho(QStringLiteral("PRV_.MDB")));
    ASSERT_TRUE(resto.open(QIODevice::WriteOnly));
    resto.close();

    MDIPrincipal w;
    // Both messages come while the window is constructed, before it is shown, and in this order:
    // first the open failure, then the warning about the other copy.
    ASSERT_EQ(mensagens->mostradas.size(), 2u);
    EXPECT_EQ(mensagens->mostradas[0].texto, " Falha no sistema - 3031");
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Nenhum);
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel");
    EXPECT_EQ(mensagens->mostradas[1].texto, " O programa 'Pravel',está sendo executado !");
    EXPECT_EQ(mensagens->mostradas[1].icone, Icone::Exclamacao);
    EXPECT_EQ(mensagens->mostradas[1].titulo, "PRV");
    // The loading went on to its last step.
    EXPECT_FALSE(QFileInfo::exists(resto.fileName()));
}

// A damaged page must be reported with the same failure message even when the damage is met while
// creating indexes, and the database is then left closed.
TEST_F(Principal, BancoDanificadoEhAvisadoMesmoAoCriarOsIndices)
{
    // A file of an earlier version (no list indexes) with a damaged page among its documents:
    // it opens, and the damage is met only when the indexes are created at start.
    PastaTeste pasta;
    {
        auto b = pasta.abrePrincipal();
        insereOrgaos(*b, 1, 1);
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'CT', '2026', '1', 'VINCULADO')"));
        store::Transacao t(*b);
        // 3000 documents of about 200 characters each spread over many pages, so the file passes
        // the 6 × 65536 = 393216 bytes checked below.
        for (int i = 1; i <= 3000; ++i)
            b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                      "ValorDocumento, CnpjCpf, TextoJustificativa) VALUES (?, 1, 1, ?, 0, '99999999999999', ?)"),
                       {i, QString(60, QLatin1Char('F')), QString(140, QLatin1Char('J'))});
        t.confirmar();
        // Drops every list index whose name starts with ItensPor, so the start has to create them
        // again and thereby reads the documents' pages.
        const auto nomes = b->consulta(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                      "AND name LIKE 'ItensPor%'"));
        for (int i = 0; i < nomes.quantidade(); ++i)
            b->executa(QStringLiteral("DROP INDEX \"%1\"").arg(nomes.texto(i, QStringLiteral("name"))));
        // Removing the newer tables and setting user_version to 5 makes the file look like one
        // written by an earlier version.
        b->executaScript(QStringLiteral("DROP TABLE ExigibilidadeAssinada; DROP TABLE RecepcaoAssinada; "
                                        "DROP TABLE CertificadoBloqueado; PRAGMA user_version = 5;"));
        // VACUUM rewrites the file compactly, so its middle falls among the documents' pages.
        b->executa(QStringLiteral("VACUUM"));
    }
    QFile f(pasta.caminho(QStringLiteral("PRV.MDB")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 6 * 65536);
    // Overwrites 64 bytes just past the middle. For a 400000-byte file that is offset 200100, well
    // clear of the header page.
    f.seek(f.size() / 2 + 100);   // inside a page of documents
    f.write(QByteArray(64, '\x5a'));
    f.close();
    // Opening still succeeds because only a middle page is damaged; the fault surfaces only when
    // the indexes are built.
    ASSERT_NO_THROW(pasta.abrePrincipal());   // the first page is whole

    MDIPrincipal w;
    ASSERT_EQ(mensagens->textosMostrados(), QStringList{" Falha no sistema - 3049"});
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel");
    EXPECT_FALSE(Module1::BancoPrincipal && Module1::BancoPrincipal->aberto());
}

// A start that finds another connection in a write transaction must skip index creation without
// any message, and a later start must add the missing index.
TEST_F(Principal, OutraCopiaGravandoAdiaOsIndicesSemAviso)
{
    PastaTeste pasta;
    auto outra = pasta.abrePrincipal();
    // Counts the list indexes as seen through the other connection.
    auto indices = [&] {
        return outra->consulta(QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE type = 'index' "
                                              "AND name LIKE 'ItensPor%'"))
            .inteiro(0, QStringLiteral("n"));
    };
    const qint64 entregues = indices();
    outra->executa(QStringLiteral("DROP INDEX ItensPorFornecedor"));
    // BEGIN IMMEDIATE takes the write lock and holds it until the COMMIT below, so the start
    // inside the block cannot create the index.
    outra->executa(QStringLiteral("BEGIN IMMEDIATE"));   // another copy in the middle of its writing
    {
        MDIPrincipal w;
        EXPECT_TRUE(mensagens->mostradas.empty()) << mensagens->textosMostrados().join('|').toStdString();
        EXPECT_TRUE(Module1::BancoPrincipal->aberto());
        // Resets the global state while the other connection still holds the lock, before this
        // window is destroyed.
        Module1::reinicia();
    }
    outra->executa(QStringLiteral("COMMIT"));
    // One fewer than delivered: nothing was added while the lock was held.
    EXPECT_EQ(indices(), entregues - 1);
    MDIPrincipal w;   // the next start adds it
    EXPECT_TRUE(mensagens->mostradas.empty());
    EXPECT_EQ(indices(), entregues);
}

// A leftover compacted copy must be discarded, never adopted, so changes made after it was written
// survive.
TEST_F(Principal, CompactacaoInterrompidaAntesDaTrocaNaoPerdeNada)
{
    PastaTeste pasta;
    {
        auto b = pasta.abrePrincipal();
        insereOrgaos(*b, 1, 300);
        // What a crash between writing the compacted copy and the rename leaves behind.
        b->compactaPara(pasta.caminho(QStringLiteral("PRV_.MDB")));
        b->executa(QStringLiteral("DELETE FROM Orgao WHERE CodigoOrgao > 200"));
    }
    MDIPrincipal w;
    EXPECT_TRUE(mensagens->mostradas.empty());
    EXPECT_FALSE(QFileInfo::exists(pasta.caminho(QStringLiteral("PRV_.MDB"))));
    EXPECT_EQ(contaOrgaos(Module1::banco()), 200);
}

namespace {

// A main database as the version before the value rules wrote it: one body, one exigibilidade,
// two documents, and then `mudanca`.
void bancoDaVersaoAnterior(const PastaTeste &pasta, const QString &mudanca)
{
    // Builds an earlier-version file protected with the folder's password. It then adds one body,
    // contract 7, and two documents: item 1 for 100000 cents and item 2 for 2500 cents with no
    // payment date.
    const QString caminho = pasta.caminho(QStringLiteral("PRV.MDB"));
    teste::criaBancoVersaoAnterior(caminho, PastaTeste::senha(), true);
    auto b = store::Banco::abrir(caminho, PastaTeste::senha());
    b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA DE SÃO JOSÉ', '123')"));
    b->executa(QStringLiteral("INSERT INTO Contrato VALUES (7, 1, 'CT-7', '2026', '1', 'VINCULADO')"));
    b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, TipoProcesso, "
                              "NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, "
                              "DataDocumento, DataVencimento, DataPagamento, Ordenador) VALUES "
                              "(1, 7, 1, 'C', 'P-1', 'ALFA', '99999999999999', 'NOTA FISCAL', 'NF-1', 100000, "
                              "'2026-02-01', '2026-03-01', '2026-03-02', 'JOSE'), "
                              "(2, 7, 1, 'C', 'P-1', 'BETA', '99999999999999', 'NOTA FISCAL', 'NF-2', 2500, "
                              "'2026-02-01', '2026-03-05', NULL, 'JOSE')"));
    // The case's change is applied last so that it is stored exactly as written, bypassing today's
    // rules.
    b->executaScript(mudanca);
    // Closed so the main window opens the file with no other connection on it.
    b->fechar();
}

} // namespace

// Each case must open with every row intact. Only a malformed value is set aside, with one message
// on the first start and silence afterwards, and pravel-cli conferir reports it.
TEST_F(Principal, BancoDeVersaoAnteriorAbreComTodosOsValores)
{
    // One value an earlier version stored (the odd, which today's rules allow) or another tool
    // wrote (malformed): the database opens, every row is there, the malformed value is put
    // aside with the message said once, and conferir lists it with the names the user knows.
    const QString onde = "Órgão 1 (PREFEITURA DE SÃO JOSÉ), exigibilidade CT-7 (lançamento 7)";
    const QString documento1 = onde + ", documento NF-1 (item 1)";
    const struct {
        const char *nome;
        const char *mudanca;
        QString conferir;   // the line pravel-cli conferir prints
        // Only the text-in-a-value case sets this; for the others no message is expected at start.
        bool postoDeLado = false;
    } casos[] = {
        {"exercicio-26", "UPDATE Contrato SET Exercicio = '26';",
         "Aviso: " + onde + ", campo Exercício: \"26\" — exercício sem 4 dígitos"},
        {"fonte-minuscula", "UPDATE Contrato SET FonteRecurso = 'vinculado';",
         "Aviso: " + onde + ", campo Fonte de recurso: \"vinculado\" — fonte de recurso desconhecida"},
        {"fonte-cortada", "UPDATE Contrato SET FonteRecurso = 'NAO VINCULAD';",
         "Aviso: " + onde + ", campo Fonte de recurso: \"NAO VINCULAD\" — fonte de recurso desconhecida"},
        {"data-1900", "UPDATE ItensContrato SET DataVencimento = '1900-01-01' WHERE NumeroItem = 1;",
         "Aviso: " + documento1 + ", campo Data de vencimento: 01/01/1900 — data anterior a 1901"},
        {"data-0202", "UPDATE ItensContrato SET DataPagamento = '0202-03-15' WHERE NumeroItem = 1;",
         "Aviso: " + documento1 + ", campo Data de pagamento: 15/03/0202 — data anterior a 1901"},
        {"valor-negativo", "UPDATE ItensContrato SET ValorDocumento = -150000 WHERE NumeroItem = 1;",
         "Aviso: " + documento1 + ", campo Valor do documento: -1.500,00 — valor negativo"},
        {"justificativa-longa",
         "UPDATE ItensContrato SET TextoJustificativa = printf('%.70000c', 'J') WHERE NumeroItem = 1;",
         "Aviso: " + documento1 + ", campo Justificativa: \"" + QString(60, 'J') + "…\" — mais de 65535 caracteres"},
        {"valor-texto", "UPDATE ItensContrato SET ValorDocumento = 'abc' WHERE NumeroItem = 1;",
         "Guardado à parte: " + documento1 + ", campo Valor do documento: \"abc\" — não é um valor em centavos "
                                             "(valor guardado; o campo ficou vazio)",
         true},
    };
    for (const auto &c : casos) {
        // Resets before each case so the previous case's database is closed before its folder goes
        // away.
        Module1::reinicia();
        PastaTeste pasta(false);
        bancoDaVersaoAnterior(pasta, QString::fromUtf8(c.mudanca));
        mensagens->limpa();
        {
            MDIPrincipal w;
            mostra(w);
            // The expected text is built by the same store function the program uses, so only its
            // presence and count are checked here.
            const QStringList esperadas = c.postoDeLado ? QStringList{store::avisoDeValoresPostosDeLado({1, 0}, true)}
                                                        : QStringList{};
            EXPECT_EQ(mensagens->textosMostrados(), esperadas) << c.nome;
            EXPECT_EQ(contaOrgaos(Module1::banco()), 1) << c.nome;
            EXPECT_EQ(teste::conta(Module1::banco(), QStringLiteral("Contrato")), 1) << c.nome;
            // The one, one and two rows show that nothing was dropped on opening, whatever the
            // case.
            EXPECT_EQ(teste::conta(Module1::banco(), QStringLiteral("ItensContrato")), 2) << c.nome;
        }
        // Said once: the next start is silent.
        Module1::reinicia();
        mensagens->limpa();
        {
            MDIPrincipal w;
            EXPECT_TRUE(mensagens->mostradas.empty()) << c.nome << ": " << mensagens->textosMostrados().join('|').toStdString();
        }
        Module1::reinicia();
        // Runs conferir against the case's line and a count of one value to review, and auditoria
        // with its own expected result.
        teste::confere({{{"conferir"}, 1, c.conferir + "\n", "1 valor(es) a revisar.\n"}, {{"auditoria"}, 0}});
    }
}

// Two faults at once: item 2 gets a negative value, which is odd but allowed, and item 1 a date
// that is not a date, which is set aside. The list window must show both and lead to each
// document.
TEST_F(Principal, ValoresARevisarAbremAJanelaDoDocumento)
{
    PastaTeste pasta(false);
    bancoDaVersaoAnterior(pasta, QStringLiteral("UPDATE ItensContrato SET ValorDocumento = -150000 WHERE NumeroItem = 2;"
                                                "UPDATE ItensContrato SET DataDocumento = 'ontem' WHERE NumeroItem = 1;"));
    MDIPrincipal w;
    mostra(w);
    ASSERT_EQ(mensagens->textosMostrados(), QStringList{store::avisoDeValoresPostosDeLado({1, 0}, true)});
    EXPECT_EQ(w.MnuRevisar->text(), "&Valores a revisar");
    ASSERT_TRUE(w.MnuRevisar->isEnabled());   // no body need be in use
    bool viuLista = false, viuDocumento = false;
    // Outer callback for the list window. It registers an inner callback for the document window
    // that Enter opens.
    quandoModal([&](QWidget *m) {
        auto *janela = qobject_cast<FrmValoresARevisar *>(m);
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(janela->windowTitle(), "Valores a revisar");
        // Two rows: the set-aside date of item 1 first, then the negative value of item 2.
        ASSERT_EQ(janela->lvwValores->linhas(), 2);
        // The value put aside first, then the odd one where it is.
        QStringList primeira, segunda;
        // Seven columns: body, contract, document, field, value, reason and kind.
        for (int c = 0; c < 7; ++c) {
            primeira << janela->lvwValores->linha(0)->text(c);
            segunda << janela->lvwValores->linha(1)->text(c);
        }
        EXPECT_EQ(primeira, (QStringList{"1 - PREFEITURA DE SÃO JOSÉ", "CT-7 (7)", "NF-1 (1)", "Data do documento",
                                         "\"ontem\"", "não é uma data aaaa-mm-dd válida", "Guardado à parte"}));
        EXPECT_EQ(segunda, (QStringList{"1 - PREFEITURA DE SÃO JOSÉ", "CT-7 (7)", "NF-2 (2)", "Valor do documento",
                                        "-1.500,00", "valor negativo", "Aviso"}));
        EXPECT_TRUE(janela->lblResumo->text().startsWith("2 valor(es) a revisar, 1 guardado(s) à parte."));
        // An odd value cannot be discarded: it is corrected in its window.
        janela->lvwValores->seleciona(janela->lvwValores->linha(1));
        // An odd value has no discard; only values set aside can be discarded.
        EXPECT_FALSE(janela->cmdDescartar->isEnabled());
        viuLista = true;
        // Enter opens the document's window on that document; corrected there, it leaves the list.
        quandoModal([&](QWidget *d) {
            auto *lancamento = qobject_cast<FrmLancamento *>(d);
            ASSERT_NE(lancamento, nullptr);
            EXPECT_EQ(lancamento->txtValorDocumento->text(), "-1.500,00");
            EXPECT_EQ(lancamento->txtNumeroContrato->text(), "CT-7");
            viuDocumento = true;
            // Stands for the user correcting the value: written straight to the database before
            // the document window closes, so the list re-reads and drops that row.
            Module1::banco().executa(QStringLiteral("UPDATE ItensContrato SET ValorDocumento = 150000 WHERE NumeroItem = 2"));
            d->close();
        });
        janela->lvwValores->setFocus();
        QTest::keyClick(janela->lvwValores, Qt::Key_Return);
        EXPECT_TRUE(viuDocumento);
        ASSERT_EQ(janela->lvwValores->linhas(), 1);
        // Opening the document made its body, code 1, the current one.
        EXPECT_EQ(Module1::OrgaoCorrente.CodigoOrgao, "1");   // the windows work on the value's body
        // The value put aside is discarded once dealt with, after a question.
        janela->lvwValores->seleciona(janela->lvwValores->linha(0));
        ASSERT_TRUE(janela->cmdDescartar->isEnabled());
        mensagens->limpa();
        // The queued "Sim" answers the confirmation, so the discard goes ahead.
        mensagens->respostas = {msg::Resposta::Sim};
        clica(janela, "cmdDescartar");
        // Exactly one dialog in total, whether counted as a question or a message.
        ASSERT_EQ(mensagens->perguntadas.size() + mensagens->mostradas.size(), 1u);
        EXPECT_EQ(janela->lvwValores->linhas(), 0);
        EXPECT_EQ(janela->lblResumo->text(), "Nenhum valor a revisar.");
        clica(janela, "cmdSair");
    });
    w.MnuRevisar->trigger();
    EXPECT_TRUE(viuLista);
    // Once discarded, the value's row is removed from the database as well.
    EXPECT_EQ(teste::conta(Module1::banco(), QStringLiteral("ValoresARevisar")), 0);
}

// Activating the main window must re-read the current body and update the status line, the toolbar
// and the Lançamentos menu.
TEST_F(Principal, AtivacaoReleOrgaoCorrente)
{
    PastaTeste pasta;
    MDIPrincipal w;
    mostra(w);
    EXPECT_FALSE(w.botao(8)->isEnabled());

    // The body changes while another window is active; activating the main window shows it.
    QWidget outra;
    // Switches to another window, changes the global current body while the main window is
    // inactive, then reactivates it so that its activation handler does the re-read.
    auto ativaOutraEVolta = [&](const Module1::Orgao &orgao) {
        outra.show();
        outra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
        Module1::OrgaoCorrente = orgao;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    };
    ativaOutraEVolta({QStringLiteral("3"), QStringLiteral("PREFEITURA DE TESTE"), QStringLiteral("123456")});
    // Status line is the UG code, ten spaces, then the name: "123456" + ten spaces + "PREFEITURA
    // DE TESTE". With no UG code it begins with the ten spaces, and with no body nothing follows
    // them.
    EXPECT_EQ(w.cmdLeitura->text(), "123456          PREFEITURA DE TESTE");
    for (int posicao : {4, 6, 8, 10, 12})
        EXPECT_TRUE(w.botao(posicao)->isEnabled()) << posicao;
    EXPECT_TRUE(w.mnuLanca->menuAction()->isEnabled());

    ativaOutraEVolta({});
    EXPECT_EQ(w.cmdLeitura->text(), QString(10, ' '));
    for (int posicao : {4, 8, 10, 12})
        EXPECT_FALSE(w.botao(posicao)->isEnabled()) << posicao;
    // Importa, position 6, needs no body and stays enabled.
    EXPECT_TRUE(w.botao(6)->isEnabled());
    EXPECT_FALSE(w.mnuLanca->menuAction()->isEnabled());

    // After a modal window closes the main window is active again and re-reads the body.
    quandoModal([](QWidget *m) {
        EXPECT_NE(qobject_cast<frmRelatorios *>(m), nullptr);
        Module1::OrgaoCorrente = {QStringLiteral("4"), QStringLiteral("CAMARA"), QString()};
        clica(m, "cmdSair");
    });
    w.executaChave(QStringLiteral("Relatorio"));
    EXPECT_EQ(w.cmdLeitura->text(), QString(10, ' ') + "CAMARA");
    EXPECT_TRUE(w.botao(8)->isEnabled());
    EXPECT_EQ(Module1::OrgaoCorrente.CodigoOrgao, "4");   // the report chooser changes nothing
}

// Choosing "Voltar ao sistema" must cancel the close and leave the window, the body and the
// database as they were.
TEST_F(Principal, FecharEVoltarAoSistemaMantemOPrograma)
{
    PastaTeste pasta;
    MDIPrincipal w;
    mostra(w);
    Module1::OrgaoCorrente = {QStringLiteral("1"), QStringLiteral("CAMARA"), QString()};
    w.ativa();

    quandoModal([](QWidget *m) {
        auto *sair = qobject_cast<frmSair *>(m);
        ASSERT_NE(sair, nullptr);
        EXPECT_EQ(sair->windowTitle(), "Pravel ");
        EXPECT_EQ(sair->CmdSair->text(), "&Sair do sistema");
        EXPECT_EQ(sair->cmdCancelar->text(), "&Voltar ao sistema");
        clica(m, "cmdCancelar");
    });
    // close() returns false because the close event was refused.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.programaEncerrado());
    EXPECT_EQ(Module1::OrgaoCorrente.NomeOrgao, "CAMARA");
    EXPECT_EQ(w.cmdLeitura->text(), QString(10, ' ') + "CAMARA");
    EXPECT_TRUE(Module1::BancoPrincipal->aberto());

    // Opening the "&Sair" menu shows the exit window at once.
    bool mostrou = false;
    quandoModal([&](QWidget *m) {
        mostrou = qobject_cast<frmSair *>(m) != nullptr;
        clica(m, "cmdCancelar");
    });
    // Opening the menu shows the exit window asynchronously, so the test waits until the callback
    // has run.
    w.Mnusair->popup(QPoint(0, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mostrou; }));
    EXPECT_FALSE(w.programaEncerrado());
}

// With 19900 of 20000 bodies deleted, the file holds much free space. Leaving through "Sair" must
// compact it into a smaller file, keep the 100 rows, leave no PRV_.MDB and show nothing.
TEST_F(Principal, SairDoSistemaCompactaOBanco)
{
    PastaTeste pasta;
    const QString principal = pasta.caminho(QStringLiteral("PRV.MDB"));
    {
        auto b = pasta.abrePrincipal();
        insereOrgaos(*b, 1, 20000);
        b->executa(QStringLiteral("DELETE FROM Orgao WHERE CodigoOrgao > 100"));
    }
    const qint64 antes = QFileInfo(principal).size();
    MDIPrincipal w;
    mostra(w);
    quandoModal([](QWidget *m) { clica(m, "CmdSair"); });
    w.executaChave(QStringLiteral("Sair"));
    EXPECT_TRUE(w.programaEncerrado());
    EXPECT_FALSE(Module1::BancoPrincipal->aberto());
    EXPECT_FALSE(QFileInfo::exists(pasta.caminho(QStringLiteral("PRV_.MDB"))));
    EXPECT_LT(QFileInfo(principal).size(), antes);
    auto b = pasta.abrePrincipal();
    EXPECT_EQ(contaOrgaos(*b), 100);
    EXPECT_TRUE(mensagens->mostradas.empty());
}

// When the compacted copy cannot be written, the exit reports an error and the original file keeps
// all 10 rows.
TEST_F(Principal, FalhaNaCompactacaoAvisaEPreservaOBanco)
{
    PastaTeste pasta;
    {
        auto b = pasta.abrePrincipal();
        insereOrgaos(*b, 1, 10);
    }
    // A folder in the way of the compacted copy makes the compaction fail.
    ASSERT_TRUE(QDir(pasta.pasta()).mkpath(QStringLiteral("PRV_.MDB/dentro")));
    MDIPrincipal w;
    mensagens->limpa();
    quandoModal([](QWidget *m) { clica(m, "CmdSair"); });
    w.executaChave(QStringLiteral("Sair"));
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_TRUE(mensagens->mostradas[0].texto.endsWith(" - Erro ao Finalizar"))
        << mensagens->mostradas[0].texto.toStdString();
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Nenhum);
    EXPECT_FALSE(Module1::BancoPrincipal->aberto());
    auto b = pasta.abrePrincipal();
    EXPECT_EQ(contaOrgaos(*b), 10);
}

// Each body has its own contract 7 with one document; the page for body 1 must include only its
// own supplier.
TEST_F(Principal, PublicacaoMensalPeloMenu)
{
    PastaTeste pasta;
    {
        auto b = pasta.abrePrincipal();
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL), (2, 'CÂMARA', NULL)"));
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (7, 1, 'CT-7', '2026', '1', 'VINCULADO'), "
                                  "(7, 2, 'DA CÂMARA', '2026', '1', 'VINCULADO')"));
        b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                  "ValorDocumento, DataVencimento, DataPagamento, CnpjCpf) VALUES "
                                  "(1, 7, 1, 'ÁGUA & LUZ', 12345, '2026-03-01', '2026-03-02', '99999999999999'), "
                                  "(1, 7, 2, 'SÓ DA CÂMARA', 1, '2026-03-01', '2026-03-02', '99999999999999')"));
    }
    QTemporaryDir destino;
    // A folder named pasta.html makes saving under the name "pasta" fail.
    ASSERT_TRUE(QDir(destino.path()).mkdir(QStringLiteral("pasta.html")));   // a folder in the way
    MDIPrincipal w;
    mostra(w);
    Module1::OrgaoCorrente = {QStringLiteral("1"), QStringLiteral("PREFEITURA"), QString()};
    w.ativa();
    const QString titulo = QStringLiteral("Publicação mensal");
    // Scripts the answer of the save dialog with this title: the folder and the file name without
    // extension.
    auto salvaComo = [&](const QString &nome) { teste::respondeArquivo(titulo, destino.path(), nome); };

    // A month refused is asked again; the page is saved with ".html" added, for the body in use.
    mensagens->limpa();
    // "13/2026" is refused, which is why the month is asked twice; "03/2026" is then accepted.
    mensagens->textos = {QStringLiteral("13/2026"), QStringLiteral("03/2026")};
    salvaComo(QStringLiteral("marco"));
    w.mnuPublicacao->trigger();
    const QString pagina = QDir(destino.path()).filePath(QStringLiteral("marco.html"));
    ASSERT_EQ(mensagens->perguntadas.size(), 2u);
    EXPECT_EQ(mensagens->perguntadas[0].texto, "Mês dos pagamentos (mm/aaaa):");
    EXPECT_EQ(mensagens->perguntadas[0].titulo, titulo);
    // The default answer is the month before today, formatted MM/yyyy, computed the same way as
    // the program does.
    const QString exemplo = QDate::currentDate().addMonths(-1).toString(QStringLiteral("MM/yyyy"));
    EXPECT_EQ(mensagens->perguntadas[0].padrao, exemplo);
    EXPECT_EQ(mensagens->textosMostrados(),
              (QStringList{"Mês informado incorretamente. Use mm/aaaa, por exemplo " + exemplo + ".",
                           "Publicação de março de 2026 gravada em " + pagina + "."}));
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
    EXPECT_EQ(mensagens->mostradas[1].icone, Icone::Informacao);
    EXPECT_EQ(mensagens->mostradas[1].titulo, titulo);
    const QString html = QString::fromUtf8(teste::leArquivo(pagina));
    EXPECT_TRUE(html.contains("<h1>PREFEITURA</h1>"));
    // The ampersand is escaped in the HTML, so the supplier appears as "&amp;".
    EXPECT_TRUE(html.contains("ÁGUA &amp; LUZ"));
    EXPECT_FALSE(html.contains("SÓ DA CÂMARA"));

    // A file that cannot be written: its message, and nothing said of success.
    mensagens->limpa();
    // The aaaa-mm form is accepted too: the single message is the write failure, not a refused
    // month.
    mensagens->textos = {QStringLiteral("2026-03")};
    salvaComo(QStringLiteral("pasta"));
    w.mnuPublicacao->trigger();
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_TRUE(mensagens->mostradas[0].texto.startsWith(
        "Não foi possível gravar o arquivo " + QDir(destino.path()).filePath(QStringLiteral("pasta.html")) + ": "))
        << mensagens->mostradas[0].texto.toStdString();
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);

    // Giving up at the month writes nothing.
    mensagens->limpa();
    // Giving up at the month question: no file dialog, no message.
    mensagens->textos = {std::nullopt};
    w.mnuPublicacao->trigger();
    EXPECT_TRUE(mensagens->mostradas.empty());
    // entryList(Files) skips the pasta.html folder, so only the first page is listed.
    EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files), QStringList{"marco.html"});
}

// Semester input must be "s/aaaa" with s 1 or 2 and a four-digit year, surrounding spaces allowed.
// The page must summarise each body, even one with no documents.
TEST_F(Principal, PanoramaDoSemestrePeloMenu)
{
    const struct {
        const char *texto;
        int semestre, ano;
    } validos[] = {{"1/2026", 1, 2026}, {" 2 / 2025 ", 2, 2025}};
    for (const auto &v : validos)
        EXPECT_EQ(panorama::semestreDigitado(QString::fromLatin1(v.texto)), std::make_pair(v.semestre, v.ano)) << v.texto;
    for (const char *ruim : {"3/2026", "0/2026", "1/26", "2026", "1º/2026", ""})
        EXPECT_FALSE(panorama::semestreDigitado(QString::fromUtf8(ruim))) << ruim;

    PastaTeste pasta;
    {
        auto b = pasta.abrePrincipal();
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL), (2, 'CÂMARA & CIA', NULL)"));
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (7, 1, 'CT-7', '2026', '1', 'VINCULADO')"));
        // The second paid before the first, which was due earlier: a break without justification.
        b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                  "ValorDocumento, DataVencimento, DataPagamento, CnpjCpf) VALUES "
                                  "(1, 7, 1, 'ALFA', 100000, '2026-03-01', '2026-03-20', '99999999999999'), "
                                  "(2, 7, 1, 'BETA', 23456, '2026-03-05', '2026-03-06', '99999999999999')"));
    }
    QTemporaryDir destino;
    MDIPrincipal w;
    mostra(w);
    // At a court no body is in use: the menu serves all the same.
    ASSERT_TRUE(w.MnuPanorama->isEnabled());
    EXPECT_EQ(w.MnuPanorama->text(), "&Panorama do semestre");
    const QString titulo = QStringLiteral("Panorama do semestre");

    mensagens->limpa();
    mensagens->textos = {QStringLiteral("3/2026"), QStringLiteral("1/2026")};
    teste::respondeArquivo(titulo, destino.path(), QStringLiteral("semestre"));
    w.MnuPanorama->trigger();
    const QString pagina = QDir(destino.path()).filePath(QStringLiteral("semestre.html"));
    ASSERT_EQ(mensagens->perguntadas.size(), 2u);
    EXPECT_EQ(mensagens->perguntadas[0].texto, "Semestre e exercício (s/aaaa):");
    const QDate hoje = QDate::currentDate();
    // Default is the last complete semester: while today's month is 6 or less, the second of last
    // year; otherwise the first of this year.
    const QString exemplo = hoje.month() <= 6 ? QStringLiteral("2/%1").arg(hoje.year() - 1) : QStringLiteral("1/%1").arg(hoje.year());
    EXPECT_EQ(mensagens->perguntadas[0].padrao, exemplo);
    EXPECT_EQ(mensagens->textosMostrados(),
              (QStringList{"Semestre informado incorretamente. Use s/aaaa, por exemplo " + exemplo + ".",
                           "Panorama do 1º semestre de 2026 gravado em " + pagina + "."}));
    EXPECT_EQ(mensagens->mostradas[1].icone, Icone::Informacao);
    const QString html = QString::fromUtf8(teste::leArquivo(pagina));
    EXPECT_TRUE(html.contains("<h1>Panorama do 1º semestre de 2026</h1>"));
    // Body 1's row links to its section. Its total 1.234,56 is 100000 + 23456 cents; its 50,0%
    // comes from one break in the order of its two documents.
    EXPECT_TRUE(html.contains("<tr><th scope=\"row\"><a href=\"#orgao-1\">PREFEITURA</a></th><td class=\"numero\">1</td>"
                              "<td class=\"numero\">1</td><td class=\"numero\">2</td><td class=\"numero\">2</td>"
                              "<td class=\"numero\">1.234,56</td><td class=\"numero\">1</td>"
                              "<td class=\"numero\">50,0%</td></tr>"))
        << html.toStdString();
    // Body 2 has no contract, and its row carries no link.
    EXPECT_TRUE(html.contains("<tr><th scope=\"row\">CÂMARA &amp; CIA</th>"));
    // Bodies appear in code order, body 1 before body 2.
    EXPECT_LT(html.indexOf("PREFEITURA</a></th>"), html.indexOf("CÂMARA &amp; CIA</th>"));

    // Giving up at the question writes nothing.
    mensagens->limpa();
    mensagens->textos = {std::nullopt};
    w.MnuPanorama->trigger();
    EXPECT_TRUE(mensagens->mostradas.empty());
    EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files), QStringList{"semestre.html"});
}

// Menu, F1 and toolbar button each open the help file at its top. mostraAjuda(100) opens it at the
// anchor topico100, which the file must contain.
TEST_F(Principal, AjudaPeloMenuTeclaEBarra)
{
    PastaTeste pasta;
    copiaAjuda(pasta);
    MDIPrincipal w;
    mostra(w);
    w.mnuconteudo->trigger();
    QTest::keyClick(&w, Qt::Key_F1);
    w.botao(15)->trigger();
    ASSERT_EQ(abertos.size(), 3);
    for (const QUrl &u : abertos) {
        EXPECT_EQ(QFileInfo(u.toLocalFile()).fileName(), "PRAVEL.html");
        EXPECT_TRUE(u.fragment().isEmpty());
    }
    documentos::mostraAjuda(100);
    EXPECT_EQ(abertos.last().fragment(), "topico100");
    QFile ajuda(abertos.last().toLocalFile());
    ASSERT_TRUE(ajuda.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ajuda.readAll().contains("id=\"topico100\""));
}

// Without a browser or xdg-open, F1 says where the help is, so that it can be opened by hand.
TEST_F(Principal, AjudaSemNavegadorDizOndeEstaOArquivo)
{
    PastaTeste pasta;
    copiaAjuda(pasta);
    // An opener that always fails stands for a computer with no browser or xdg-open.
    documentos::defineAbridor([](const QUrl &) { return false; });
    MDIPrincipal w;
    mostra(w);
    mensagens->limpa();
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_EQ(mensagens->mostradas[0].texto,
              "Não foi possível abrir a ajuda neste computador: falta um navegador ou o programa xdg-open (pacote "
              "xdg-utils). Abra no navegador o arquivo\n"
                  + QDir::toNativeSeparators(pasta.caminho(QStringLiteral("PRAVEL.html"))));
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Informacao);
}

// Every window shows the program's own icon, in the sizes a desktop asks for.
TEST_F(Principal, JanelasMostramOIconeDoPrograma)
{
    // Both the main window and the reception window must carry the installed icon in exactly the
    // three sizes, and its centre must not be fully transparent.
    PastaTeste pasta;
    instalaIconeDoPrograma();
    MDIPrincipal w;
    mostra(w);
    FrmReceber r;
    for (QWidget *janela : {static_cast<QWidget *>(&w), static_cast<QWidget *>(&r)}) {
        const QIcon icone = janela->windowIcon();
        EXPECT_EQ(icone.availableSizes(), (QList<QSize>{{48, 48}, {128, 128}, {256, 256}}));
        EXPECT_FALSE(icone.pixmap(48, 48).toImage().pixelColor(24, 24).alpha() == 0) << "ícone transparente";
    }
}

// A send file opened from the file manager ("pravel ARQUIVO.ZAR"): the reception window shows
// its folder with that file chosen, and nothing is received before the user asks.
TEST_F(Principal, ArquivoDeEnvioAbertoDeForaMostraARecepcaoNele)
{
    PastaTeste pasta;
    QTemporaryDir fora;
    // Two send files, with the extension in different case, and one other file. The list must show
    // only the two .zar files, with the extension matched regardless of case.
    for (const char *nome : {"A.ZAR", "Órgão 12.zar", "notas.txt"}) {
        QFile f(QDir(fora.path()).filePath(QString::fromUtf8(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    MDIPrincipal w;
    mostra(w);
    QStringList arquivos;
    QString escolhido;
    bool receberLigado = false;
    quandoModal([&](QWidget *m) {
        auto *r = qobject_cast<FrmReceber *>(m);
        ASSERT_NE(r, nullptr);
        for (int i = 0; i < r->File1->count(); ++i)
            arquivos << r->File1->item(i)->text();
        escolhido = r->arquivoEscolhido();
        receberLigado = r->CmdReceber->isEnabled();
        clica(m, "Sair");
    });
    // Opens reception on one file from outside the program's folder, as a file manager would.
    w.recebeArquivo(QDir(fora.path()).filePath(QStringLiteral("Órgão 12.zar")));
    EXPECT_EQ(arquivos, (QStringList{"A.ZAR", "Órgão 12.zar"}));
    EXPECT_EQ(escolhido, QDir(fora.path()).filePath(QStringLiteral("Órgão 12.zar")));
    EXPECT_TRUE(receberLigado);
    EXPECT_TRUE(mensagens->mostradas.empty());
    auto b = pasta.abrePrincipal();
    // Closing with "Sair" received nothing: the database still has no body.
    EXPECT_EQ(contaOrgaos(*b), 0);
}

// PRAVEL_HOME naming a folder with nothing of the program's says so, not "reinstall".
TEST_F(Principal, PravelHomeNumaPastaVaziaDizOQueMudar)
{
    QTemporaryDir vazia;
    // Whether and how PRAVEL_HOME was set is kept so it can be restored after the check.
    const bool havia = qEnvironmentVariableIsSet("PRAVEL_HOME");
    const QByteArray antes = qgetenv("PRAVEL_HOME");
    // Points PRAVEL_HOME at an empty folder for this start only.
    qputenv("PRAVEL_HOME", QFile::encodeName(vazia.path()));
    {
        MDIPrincipal w;
        ASSERT_FALSE(mensagens->mostradas.empty());
        EXPECT_EQ(mensagens->mostradas[0].texto,
                  "A pasta " + QDir::toNativeSeparators(vazia.path())
                      + ", indicada pela variável PRAVEL_HOME, não tem o arquivo Pravel.ini do Pravel. Aponte "
                        "PRAVEL_HOME para a pasta que tem os dados do Pravel (com Pravel.ini e PRV.MDB) ou remova a "
                        "variável para usar a pasta de dados do usuário.");
        EXPECT_FALSE(Module1::BancoPrincipal && Module1::BancoPrincipal->aberto());
    }
    if (havia)
        qputenv("PRAVEL_HOME", antes);
    else
        qunsetenv("PRAVEL_HOME");
}

TEST_F(Principal, SemSenhaConfiguradaDizPorQueENaoAbre)
{
    PastaTeste pasta;
    // Without the ini file there is no database password, and the start must say so and leave the
    // database closed.
    QFile::remove(pasta.caminho(QStringLiteral("Pravel.ini")));
    MDIPrincipal w;
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_TRUE(mensagens->mostradas[0].texto.startsWith("A senha dos bancos de dados não está configurada"));
    EXPECT_TRUE(mensagens->mostradas[0].texto.contains("Pravel.ini"));
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
    EXPECT_FALSE(Module1::BancoPrincipal && Module1::BancoPrincipal->aberto());
}

TEST_F(Principal, ServidorQueNaoRespondeDizPorQueEAbreSemBanco)
{
    // A court whose database is on a PostgreSQL server that cannot be reached: libpq's reason,
    // and the program goes on without a database; the backup's menu item says who backs it up.
    PastaTeste pasta;
    QSettings ini(pasta.caminho(QStringLiteral("Pravel.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("BancoDeDados/Tipo"), QStringLiteral("postgresql"));
    // A socket folder that does not exist makes the connection fail, and connect_timeout=2 bounds
    // the wait.
    ini.setValue(QStringLiteral("BancoDeDados/Conexao"), QStringLiteral("host=/nenhuma-pasta connect_timeout=2"));
    ini.sync();
    MDIPrincipal w;
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_TRUE(mensagens->mostradas[0].texto.startsWith("Não foi possível conectar ao banco de dados PostgreSQL: "))
        << mensagens->mostradas[0].texto.toStdString();
    EXPECT_TRUE(mensagens->mostradas[0].texto.contains("/nenhuma-pasta"));
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
    EXPECT_FALSE(Module1::BancoPrincipal && Module1::BancoPrincipal->aberto());
    mensagens->limpa();
    // Backup is refused for a server database with an explanation, even though no database is
    // open.
    w.executaChave(QStringLiteral("Copia"));
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"O banco de dados do DARVO fica no servidor PostgreSQL: a cópia de segurança e a restauração "
                          "são feitas pelo servidor (pg_dump e pg_restore), não por esta janela."});
}

TEST_F(Principal, EsquemaQueOPapelNaoPodeUsarDizPorQueEAbreSemBanco)
{
    // The court's schema named by Esquema, which the workstation's role was not granted: the
    // grant the DBA must run, and the program goes on without a database.
    if (qEnvironmentVariableIsEmpty("PRAVEL_TESTE_POSTGRES"))
        GTEST_SKIP() << teste::MotivoSemServidor;
    // A schema created on the test server for this test.
    teste::EsquemaNoServidor esquema;
    // Takes the text after the last '=' in the schema's connection string and drops its final
    // character, giving the schema name.
    const QString nome = esquema.conexao().section('=', -1).chopped(1);
    // The role name includes the process id, so runs at the same time on one server do not
    // collide.
    const QString papel = QStringLiteral("pravel_janela_%1").arg(QCoreApplication::applicationPid());
    auto admin = store::BancoPostgres::conecta(QString());
    // The new role is never granted usage on the schema, which is what the start must report.
    admin->executaScript(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 NOLOGIN;").arg(papel));
    PastaTeste pasta;
    QSettings ini(pasta.caminho(QStringLiteral("Pravel.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("BancoDeDados/Tipo"), QStringLiteral("postgresql"));
    // The options parameter makes the session switch to that role after connecting.
    ini.setValue(QStringLiteral("BancoDeDados/Conexao"), QStringLiteral("options='-c role=%1'").arg(papel));
    ini.setValue(QStringLiteral("BancoDeDados/Esquema"), nome);
    ini.sync();
    {
        MDIPrincipal w;
        ASSERT_EQ(mensagens->mostradas.size(), 1u);
        EXPECT_EQ(mensagens->mostradas[0].texto,
                  QStringLiteral("O papel desta conexão não pode usar o esquema %1 do banco de dados PostgreSQL: peça ao "
                                 "DBA que execute GRANT USAGE ON SCHEMA %1 TO %2.")
                      .arg(nome, papel));
        EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
        EXPECT_FALSE(Module1::BancoPrincipal && Module1::BancoPrincipal->aberto());
    }
    // Dropped only after the window's block ends, once the window is gone.
    admin->executaScript(QStringLiteral("DROP ROLE %1;").arg(papel));
}

// Stands for a running copy of the program in a process of its own: takes its share of the
// folder's lock, says whether another copy held it, and holds it until told to stop. Run by
// the test below only.
TEST(CopiaEmOutroProcesso, DISABLED_SeguraAPasta)
{
    // Prints outra=1 when another copy held the folder's lock, else outra=0, for the parent test
    // to read.
    QTextStream saida(stdout);
    saida << "outra=" << (instancia::outraCopiaEmExecucao() ? 1 : 0) << Qt::endl;
    const QString pare = store::arquivoPrograma(QStringLiteral("pare"));
    // Holds the lock until a "pare" file appears, for at most 300 × 50 ms = 15 seconds.
    for (int i = 0; i < 300 && !QFileInfo::exists(pare); ++i)
        QThread::msleep(50);
}

TEST_F(Principal, CadaCopiaQueIniciaComOutraAbertaEAvisada)
{
    PastaTeste pasta;
    // Starts this binary running only the disabled test above, with its errors forwarded. It reads
    // output until "outra=" and then until the end of that line, and returns whether the child saw
    // another copy.
    auto copia = [](QProcess &p) {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CopiaEmOutroProcesso.DISABLED_SeguraAPasta"});
        EXPECT_TRUE(p.waitForStarted(5000));
        QByteArray lido;
        while (!lido.contains("outra=") && p.waitForReadyRead(10000))
            lido += p.readAllStandardOutput();
        while (!lido.contains('\n') && p.waitForReadyRead(1000))
            lido += p.readAllStandardOutput();
        return lido.contains("outra=1");
    };
    QProcess primeira, segunda;
    // The first child finds no other copy; the second finds the first.
    EXPECT_FALSE(copia(primeira));
    EXPECT_TRUE(copia(segunda));   // the second copy is warned…
    // A start in this process while both children hold the lock must show the warning once.
    MDIPrincipal terceira;        // …and so is the third
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{" O programa 'Pravel',está sendo executado !"});

    // Creating "pare" in the test folder lets both children leave and release the lock.
    QFile pare(pasta.caminho(QStringLiteral("pare")));
    ASSERT_TRUE(pare.open(QIODevice::WriteOnly));
    pare.close();
    EXPECT_TRUE(primeira.waitForFinished(10000));
    EXPECT_TRUE(segunda.waitForFinished(10000));

    // With the other two gone, the exit compacts again: PRV.MDB is a new, smaller file.
    {
        auto b = pasta.abrePrincipal();
        insereOrgaos(*b, 1, 3000);
        b->executa(QStringLiteral("DELETE FROM Orgao WHERE CodigoOrgao > 10"));
    }
    const QString principal = pasta.caminho(QStringLiteral("PRV.MDB"));
    const qint64 antes = QFileInfo(principal).size();
    const ino_t inodeAntes = inode(principal);
    // With no other copy running, compaction runs. The single message counted is still the earlier
    // warning, so compaction adds none.
    CompactaBanco();
    EXPECT_EQ(mensagens->textosMostrados().size(), 1);
    // A different inode shows that the compacted copy was renamed over PRV.MDB rather than copied
    // into it.
    EXPECT_NE(inode(principal), inodeAntes);   // the compacted copy took its place
    EXPECT_LT(QFileInfo(principal).size(), antes);
    auto b = pasta.abrePrincipal();
    EXPECT_EQ(contaOrgaos(*b), 10);
}
