/*
 * Tests the backup and restore of the main database. The tests press the two windows' buttons and
 * also call the copia functions directly. They check the messages recorded by the test message
 * service, the files left in each folder, and whether Module1::BancoPrincipal is open. The fixture
 * resets module and program state, opens the main database in a test folder, seeds three tables,
 * and gives each test an empty destination folder. Messages that ask a question are answered from
 * the `respostas` queue, which must be set before the click that raises them. Later tests cover
 * refusals: another instance holding the folder, a file swapped during a restore, a per-install
 * password, and file modes kept across rewrites.
 */
#include "support/Janela.h"
#include "support/Apoio.h"
#include "support/PastaTeste.h"

#include "backup/CopiaSeguranca.h"
#include "backup/frmCopiaSeguranca1.h"
#include "backup/frmRestaurarCopiaSeguranca1.h"
#include "common/CompactaBanco.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/SeletorPasta.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

#include <sys/stat.h>

#include "store/Esquema.h"
#include "store/Trava.h"

#include <gtest/gtest.h>

using msg::Icone;
using msg::Resposta;
using teste::clica;

namespace {

// The first message of every backup, which is a Yes/No question. Tests compare whole message lists
// against this exact text, so any change here, including the double spaces, must match the
// window's text.
const QString Aviso = QStringLiteral(
    "Essa opção: 'CÓPIA  DE  SEGURANÇA' não gera arquivo para ser entregue ao ZAR. Se a sua intenção é gerar "
    "arquivo para o ZAR, clique na opção acima: 'Gerar Arquivo para o ZAR'. Deseja continuar ?");

class Copia : public ::testing::Test {
protected:
    // Resetting Module1 and programa before opening means no connection, and no ended flag,
    // carries over from an earlier test.
    void SetUp() override
    {
        Module1::reinicia();
        programa::reinicia();
        Module1::abreBancoPrincipal();
        auto &b = Module1::banco();
        // Two bodies, one with a NULL third column. The item row below writes 'F''1', which stores
        // F'1 and so puts a quote through the copy and the comparison.
        b.executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', '123'), (2, 'CAMARA', NULL)"));
        b.executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'CT', '2026', '1', 'VINCULADO')"));
        b.executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                 "ValorDocumento, CnpjCpf) VALUES (1, 1, 1, 'F''1', 150050, '99999999999999')"));
    }
    // TearDown runs before the members are destroyed, so the main connection is dropped while
    // `pasta` and `destino` still exist.
    void TearDown() override
    {
        Module1::reinicia();
        programa::reinicia();
    }

    // The rows of every table, as text, to compare whole databases.
    static QStringList conteudo(store::Banco &b)
    {
        // The tables are joined in a fixed order, so two results are equal only when every table
        // has the same rows in the order teste::linhas gives them.
        return teste::linhas(b, "Orgao") + teste::linhas(b, "Contrato") + teste::linhas(b, "ItensContrato");
    }

    // Makes a backup in `destino` through the window, answering Yes.
    void fazCopia(const QString &destino)
    {
        // The warning asks Yes/No, so the Sim answer is queued before the click. Without it the
        // copy would not go ahead.
        frmCopiaSeguranca1 w;
        teste::mostra(w);
        w.seletor->definePasta(destino);
        mensagens->respostas = {Resposta::Sim};
        clica(&w, "cmdgravar");
    }

    // A copy of the main database in `p` as "Prv.Bkp", changed by `sql` (with the same password).
    void alteraCopia(const QString &p, const char *sql)
    {
        // The main file is copied byte for byte, so the copy opens with the same password and the
        // same schema before `sql` alters it.
        const QString arquivo = QDir(p).filePath("Prv.Bkp");
        ASSERT_TRUE(QFile::copy(pasta.caminho("PRV.MDB"), arquivo));
        auto b = store::Banco::abrir(arquivo, PastaTeste::senha());
        store::Transacao t(*b);
        // 1000 rows with 255-character names, in one transaction. This makes the file pass 3 ×
        // 65536 bytes, which the damaged-page case below asserts before writing into the third
        // page.
        for (int i = 0; i < 1000; ++i)   // enough rows for several pages
            b->executa(QStringLiteral("INSERT INTO Orgao VALUES (?, ?, NULL)"), {100 + i, QString(255, 'X')});
        t.confirmar();
        // An empty `sql` adds only the rows.
        if (*sql)
            b->executaScript(QString::fromUtf8(sql));
    }

    // The test folder holding PRV.MDB and the database password.
    PastaTeste pasta;
    // An empty temporary folder used as the backup target, removed with the fixture.
    QTemporaryDir destino;
    // Records each shown message (text, title, icon, default button) and answers questions from
    // `respostas`.
    msg::ServicoTesteInstalado mensagens;
};

} // namespace

// A full round trip: back up, change the data, restore, then "&Voltar" reopens the database
// holding the backup's rows.
TEST_F(Copia, CopiaERestauracaoDevolvemTodasAsLinhas)
{
    const QStringList original = conteudo(Module1::banco());
    fazCopia(destino.path());
    // ASSERT_EQ stops the test unless exactly two messages were shown, so the reads of
    // mostradas[0] and [1] below only run when both exist.
    ASSERT_EQ(mensagens->textosMostrados(), (QStringList{Aviso, "Cópia de Segurança concluída."}));
    EXPECT_EQ(mensagens->mostradas[0].titulo, "ATENÇÃO");
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Informacao);
    // The warning's default button is No, so pressing Enter does not start the copy.
    EXPECT_EQ(mensagens->mostradas[0].padrao, Resposta::Nao);
    EXPECT_EQ(mensagens->mostradas[1].icone, Icone::Informacao);
    ASSERT_TRUE(Module1::BancoPrincipal->aberto());   // reopened by "&Voltar"
    const QString copia = QDir(destino.path()).filePath("Prv.Bkp");
    {
        auto b = store::Banco::abrir(copia, PastaTeste::senha());
        EXPECT_EQ(conteudo(*b), original);
    }

    // Data changes after the backup; the restore brings the backup's rows back.
    Module1::banco().executa(QStringLiteral("DELETE FROM ItensContrato"));
    Module1::banco().executa(QStringLiteral("UPDATE Orgao SET NomeOrgao = 'OUTRO'"));
    // Clears the recorded messages so the next check sees only what the restore shows.
    mensagens->limpa();
    frmRestaurarCopiaSeguranca1 r;
    teste::mostra(r);
    EXPECT_EQ(r.windowTitle(), "Restaurar Cópia de Segurança");
    r.seletor->definePasta(destino.path());
    clica(&r, "cmdRestaura");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Cópia de Segurança restaurada com sucesso."});
    EXPECT_FALSE(Module1::BancoPrincipal->aberto());   // closed until "&Voltar"
    EXPECT_TRUE(r.isVisible());
    clica(&r, "cmdCancelar");
    EXPECT_FALSE(r.isVisible());
    ASSERT_TRUE(Module1::BancoPrincipal->aberto());
    EXPECT_EQ(conteudo(Module1::banco()), original);
    // Going back after a successful restore keeps the program running, unlike "&Voltar" with no
    // database in the no-database test.
    EXPECT_FALSE(programa::encerrado());
}

// Answering No shows only the warning, keeps the window open, leaves the database open and writes
// nothing. Then two copies in a row leave a single file holding the later data.
TEST_F(Copia, NaoAoAvisoNadaFazESegundaCopiaSubstitui)
{
    frmCopiaSeguranca1 w;
    teste::mostra(w);
    EXPECT_EQ(w.windowTitle(), "Cópia de Segurança");
    w.seletor->definePasta(destino.path());
    mensagens->respostas = {Resposta::Nao};
    clica(&w, "cmdgravar");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{Aviso});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(Module1::BancoPrincipal->aberto());
    EXPECT_FALSE(QFileInfo::exists(QDir(destino.path()).filePath("Prv.Bkp")));

    fazCopia(destino.path());
    Module1::banco().executa(QStringLiteral("INSERT INTO Orgao VALUES (3, 'TERCEIRO', NULL)"));
    fazCopia(destino.path());
    auto b = store::Banco::abrir(QDir(destino.path()).filePath("Prv.Bkp"), PastaTeste::senha());
    // 3 is the two seeded bodies plus the one inserted between the copies, so the second copy
    // replaced the first.
    EXPECT_EQ(b->consulta("SELECT count(*) AS n FROM Orgao").inteiro(0, "n"), 3);
    EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files), QStringList{"Prv.Bkp"});   // nothing left beside it
}

// When writing fails, the error follows the warning, the window stays open, and the database stays
// closed until the window closes.
TEST_F(Copia, FalhaAoGravarAvisaEVoltarReabre)
{
    // A folder named Prv.Bkp stands in the way of the copy.
    ASSERT_TRUE(QDir(destino.path()).mkdir("Prv.Bkp"));
    frmCopiaSeguranca1 w;
    teste::mostra(w);
    w.seletor->definePasta(destino.path());
    mensagens->respostas = {Resposta::Sim};
    clica(&w, "cmdgravar");
    // Two messages: the warning, then the error as mostradas[1].
    ASSERT_EQ(mensagens->mostradas.size(), 2u);
    EXPECT_EQ(mensagens->mostradas[1].titulo, "Prv-Cópia de Segurança");
    EXPECT_EQ(mensagens->mostradas[1].icone, Icone::Critico);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(Module1::BancoPrincipal->aberto());
    w.close();   // the close box gives the database back too
    EXPECT_TRUE(Module1::BancoPrincipal->aberto());
    // Two rows, as seeded, so the failed copy changed nothing in the main database.
    EXPECT_EQ(Module1::banco().consulta("SELECT count(*) AS n FROM Orgao").inteiro(0, "n"), 2);
}

// Each case prepares a fresh source folder and must be refused with its own message, with the main
// database unchanged after "&Voltar".
TEST_F(Copia, RestauracaoRecusaPastaSemCopiaEArquivoEstranho)
{
    const QStringList original = conteudo(Module1::banco());
    const struct {
        const char *caso;
        std::function<void(const QString &)> prepara;
        const char *mensagem;
    } casos[] = {
        {"sem arquivo", [](const QString &) {}, "Arquivo para restauração não encontrado."},
        {"lixo",
         [](const QString &p) {
             QFile f(QDir(p).filePath("Prv.Bkp"));
             f.open(QIODevice::WriteOnly);
             // 300000 bytes of a single repeated byte: a file under the right name that is no
             // database at all.
             f.write(QByteArray(300000, '\x5a'));
         },
         "O arquivo Prv.Bkp não é uma cópia de segurança válida do Pravel.\nO banco de dados não foi alterado."},
        {"outro banco com a mesma senha",
         [this](const QString &p) { QFile::copy(pasta.caminho("PrvEnvio_.MDB"), QDir(p).filePath("prv.bkp")); },
         "O arquivo Prv.Bkp não é uma cópia de segurança válida do Pravel.\nO banco de dados não foi alterado."},
        {"com um gatilho",
         [this](const QString &p) {
             // A trigger added to an otherwise sound copy must be enough to refuse it.
             alteraCopia(p, "CREATE TRIGGER apaga AFTER INSERT ON Orgao BEGIN DELETE FROM ItensContrato; END;");
         },
         "O arquivo Prv.Bkp não é uma cópia de segurança válida do Pravel.\nO banco de dados não foi alterado."},
        {"com uma coluna trocada",
         [this](const QString &p) { alteraCopia(p, "ALTER TABLE Orgao RENAME COLUMN UnidadeGestora TO Ug;"); },
         "O arquivo Prv.Bkp não é uma cópia de segurança válida do Pravel.\nO banco de dados não foi alterado."},
        {"com uma página danificada",
         [this](const QString &p) {
             // An empty script only adds the rows, then 64 bytes are overwritten inside the file.
             alteraCopia(p, "");
             QFile f(QDir(p).filePath("Prv.Bkp"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_GT(f.size(), 3 * 65536);
             // With 65536-byte pages, offset 2 × 65536 + 100 = 131172 lies in the third page, and
             // the ASSERT_GT above proves the file reaches past it.
             f.seek(2 * 65536 + 100);   // inside the third page
             f.write(QByteArray(64, '\x5a'));
         },
         "O arquivo Prv.Bkp não é uma cópia de segurança válida do Pravel.\nO banco de dados não foi alterado."},
    };
    for (const auto &c : casos) {
        // A new folder on each pass, removed at the end of that pass, so no case sees another's
        // file.
        QTemporaryDir origem;
        c.prepara(origem.path());
        mensagens->limpa();
        frmRestaurarCopiaSeguranca1 r;
        teste::mostra(r);
        r.seletor->definePasta(origem.path());
        clica(&r, "cmdRestaura");
        // ASSERT_EQ stops this case before mostradas[0] is read if the message list differs. The
        // `<< c.caso` names the failing case.
        ASSERT_EQ(mensagens->textosMostrados(), QStringList{QString::fromUtf8(c.mensagem)}) << c.caso;
        EXPECT_EQ(mensagens->mostradas[0].titulo, "PRV-Restaurar");
        EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
        EXPECT_TRUE(r.isVisible());
        clica(&r, "cmdCancelar");
        // After each refusal, "&Voltar" must reopen the main database with the seeded rows
        // untouched.
        ASSERT_TRUE(Module1::BancoPrincipal->aberto()) << c.caso;
        EXPECT_EQ(conteudo(Module1::banco()), original) << c.caso;
    }
}

TEST_F(Copia, SemBancoRestaurarEVoltarAbreOuEncerra)
{
    // The backup is made first. Then the main file is closed and deleted, so the windows below
    // start with no database.
    fazCopia(destino.path());
    const QStringList original = conteudo(Module1::banco());
    Module1::reinicia();
    ASSERT_TRUE(QFile::remove(pasta.caminho("PRV.MDB")));

    {
        frmRestaurarCopiaSeguranca1 r;   // "&Voltar" without a restore ends the program
        teste::mostra(r);
        clica(&r, "cmdCancelar");
        EXPECT_TRUE(programa::encerrado());
    }
    // Clears the ended flag set by the window above, so the second window is judged on its own.
    programa::reinicia();
    frmRestaurarCopiaSeguranca1 r;
    teste::mostra(r);
    r.seletor->definePasta(destino.path());
    mensagens->limpa();
    clica(&r, "cmdRestaura");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Cópia de Segurança restaurada com sucesso."});
    clica(&r, "cmdCancelar");
    EXPECT_FALSE(programa::encerrado());
    // BancoPrincipal is checked for null before it is used, since Module1::reinicia ran above.
    ASSERT_TRUE(Module1::BancoPrincipal && Module1::BancoPrincipal->aberto());
    EXPECT_EQ(conteudo(Module1::banco()), original);
}

// Floppy drives A: are recognised whatever their case, trailing backslash or leading space. Other
// drives and Unix paths are not. Choosing one in the combo box is rejected.
TEST(Unidade, DisqueteERecusado)
{
    for (const char *n : {"a:", "A:\\", " a"})
        EXPECT_TRUE(unidadeDeDisquete(QString::fromLatin1(n))) << n;
    for (const char *n : {"c:", "D:\\", "/", "/media/usb"})
        EXPECT_FALSE(unidadeDeDisquete(QString::fromLatin1(n))) << n;

    // This test has no fixture, so it installs its own message service to record the rejection.
    msg::ServicoTesteInstalado mensagens;
    frmCopiaSeguranca1 w;
    w.cboUnidade->addItem(QStringLiteral("A:\\"));
    // Picking the floppy entry shows the message and sets the selection back to index 0.
    w.cboUnidade->setCurrentIndex(w.cboUnidade->count() - 1);
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"Diretório/Unidade para disquete (A:) não disponível, favor selecionar outro "
                          "Diretório/Unidade."});
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Nenhum);
    EXPECT_EQ(w.cboUnidade->currentIndex(), 0);
}

// Compares the text each window gives for an error number. The copy window's text is a member and
// depends on the selector's drive; the restore window's is static.
TEST_F(Copia, MensagensPorNumeroDeErro)
{
    frmCopiaSeguranca1 copia;
    const QString unidade = QDir::toNativeSeparators(copia.seletor->unidade());
    // Adds a trailing separator only when it is missing. For example "/" stays "/" and becomes
    // "/não está acessível…".
    const QString acessivel = (unidade.endsWith(QDir::separator()) ? unidade : unidade + QDir::separator())
        + "não está acessível.\nO dispositivo não está pronto";
    const QString invalida =
        "O arquivo Prv.Bkp não é uma cópia de segurança válida do Pravel.\nO banco de dados não foi alterado.";
    const struct {
        int numero;
        QString daCopia, daRestauracao;
    } casos[] = {
        {52, acessivel, "Falha no módulo Restaurar Cópia. - 52"},
        {68, acessivel, "Falha no módulo Restaurar Cópia. - 68"},
        {71, acessivel, "Falha no módulo Restaurar Cópia. - 71"},
        {53, "Um arquivo não foi encontrado.", "Arquivo para restauração não encontrado."},
        {54, "Um arquivo não foi encontrado.", "Arquivo para restauração não encontrado."},
        {55, "Um arquivo não foi encontrado.", "Arquivo para restauração não encontrado."},
        {58, "Um arquivo não foi encontrado.", "Arquivo para restauração não encontrado."},
        {57, "Erro de Leitura/Gravação.", "Erro de Leitura/Gravação."},
        {61,
         "O disquete que está na unidade de destino está cheio.\n\nInsira um disquete formatado ou vazio para "
         "reiniciar o processo de cópia.",
         "O disquete que está na unidade de destino está cheio.\n\nInsira outro disquete."},
        {70,
         "Não é possível gravar 'PrvEnvio': O disco está protegido contra gravação.\n\nRemova a proteção contra "
         "gravação ou use outro disquete.",
         "Não é possível copiar Prv.Bkp: O disco está protegido contra gravação.\n\nRemova a proteção contra "
         "gravação ou use outro disquete."},
        {75, "Caminho não encontrado ou sem acesso.", "Caminho não encontrado ou sem acesso."},
        {76, "Caminho não encontrado ou sem acesso.", "Caminho não encontrado ou sem acesso."},
        {3045, "Banco de dados não reconhecido.", "Falha no módulo Restaurar Cópia. - 3045"},
        {3049, "Banco de dados não reconhecido.", invalida},
        {3031, "Falha no módulo Cópia de Segurança. - 3031", invalida},
        {999, "Falha no módulo Cópia de Segurança. - 999", "Falha no módulo Restaurar Cópia. - 999"},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(copia.mensagemDoErro(c.numero), c.daCopia) << c.numero;
        EXPECT_EQ(frmRestaurarCopiaSeguranca1::mensagemDoErro(c.numero), c.daRestauracao) << c.numero;
    }
}

using teste::numeroDe;

// A second instance B shares the folder. The backup still works, but the restore and the exit's
// compaction must not touch the file while B is on it.
TEST_F(Copia, OutraCopiaAbertaImpedeRestaurarECompactarENadaSePerde)
{
    // Copy B: its share of the folder's lock and its own connection.
    store::TravaPasta travaB(pasta.pasta());
    // compartilha returning true means B now holds a share of the folder's lock.
    ASSERT_TRUE(travaB.compartilha());
    auto bancoB = pasta.abrePrincipal();

    // The backup still copies, from a snapshot; B goes on writing in the same file.
    fazCopia(destino.path());
    EXPECT_EQ(mensagens->textosMostrados().last(), "Cópia de Segurança concluída.");
    bancoB->executa(QStringLiteral("INSERT INTO Orgao VALUES (50, 'DE B 1', NULL)"));

    // The restore is refused and touches nothing.
    mensagens->limpa();
    {
        frmRestaurarCopiaSeguranca1 r;
        teste::mostra(r);
        r.seletor->definePasta(destino.path());
        clica(&r, "cmdRestaura");
        EXPECT_EQ(mensagens->textosMostrados(),
                  QStringList{"Feche as outras cópias do Pravel antes de restaurar a cópia de segurança."});
        EXPECT_EQ(mensagens->mostradas[0].titulo, "PRV-Restaurar");
        EXPECT_TRUE(Module1::BancoPrincipal->aberto());
        clica(&r, "cmdCancelar");
    }
    // numeroDe gives the error number the call raised, or 0 when it raised nothing. Here the
    // direct call is refused with BancoExclusivo.
    EXPECT_EQ(numeroDe([&] { copia::restaura(destino.path()); }), store::erro::BancoExclusivo);
    Module1::banco().executa(QStringLiteral("INSERT INTO Orgao VALUES (60, 'DE A', NULL)"));
    bancoB->executa(QStringLiteral("INSERT INTO Orgao VALUES (51, 'DE B 2', NULL)"));

    // A leaves: its compaction is skipped, and B's connection keeps the one file.
    CompactaBanco();
    // No PRV_.MDB means the compaction did not start while B held the folder.
    EXPECT_FALSE(QFileInfo::exists(pasta.caminho("PRV_.MDB")));
    bancoB->executa(QStringLiteral("INSERT INTO Orgao VALUES (52, 'DE B 3', NULL)"));
    // At most one message may appear. On failure every recorded text is printed, joined by '|'.
    EXPECT_TRUE(mensagens->mostradas.size() <= 1u) << mensagens->textosMostrados().join('|').toStdString();
    {
        auto b = pasta.abrePrincipal();
        // Four rows: 50, 51 and 52 from B and 60 from A, so no write from either side was lost.
        EXPECT_EQ(b->consulta("SELECT count(*) AS n FROM Orgao WHERE CodigoOrgao IN (50, 51, 52, 60)").inteiro(0, "n"),
                  4);
    }

    // Once B has ended, the restore goes through.
    bancoB.reset();
    travaB.libera();
    Module1::abreBancoPrincipal();
    mensagens->limpa();
    copia::restaura(destino.path());
    auto b = pasta.abrePrincipal();
    // 0 because the backup was taken before any of these four inserts.
    EXPECT_EQ(b->consulta("SELECT count(*) AS n FROM Orgao WHERE CodigoOrgao IN (50, 51, 52, 60)").inteiro(0, "n"), 0);
}

// A leftover compaction output must never be renamed into the place of a missing main file,
// whether at exit or during a backup.
TEST_F(Copia, CopiaDaCompactacaoInterrompidaNuncaTomaOLugarDoBanco)
{
    {
        auto b = pasta.abrePrincipal();
        // compactaPara writes the compacted database as PRV_.MDB, which is the file a compaction
        // cut short would leave.
        b->compactaPara(pasta.caminho("PRV_.MDB"));   // what an interrupted compaction leaves
    }
    Module1::reinicia();
    ASSERT_TRUE(QFile::remove(pasta.caminho("PRV.MDB")));
    CompactaBanco();
    // PRV.MDB is still missing, so CompactaBanco did not promote the leftover.
    EXPECT_FALSE(QFileInfo::exists(pasta.caminho("PRV.MDB")));

    // The backup has nothing to copy: no "concluída", no file.
    mensagens->respostas = {Resposta::Sim};
    frmCopiaSeguranca1 w;
    teste::mostra(w);
    w.seletor->definePasta(destino.path());
    clica(&w, "cmdgravar");
    EXPECT_FALSE(mensagens->textosMostrados().contains("Cópia de Segurança concluída."));
    EXPECT_FALSE(QFileInfo::exists(QDir(destino.path()).filePath("Prv.Bkp")));
    EXPECT_FALSE(QFileInfo::exists(pasta.caminho("PRV.MDB")));
}

// Each case makes a folder where writing Prv.Bkp fails. The test checks the error number from
// copia::grava, the window's text for it, and that the window stays open.
TEST_F(Copia, FalhasDeArquivoDaCopiaComSuasMensagens)
{
    const QString acesso = QStringLiteral("Caminho não encontrado ou sem acesso.");
    QTemporaryDir somenteLeitura, comLink;
    const struct {
        const char *caso;
        std::function<QString()> prepara;   // gives the folder to copy into
        int numero;
        QString mensagem;
    } casos[] = {
        {"pasta com o nome Prv.Bkp",
         [this] {
             QDir(destino.path()).mkdir("Prv.Bkp");
             return destino.path();
         },
         store::erro::ErroAcessoCaminho, acesso},
        {"Prv.Bkp somente para leitura",
         [&somenteLeitura] {
             QFile f(QDir(somenteLeitura.path()).filePath("Prv.Bkp"));
             f.open(QIODevice::WriteOnly);
             f.write("copia antiga");
             f.close();
             // Only the owner may read, so replacing the old copy must fail.
             f.setPermissions(QFile::ReadOwner);
             return somenteLeitura.path();
         },
         store::erro::ErroAcessoCaminho, acesso},
        {"pasta que não existe", [this] { return QDir(destino.path()).filePath("nao/existe"); },
         store::erro::CaminhoNaoEncontrado, acesso},
        // A link under the backup's name: neither it nor the file it points to is replaced.
        {"Prv.Bkp é um link",
         [&comLink] {
             QFile alheio(QDir(comLink.path()).filePath("alheio.txt"));
             alheio.open(QIODevice::WriteOnly);
             alheio.write("alheio");
             alheio.close();
             QFile::link(alheio.fileName(), QDir(comLink.path()).filePath("Prv.Bkp"));
             return comLink.path();
         },
         store::erro::ErroAcessoCaminho, acesso},
    };
    for (const auto &c : casos) {
        const QString alvo = c.prepara();
        mensagens->limpa();
        EXPECT_EQ(numeroDe([&] { copia::grava(alvo); }), c.numero) << c.caso;
        // What the window says of that error, and that it goes on with the window open.
        frmCopiaSeguranca1 w;
        EXPECT_EQ(w.mensagemDoErro(c.numero), c.mensagem) << c.caso;
        if (!QFileInfo(alvo).isDir())
            continue;   // the window can only choose a folder that is there
        teste::mostra(w);
        mensagens->respostas = {Resposta::Sim};
        w.seletor->definePasta(alvo);
        clica(&w, "cmdgravar");
        // The warning, then the error, in that order.
        ASSERT_EQ(mensagens->mostradas.size(), 2u) << c.caso;
        EXPECT_EQ(mensagens->mostradas[1].texto, c.mensagem) << c.caso;
        EXPECT_EQ(mensagens->mostradas[1].titulo, "Prv-Cópia de Segurança");
        EXPECT_TRUE(w.isVisible());
        clica(&w, "cmdCancelar");
    }
    // The file that was there is left as it was, and so is the link.
    EXPECT_EQ(teste::leArquivo(QDir(somenteLeitura.path()).filePath("Prv.Bkp")), "copia antiga");
    EXPECT_TRUE(QFileInfo(QDir(comLink.path()).filePath("Prv.Bkp")).isSymLink());
    EXPECT_EQ(teste::leArquivo(QDir(comLink.path()).filePath("alheio.txt")), "alheio");
}

// A background thread keeps swapping the backup's name between a good copy and a foreign file.
// Every restore must then leave a valid main database.
TEST_F(Copia, RestauracaoPoeNoLugarOQueVerificou)
{
    // The backup's file keeps changing under the restore: a good backup and a foreign file
    // take turns under its name. PRV.MDB must always end a whole Pravel database.
    fazCopia(destino.path());
    const QString bom = QDir(destino.path()).filePath("bom.bkp");
    const QString ruim = QDir(destino.path()).filePath("ruim.bkp");
    ASSERT_TRUE(QFile::copy(QDir(destino.path()).filePath("Prv.Bkp"), bom));
    {
        QFile f(ruim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 300000 bytes of a single repeated byte, which no database check accepts.
        f.write(QByteArray(300000, '\x33'));
    }
    std::atomic<bool> parar = false;
    std::thread troca([&] {
        const QString alvo = QDir(destino.path()).filePath("Prv.Bkp");
        for (int i = 0; !parar; ++i) {
            const QString temp = alvo + ".troca";
            QFile::remove(temp);
            // Odd passes use the foreign file and even passes the good one.
            QFile::copy(i % 2 ? ruim : bom, temp);
            // The new file is written under a temporary name and renamed over the backup, so the
            // name always points at a complete file of one kind or the other.
            std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(alvo).constData());
        }
    });
    int aceitas = 0, recusadas = 0;
    for (int i = 0; i < 20; ++i) {
        // A restore counts as accepted when nothing was raised.
        const int n = numeroDe([&] { copia::restaura(destino.path()); });
        (n == 0 ? aceitas : recusadas)++;
        if (n != 0) {
            // A refusal must be one of these three errors. The file may vanish between rename
            // steps, hence ArquivoNaoEncontrado.
            EXPECT_TRUE(n == store::erro::BancoCorrompido || n == store::erro::SenhaInvalida
                        || n == store::erro::ArquivoNaoEncontrado)
                << n;
        }
        // Checked after every pass, accepted or refused.
        EXPECT_EQ(numeroDe([&] { store::verificaBancoPrincipal(pasta.caminho("PRV.MDB"), PastaTeste::senha()); }), 0)
            << i;
    }
    parar = true;
    troca.join();
    // Both files were met under the name: some restores put the good one in place, some
    // refused the foreign one.
    EXPECT_GT(aceitas, 0);
    EXPECT_GT(recusadas, 0);
    // No ".restaura" staging file may be left beside the main database.
    EXPECT_FALSE(QFileInfo::exists(pasta.caminho("PRV.MDB.restaura")));
}

// A per-install password from Pravel.ini has to follow the database through compaction, backup and
// restore.
TEST_F(Copia, CicloComSenhaPropriaDoPravelIni)
{
    // A body that set its own password: every file of the cycle opens with it, and only with it.
    Module1::reinicia();
    const QString senha = QStringLiteral("senha do órgão 2026");
    // The temporary QSettings writes the value to the file when it is destroyed at the end of this
    // statement.
    QSettings(pasta.caminho("Pravel.ini"), QSettings::IniFormat).setValue("BancoDeDados/Senha", senha);
    ASSERT_TRUE(QFile::remove(pasta.caminho("PRV.MDB")));
    store::criaBancoPrincipal(pasta.caminho("PRV.MDB"), senha);
    Module1::abreBancoPrincipal();
    Module1::banco().executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PRÓPRIA', NULL)"));
    // Compaction rewrites the file, so reopening afterwards shows that the new file still takes
    // the same password.
    CompactaBanco();
    Module1::abreBancoPrincipal();
    copia::grava(destino.path());
    Module1::banco().executa(QStringLiteral("DELETE FROM Orgao"));
    Module1::reinicia();
    copia::restaura(destino.path());
    Module1::abreBancoPrincipal();
    EXPECT_EQ(Module1::banco().consulta("SELECT NomeOrgao FROM Orgao").texto(0, "NomeOrgao"), "PRÓPRIA");
    const QString bkp = QDir(destino.path()).filePath("Prv.Bkp");
    EXPECT_EQ(numeroDe([&] { store::Banco::abrir(bkp, senha); }), 0);
    // The backup refuses the default test password.
    EXPECT_EQ(numeroDe([&] { store::Banco::abrir(bkp, PastaTeste::senha()); }), store::erro::SenhaInvalida);

    // Without the setting nothing opens, and the reason is said.
    Module1::reinicia();
    QFile::remove(pasta.caminho("Pravel.ini"));
    // If opening succeeds, ADD_FAILURE records it. Otherwise the error must name the missing
    // setting and the file it belongs in.
    try {
        Module1::abreBancoPrincipal();
        ADD_FAILURE() << "abriu sem senha configurada";
    } catch (const store::ErroBanco &e) {
        EXPECT_EQ(e.numero(), store::erro::SenhaNaoConfigurada);
        EXPECT_TRUE(e.texto().contains("Pravel.ini"));
    }
}

// The user's database is owner-only (0600) in the installed program's folder: the compaction of
// every exit and a restoration write it anew, and it keeps its mode (0640 stays 0640 too).
TEST_F(Copia, ArquivoReescritoGuardaOModo)
{
    const QByteArray prv = QFile::encodeName(pasta.caminho("PRV.MDB"));
    // Returns -1 when stat fails, so a missing file can never match the expected mode. The mask
    // 07777 drops the file-type bits.
    auto modo = [&] {
        struct stat st {};
        return ::stat(prv.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // Two modes, to show the mode is kept as found and not reset to a fixed value.
    for (const int m : {0600, 0640}) {
        SCOPED_TRACE(m);
        ASSERT_EQ(::chmod(prv.constData(), mode_t(m)), 0);
        const QStringList antes = teste::linhas(Module1::banco(), "Orgao");
        CompactaBanco();   // the exit's compaction: a new file in the place of PRV.MDB
        EXPECT_EQ(modo(), m);
        Module1::abreBancoPrincipal();
        EXPECT_EQ(teste::linhas(Module1::banco(), "Orgao"), antes);
        fazCopia(destino.path());
        Module1::banco().executa(QStringLiteral("DELETE FROM Orgao WHERE CodigoOrgao = 2"));
        // The main database is closed before the restore replaces its file.
        Module1::reinicia();
        copia::restaura(destino.path());
        EXPECT_EQ(modo(), m);
        Module1::abreBancoPrincipal();
        EXPECT_EQ(teste::linhas(Module1::banco(), "Orgao"), antes);
    }
}
