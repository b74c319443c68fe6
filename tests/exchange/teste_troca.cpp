// The send file, the reception and the receipt, without windows; and their command-line forms.
#include "support/Apoio.h"
#include "support/Certificados.h"
#include "support/EsquemaNoServidor.h"
#include "support/PastaTeste.h"

#include "common/Mensagens.h"
#include "exchange/Assinatura.h"
#include "exchange/Envio.h"
#include "exchange/Operador.h"
#include "exchange/SemOperador.h"
#include "regras/Exigibilidade.h"
#include "exchange/Recibo.h"
#include "reports/Impressora.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"
#include "store/Linhas.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <sys/prctl.h>
#include <unistd.h>

using msg::Icone;
using msg::Resposta;
using troca::ChaveExigibilidade;

namespace {

// The court's questions and refusal, as the user reads them.
const QString PerguntaCodigo = QStringLiteral(
    "Informe o Código do Órgão/Entidade conforme a capa do processo.\nObs.: Quando receber arquivo desse "
    "Órgão/Entidade, informe sempre o mesmo Código, pois, as informações referenciarão-se por ele.");
const QString PerguntaSubstituir = QStringLiteral(
    "Fonte de Recurso já cadastrado para esse Órgão/Entidade. Deseja atualizar as informações existente ?");
const QString PerguntaRecibo = QStringLiteral("Recebimento concluido.Deseja imprimir o recibo ? ");
const QString ArquivoNaoEsperado = QStringLiteral(" O arquivo encontrado no Diretório/Pasta não é o esperado.");

// A contract number that is also an SQL statement. The fixture binds it as a parameter, and the
// tests expect it back character for character in the list, in the send file and in the rows. That
// shows it was stored as text and never run.
const QString Injecao = QStringLiteral("12'); DELETE FROM Contrato; --");

using teste::conta;
// Rows of `tabela` as '|'-joined strings, optionally filtered by `onde`. The tests compare whole
// tables with it. The court's NULLs read as '<null>', while the send file's empty fields read as
// nothing.
const auto conteudo = [](store::Banco &b, const QString &tabela, const QString &onde = QString()) {
    return teste::linhas(b, tabela, onde);
};

// Why a file was refused, without the window's words around it.
QString motivo(const troca::ResultadoRecepcao &r)
{
    // Takes the detail when there is one, else the main text. The bare refusal alone yields an
    // empty reason. 'refusal\n\nwhy' yields 'why': the prefix plus its two newlines is cut, so
    // size() + 2 characters are skipped. Any other text is returned whole.
    const QString t = r.desfecho.detalhe.isEmpty() ? r.desfecho.texto : r.desfecho.detalhe;
    if (t == troca::ArquivoNaoEsperado)
        return {};
    return t.startsWith(troca::ArquivoNaoEsperado + "\n\n") ? t.mid(troca::ArquivoNaoEsperado.size() + 2) : t;
}

// Fixture for every test here. SetUp fills the body's database, then opens the court's through the
// virtual abreTribunal, so TrocaNosMotores's override is the one called. Members are destroyed in
// reverse order of declaration. So the printer, the message service and both databases go before
// destino and pasta, the temporary folders holding their files.
class Troca : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main database in pasta is the body's side: every send in these tests is written from
        // it.
        principal = pasta.abrePrincipal();
        auto &b = *principal;
        // Three bodies. The first has an accented name and a NULL third column. The second has a
        // lower-case name. The third gets a contract with no documents, which keeps it out of the
        // list to send.
        b.executa("INSERT INTO Orgao VALUES (1, 'ÁGUAS DO SUL', NULL), (2, 'banco do povo', 'UG2'), "
                  "(3, 'SEM DOCUMENTOS', NULL)");
        // Each contract row starts with its lancamento, then its body's code. This is the pair the
        // tests pass to envia: {1, 1} and {2, 1} are body 1's, {4, 3} is body 3's.
        b.executa("INSERT INTO Contrato VALUES (1, 1, '0012', '2026', '1', 'VINCULADO'), "
                  "(2, 1, '3000', '2026', '2', 'NÃO VINCULADO'), (4, 3, '9', '2026', '1', 'VINCULADO')");
        // Contract 3, of body 2, takes Injecao as a bound value. Its source is stored as 'NÃO
        // VINCULAD', the short form the court also keeps after receiving.
        b.executa("INSERT INTO Contrato VALUES (3, 2, ?, '2025', '2', 'NÃO VINCULAD')", {Injecao});
        // Four documents: items 1 and 2 under lancamento 1 and item 1 under lancamento 2, all of
        // body 1, and item 7 under lancamento 3 of body 2. The second row leaves most columns
        // NULL, so the send and the reception must carry NULLs through. Values are in centavos.
        b.executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, TipoProcesso, NumeroProcesso, "
                  "Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, DataDocumento, DataVencimento, "
                  "DataPagamento, Pagamento, NumeroParcela, ParcelaUnica, Ordenador, DataPublicacaoJustificativa, "
                  "flagDataPublicacaoJustificativa, TextoJustificativa) VALUES "
                  "(1, 1, 1, 'LICITAÇÃO', '10/2026', 'ACME LTDA', '11222333000181', 'NF', '123', 150050, "
                  "'2026-01-10', '2026-02-10', '2026-02-12', 'X', '1', 'N', 'JOÃO', '2026-02-01', 'SIM', 'Urgência'), "
                  "(2, 1, 1, NULL, NULL, 'BETA', '99999999999999', NULL, NULL, 1000, NULL, '2026-03-01', NULL, NULL, NULL, NULL, "
                  "NULL, NULL, 'NÃO', NULL), "
                  "(1, 2, 1, 'DISPENSA', '1', 'GAMA', '52998224725', 'RECIBO', '9', 5, '2026-01-01', '2026-01-05', "
                  "NULL, NULL, NULL, NULL, NULL, NULL, 'NÃO', NULL), "
                  "(7, 3, 2, 'X', 'Y', 'DELTA', '99999999999999', 'NF', '1', 99, NULL, '2025-08-01', NULL, NULL, NULL, NULL, "
                  "NULL, NULL, 'NÃO', NULL)");
        // Opened after the body's rows exist. abreTribunal is virtual, so each fixture decides the
        // engine here.
        tribunal = abreTribunal();
        // Fixes troca's idea of today, so the date in the receipt's header is the same on every
        // run.
        troca::defineRelogio([] { return QDate(2026, 12, 13); });
    }
    // An empty function puts the real clock back, so no later test inherits the fixed day.
    void TearDown() override { troca::defineRelogio({}); }

    // The court's main database: a SQLCipher file of its own (TrocaNosMotores also puts it on a
    // PostgreSQL server).
    virtual std::unique_ptr<store::Banco> abreTribunal()
    {
        // Creates the court's empty main database in destino, next to the send file, then opens it
        // with the same test password.
        store::criaBancoPrincipal(QDir(destino.path()).filePath("TRIBUNAL.MDB"), PastaTeste::senha());
        return store::Banco::abrir(QDir(destino.path()).filePath("TRIBUNAL.MDB"), PastaTeste::senha());
    }

    // Every send here goes to destino under this single name, so each envia overwrites the
    // previous send file.
    QString zar() const { return QDir(destino.path()).filePath("PrvEnvio.ZAR"); }

    // Writes the chosen exigibilidades from the body's database into destino. The result counts
    // bodies, exigibilidades and documents, and throws store::ErroBanco on failure.
    troca::ResultadoEnvio envia(const QVector<ChaveExigibilidade> &chaves)
    {
        return troca::gravaEnvio(*principal, chaves, destino.path());
    }

    // Receives `arquivo` into the court's database, answering the code and the name.
    troca::ResultadoRecepcao recebe(const QString &arquivo, const QString &codigo = "12",
                                    std::optional<QString> nome = std::nullopt)
    {
        // Queues the answers for the code box and the name box. A nullopt answer stands for a
        // cancelled box, which CodigoENomeInformados shows as 'Nome informado incorretamente.'. So
        // an absent name is popped from the queue rather than queued as a cancel.
        mensagens->textos = {codigo, nome};
        if (!nome)
            mensagens->textos.pop_back();
        // The window-driven reception: questions and boxes go through mensagens, and any receipt
        // goes to impressora.
        return troca::recebePeloOperador(*tribunal, arquivo, impressora);
    }

    // Installs a recording output on the printer the first time only, then returns the same one. A
    // test must call it before the reception whose receipt it reads. The printer owns the output;
    // saida_ only points into it.
    impressao::SaidaGravada *gravada()
    {
        if (!saida_) {
            auto s = std::make_unique<impressao::SaidaGravada>();
            saida_ = s.get();
            impressora.defineSaida(std::move(s));
        }
        return saida_;
    }

    PastaTeste pasta;
    QTemporaryDir destino;
    std::unique_ptr<store::Banco> principal, tribunal;
    // Scripted message service. `textos` and `respostas` feed the text boxes and the choice boxes
    // in order. `perguntadas` and `mostradas` record what was asked and shown; `limpa` clears them
    // between cases.
    msg::ServicoTesteInstalado mensagens;
    impressao::Impressora impressora;

private:
    // Not owned: valid while impressora keeps the output that gravada installed.
    impressao::SaidaGravada *saida_ = nullptr;
};

// The same reception with the court's database on each engine: the SQLCipher file, and a
// schema of its own on the test command's throwaway PostgreSQL server (PRAVEL_TESTE_POSTGRES).
class TrocaNosMotores : public Troca, public teste::NosMotores {
protected:
    void SetUp() override
    {
        // Skips before Troca::SetUp, so a run with no server available creates no databases at
        // all.
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        Troca::SetUp();
    }
    void TearDown() override
    {
        // The clock goes back first. Then tribunal is released before servidor, the object its
        // connection was opened from.
        Troca::TearDown();
        tribunal.reset();
        servidor.reset();
    }
    // Called from Troca::SetUp. On the server run, emplace creates the schema and abre connects to
    // it, in place of the SQLCipher file.
    std::unique_ptr<store::Banco> abreTribunal() override
    {
        if (!noServidor())
            return Troca::abreTribunal();
        return servidor.emplace().abre();
    }
    // A rule of the court's own database that refuses the documents matching `condicao` (on
    // NEW's columns), as a constraint refuses a value.
    void recusaDocumentos(const QString &condicao)
    {
        // PostgreSQL needs a trigger function; it raises SQLSTATE 23514, a check violation, so the
        // refusal looks like a constraint's. SQLite takes the WHEN and RAISE(ABORT) inline. Both
        // take `condicao` pasted into the SQL, so it must be valid in both dialects, as
        // 'NEW.NumeroItem = 2' is.
        if (noServidor())
            tribunal->executaScript(QStringLiteral("CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $f$ "
                                                   "BEGIN RAISE EXCEPTION 'recusado' USING ERRCODE = '23514'; END $f$; "
                                                   "CREATE TRIGGER recusa BEFORE INSERT ON ItensContrato FOR EACH ROW "
                                                   "WHEN (%1) EXECUTE FUNCTION recusa();")
                                        .arg(condicao));
        else
            tribunal->executaScript(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON ItensContrato WHEN %1 "
                                                   "BEGIN SELECT RAISE(ABORT, 'recusado'); END;")
                                        .arg(condicao));
    }
};

PRAVEL_NOS_DOIS_MOTORES(TrocaNosMotores);

} // namespace

TEST_F(Troca, ListaSoExigibilidadesComDocumentosNaOrdemBrasileira)
{
    // Contract 4's body has no documents, so only contracts 1 and 2 of body 1 and contract 3 of
    // body 2 are listed: three entries.
    const auto e = troca::entradasParaEnvio(*principal);
    ASSERT_EQ(e.size(), 3);
    // "ÁGUAS" sorts before "banco" as a Brazilian reader expects (byte order would not).
    EXPECT_EQ(e[0].nomeOrgao, "ÁGUAS DO SUL");
    EXPECT_EQ(e[0].chave, (ChaveExigibilidade{1, 1}));
    // Sources are shown in the list's own form: 'Vinculado', and 'Não Vinculado ' with its
    // trailing space, as stored sources are mapped for display.
    EXPECT_EQ(e[0].fonteRecurso, "Vinculado");
    EXPECT_EQ(e[1].chave, (ChaveExigibilidade{2, 1}));
    EXPECT_EQ(e[1].fonteRecurso, "Não Vinculado ");
    EXPECT_EQ(e[2].nomeOrgao, "banco do povo");
    // The injection text comes back as the contract's number, unchanged.
    EXPECT_EQ(e[2].numeroContrato, Injecao);
}

TEST_F(Troca, ArquivoDeEnvioLevaAsEscolhidasComoEstaoGuardadas)
{
    // Bodies interleaved along the order: each is written once.
    const auto r = envia({{1, 1}, {3, 2}, {2, 1}});
    // Three exigibilidades of two bodies with four documents: lancamento 1 has two, and 2 and 3
    // have one each. Body 1 comes before and after body 2 in the argument, yet it is counted once.
    EXPECT_EQ(r.arquivo, zar());
    EXPECT_EQ(r.orgaos, 2);
    EXPECT_EQ(r.exigibilidades, 3);
    EXPECT_EQ(r.documentos, 4);
    EXPECT_EQ(r.erroCompactacao, 0);
    EXPECT_GE(QFileInfo(zar()).size(), troca::TamanhoMinimoEnvio);
    // The structure check the reception applies to a file must pass on what gravaEnvio writes.
    ASSERT_NO_THROW(store::verificaBancoEnvio(zar(), PastaTeste::senha()));

    auto envio = store::Banco::abrir(zar(), PastaTeste::senha(), store::Banco::Modo::SomenteLeitura);
    // Body 3 is absent because none of its contracts was chosen. Body 1's NULL third column reads
    // back as an empty field from the send file.
    EXPECT_EQ(conteudo(*envio, "Orgao"), (QStringList{"1|ÁGUAS DO SUL|", "2|banco do povo|UG2"}));
    EXPECT_EQ(conteudo(*envio, "Contrato"),
              (QStringList{"1|1|0012|2026|1|VINCULADO", "2|1|3000|2026|2|NÃO VINCULADO",
                           "3|2|" + Injecao + "|2025|2|NÃO VINCULAD"}));
    // All four documents were chosen, so the file's document table equals the body's whole table.
    EXPECT_EQ(conteudo(*envio, "ItensContrato"), conteudo(*principal, "ItensContrato"));

    // The program's folder keeps the last send, and no working file of it stays behind.
    auto trabalho = store::Banco::abrir(pasta.caminho("PrvEnvio.MDB"), PastaTeste::senha());
    // The working copy in the program folder holds the three contracts of this send.
    EXPECT_EQ(conteudo(*trabalho, "Contrato").size(), 3);
    EXPECT_EQ(QDir(pasta.pasta()).entryList({"*.tmp", "*.x", "*.rec"}, QDir::Files), QStringList());
}

TEST_F(Troca, EnvioQueFalhaNaoTocaNoArquivoAnterior)
{
    envia({{1, 1}});
    QFile f(zar());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first send's bytes, compared after each failed send below.
    const QByteArray antes = f.readAll();
    f.close();
    // An exigibilidade removed after the list was filled stops the send.
    principal->executa("DELETE FROM ItensContrato WHERE NumeroLancamento = 2");
    principal->executa("DELETE FROM Contrato WHERE NumeroLancamento = 2");
    try {
        envia({{1, 1}, {2, 1}});
        FAIL() << "o envio deveria falhar";
    } catch (const store::ErroBanco &e) {
        // 3021 is the number the send raises for a chosen key that has no rows.
        // mensagemDaFalhaEnvio turns the number into the user's message.
        EXPECT_EQ(e.numero(), 3021);
        EXPECT_EQ(troca::mensagemDaFalhaEnvio(e.numero(), "/"), "Falha no módulo Gravar disquete para o DARVO. - 3021");
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failed send left PrvEnvio.ZAR byte for byte as it was.
    EXPECT_EQ(f.readAll(), antes);
    f.close();
    try {
        // A folder that does not exist gives the path message, which mensagemDaFalhaEnvio chooses
        // from the error number alone.
        troca::gravaEnvio(*principal, {{1, 1}}, QDir(destino.path()).filePath("nao-existe"));
        FAIL() << "a pasta não existe";
    } catch (const store::ErroBanco &e) {
        EXPECT_EQ(troca::mensagemDaFalhaEnvio(e.numero(), "/"), "Caminho não encontrado ou sem acesso.");
    }
    // A link under the send file's name: refused, and what it points to is left as it was.
    QTemporaryDir comLink;
    // The link in another folder points at the real send file in destino. Writing through it would
    // change that file, which the checks below rule out.
    ASSERT_TRUE(QFile::link(zar(), QDir(comLink.path()).filePath("PrvEnvio.ZAR")));
    try {
        troca::gravaEnvio(*principal, {{1, 1}}, comLink.path());
        FAIL() << "o link foi substituído";
    } catch (const store::ErroBanco &e) {
        EXPECT_EQ(troca::mensagemDaFalhaEnvio(e.numero(), "/"), "Caminho não encontrado ou sem acesso.");
    }
    // The link is still a link: the refused send neither replaced it nor wrote through it.
    EXPECT_TRUE(QFileInfo(QDir(comLink.path()).filePath("PrvEnvio.ZAR")).isSymLink());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
    f.close();
    // No temporary file of the refused sends stays in the program folder.
    EXPECT_EQ(QDir(pasta.pasta()).entryList({"*.tmp", "*.x"}, QDir::Files), QStringList());
}

TEST_P(TrocaNosMotores, RecepcaoGravaSobOCodigoDoTribunalEImprimeORecibo)
{
    envia({{1, 1}, {2, 1}});
    // The court already holds lancamento 1 for another body, code 5. The file's lancamento 1
    // arrives under code 12 and leaves that row untouched.
    tribunal->executa("INSERT INTO Orgao VALUES (5, 'OUTRO', NULL)");
    tribunal->executa("INSERT INTO Contrato VALUES (1, 5, '0012', '2026', '1', 'VINCULADO')");
    // Recording output installed before the reception, so the printed receipt is captured.
    gravada();
    mensagens->respostas = {Resposta::Sim};   // print the receipt
    // Padded answers. The code comes back zero-filled to ten digits: ' 12 ' gives '0000000012'.
    // The name is trimmed and upper-cased, and its straight apostrophe becomes '´'.
    const auto r = recebe(zar(), " 12 ", QStringLiteral("  águas d'oeste "));
    EXPECT_EQ(r.codigo, "0000000012");
    EXPECT_EQ(r.nome, "ÁGUAS D´OESTE");
    EXPECT_EQ(r.recebidos.size(), 2);
    // Two text questions: the code, titled 'Pravel', then the name, offered with the file's own
    // body name as default.
    ASSERT_EQ(mensagens->perguntadas.size(), 2u);
    EXPECT_EQ(mensagens->perguntadas[0].texto, PerguntaCodigo);
    EXPECT_EQ(mensagens->perguntadas[0].titulo, "Pravel");
    EXPECT_EQ(mensagens->perguntadas[1].titulo, "Nome Órgão/Entidade");
    EXPECT_EQ(mensagens->perguntadas[1].padrao, "ÁGUAS DO SUL");
    // The only choice box is the receipt question, defaulting to Não; the queued Sim answers it.
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{PerguntaRecibo});
    EXPECT_EQ(mensagens->mostradas[0].titulo, "recebimento");
    EXPECT_EQ(mensagens->mostradas[0].padrao, Resposta::Nao);

    // The body row is keyed by the integer 12, not the padded text. The file's NULL third column
    // stays NULL here.
    EXPECT_EQ(conteudo(*tribunal, "Orgao"), (QStringList{"5|OUTRO|<null>", "12|ÁGUAS D´OESTE|<null>"}));
    // Contract 2's source arrives as 'NÃO VINCULAD', though the body stored 'NÃO VINCULADO'.
    EXPECT_EQ(conteudo(*tribunal, "Contrato", "WHERE CodigoOrgao = 12"),
              (QStringList{"1|12|0012|2026|1|VINCULADO", "2|12|3000|2026|2|NÃO VINCULAD"}));
    // The documents keep every value and key of the file, under the court's code.
    QStringList esperados = conteudo(*principal, "ItensContrato", "WHERE CodigoOrgao = 1");
    // The third field of each document row is the body code. Setting it to 12 gives the court's
    // rows: '1|1|1|LICITAÇÃO|…' becomes '1|1|12|LICITAÇÃO|…'.
    for (QString &l : esperados) {
        QStringList v = l.split('|');
        v[2] = "12";
        l = v.join('|');
    }
    EXPECT_EQ(conteudo(*tribunal, "ItensContrato"), esperados);

    QFile f(zar());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lowercase hex, as QByteArray::toHex writes it: the form the result and the receipt carry.
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(r.sha256, sha);
    ASSERT_EQ(gravada()->documentos.size(), 1);
    const auto &doc = gravada()->documentos[0];
    EXPECT_EQ(doc.orientacao, impressao::Retrato);
    const QStringList linhas = doc.texto().split('\n');
    const QString rotulo = "ÓRGÃO/ENTIDADE: ÁGUAS D´OESTE";
    // The receipt line by line: the header, the title, the subtitle and the centred body line,
    // each followed by a blank line. Then the column headings, a 137-character rule, and one line
    // per exigibilidade between blank lines. The file's hash comes last.
    const QStringList esperado{
        "DI-VELMORA" + QString(31, ' ') + "DARVO" + QString(39, ' ') + "13/12/2026",
        "",
        QString(27, ' ') + "PRAVEL - ORDEM CRONOLÓGICA DE PAGAMENTO",
        "",
        QString(21, ' ') + "Recibo de Entrega da Ordem Cronológica de Pagamento",
        "",
        QString(32, ' ') + rotulo,   // from column (95 - 29) / 2 = 33: centred on the 95 columns
        "",
        "Semestre   Exercício                 Fonte/Recurso                 N° Contrato/Convênio/CAE",
        QString(137, '='),
        "",
        "",
        "1              2026                  VINCULADO                            0012",
        "",
        "2              2026                  NÃO VINCULADO                        3000",
        "",
        "SHA-256 do arquivo recebido: " + sha,
    };
    EXPECT_EQ(linhas, esperado);
    EXPECT_TRUE(doc.paginas[0].linhas[6].trechos[0].negrito);
    EXPECT_FALSE(doc.paginas[0].linhas[8].trechos[0].negrito);
    EXPECT_EQ(doc.paginas[0].linhas[0].trechos[0].tamanho, 10);
}

TEST_P(TrocaNosMotores, ArquivoVindoDeForaEhVerificadoAntesDeQualquerUso)
{
    envia({{1, 1}});
    // Copies the genuine send file, opens it with the right password, applies one change, and
    // closes it before the reception reads it.
    auto variante = [&](const char *nome, const std::function<void(store::Banco &)> &altera) {
        const QString caminho = QDir(destino.path()).filePath(nome);
        QFile::copy(zar(), caminho);
        auto b = store::Banco::abrir(caminho, PastaTeste::senha());
        altera(*b);
        b->fechar();
        return caminho;
    };
    const QString pequeno = QDir(destino.path()).filePath("PEQUENO.ZAR");
    {
        QFile f(pequeno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file too short to be a send file: refused with the bare 'not expected' message.
        f.write(QByteArray(114999, 'x'));
    }
    const QString lixo = QDir(destino.path()).filePath("LIXO.ZAR");
    {
        QFile f(lixo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Big enough to pass the size check but no database under the password: refused as 'Senha
        // não confere', titled Pravel-Recebimento.
        f.write(QByteArray(200000, 'x'));
    }
    const QString senhaErrada = QDir(destino.path()).filePath("OUTRASENHA.ZAR");
    // A real send database made with another password: refused with the same message as the
    // garbage file.
    store::criaBancoEnvio(senhaErrada, "outra");
    struct Caso {
        QString arquivo, mensagem, titulo;
        int perguntas;
    };
    const QString naoEsperado = ArquivoNaoEsperado;
    // Each case gives the file, the box's text, its title, and how many questions came before the
    // refusal. Only the file with two bodies gets as far as the code question.
    const QVector<Caso> casos{
        {pequeno, naoEsperado, "Pravel", 0},
        {lixo,
         "Senha não confere - O arquivo encontrado não é o esperado pelo sistema ou não foi gravado na versão Pravel.",
         "Pravel-Recebimento", 0},
        {senhaErrada,
         "Senha não confere - O arquivo encontrado não é o esperado pelo sistema ou não foi gravado na versão Pravel.",
         "Pravel-Recebimento", 0},
        {variante("GATILHO.ZAR",
                  [](store::Banco &b) {
                      b.executaScript("CREATE TRIGGER apaga AFTER INSERT ON Orgao BEGIN DELETE FROM Contrato; END;");
                  }),
         naoEsperado, "Pravel", 0},
        {variante("VISAO.ZAR", [](store::Banco &b) { b.executaScript("CREATE VIEW v AS SELECT 1;"); }), naoEsperado,
         "Pravel", 0},
        {variante("TABELA.ZAR", [](store::Banco &b) { b.executaScript("CREATE TABLE Importacao (Linha TEXT);"); }),
         naoEsperado, "Pravel", 0},
        {variante("SEMCONTRATO.ZAR",
                  [](store::Banco &b) {
                      b.executa("DELETE FROM ItensContrato");
                      b.executa("DELETE FROM Contrato");
                  }),
         "Nenhuma Contrato foi encontrado.", "PRV-Recebimento", 0},
        {variante("SEMITENS.ZAR", [](store::Banco &b) { b.executa("DELETE FROM ItensContrato"); }),
         "Nenhum item de contrato foi encontrado.", "PRAVEL-Recebimento", 0},
        {variante("DOISORGAOS.ZAR", [](store::Banco &b) { b.executa("INSERT INTO Orgao VALUES (9, 'B', '')"); }),
         "As informações no arquivo não estão íntegras.", "PRAVEL-Recebimento", 1},
    };
    for (const Caso &c : casos) {
        mensagens->limpa();
        const auto r = recebe(c.arquivo);
        // No case receives anything, and below, none leaves a row in the court's three tables.
        EXPECT_TRUE(r.recebidos.isEmpty()) << c.arquivo.toStdString();
        // A file not as a copy of the program writes it: the refusal, then why.
        const QString mensagem = c.mensagem == naoEsperado && !motivo(r).isEmpty()
            ? naoEsperado + "\n\n" + motivo(r)
            : c.mensagem;
        // Exactly one box, whose text is the expected message, with the reason appended for the
        // 'not expected' refusals.
        EXPECT_EQ(mensagens->textosMostrados(), QStringList{mensagem}) << c.arquivo.toStdString();
        // Title and icon are checked only when a box was shown.
        if (!mensagens->mostradas.empty()) {
            EXPECT_EQ(mensagens->mostradas[0].titulo, c.titulo) << c.arquivo.toStdString();
            EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
        }
        EXPECT_EQ(int(mensagens->perguntadas.size()), c.perguntas) << c.arquivo.toStdString();
        for (const char *t : {"Orgao", "Contrato", "ItensContrato"})
            EXPECT_EQ(conta(*tribunal, t), 0) << t << " " << c.arquivo.toStdString();
    }
    // The reception's working copies (*.rec) are removed after every refusal.
    EXPECT_EQ(QDir(pasta.pasta()).entryList({"*.rec"}, QDir::Files), QStringList());
}

TEST_P(TrocaNosMotores, ArquivoComValoresQueNenhumaCopiaGravariaEhRecusadoInteiro)
{
    // Each malformed value once, keys and orphans, bytes after the last page, a damaged page:
    // the file is refused before any question, the window says where (in the user's words),
    // and the court's database stays empty.
    envia({{1, 1}, {2, 1}});
    const QString naoReconhecido = "Banco de dados não reconhecido.";
    struct Caso {
        const char *nome;
        const char *script;    // run on a copy of the send file
        const char *motivo;    // part of what the window and the command line say
    };
    // Each case: a name for the copy, the script that forges it, and a text the reason must
    // contain. Cases with nullptr only require some reason.
    const Caso casos[] = {
        {"vencimento-br", "UPDATE ItensContrato SET DataVencimento = '10/02/2026' WHERE NumeroItem = 2",
         "(item 2), campo Data de vencimento: não é uma data aaaa-mm-dd válida (tabela ItensContrato, linha 2, "
         "coluna DataVencimento)"},
        {"data-31-fev", "UPDATE ItensContrato SET DataPagamento = '2026-02-31'",
         "campo Data de pagamento: não é uma data aaaa-mm-dd válida (tabela ItensContrato, linha 1"},
        {"data-lixo", "UPDATE ItensContrato SET DataDocumento = 'lixo' WHERE NumeroItem = 1 AND NumeroLancamento = 2",
         "campo Data do documento: não é uma data aaaa-mm-dd válida (tabela ItensContrato, linha 3"},
        {"data-blob", "UPDATE ItensContrato SET DataVencimento = X'00' WHERE NumeroItem = 1",
         "campo Data de vencimento: não é um texto (tabela ItensContrato, linha 1"},
        {"data-numero", "UPDATE ItensContrato SET DataVencimento = 12345",
         "campo Data de vencimento: não é uma data aaaa-mm-dd válida (tabela ItensContrato, linha 1"},
        {"data-ano-0", "UPDATE ItensContrato SET DataVencimento = '0000-01-01'",
         "campo Data de vencimento: não é uma data aaaa-mm-dd válida (tabela ItensContrato, linha 1"},
        {"valor-abc", "UPDATE ItensContrato SET ValorDocumento = 'abc'",
         "campo Valor do documento: não é um valor em centavos (tabela ItensContrato, linha 1"},
        {"valor-1e300", "UPDATE ItensContrato SET ValorDocumento = 1e300",
         "campo Valor do documento: não é um valor em centavos (tabela ItensContrato, linha 1"},
        {"semestre-blob", "UPDATE Contrato SET Semestre = X'31'",
         "campo Semestre: não é um texto (tabela Contrato, linha 1"},
        {"nul", "UPDATE ItensContrato SET Fornecedor = 'AC' || char(0) || 'ME' WHERE NumeroItem = 2",
         "campo Fornecedor: contém o caractere nulo (NUL) (tabela ItensContrato, linha 2, coluna Fornecedor)"},
        // Texts whose bytes are not UTF-8: cut short, too long a form, a surrogate.
        {"utf8-cortado", "UPDATE ItensContrato SET Fornecedor = CAST(X'414345C3' AS TEXT) WHERE NumeroItem = 2",
         "campo Fornecedor: texto que não é UTF-8 válido (tabela ItensContrato, linha 2, coluna Fornecedor)"},
        {"utf8-longo", "UPDATE Orgao SET NomeOrgao = CAST(X'50C0AF' AS TEXT)",
         "campo Nome do órgão: texto que não é UTF-8 válido (tabela Orgao, linha 1, coluna NomeOrgao)"},
        {"utf8-substituto", "UPDATE Contrato SET NumeroContrato = CAST(X'4354EDA080' AS TEXT) WHERE NumeroLancamento = 2",
         "texto que não é UTF-8 válido (tabela Contrato, linha 2, coluna NumeroContrato)"},
        // Tables rebuilt without their constraints.
        {"chave-abc",
         "CREATE TABLE c2 AS SELECT * FROM Contrato; DROP TABLE ItensContrato; DROP TABLE Contrato; "
         "ALTER TABLE c2 RENAME TO Contrato; UPDATE Contrato SET NumeroLancamento = 'abc' WHERE NumeroLancamento = 2; "
         "CREATE TABLE ItensContrato AS SELECT * FROM Contrato WHERE 0;",
         nullptr},
        {"orfao",
         "CREATE TABLE i2 AS SELECT * FROM ItensContrato; DROP TABLE ItensContrato; ALTER TABLE i2 RENAME TO "
         "ItensContrato; UPDATE ItensContrato SET NumeroLancamento = 99 WHERE NumeroLancamento = 2;",
         "Tabela ItensContrato: documento sem a sua exigibilidade"},
        {"repetido",
         "CREATE TABLE i2 AS SELECT * FROM ItensContrato; DROP TABLE ItensContrato; ALTER TABLE i2 RENAME TO "
         "ItensContrato; INSERT INTO ItensContrato SELECT * FROM ItensContrato WHERE NumeroLancamento = 2;",
         "Tabela ItensContrato: documento repetido"},
        {"sem-orgao", "PRAGMA foreign_keys = OFF; UPDATE Orgao SET CodigoOrgao = 5;", nullptr},
    };
    // Checks shared by each refused file: nothing received, no question asked, and the court's
    // three tables empty. Returns the result so motivo can be read from it.
    auto recusado = [&](const QString &caminho, const char *nome) {
        mensagens->limpa();
        const auto r = recebe(caminho);
        EXPECT_TRUE(r.recebidos.isEmpty()) << nome;
        EXPECT_TRUE(mensagens->perguntadas.empty()) << nome;
        for (const char *t : {"Orgao", "Contrato", "ItensContrato"})
            EXPECT_EQ(conta(*tribunal, t), 0) << t << " " << nome;
        return r;
    };
    // Removes any earlier copy of that name, copies the genuine send, and runs the case's script
    // on it with the file's CHECKs off.
    auto altera = [&](const char *nome, const QString &script) {
        const QString caminho = QDir(destino.path()).filePath(QString::fromLatin1(nome) + ".ZAR");
        QFile::remove(caminho);
        EXPECT_TRUE(QFile::copy(zar(), caminho));
        auto b = store::Banco::abrir(caminho, PastaTeste::senha());
        // The file's own CHECKs would refuse these values: one who forges a file turns them off.
        b->executaScript(QStringLiteral("PRAGMA ignore_check_constraints = ON;") + script);
        b->fechar();
        return caminho;
    };
    for (const Caso &c : casos) {
        const auto r = recusado(altera(c.nome, QString::fromUtf8(c.script)), c.nome);
        // The window says why, under the refusal of a file that is not as expected.
        ASSERT_EQ(mensagens->mostradas.size(), 1u) << c.nome;
        // The box joins the refusal and the reason with a blank line. motivo(r) takes that same
        // reason back out of the result.
        EXPECT_EQ(mensagens->mostradas[0].texto, ArquivoNaoEsperado + "\n\n" + motivo(r)) << c.nome;
        EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel") << c.nome;
        EXPECT_FALSE(motivo(r).isEmpty()) << c.nome;
        // Cases with a text must contain it. Cases like 'chave-abc' and 'sem-orgao' only need a
        // nonempty reason.
        if (c.motivo) {
            EXPECT_TRUE(motivo(r).contains(QString::fromUtf8(c.motivo)))
                << c.nome << ": " << motivo(r).toStdString();
        }
    }

    // Bytes after the last page, and a page changed: the file is not a whole database.
    QFile original(zar());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    // Two damages to the whole file: 70000 bytes appended after the last page, and 16 bytes
    // overwritten at offset 70000, inside it.
    const QString junk = QDir(destino.path()).filePath("JUNK.ZAR"), pagina = QDir(destino.path()).filePath("PAGINA.ZAR");
    for (const auto &[caminho, conteudo] :
         {std::pair{junk, bytes + QByteArray(70000, 'x')},
          std::pair{pagina, bytes.left(70000) + QByteArray(16, '\x5a') + bytes.mid(70016)}}) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        f.close();
        recusado(caminho, qPrintable(caminho));
        // Both give only the unrecognised-database message, with no reason appended.
        EXPECT_EQ(mensagens->textosMostrados(), QStringList{naoReconhecido});
    }

    // The command line says the same.
    const auto saida = teste::confere(
        {{{"receber", QDir(destino.path()).filePath("vencimento-br.ZAR"), "--codigo", "12"}, 1, "", std::nullopt}});
    ASSERT_EQ(saida.size(), 1u);
    // trimmed() drops the local constant's leading space before matching standard error's first
    // line.
    EXPECT_TRUE(saida[0].erro.startsWith(ArquivoNaoEsperado.trimmed() + "\n")) << saida[0].erro.toStdString();
    EXPECT_TRUE(saida[0].erro.contains(QString::fromUtf8(casos[0].motivo))) << saida[0].erro.toStdString();
}

TEST_P(TrocaNosMotores, ArquivoDeVersaoAnteriorComValoresIncomunsEhRecebidoComAvisos)
{
    // Values an earlier version of the program wrote, or the rules allow, and that are only
    // odd: the file is received as it is, the receipt and the command line list each one.
    envia({{1, 1}, {2, 1}});
    const struct {
        const char *nome;
        const char *script;
        const char *aviso;   // part of the warning
    } casos[] = {
        {"valor-negativo", "UPDATE ItensContrato SET ValorDocumento = -5 WHERE NumeroLancamento = 2",
         "campo Valor do documento: -0,05 — valor negativo"},
        {"data-1900", "UPDATE ItensContrato SET DataDocumento = '1900-06-01' WHERE NumeroItem = 2",
         "campo Data do documento: 01/06/1900 — data anterior a 1901"},
        {"data-vazia", "UPDATE ItensContrato SET DataVencimento = '' WHERE NumeroItem = 2",
         "campo Data de vencimento: \"\" — data vazia, lida como sem data"},
        {"semestre-9", "UPDATE Contrato SET Semestre = '9' WHERE NumeroLancamento = 1",
         "campo Semestre: \"9\" — semestre diferente de 1 e 2"},
        {"semestre-vazio", "UPDATE Contrato SET Semestre = '' WHERE NumeroLancamento = 1",
         "campo Semestre: \"\" — semestre diferente de 1 e 2"},
        {"ano-26", "UPDATE Contrato SET Exercicio = '26' WHERE NumeroLancamento = 2",
         "campo Exercício: \"26\" — exercício sem 4 dígitos"},
        {"fonte", "UPDATE Contrato SET FonteRecurso = 'QUALQUER' WHERE NumeroLancamento = 1",
         "campo Fonte de recurso: \"QUALQUER\" — fonte de recurso desconhecida"},
        {"nome-longo", "UPDATE Orgao SET NomeOrgao = printf('%.300c', 'A')",
         "campo Nome do órgão: \"AAAA"},
        {"cnpj", "UPDATE ItensContrato SET CnpjCpf = '11222333000182' WHERE NumeroItem = 1 AND NumeroLancamento = 1",
         "campo CNPJ/CPF: \"11222333000182\" — dígitos verificadores errados"},
        {"cnpj-vazio", "UPDATE ItensContrato SET CnpjCpf = '' WHERE NumeroItem = 1 AND NumeroLancamento = 1",
         "campo CNPJ/CPF: \"\" — CNPJ/CPF vazio"},
    };
    // One recording output for all cases. Each reception adds its receipt, and the last one is
    // read below.
    gravada();
    for (const auto &c : casos) {
        const QString caminho = QDir(destino.path()).filePath(QString::fromLatin1(c.nome) + ".ZAR");
        ASSERT_TRUE(QFile::copy(zar(), caminho));
        {
            auto b = store::Banco::abrir(caminho, PastaTeste::senha());
            // As a version before the rules wrote it: without the CHECKs of today's file.
            b->executaScript(QStringLiteral("PRAGMA ignore_check_constraints = ON;") + QString::fromLatin1(c.script));
            b->fechar();
        }
        // Emptied so each file arrives fresh, with no replacement question before the receipt.
        tribunal->executaScript("DELETE FROM ItensContrato; DELETE FROM Contrato; DELETE FROM Orgao;");
        mensagens->limpa();
        // The receipt is the only question. Sim prints it so its text can be checked.
        mensagens->respostas = {msg::Resposta::Sim};   // the receipt
        const auto r = recebe(caminho);
        // Both exigibilidades are received despite the odd value, with all three documents.
        ASSERT_EQ(r.recebidos.size(), 2) << c.nome << ": " << mensagens->textosMostrados().join('|').toStdString();
        EXPECT_EQ(conta(*tribunal, "ItensContrato"), 3) << c.nome;
        // Exactly one warning per case, so each forged value is reported once and nothing else is.
        ASSERT_EQ(r.avisos.size(), 1) << c.nome << ": " << r.avisos.join('|').toStdString();
        EXPECT_TRUE(r.avisos[0].startsWith("Aviso: ")) << c.nome;
        EXPECT_TRUE(r.avisos[0].contains(QString::fromUtf8(c.aviso))) << c.nome << ": " << r.avisos[0].toStdString();
        // On the receipt, under the exigibilidades.
        ASSERT_FALSE(gravada()->documentos.isEmpty()) << c.nome;
        const QString recibo = gravada()->documentos.last().texto();
        EXPECT_TRUE(recibo.contains("Valores recebidos como estavam, a conferir pelo Órgão/Entidade:")) << c.nome;
        // simplified() collapses the receipt's line folds into single spaces. Only the warning's
        // first 30 characters are sought.
        EXPECT_TRUE(recibo.simplified().contains(QString::fromUtf8(c.aviso).left(30))) << c.nome;
        // An empty-text date arrives as no date.
        if (QByteArray(c.nome) == "data-vazia") {
            // Of the three documents only the emptied one has no due date; the other two keep
            // theirs.
            EXPECT_EQ(tribunal->inteiros("SELECT count(*) FROM ItensContrato WHERE DataVencimento IS NULL").value(0), 1);
        }
    }
    // The command line lists the warnings with the rest of the reception.
    tribunal->executaScript("DELETE FROM ItensContrato; DELETE FROM Contrato; DELETE FROM Orgao;");
    // ano-26.ZAR is still in destino from the loop. The command line exits 0 and prints the
    // warning with the body it belongs to.
    const auto saida = teste::confere(
        {{{"receber", QDir(destino.path()).filePath("ano-26.ZAR"), "--codigo", "12"}, 0, std::nullopt, ""}});
    ASSERT_EQ(saida.size(), 1u);
    EXPECT_TRUE(saida[0].saida.contains("Aviso: Órgão 1 (") && saida[0].saida.contains("— exercício sem 4 dígitos"))
        << saida[0].saida.toStdString();
}

TEST_P(TrocaNosMotores, CodigoENomeInformados)
{
    envia({{1, 1}});
    struct Caso {
        std::optional<QString> codigo, nome;
        QString mensagem, codigoAceito;
    };
    const QString codigoErrado = "Código informado incorretamente.", nomeErrado = "Nome informado incorretamente.";
    // Each code here is refused with the same box: zero in any length, letters, signs, decimals
    // and exponents, inner spaces, eleven digits, and digits of other scripts. The last two pass
    // the code and fail on the name, so r.codigo keeps the accepted code zero-filled.
    const QVector<Caso> casos{
        {"0", {}, codigoErrado, ""},
        {"abc", {}, codigoErrado, ""},
        {"", {}, codigoErrado, ""},
        {std::nullopt, {}, codigoErrado, ""},   // box cancelled
        {"-5", {}, codigoErrado, ""},
        {"12345678901", {}, codigoErrado, ""},
        // A slip never files the data under another body.
        {"12abc", {}, codigoErrado, ""},
        {"1.5", {}, codigoErrado, ""},
        {"1e3", {}, codigoErrado, ""},
        {"0.6", {}, codigoErrado, ""},
        {"0000000000", {}, codigoErrado, ""},
        {"1 2", {}, codigoErrado, ""},
        {"١٢", {}, codigoErrado, ""},   // digits, but not 0-9
        {"1234567890", "   ", nomeErrado, "1234567890"},
        {"7", std::optional<QString>(std::nullopt), nomeErrado, "0000000007"},
    };
    for (const Caso &c : casos) {
        mensagens->limpa();
        // The name answer is queued too, but is never reached when the code is refused.
        mensagens->textos = {c.codigo, c.nome};
        const auto r = troca::recebePeloOperador(*tribunal, zar(), impressora);
        const QString rotulo = c.codigo.value_or("<cancelado>") + "/" + c.nome.value_or("<cancelado>");
        EXPECT_EQ(mensagens->textosMostrados(), QStringList{c.mensagem}) << rotulo.toStdString();
        // Every refusal here is titled 'Aviso' and shows the exclamation icon.
        EXPECT_EQ(mensagens->mostradas.at(0).titulo, "Aviso");
        EXPECT_EQ(mensagens->mostradas.at(0).icone, Icone::Exclamacao);
        EXPECT_EQ(r.codigo, c.codigoAceito) << rotulo.toStdString();
        // Nothing is written for either kind of refusal.
        EXPECT_EQ(conta(*tribunal, "Contrato"), 0) << rotulo.toStdString();
        EXPECT_EQ(conta(*tribunal, "Orgao"), 0) << rotulo.toStdString();
    }
    // Zeros in front are the same code.
    mensagens->limpa();
    // Ten characters, eight of them zeros, make a code of 12. It is accepted, unlike '0000000000'.
    mensagens->textos = {QStringLiteral(" 0000000012 "), QStringLiteral("ÁGUAS")};
    EXPECT_EQ(troca::recebePeloOperador(*tribunal, zar(), impressora).codigo, "0000000012");
    EXPECT_EQ(conteudo(*tribunal, "Orgao"), QStringList{"12|ÁGUAS|<null>"});
}

TEST_F(Troca, MesmaExigibilidadeNoTribunal)
{
    // The base exigibilidade: semester 1, year 2026, VINCULADO, number 0012.
    const regras::ValoresDaExigibilidade base{"1", "2026", "VINCULADO", "0012"};
    struct Caso {
        QString semestre, exercicio, fonte, numero;
        bool mesma;
    };
    // Numbers match after their leading zeros are dropped, as with 12 and 0012. A semester of '01'
    // matches '1', and the source is compared trimmed. A different semester, year, source or
    // number is another exigibilidade.
    const QVector<Caso> casos{
        {"1", "2026", "VINCULADO", "12", true},
        {"01", "2026", " VINCULADO ", "0012", true},
        {"2", "2026", "VINCULADO", "0012", false},   // the second semester is another exigibilidade
        {"1", "2025", "VINCULADO", "0012", false},
        {"1", "2026", "NÃO VINCULAD", "0012", false},
        {"1", "2026", "VINCULADO", "12A", false},
        {"1", "2026", "VINCULADO", "0013", false},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(regras::mesmaExigibilidade(base, {c.semestre, c.exercicio, c.fonte, c.numero}), c.mesma)
            << c.semestre.toStdString() << " " << c.numero.toStdString();
    // 'NÃO VINCULAD' and 'NAO' count as the same source.
    EXPECT_TRUE(regras::mesmaExigibilidade({"1", "2026", "NÃO VINCULAD", "A1"}, {"1", "2026", "NAO", "A1"}));
    // '0A1' differs from 'A1': leading zeros are dropped only where the number is all digits.
    EXPECT_FALSE(regras::mesmaExigibilidade({"1", "2026", "X", "0A1"}, {"1", "2026", "X", "A1"}));
}

TEST_P(TrocaNosMotores, SegundaRecepcaoPerguntaAntesDeSubstituir)
{
    envia({{1, 1}, {2, 1}});
    // The first reception stores all three documents, giving the held data the questions below are
    // about.
    recebe(zar());
    const QStringList primeira = conteudo(*tribunal, "ItensContrato");
    ASSERT_EQ(primeira.size(), 3);

    // No to both: nothing received, the receipt says so and is printed without a question.
    gravada();
    mensagens->limpa();
    // One question per exigibilidade already held, both answered Não. The receipt is not asked
    // about, yet it is still printed.
    mensagens->respostas = {Resposta::Nao, Resposta::Nao};
    auto r = recebe(zar());
    EXPECT_TRUE(r.recebidos.isEmpty());
    EXPECT_EQ(mensagens->textosMostrados(), (QStringList{PerguntaSubstituir, PerguntaSubstituir}));
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Recebimento");
    // The replacement box offers Sim, Não and Cancelar and defaults to Não.
    EXPECT_EQ(mensagens->mostradas[0].botoes, msg::Botoes::SimNaoCancelar);
    EXPECT_EQ(mensagens->mostradas[0].padrao, Resposta::Nao);
    ASSERT_EQ(gravada()->documentos.size(), 1);
    // The printed receipt states that no contract was received, just before the file's hash.
    EXPECT_TRUE(gravada()->documentos[0].texto().contains("\nNenhum Contrato foi recebido.\nSHA-256 do arquivo"));

    // The body changed a document meanwhile: Yes to the first replaces it, No keeps the second.
    principal->executa("UPDATE ItensContrato SET Fornecedor = 'NOVO' WHERE NumeroLancamento = 1 AND NumeroItem = 2");
    envia({{1, 1}, {2, 1}});
    mensagens->limpa();
    // Sim replaces lancamento 1, Não keeps lancamento 2, and the third Não declines the receipt.
    mensagens->respostas = {Resposta::Sim, Resposta::Nao, Resposta::Nao};   // last: no receipt
    r = recebe(zar());
    ASSERT_EQ(r.recebidos.size(), 1);
    EXPECT_TRUE(r.recebidos[0].substituiu);
    // Still one printed document, the earlier one: this reception's receipt was declined.
    EXPECT_EQ(gravada()->documentos.size(), 1);   // the receipt was discarded
    const auto fornecedores = tribunal->consulta("SELECT Fornecedor FROM ItensContrato ORDER BY NumeroLancamento, NumeroItem");
    ASSERT_EQ(fornecedores.quantidade(), 3);
    // Ordered by lancamento and item, row 1 is lancamento 1, item 2: the document changed above.
    EXPECT_EQ(fornecedores.texto(1, "Fornecedor"), "NOVO");

    // Cancel at the second undoes the replacement of the first, and prints nothing.
    principal->executa("UPDATE ItensContrato SET Fornecedor = 'OUTRO' WHERE NumeroLancamento = 1 AND NumeroItem = 2");
    envia({{1, 1}, {2, 1}});
    const QStringList antes = conteudo(*tribunal, "ItensContrato");
    mensagens->limpa();
    // Cancelar at the second question rolls back the replacement the first answer made in this
    // same reception.
    mensagens->respostas = {Resposta::Sim, Resposta::Cancelar};
    r = recebe(zar());
    EXPECT_EQ(r.desfecho.tipo, troca::Desfecho::Tipo::Cancelado);
    EXPECT_TRUE(r.recebidos.isEmpty());
    EXPECT_EQ(mensagens->textosMostrados().last(), "Recebimento cancelado.");
    // The cancel notice shows no icon.
    EXPECT_EQ(mensagens->mostradas.back().icone, Icone::Nenhum);
    EXPECT_EQ(conteudo(*tribunal, "ItensContrato"), antes);
    EXPECT_EQ(gravada()->documentos.size(), 1);
    // No print job is left open after the cancel.
    EXPECT_FALSE(impressora.documentoAberto());
}

TEST_P(TrocaNosMotores, OutroSemestreDoMesmoContratoNaoSubstitui)
{
    // A first-semester CAE 3000 at the court; the file brings the second semester of it.
    tribunal->executa("INSERT INTO Orgao VALUES (12, 'ÁGUAS', NULL)");
    // Same number 3000 and year, but semester 1 under key 90. The file's lancamento 2 is semester
    // 2, so mesmaExigibilidade tells them apart.
    tribunal->executa("INSERT INTO Contrato VALUES (90, 12, '3000', '2026', '1', 'NÃO VINCULAD')");
    tribunal->executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, ValorDocumento, CnpjCpf) "
                      "VALUES (1, 90, 12, 7, '99999999999999')");
    envia({{2, 1}});
    const auto r = recebe(zar());
    EXPECT_EQ(r.recebidos.size(), 1);
    // Received as new, with no replacement question. Both contracts and both documents now stand
    // side by side.
    EXPECT_FALSE(mensagens->textosMostrados().contains(PerguntaSubstituir));
    EXPECT_EQ(conta(*tribunal, "Contrato"), 2);
    EXPECT_EQ(conta(*tribunal, "ItensContrato"), 2);
}

TEST_P(TrocaNosMotores, ArquivoRecusadoNaoDeixaOOrgao)
{
    // The court does not know the body yet; its database refuses the file's second document
    // (a rule of its own, here a trigger): nothing of the file stays, the new body included.
    recusaDocumentos("NEW.NumeroItem = 2");
    envia({{1, 1}, {2, 1}});
    gravada();
    const auto r = recebe(zar());
    EXPECT_TRUE(r.recebidos.isEmpty());
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    // On either engine the trigger's refusal comes back as error 3317 in the reception's failure
    // message.
    EXPECT_TRUE(mensagens->mostradas[0].texto.startsWith("Falha no módulo Recebimento. - 3317 "))
        << mensagens->mostradas[0].texto.toStdString();
    // Body 12 was created by this reception, and it goes with the rollback.
    for (const char *t : {"Orgao", "Contrato", "ItensContrato"})
        EXPECT_EQ(conta(*tribunal, t), 0) << t;
    // No receipt is printed after a failed reception.
    EXPECT_TRUE(gravada()->documentos.isEmpty());
}

TEST_P(TrocaNosMotores, FalhaNoMeioDesfazOArquivoInteiro)
{
    // The court's database refuses the documents of the file's second exigibilidade, after the
    // first was written: the first is undone with it, the body included.
    recusaDocumentos("NEW.NumeroLancamento = 2");
    envia({{1, 1}, {2, 1}});
    gravada();
    const auto r = recebe(zar());
    EXPECT_TRUE(r.recebidos.isEmpty());
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_TRUE(mensagens->mostradas[0].texto.startsWith("Falha no módulo Recebimento. - "))
        << mensagens->mostradas[0].texto.toStdString();
    // The failure's box title, for the window-driven reception.
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel-Recebimento");
    for (const char *t : {"Orgao", "Contrato", "ItensContrato"})
        EXPECT_EQ(conta(*tribunal, t), 0) << t;
    EXPECT_TRUE(gravada()->documentos.isEmpty());
    EXPECT_FALSE(impressora.documentoAberto());
}

// A file bringing one exigibilidade twice (another key, the number written with zeros in front)
// cannot be received as the body meant it: refused whole, naming both, before any question and
// whether or not the court holds it and the replacement is asked.
TEST_P(TrocaNosMotores, MesmaExigibilidadeDuasVezesNoArquivoEhRecusada)
{
    // Contract 5 has number '12', the same exigibilidade as contract 1's '0012' under
    // mesmaExigibilidade's rules.
    principal->executa("INSERT INTO Contrato VALUES (5, 1, '12', '2026', '1', 'VINCULADO')");
    principal->executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, ValorDocumento, "
                       "DataVencimento) VALUES (1, 5, 1, 'OUTRO', 10, '2026-03-01')");
    envia({{1, 1}});
    // The court first holds lancamento 1 alone.
    ASSERT_EQ(recebe(zar()).recebidos.size(), 1);
    const QStringList antes = conteudo(*tribunal, "ItensContrato");
    envia({{1, 1}, {5, 1}});
    // DecisoesFixas drives the reception with no window: the code is given and the replacement
    // answered in advance, once each way.
    for (const bool substituir : {false, true}) {
        SCOPED_TRACE(substituir);
        troca::DecisoesFixas decisoes;
        decisoes.codigoDado = "12";
        decisoes.substituirDado = substituir;
        const auto r = troca::recebe(*tribunal, zar(), impressora, decisoes);
        EXPECT_EQ(r.desfecho.tipo, troca::Desfecho::Tipo::Recusado);
        EXPECT_EQ(r.desfecho.categoria, troca::Desfecho::Categoria::Integridade);
        // The text names both lancamentos and their shared values. The court keeps its one
        // contract and its rows as before.
        EXPECT_EQ(r.desfecho.texto, "O arquivo traz duas vezes a mesma exigibilidade: a de lançamento 1 e a de "
                                    "lançamento 5 são ambas 12 (semestre 1, exercício 2026, VINCULADO). Nada do "
                                    "arquivo foi recebido: o Órgão/Entidade deve gerar o arquivo de novo com uma só.");
        EXPECT_EQ(conteudo(*tribunal, "ItensContrato"), antes);
        EXPECT_EQ(conta(*tribunal, "Contrato"), 1);
    }
    // The window says so with the file's refusals, and asks nothing.
    mensagens->limpa();
    EXPECT_TRUE(recebe(zar()).recebidos.isEmpty());
    EXPECT_TRUE(mensagens->perguntadas.empty());
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    // Through the window the refusal is titled like the file's other integrity refusals, shown as
    // critical, and no question is asked.
    EXPECT_EQ(mensagens->mostradas[0].titulo, "PRAVEL-Recebimento");
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Critico);
}

TEST_P(TrocaNosMotores, ExigibilidadeCorrigidaEnviadaDeNovo)
{
    // Received once; then the body corrects the semester, year and source of exigibilidade 2
    // and sends both again. The court knows it by the sender's key and asks before replacing.
    envia({{1, 1}, {2, 1}});
    ASSERT_EQ(recebe(zar()).recebidos.size(), 2);
    // Semester, year and source all change, so by value it is another exigibilidade. The court
    // matches it by the sender's lancamento 2 instead.
    principal->executa("UPDATE Contrato SET Semestre = '1', Exercicio = '2027', FonteRecurso = 'VINCULADO' "
                       "WHERE NumeroLancamento = 2");
    principal->executa("UPDATE ItensContrato SET ValorDocumento = 777 WHERE NumeroLancamento = 2");
    envia({{1, 1}, {2, 1}});
    // No to the first (unchanged), Yes to the corrected one, no receipt.
    mensagens->limpa();
    // Não to lancamento 1, Sim to lancamento 2, and Não to the receipt.
    mensagens->respostas = {Resposta::Nao, Resposta::Sim, Resposta::Nao};
    const auto r = recebe(zar());
    ASSERT_EQ(r.recebidos.size(), 1) << mensagens->textosMostrados().join('|').toStdString();
    EXPECT_TRUE(r.recebidos[0].substituiu);
    EXPECT_EQ(r.recebidos[0].numeroLancamento, 2);
    // Both exigibilidades were asked about.
    EXPECT_EQ(mensagens->textosMostrados().count(PerguntaSubstituir), 2);
    // Lancamento 2's row now carries the corrected values, replaced in place rather than added.
    EXPECT_EQ(conteudo(*tribunal, "Contrato"),
              (QStringList{"1|12|0012|2026|1|VINCULADO", "2|12|3000|2027|1|VINCULADO"}));
    EXPECT_EQ(tribunal->consulta("SELECT DISTINCT ValorDocumento FROM ItensContrato WHERE NumeroLancamento = 2")
                  .inteiro(0, "ValorDocumento"),
              777);
    // Still three documents: lancamento 2's single document was replaced, not doubled.
    EXPECT_EQ(conta(*tribunal, "ItensContrato"), 3);
}

namespace {

// A printer that refuses every document, as a printer out of paper or gone does.
class ImpressoraEmFalha : public impressao::Saida {
public:
    // Counts the call, then throws with the printer's error number. Its text is what the reception
    // reports as the receipt's cause.
    void entrega(const impressao::Documento &) override
    {
        ++tentativas;
        throw store::ErroBanco(impressao::ErroImpressora, QStringLiteral("A impressora não respondeu."));
    }
    // How many times entrega was called, so a test can see the receipt was tried exactly once.
    int tentativas = 0;
};

} // namespace

TEST_P(TrocaNosMotores, ImpressoraEmFalhaCancelaOReciboEGuardaOsDados)
{
    auto s = std::make_unique<ImpressoraEmFalha>();
    ImpressoraEmFalha *falha = s.get();
    // Installed in place of the recording output. impressora owns it; falha only points into it.
    impressora.defineSaida(std::move(s));
    envia({{1, 1}, {2, 1}});
    mensagens->respostas = {Resposta::Sim};   // print the receipt
    const auto r = recebe(zar());
    // Still a successful reception: the data is kept though printing failed.
    EXPECT_TRUE(r.desfecho.recebido());
    EXPECT_EQ(r.recebidos.size(), 2);
    EXPECT_EQ(falha->tentativas, 1);
    // The printer's message travels on the result, not in a box: the only box is the receipt
    // question.
    EXPECT_EQ(r.recibo.causa, "A impressora não respondeu.");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{PerguntaRecibo});   // no failure of the reception
    // The failed job is closed, not left open on the printer.
    EXPECT_FALSE(impressora.documentoAberto());
    EXPECT_EQ(conta(*tribunal, "Contrato"), 2);
    EXPECT_EQ(conta(*tribunal, "ItensContrato"), 3);
}

TEST_P(TrocaNosMotores, RecepcaoRepetidaAtualizaONome)
{
    envia({{1, 1}, {2, 1}});
    recebe(zar(), "12", QStringLiteral("ÁGUAS DO SUL"));
    ASSERT_EQ(conteudo(*tribunal, "Orgao"), QStringList{"12|ÁGUAS DO SUL|<null>"});

    // The same file again, the name corrected: replacing both exigibilidades, the body keeps
    // its code under its new name, and nothing is doubled.
    mensagens->limpa();
    // Sim replaces each of the two exigibilidades; Não declines the receipt.
    mensagens->respostas = {Resposta::Sim, Resposta::Sim, Resposta::Nao};
    const auto r = recebe(zar(), "12", QStringLiteral("  águas do sul s/a "));
    EXPECT_EQ(r.nome, "ÁGUAS DO SUL S/A");
    EXPECT_EQ(r.recebidos.size(), 2);
    // One body row, renamed, with the code still 12.
    EXPECT_EQ(conteudo(*tribunal, "Orgao"), QStringList{"12|ÁGUAS DO SUL S/A|<null>"});
    EXPECT_EQ(conta(*tribunal, "Contrato"), 2);
    EXPECT_EQ(conta(*tribunal, "ItensContrato"), 3);
}

TEST_P(TrocaNosMotores, ArquivoDaVersaoAnteriorAindaEhRecebido)
{
    // A send file of a copy from before the value rules: tables without CHECKs.
    const QString antigo = QDir(destino.path()).filePath("ANTIGO.ZAR");
    teste::criaBancoVersaoAnterior(antigo, PastaTeste::senha(), false);
    {
        auto b = store::Banco::abrir(antigo, PastaTeste::senha());
        // Written with keys of its own: body 3, lancamento 8, and one document. The court files it
        // under code 12.
        store::EscritorLinhas e(*b);
        e.orgaoComChave(3, QStringLiteral("CÂMARA"), QString());
        e.contratoComChave(8, 3, QStringLiteral("CT"), QStringLiteral("2"), QStringLiteral("2025"),
                           QStringLiteral("NÃO VINCULAD"));
        store::Documento d;
        d.numeroLancamento = 8;
        d.codigoOrgao = 3;
        d.cnpjCpf = QStringLiteral("52998224725");
        d.valorDocumento = 990;
        d.dataVencimento = QStringLiteral("2025-08-01");
        e.documentoComChave(1, d);
        b->fechar();
    }
    // Não to the receipt, the only question asked.
    mensagens->respostas = {Resposta::Nao};   // no receipt
    const auto r = recebe(antigo);
    ASSERT_EQ(r.recebidos.size(), 1) << mensagens->textosMostrados().join('|').toStdString();
    // Key 8 is kept and body 3 becomes code 12.
    EXPECT_EQ(conteudo(*tribunal, "Contrato"), QStringList{"8|12|CT|2025|2|NÃO VINCULAD"});
    EXPECT_EQ(conta(*tribunal, "ItensContrato"), 1);
}

TEST_F(Troca, RecepcaoCresceComAsLinhasDoArquivo)
{
    // A body's file of n exigibilidades (one document each), received into a court that holds
    // another n of that body: each is looked up by key, so 4 times the rows take about 4 times
    // as long at most (comparing each with every one held took 11 times here).
    auto arquivo = [&](int n) {
        // Builds a send file from nothing: body 1 and n contracts numbered 1..n, semester 1 of
        // 2026, each with one document, written in one transaction.
        const QString caminho = QDir(destino.path()).filePath(QStringLiteral("N%1.ZAR").arg(n));
        store::criaBancoEnvio(caminho, PastaTeste::senha());
        auto b = store::Banco::abrir(caminho, PastaTeste::senha());
        store::Transacao t(*b);
        store::EscritorLinhas e(*b);
        e.orgaoComChave(1, QStringLiteral("ÁGUAS"), QString());
        store::Documento d;
        d.codigoOrgao = 1;
        d.cnpjCpf = QStringLiteral("99999999999999");
        d.valorDocumento = 100;
        d.dataVencimento = QStringLiteral("2026-01-10");
        for (int i = 1; i <= n; ++i) {
            e.contratoComChave(i, 1, QString::number(i), QStringLiteral("1"), QStringLiteral("2026"),
                               QStringLiteral("VINCULADO"));
            d.numeroLancamento = i;
            e.documentoComChave(1, d);
        }
        t.confirmar();
        b->fechar();
        return caminho;
    };
    auto tempo = [&](int n) {
        // A fresh court database for each size, with body 12 already holding n contracts of
        // semester 2 of 2025 keyed n+1..2n. Keys and values differ from the file's, so each file
        // row is looked up, found absent and inserted with no question.
        store::criaBancoPrincipal(QDir(destino.path()).filePath(QStringLiteral("T%1.MDB").arg(n)), PastaTeste::senha());
        auto b = store::Banco::abrir(QDir(destino.path()).filePath(QStringLiteral("T%1.MDB").arg(n)), PastaTeste::senha());
        {
            store::Transacao t(*b);
            store::EscritorLinhas e(*b);
            e.orgaoComChave(12, QStringLiteral("ÁGUAS"), QString());
            for (int i = 1; i <= n; ++i)
                e.contratoComChave(n + i, 12, QString::number(i), QStringLiteral("2"), QStringLiteral("2025"),
                                   QStringLiteral("VINCULADO"));
            t.confirmar();
        }
        const QString zar = arquivo(n);
        // The code answer only. Popping leaves the name box with no scripted cancel, as recebe
        // does.
        mensagens->textos = {"12", std::nullopt};
        mensagens->textos.pop_back();
        QElapsedTimer relogio;
        relogio.start();
        const auto r = troca::recebePeloOperador(*b, zar, impressora);
        const qint64 ms = relogio.elapsed();
        // All n received next to the n held: 2n contracts.
        EXPECT_EQ(r.recebidos.size(), n);
        EXPECT_EQ(conta(*b, "Contrato"), 2 * n);
        // At least 1 ms, so the ratio below never divides by zero.
        return std::max<qint64>(ms, 1);
    };
    const qint64 mil = tempo(1000), quatroMil = tempo(4000);
    // 4000 rows against 1000: linear growth gives a ratio near 4, and the bound of 6 leaves room
    // for timing noise.
    const double razao = double(quatroMil) / double(mil);
    EXPECT_LT(razao, 6.0) << "1.000: " << mil << " ms; 4.000: " << quatroMil << " ms";
    std::cout << "[          ] recepção de 1.000 exigibilidades " << mil << " ms, de 4.000 " << quatroMil
              << " ms, razão " << razao << std::endl;
}

TEST(Recibo, ColunaCentrada)
{
    // Half-way columns go to the even neighbour: (90 − 5) / 2 = 42.5 gives 42, and (95 − 8) / 2 =
    // 43.5 gives 44.
    EXPECT_EQ(troca::colunaCentrada("DARVO", 90), 42);         // 42.5 goes to 42
    EXPECT_EQ(troca::colunaCentrada(QString(8, 'x'), 95), 44);  // 43.5 goes to 44
    EXPECT_EQ(troca::colunaCentrada("  DARVO  ", 90), 42);     // measured trimmed
    // 16 + 78 = 94 characters in 95 columns: (95 − 94) / 2 = 0.5, and the column returned is 1.
    EXPECT_EQ(troca::colunaCentrada("ÓRGÃO/ENTIDADE: " + QString(78, 'N'), 95), 1);
    EXPECT_EQ(troca::fonteNoRecibo("VINCULADO"), "VINCULADO");
    // The court's short form of the source is printed in full on the receipt.
    EXPECT_EQ(troca::fonteNoRecibo("NÃO VINCULAD"), "NÃO VINCULADO");
}

TEST_F(Troca, LinhaDeComando)
{
    principal->fechar();
    const QString enviado = "Arquivo gravado com sucesso.\n";
    // Send failures: unknown key 99, key 4 without documents, and a missing folder exit 1. A
    // missing --pasta and a malformed body code exit 2.
    teste::confere({
        {{"enviar", "--exigibilidade", "99", "--pasta", destino.path()}, 1, "", "A exigibilidade 99 não existe.\n"},
        {{"enviar", "--exigibilidade", "4", "--pasta", destino.path()}, 1, ""},   // no documents
        {{"enviar", "--exigibilidade", "1", "--pasta", destino.filePath("nada")}, 1, "",
         "Caminho não encontrado ou sem acesso.\n"},
        {{"enviar", "--exigibilidade", "1"}, 2, ""},
        {{"enviar", "--exigibilidade", "1", "--orgao", "x1", "--pasta", destino.path()}, 2, "",
         "Código de órgão inválido: x1\n"},
    });
    // None of the failed runs wrote the send file.
    EXPECT_FALSE(QFileInfo::exists(zar()));
    const auto envio = teste::confere({{{"enviar", "--exigibilidade", "1", "--exigibilidade", "2", "--pasta", destino.path()},
                                        0, std::nullopt, ""}});
    // The summary counts body 1, two exigibilidades and three documents.
    EXPECT_EQ(envio[0].saida, enviado + "Arquivo: " + zar() + "\nÓrgãos: 1\nExigibilidades: 2\nDocumentos: 3\n");
    QFile f(zar());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());

    // The court receives it into its own folder.
    PastaTeste tribunalCli;
    const QString recibo = destino.filePath("recibo.pdf");
    const QString recebido = "Órgão/Entidade: 0000000012 - ÁGUAS DO SUL\n";
    // Receptions in order. The first writes a PDF receipt. Receiving again without --substituir
    // keeps what is there and exits 1. With --substituir sim and a new name both are replaced. A
    // bad code exits 1. Receipts that cannot be written exit 3 after storing codes 13 and 14. A
    // missing --codigo or an unknown --substituir exits 2.
    const auto r = teste::confere({
        {{"receber", zar(), "--codigo", "12", "--recibo", recibo}, 0, std::nullopt, ""},
        // Again, keeping what is there: nothing received.
        {{"receber", zar(), "--codigo", "12"}, 1, "", "Nenhum Contrato foi recebido.\nNenhuma exigibilidade nova: as do arquivo já tinham sido recebidas.\n"},
        {{"receber", zar(), "--codigo", "12", "--substituir", "sim", "--nome", "Novo Nome"}, 0, std::nullopt, ""},
        {{"receber", zar(), "--codigo", "abc"}, 1, "", "Código informado incorretamente.\n"},
        // A receipt that cannot be written: the data is received, the failure said, a code of its own.
        {{"receber", zar(), "--codigo", "13", "--recibo", destino.filePath("nada/recibo.pdf")}, 3, std::nullopt,
         "O recibo não foi gravado em " + destino.filePath("nada/recibo.pdf") + ": pasta não encontrada\n"},
        // A folder named as the receipt is no receipt written.
        {{"receber", zar(), "--codigo", "14", "--recibo", destino.path() + "/"}, 3, std::nullopt,
         "O recibo não foi gravado em " + destino.path() + "/: é uma pasta\n"},
        {{"receber", zar()}, 2, ""},
        {{"receber", zar(), "--codigo", "1", "--substituir", "talvez"}, 2, ""},
    });
    const QString um = "Exigibilidade 1: semestre 1, exercício 2026, VINCULADO, contrato 0012, 2 documentos";
    const QString dois = "Exigibilidade 2: semestre 2, exercício 2026, NÃO VINCULADO, contrato 3000, 1 documentos";
    // Each exigibilidade line counts its documents, 2 and 1, and is followed by the hash and the
    // receipt's path.
    EXPECT_EQ(r[0].saida, recebido + um + "\n" + dois + "\nSHA-256 do arquivo recebido: " + sha + "\nRecibo: " + recibo + "\n");
    // The replacing run upper-cases the new name and marks each line '(substituída)'. It shows no
    // receipt path, as none was asked for.
    EXPECT_EQ(r[2].saida, "Órgão/Entidade: 0000000012 - NOVO NOME\n" + um + " (substituída)\n" + dois
                              + " (substituída)\nSHA-256 do arquivo recebido: " + sha + "\n");

    // The receipt, as a PDF reader reads it: the body, each exigibilidade and the file's hash.
    const QStringList recibos = teste::textoDoPdf(recibo).split('\n');
    // A PDF's extracted lines are spaced differently from the text, so each is compared
    // whitespace-collapsed.
    auto tem = [&](const QString &trecho) {
        return std::any_of(recibos.begin(), recibos.end(), [&](const QString &l) { return l.simplified() == trecho; });
    };
    for (const char *l : {"PRAVEL - ORDEM CRONOLÓGICA DE PAGAMENTO", "Recibo de Entrega da Ordem Cronológica de Pagamento",
                          "ÓRGÃO/ENTIDADE: ÁGUAS DO SUL", "1 2026 VINCULADO 0012", "2 2026 NÃO VINCULADO 3000"})
        EXPECT_TRUE(tem(QString::fromUtf8(l))) << l << "\n" << recibos.join('\n').toStdString();
    EXPECT_TRUE(tem("SHA-256 do arquivo recebido: " + sha)) << recibos.join('\n').toStdString();

    // The run under 13 reports its data although its receipt was not written, and names no
    // receipt.
    EXPECT_TRUE(r[4].saida.startsWith("Órgão/Entidade: 0000000013 - ÁGUAS DO SUL\n")) << r[4].saida.toStdString();
    EXPECT_FALSE(r[4].saida.contains("Recibo:"));
    auto b = tribunalCli.abrePrincipal();
    // Codes 12, 13 and 14 each hold two contracts and three documents: 6 and 9 in all.
    EXPECT_EQ(conta(*b, "Contrato"), 6);   // bodies 12, 13 and 14
    EXPECT_EQ(conta(*b, "ItensContrato"), 9);
    EXPECT_EQ(b->consulta("SELECT NomeOrgao FROM Orgao").texto(0, "NomeOrgao"), "NOVO NOME");
}

namespace {

// A body that signs its send files and a court that checks them; the certificates are made
// for the test (support/Certificados.h).
class Assinada : public Troca {
protected:
    void SetUp() override
    {
        // The certificates are generated into chaves, and the trusted authorities are written into
        // pasta's Pravel.ini before any test reads it.
        Troca::SetUp();
        certificados = std::make_unique<teste::Certificados>(chaves.path());
        configura("Assinatura/AutoridadesConfiaveis", certificados->confiaveis());
    }
    void configura(const QString &chave, const QString &valor)
    {
        // The QSettings temporary writes the value when it is destroyed at the end of the
        // statement, so the next reception reads it.
        QSettings(pasta.caminho("Pravel.ini"), QSettings::IniFormat).setValue(chave, valor);
    }
    troca::Certificado certificado(teste::Certificados::Tipo t = teste::Certificados::Valido)
    {
        // Loads the test PFX of type t with the test certificates' password.
        return carrega(certificados->pfx(t), teste::Certificados::Senha);
    }
    static troca::Certificado carrega(const QString &pfx, const QByteArray &senha)
    {
        // Fills a troca::Senha byte by byte, then loads the PFX with it. Failures throw
        // troca::FalhaAssinatura, whose text falha returns.
        troca::Senha s;
        for (const char c : senha)
            s.acrescenta(c);
        return troca::Certificado::carrega(pfx, s);
    }
    // The signature of the send file by `t`, written beside it (`hora`: the signing time, in
    // seconds from now; none when zero).
    void assinaCom(teste::Certificados::Tipo t, long hora = 0, const QString &nome = "PrvEnvio.ZAR.p7s")
    {
        // Writes a detached signature of the current send file, made directly with the test
        // certificates, under `nome` in destino. Each call replaces what was there.
        QFile f(QDir(destino.path()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(certificados->assinaDireto(t, zar(), hora));
    }
    QString impressaoDe(teste::Certificados::Tipo t) const
    {
        // Lowercase hex SHA-256 of the certificate's DER bytes. This is the fingerprint the
        // receipt, the stored proof and the block list show.
        return QString::fromLatin1(
            QCryptographicHash::hash(certificados->certificadoDer(t), QCryptographicHash::Sha256).toHex());
    }
    // The signature's name the reception looks for beside the send file.
    QString p7s() const { return zar() + ".p7s"; }
    // The message of the failure `f` raises.
    static QString falha(const std::function<void()> &f)
    {
        // Any other exception type passes through. No exception gives '(nenhuma falha)', which
        // matches no expected message.
        try {
            f();
        } catch (const troca::FalhaAssinatura &e) {
            return e.texto();
        }
        return "(nenhuma falha)";
    }

    // Holds the generated keys and certificates for the fixture's lifetime.
    QTemporaryDir chaves;
    std::unique_ptr<teste::Certificados> certificados;
};

// The two identity lines expected for the Valido certificate, in the box, on the receipt and on
// the command line.
const QStringList Assinante{"Assinado por: PREFEITURA DE TESTE:11222333000181",
                            "CNPJ do certificado: 11.222.333/0001-81"};

} // namespace

TEST_F(Assinada, AssinaturaFeitaNoOrgaoEConferidaNoTribunal)
{
    const auto c = certificado();
    // The certificate as fourth argument signs the send. The signature is written beside the file
    // as PrvEnvio.ZAR.p7s.
    const auto enviado = troca::gravaEnvio(*principal, {{1, 1}, {2, 1}}, destino.path(), &c);
    EXPECT_EQ(enviado.assinatura, p7s());
    EXPECT_EQ(enviado.assinante.linhas(), Assinante);
    // OpenSSL's own tool reads it as a detached CMS signature over the file, by SHA-256,
    // carrying the chain up to the root the court trusts.
    QProcess openssl;
    openssl.start("openssl", {"cms", "-verify", "-binary", "-inform", "DER", "-in", p7s(), "-content", zar(),
                              "-CAfile", certificados->confiaveis() + "/ac-raiz-de-teste.pem", "-purpose", "any",
                              "-out", "/dev/null"});
    ASSERT_TRUE(openssl.waitForFinished());
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    // Prints the CMS structure: the SHA-256 digest, an absent encapsulated content, and the
    // intermediate authority's certificate inside.
    openssl.start("openssl", {"cms", "-cmsout", "-print", "-inform", "DER", "-in", p7s()});
    ASSERT_TRUE(openssl.waitForFinished());
    const QString estrutura = QString::fromUtf8(openssl.readAllStandardOutput());
    EXPECT_TRUE(estrutura.contains("algorithm: sha256")) << estrutura.toStdString();
    EXPECT_TRUE(estrutura.contains("eContent: <ABSENT>")) << estrutura.toStdString();   // detached
    EXPECT_TRUE(estrutura.contains("AC INTERMEDIARIA DE TESTE"));

    gravada();
    // The signer shown before anything is asked; then the body's code, and the receipt.
    mensagens->respostas = {Resposta::Ok, Resposta::Sim};
    // One second before the reception, a lower bound for conferidoEm.
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto r = recebe(zar());
    ASSERT_EQ(r.recebidos.size(), 2);
    ASSERT_TRUE(r.assinante);
    EXPECT_EQ(r.assinante->linhas(), Assinante);
    ASSERT_GE(mensagens->mostradas.size(), 1u);
    EXPECT_EQ(mensagens->mostradas[0].titulo, troca::TituloAssinante);
    // The test certificate is valid from yesterday to a year from now, in UTC dates.
    const QString validade = QDateTime::currentDateTimeUtc().addDays(-1).date().toString("dd/MM/yyyy") + " a "
                             + QDateTime::currentDateTimeUtc().addDays(365).date().toString("dd/MM/yyyy");
    EXPECT_EQ(mensagens->mostradas[0].texto, "Arquivo assinado digitalmente.\n\n" + Assinante.join('\n')
                                                 + "\nCertificado válido de " + validade + ".");
    ASSERT_EQ(mensagens->perguntadas.size(), 2u);   // the code and the name, after the signer was shown
    // The receipt ends with the file's fingerprint, the signer and the proof.
    ASSERT_EQ(gravada()->documentos.size(), 1);
    const QStringList linhas = gravada()->documentos[0].texto().split('\n');
    // The lines after the hash line are the proof. Joining them with spaces and simplifying undoes
    // the receipt's folds.
    const int sha = int(linhas.indexOf("SHA-256 do arquivo recebido: " + r.sha256));
    ASSERT_GE(sha, 0);
    // Each line of the proof, folded to the page's width where it is long.
    const QString noRecibo = linhas.mid(sha + 1).join(' ').simplified();
    const QStringList prova = r.assinante->linhasDaProva();
    ASSERT_EQ(prova.size(), 6);
    EXPECT_EQ(noRecibo, prova.join(' ').simplified());
    EXPECT_EQ(prova.mid(0, 2), Assinante);
    EXPECT_TRUE(prova[2].startsWith("Certificado: série ")) << prova[2].toStdString();
    EXPECT_TRUE(prova[2].contains("emitido por CN=AC INTERMEDIARIA DE TESTE,O=ICP-Teste,C=BR, válido de " + validade))
        << prova[2].toStdString();
    EXPECT_EQ(prova[3], "Impressão digital do certificado (SHA-256): " + impressaoDe(teste::Certificados::Valido));
    // Signed when the send was written, a moment before the check.
    const QDateTime assinado = r.assinante->assinadoEm;
    // Signed during this test: no earlier than ten minutes before it and no later than the check.
    EXPECT_TRUE(assinado >= antes.addSecs(-600) && assinado <= r.assinante->conferidoEm) << prova[4].toStdString();
    EXPECT_TRUE(r.assinante->conferidoEm >= antes);
    EXPECT_EQ(prova[4], "Assinado em: " + assinado.toString("dd/MM/yyyy HH:mm:ss") + " (UTC)");
    EXPECT_EQ(prova[5], "Assinatura conferida em: " + r.assinante->conferidoEm.toString("dd/MM/yyyy HH:mm:ss") + " (UTC)");

    // The proof kept: the file's hash, the signature's bytes and the certificate, for both
    // exigibilidades received.
    const auto guardada = tribunal->consulta("SELECT * FROM RecepcaoAssinada");
    // One RecepcaoAssinada row per signed reception. ExigibilidadeAssinada links each lancamento
    // received to it, here 1 and 2.
    ASSERT_EQ(guardada.quantidade(), 1);
    EXPECT_EQ(guardada.texto(0, "Sha256"), r.sha256);
    // The stored signature is the .p7s file's exact bytes.
    EXPECT_EQ(guardada.valor(0, "Assinatura").toByteArray(), teste::leArquivo(p7s()));
    EXPECT_EQ(guardada.texto(0, "Impressao"), impressaoDe(teste::Certificados::Valido));
    EXPECT_EQ(guardada.texto(0, "Cnpj"), "11222333000181");
    EXPECT_EQ(guardada.texto(0, "Serie"), r.assinante->serie);
    EXPECT_EQ(QDateTime::fromString(guardada.texto(0, "AssinadoEm"), Qt::ISODate), r.assinante->assinadoEm);
    EXPECT_TRUE(r.assinante->assinadoEm.isValid());
    EXPECT_EQ(tribunal->inteiros("SELECT NumeroLancamento FROM ExigibilidadeAssinada WHERE Recepcao = ? ORDER BY 1",
                                 {guardada.valor(0, "Id")}),
              (QVector<qint64>{1, 2}));

    // A certificate without the CNPJ field: the name, and no CNPJ.
    const auto semCnpj = certificado(teste::Certificados::SemCnpj);
    // Body 2's contract 3 is received under code 13, so code 12's rows are not touched.
    troca::gravaEnvio(*principal, {{3, 2}}, destino.path(), &semCnpj);
    const auto r2 = recebe(zar(), "13");
    ASSERT_TRUE(r2.assinante);
    EXPECT_EQ(r2.assinante->linhas(), (QStringList{"Assinado por: JOÃO DA SILVA", "sem CNPJ"}));
}

TEST_F(Assinada, AssinaturaQueNaoConfereRecusaOArquivoSemGravarNada)
{
    using teste::Certificados;
    const QString amanha = QDateTime::currentDateTimeUtc().addDays(-1).date().toString("dd/MM/yyyy");
    struct Caso {
        const char *nome;
        std::function<void()> prepara;
        QString mensagem;
    };
    // A CNPJ other than the test certificate's, registered to force a mismatch.
    const QString outro = "11444777000161";
    // Each case prepares one way the signature or the court's settings fail, and the exact refusal
    // expected. The lower-case name case shows the signature file is found whatever the case of
    // its name.
    const std::vector<Caso> casos{
        {"um byte mudado depois da assinatura",
         [&] {
             assinaCom(Certificados::Valido);
             QFile f(zar());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Flips the lowest bit of the byte at offset 70000 after signing, so the content no
             // longer matches the signed digest.
             f.seek(70000);
             char c = 0;
             f.getChar(&c);
             f.seek(70000);
             f.putChar(char(c ^ 1));
         },
         "Assinatura digital inválida: o arquivo foi alterado depois de assinado."},
        {"autoridade que o tribunal não conhece (nome do arquivo em minúsculas)",
         [&] { assinaCom(Certificados::Desconhecido, 0, "prvenvio.zar.P7S"); },
         "Assinatura digital inválida: o certificado foi emitido por uma autoridade certificadora desconhecida (não "
         "está entre as autoridades confiáveis do DARVO)."},
        {"certificado vencido", [&] { assinaCom(Certificados::Vencido); },
         "Assinatura digital inválida: o certificado do assinante venceu em " + amanha + "."},
        {"assinatura ilegível",
         [&] {
             QFile f(p7s());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("isto não é uma assinatura");
         },
         "Assinatura digital inválida: o arquivo da assinatura (.p7s) está danificado ou não é uma assinatura CMS."},
        {"assinatura que é um link",
         [&] {
             assinaCom(Certificados::Valido, 0, "longe.p7s");
             // PrvEnvio.ZAR.p7s is a link to a real signature elsewhere: refused as not a readable
             // signature file.
             QFile::link(QDir(destino.path()).filePath("longe.p7s"), p7s());
         },
         "Assinatura digital inválida: PrvEnvio.ZAR.p7s não é um arquivo de assinatura legível."},
        {"assinatura exigida e ausente", [&] { configura("Assinatura/ExigirAssinatura", "sim"); },
         "Este DARVO só recebe arquivos assinados: não há assinatura digital (PrvEnvio.ZAR.p7s) ao lado do arquivo."},
        {"nenhuma autoridade instalada e assinatura exigida",
         [&] {
             assinaCom(Certificados::Valido);
             configura("Assinatura/AutoridadesConfiaveis", "");
             configura("Assinatura/ExigirAssinatura", "sim");
         },
         "Este DARVO só recebe arquivos assinados, mas nenhuma autoridade certificadora confiável está instalada "
         "(AutoridadesConfiaveis, na seção [Assinatura] de Pravel.ini): instale as autoridades confiáveis antes de "
         "receber."},
        {"outro CNPJ registrado para o órgão",
         [&] {
             assinaCom(Certificados::Valido);
             troca::registraAssinante(*tribunal, 12, outro);
         },
         "Assinatura digital recusada: o arquivo foi assinado pelo CNPJ 11.222.333/0001-81, mas o DARVO registrou o "
         "CNPJ 11.444.777/0001-61 como assinante deste Órgão/Entidade."},
        {"CNPJ registrado e arquivo sem assinatura", [&] { troca::registraAssinante(*tribunal, 12, outro); },
         "Arquivo sem assinatura digital: o DARVO registrou o CNPJ 11.444.777/0001-61 como assinante deste "
         "Órgão/Entidade."},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        envia({{1, 1}});
        // Removes every signature the previous case left, whatever the case of its name.
        // QDir::System also lists dangling symbolic links, so the link case's leftover goes too.
        for (const QString &n : QDir(destino.path()).entryList({"*.p7s", "*.P7S"}, QDir::Files | QDir::System))
            QFile::remove(QDir(destino.path()).filePath(n));
        caso.prepara();
        mensagens->limpa();
        gravada()->documentos.clear();
        const auto r = recebe(zar());
        EXPECT_TRUE(r.recebidos.isEmpty());
        // The refusal, after the signer at most.
        ASSERT_GE(mensagens->mostradas.size(), 1u);
        ASSERT_LE(mensagens->mostradas.size(), 2u);
        if (mensagens->mostradas.size() == 2) {
            EXPECT_EQ(mensagens->mostradas[0].titulo, troca::TituloAssinante);
        }
        EXPECT_EQ(mensagens->mostradas.back().texto, caso.mensagem);
        EXPECT_EQ(mensagens->mostradas.back().icone, Icone::Critico);
        EXPECT_EQ(conta(*tribunal, "Orgao") + conta(*tribunal, "Contrato") + conta(*tribunal, "ItensContrato"), 0);
        EXPECT_TRUE(gravada()->documentos.isEmpty());
        // Settings and the registered CNPJ are reset after each case; registering an empty CNPJ
        // clears the record.
        configura("Assinatura/ExigirAssinatura", "nao");
        configura("Assinatura/AutoridadesConfiaveis", certificados->confiaveis());
        troca::registraAssinante(*tribunal, 12, "");
    }
    // The same CNPJ recorded: received.
    assinaCom(Certificados::Valido);
    // After all the refusals, a signature whose CNPJ matches the one registered for 12 is
    // accepted.
    troca::registraAssinante(*tribunal, 12, "11222333000181");
    EXPECT_EQ(recebe(zar()).recebidos.size(), 1);
}

TEST_F(Assinada, SemAssinaturaOTribunalQueNaoExigeRecebeComoAntes)
{
    // A signed send, then an unsigned one: the old signature goes with the file it matched.
    const auto c = certificado();
    troca::gravaEnvio(*principal, {{1, 1}}, destino.path(), &c);
    ASSERT_TRUE(QFileInfo::exists(p7s()));
    // An unsigned send under the same name removes the old .p7s, which no longer matches the new
    // file.
    envia({{1, 1}, {2, 1}});
    EXPECT_FALSE(QFileInfo::exists(p7s()));
    gravada();
    mensagens->respostas = {Resposta::Sim};
    const auto r = recebe(zar());
    EXPECT_EQ(r.recebidos.size(), 2);
    EXPECT_FALSE(r.assinante);
    // No signer on the receipt.
    EXPECT_FALSE(gravada()->documentos[0].texto().contains("Assinado por"));
}

TEST_F(Assinada, CertificadoQueNaoPodeAssinarNaoGravaNada)
{
    const QString Fraco = "O certificado digital usa uma chave ou um algoritmo fraco (RSA de menos de 2048 bits, MD5 "
                          "ou SHA-1), que o DARVO recusa: peça um certificado novo à autoridade certificadora.";
    using teste::Certificados;
    // An earlier signed pair in the folder stays as it was.
    const auto c = certificado();
    troca::gravaEnvio(*principal, {{1, 1}}, destino.path(), &c);
    // The earlier signed pair's bytes, to show that no failed load touched them.
    const QByteArray zarAntes = teste::leArquivo(zar()), p7sAntes = teste::leArquivo(p7s());
    const struct {
        QString pfx;
        QByteArray senha;
        QString mensagem;
    } casos[] = {
        {certificados->pfx(Certificados::Valido), "errada", "A senha do certificado digital não confere."},
        {certificados->pfx(Certificados::SemChave), Certificados::Senha,
         "O arquivo " + certificados->pfx(Certificados::SemChave)
             + " não contém a chave privada do certificado digital: exporte o certificado de novo, com a chave privada."},
        {certificados->pfx(Certificados::Vencido), Certificados::Senha,
         "O certificado digital venceu em " + QDateTime::currentDateTimeUtc().addDays(-1).date().toString("dd/MM/yyyy")
             + ": renove-o antes de enviar."},
        {zar(), Certificados::Senha, "O arquivo " + zar() + " não é um certificado digital .pfx (PKCS#12)."},
        // What the court would refuse, the body hears before it signs.
        {certificados->pfx(Certificados::Rsa1024), Certificados::Senha, Fraco},
        {certificados->pfx(Certificados::Sha1), Certificados::Senha, Fraco},
        {chaves.filePath("nenhum.pfx"), Certificados::Senha,
         "Não foi possível ler o certificado digital " + chaves.filePath("nenhum.pfx")
             + ": o arquivo não existe ou não é um arquivo .pfx."},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.mensagem.toStdString());
        // Only loading is tried: each failure is raised before anything could be signed or
        // written.
        EXPECT_EQ(falha([&] { carrega(caso.pfx, caso.senha); }), caso.mensagem);
    }
    EXPECT_EQ(teste::leArquivo(zar()), zarAntes);
    EXPECT_EQ(teste::leArquivo(p7s()), p7sAntes);
    // Only the earlier signed send's two files are in destino.
    EXPECT_EQ(QDir(destino.path()).entryList({"Prv*"}, QDir::Files), (QStringList{"PrvEnvio.ZAR", "PrvEnvio.ZAR.p7s"}));
}

TEST_F(Assinada, LinhaDeComandoAssinaEConfereSemMostrarASenha)
{
    principal->fechar();
    // Saved so the variable can be put back at the end.
    const QByteArray senhaAntes = qgetenv("PRAVEL_SENHA_CERTIFICADO");
    const QString pfx = certificados->pfx(teste::Certificados::Valido);
    qunsetenv("PRAVEL_SENHA_CERTIFICADO");
    // No password in the environment: exit 2 with the instruction on standard error.
    std::vector<teste::Execucao> feitas = teste::confere({
        {{"enviar", "--exigibilidade", "1", "--pasta", destino.path(), "--certificado", pfx}, 2, "",
         "Informe a senha do certificado digital na variável de ambiente PRAVEL_SENHA_CERTIFICADO.\n"},
    });
    qputenv("PRAVEL_SENHA_CERTIFICADO", "errada");
    feitas.push_back(teste::confere({{{"enviar", "--exigibilidade", "1", "--pasta", destino.path(), "--certificado", pfx},
                                      1, "", "A senha do certificado digital não confere.\n"}})[0]);
    // The refused password left no send file behind.
    EXPECT_FALSE(QFileInfo::exists(zar()));
    qputenv("PRAVEL_SENHA_CERTIFICADO", teste::Certificados::Senha);
    const auto envio = teste::confere(
        {{{"enviar", "--exigibilidade", "1", "--pasta", destino.path(), "--certificado", pfx}, 0, std::nullopt, ""}});
    feitas.push_back(envio[0]);
    // The signed send's output ends with the signature's path and the signer's lines.
    EXPECT_TRUE(envio[0].saida.endsWith("Documentos: 2\nAssinatura: " + p7s() + "\n" + Assinante.join('\n') + "\n"))
        << envio[0].saida.toStdString();
    // A certificate as older tools export it (RC2), and the one named in Pravel.ini.
    configura("Assinatura/Certificado", certificados->pfx(teste::Certificados::Legado));
    // No --certificado: the certificate named in Pravel.ini's Assinatura/Certificado is used, with
    // the password from the environment.
    const auto legado = teste::confere({{{"enviar", "--exigibilidade", "1", "--pasta", destino.path()}, 0, std::nullopt, ""}});
    feitas.push_back(legado[0]);
    EXPECT_TRUE(legado[0].saida.endsWith("\n" + Assinante.join('\n') + "\n")) << legado[0].saida.toStdString();

    // The court, in its own folder, trusts the root and records the body's signer.
    PastaTeste tribunalCli;
    QSettings(tribunalCli.caminho("Pravel.ini"), QSettings::IniFormat)
        .setValue("Assinatura/AutoridadesConfiaveis", certificados->confiaveis());
    // Register another CNPJ for 12, and the reception is refused. Register the right one, and the
    // file is received. Remove it. Then three malformed requests exit 2: bad check digits, code 0,
    // and --cnpj together with --remover.
    const auto r = teste::confere({
        {{"orgao", "assinante", "--codigo", "12", "--cnpj", "11.444.777/0001-61"}, 0,
         "Órgão/Entidade 0000000012: assinado pelo CNPJ 11.444.777/0001-61\n", ""},
        {{"receber", zar(), "--codigo", "12"}, 1, "",
         "Assinatura digital recusada: o arquivo foi assinado pelo CNPJ 11.222.333/0001-81, mas o DARVO registrou o "
         "CNPJ 11.444.777/0001-61 como assinante deste Órgão/Entidade.\n"},
        {{"orgao", "assinante", "--codigo", "12", "--cnpj", "11222333000181"}, 0,
         "Órgão/Entidade 0000000012: assinado pelo CNPJ 11.222.333/0001-81\n", ""},
        {{"receber", zar(), "--codigo", "12"}, 0, std::nullopt, ""},
        {{"orgao", "assinante", "--codigo", "12", "--remover"}, 0, "Órgão/Entidade 0000000012: nenhum assinante registrado.\n", ""},
        {{"orgao", "assinante", "--codigo", "12", "--cnpj", "11222333000182"}, 2, "", "CNPJ inválido: 11222333000182\n"},
        {{"orgao", "assinante", "--codigo", "0", "--cnpj", "11222333000181"}, 2, "", "Código de órgão inválido: 0\n"},
        {{"orgao", "assinante", "--codigo", "12", "--cnpj", "11222333000181", "--remover"}, 2, ""},
    });
    // The successful reception prints the proof lines as well.
    EXPECT_TRUE(r[3].saida.contains("\n" + Assinante.join('\n') + "\nCertificado: série ")) << r[3].saida.toStdString();
    EXPECT_TRUE(r[3].saida.contains("\nImpressão digital do certificado (SHA-256): " + impressaoDe(teste::Certificados::Valido) + "\n"))
        << r[3].saida.toStdString();
    // Every run's output is kept for the password search below.
    feitas.insert(feitas.end(), r.begin(), r.end());

    // The password is in no output and no file the program wrote or read.
    for (const auto &e : feitas) {
        EXPECT_FALSE(e.saida.toUtf8().contains(teste::Certificados::Senha));
        EXPECT_FALSE(e.erro.toUtf8().contains(teste::Certificados::Senha));
    }
    // Every file, hidden ones included, under the three folders the runs used.
    for (const QString &raiz : {pasta.pasta(), tribunalCli.pasta(), destino.path()}) {
        QDirIterator it(raiz, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            EXPECT_FALSE(teste::leArquivo(arquivo).contains(teste::Certificados::Senha)) << arquivo.toStdString();
        }
    }
    // Restores the variable, or unsets it when it had no value before.
    qputenv("PRAVEL_SENHA_CERTIFICADO", senhaAntes);
    if (senhaAntes.isEmpty())
        qunsetenv("PRAVEL_SENHA_CERTIFICADO");
}

// The copy the reception reads is the one it made: swapped between the signature's check and
// the opening (for another body's file), it is refused and nothing is written.
TEST_P(TrocaNosMotores, CopiaTrocadaAntesDeAbrirEhRecusada)
{
    envia({{1, 1}});
    const QString outro = QDir(destino.path()).filePath("outro.ZAR");
    ASSERT_TRUE(QFile::copy(zar(), outro));
    troca::Acompanhamento a;
    int trocas = 0;
    // Called once the signature check is done, with the path of the reception's copy. Renaming
    // outro over it puts another file at that path.
    a.verificado = [&](const QString &copia) {
        ++trocas;
        // rename replaces the copy's name in one step, so the reception finds a different file
        // under the same path.
        ASSERT_EQ(::rename(QFile::encodeName(outro).constData(), QFile::encodeName(copia).constData()), 0);
    };
    // Code and name are answered, though the swap stops the reception before they matter.
    mensagens->textos = {QStringLiteral("12"), QStringLiteral("ÁGUAS")};
    const auto r = troca::recebePeloOperador(*tribunal, zar(), impressora, a);
    // The hook ran once.
    EXPECT_EQ(trocas, 1);
    EXPECT_TRUE(r.recebidos.isEmpty());
    EXPECT_TRUE(mensagens->textosMostrados().join('\n').contains("foi trocada durante a recepção"))
        << mensagens->textosMostrados().join('\n').toStdString();
    EXPECT_EQ(conta(*tribunal, "Orgao"), 0);
    EXPECT_EQ(conta(*tribunal, "Contrato"), 0);
    // Without the swap the same file is received.
    mensagens->limpa();
    mensagens->textos = {QStringLiteral("12"), QStringLiteral("ÁGUAS")};
    EXPECT_EQ(troca::recebePeloOperador(*tribunal, zar(), impressora).recebidos.size(), 1);
}

// A send file is refused as a link or a second name of another file; its copies left behind
// by a killed reception are removed by the next one, while one in use stays.
TEST_F(Troca, EnvioPorLinkOuComOutroNomeEhRecusadoESobrasSaoRemovidas)
{
    envia({{1, 1}});
    // A symbolic link and a second hard link to the same send file. Both are refused as not an
    // ordinary file.
    const QString link = QDir(destino.path()).filePath("link.ZAR"), fisico = QDir(destino.path()).filePath("fisico.ZAR");
    ASSERT_TRUE(QFile::link(zar(), link));
    // ::link makes a hard link: the same file under a second name.
    ASSERT_EQ(::link(QFile::encodeName(zar()).constData(), QFile::encodeName(fisico).constData()), 0);
    for (const QString &c : {link, fisico}) {
        mensagens->limpa();
        mensagens->textos = {QStringLiteral("12"), QStringLiteral("ÁGUAS")};
        const auto r = troca::recebePeloOperador(*tribunal, c, impressora);
        EXPECT_TRUE(r.recebidos.isEmpty()) << c.toStdString();
        EXPECT_TRUE(mensagens->textosMostrados().join('\n').contains("Não é um arquivo comum: " + c))
            << mensagens->textosMostrados().join('\n').toStdString();
    }
    EXPECT_EQ(conta(*tribunal, "Orgao"), 0);
    ::unlink(QFile::encodeName(fisico).constData());

    // A leftover of a killed reception, and the copy of one still running (its mark held).
    const QString pastaPrograma = store::pastaPrograma();
    // Two copies to be backdated, one of them held in use below, and one just written.
    const QString sobra = pastaPrograma + "/PrvEnvio-sobra01.rec", emUso = pastaPrograma + "/PrvEnvio-emuso1.rec";
    for (const QString &c : {sobra, emUso}) {
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Both written an hour ago; a copy made in the last minute may not be marked yet, and stays.
    const QString recente = pastaPrograma + "/PrvEnvio-recente.rec";
    {
        QFile f(recente);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const QString &c : {sobra, emUso}) {
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // QFileDevice::setFileTime needs an open file, hence the ReadWrite open.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // Kept open until the test ends, so the in-use mark is held throughout the reception.
    QFile usado(emUso);
    ASSERT_TRUE(usado.open(QIODevice::ReadWrite));
    store::marcaEmUso(usado.handle());
    mensagens->limpa();
    mensagens->textos = {QStringLiteral("12"), QStringLiteral("ÁGUAS")};
    // The reception removes only the leftover; the marked copy and the recent one stay.
    EXPECT_EQ(troca::recebePeloOperador(*tribunal, zar(), impressora).recebidos.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(sobra));
    EXPECT_EQ(QDir(pastaPrograma).entryList({"PrvEnvio-*.rec"}, QDir::Files),
              (QStringList{"PrvEnvio-emuso1.rec", "PrvEnvio-recente.rec"}));
}

// A send file whose tables carry the sender's code (a generated column, a default expression,
// an index on an expression) is refused before anything of it is read.
// A key derived beforehand (a batch prepares the next file's) is taken only for a copy with the
// salt it came from: another salt's key is set aside and the reception derives its own.
TEST_F(Troca, ChaveAdiantadaSoParaOMesmoSal)
{
    envia({{1, 1}});
    // Same salt: the key derived from this copy is taken. Other salt: a key that is not this
    // file's, which the reception sets aside before deriving its own.
    for (const bool mesmoSal : {true, false}) {
        SCOPED_TRACE(mesmoSal);
        // Opens the send file as the reception would from outside. derivaChave works from its open
        // file's descriptor.
        troca::EnvioDeFora e = troca::EnvioDeFora::abre(zar());
        e.chave = mesmoSal ? store::derivaChave(PastaTeste::senha(), e.arquivo.descritor())
                           : store::ChaveDerivada{QByteArray(16, 'x'), "x'" + QString(64, '0') + "'"};
        // Codes 12, then 13, so the second run adds a contract instead of asking to replace.
        mensagens->textos = {QString(mesmoSal ? "12" : "13")};
        troca::DecisoesDoOperador operador;
        // e is moved in: the reception takes over the opened file and the key set on it.
        const auto r = troca::recebe(*tribunal, std::move(e), impressora, operador);
        EXPECT_EQ(r.recebidos.size(), 1);
    }
    // One contract from each run.
    EXPECT_EQ(tribunal->inteiros("SELECT count(*) FROM Contrato").value(0), 2);
}

TEST_F(Troca, EnvioComCodigoDoRemetenteEhRecusado)
{
    // Four ways a table could compute values as it is read or written: a generated column, an
    // expression index, a partial index, and the same partial index with a line break before
    // WHERE.
    const QStringList alteracoes{
        "ALTER TABLE Contrato ADD COLUMN x AS (upper(NumeroContrato)) VIRTUAL",
        "CREATE INDEX pelaExpressao ON ItensContrato (lower(Fornecedor))",
        "CREATE INDEX parcial ON ItensContrato (Fornecedor) WHERE ValorDocumento > 0",
        "CREATE INDEX colado ON ItensContrato (Fornecedor)\nWHERE ValorDocumento > 0",
    };
    for (const QString &sql : alteracoes) {
        SCOPED_TRACE(sql.toStdString());
        // Removed first, so each case alters a fresh send file.
        QFile::remove(zar());
        envia({{1, 1}});
        {
            // Closed at the end of the block, before the reception opens the file.
            auto b = store::Banco::abrir(zar(), store::senhaBanco());
            b->executaScript(sql + ';');
        }
        mensagens->limpa();
        mensagens->textos = {QStringLiteral("12"), QStringLiteral("ÁGUAS")};
        const auto r = troca::recebePeloOperador(*tribunal, zar(), impressora);
        EXPECT_TRUE(r.recebidos.isEmpty());
        // Refused with a reason, and nothing written.
        EXPECT_FALSE(motivo(r).isEmpty());
        EXPECT_EQ(conta(*tribunal, "Contrato"), 0);
    }
}

namespace {

// Whether the process's readable memory holds `procurada` (kept XOR `mascara`, so that the
// needle itself is never there in the clear).
bool naMemoria(const QByteArray &procurada, char mascara)
{
    // /proc/self/maps lists the process's mappings with their permissions. Only readable ones are
    // searched.
    QFile mapas("/proc/self/maps");
    if (!mapas.open(QIODevice::ReadOnly))
        return true;
    const QList<QByteArray> linhas = mapas.readAll().split('\n');
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    if (mem < 0)
        return true;
    // 1 MiB read buffer.
    std::vector<char> bloco(1 << 20);
    const qsizetype n = procurada.size();
    bool achou = false;
    for (const QByteArray &l : linhas) {
        const QList<QByteArray> campos = l.simplified().split(' ');
        // Skips unreadable mappings and the kernel's [vvar] and [vsyscall] pages.
        if (campos.size() < 2 || !campos[1].startsWith('r') || l.contains("[vvar]") || l.contains("[vsyscall]"))
            continue;
        const QList<QByteArray> faixa = campos[0].split('-');
        // The mapping's start and end addresses, in hex.
        const quint64 inicio = faixa.value(0).toULongLong(nullptr, 16), fim = faixa.value(1).toULongLong(nullptr, 16);
        // A reservation of gigabytes (a sanitizer's shadow) holds none of the program's data.
        if (fim - inicio > (quint64(1) << 30))
            continue;
        // With a 25-byte needle and a full 1 MiB read, the next read starts 24 bytes before the
        // block's end. A match across the boundary is then whole in one block.
        for (quint64 a = inicio; a < fim && !achou;) {
            const size_t quanto = size_t(std::min<quint64>(bloco.size(), fim - a));
            // /proc/self/mem is read at the virtual address itself. A failed or empty read ends
            // this mapping.
            const ssize_t lidos = ::pread(mem, bloco.data(), quanto, off_t(a));
            if (lidos <= 0)
                break;
            for (ssize_t i = 0; i + n <= lidos && !achou; ++i) {
                qsizetype k = 0;
                // Unmasks each byte before comparing, so the needle never needs to exist in clear.
                while (k < n && char(bloco[size_t(i + k)] ^ mascara) == procurada[k])
                    ++k;
                achou = k == n;
            }
            // Overlap by the needle's length, so that one across two blocks is seen.
            a += quint64(lidos) > quint64(n) ? quint64(lidos - n + 1) : quint64(lidos);
        }
    }
    // The buffer may hold the password's bytes just read. Zeroing it keeps the search from leaving
    // its own copy.
    std::fill(bloco.begin(), bloco.end(), 0);
    ::close(mem);
    return achou;
}

} // namespace

// A password refused leaves nothing of itself in memory: not from the environment variable
// (which is gone once read), not from the window's text; no core dump while it is held.
TEST_F(Assinada, SenhaRecusadaNaoFicaNaMemoria)
{
    // Mask applied to every needle, so the clear password exists only where the program is handed
    // it.
    const char mascara = 0x5A;
    // Made at run time, in the clear only where the program is given it.
    QByteArray mascarada;
    std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
    // 24 random lower-case letters and '!', 25 bytes, stored masked.
    for (int i = 0; i < 24; ++i)
        mascarada += char(('a' + std::rand() % 26) ^ mascara);
    mascarada += char('!' ^ mascara);
    // Zero-filled, so the 25 characters end with a NUL for setenv.
    char clara[32] = {};
    for (qsizetype i = 0; i < mascarada.size(); ++i)
        clara[i] = char(mascarada[i] ^ mascara);
    // setenv copies the string into the environment, and the stack copy is then wiped with
    // OPENSSL_cleanse.
    ASSERT_EQ(::setenv("PRAVEL_SENHA_CERTIFICADO", clara, 1), 0);
    OPENSSL_cleanse(clara, sizeof clara);
    {
        troca::Senha senha;
        // tomaDoAmbiente reads the variable and removes it. While the Senha lives the process is
        // not dumpable: prctl reports 0.
        ASSERT_TRUE(senha.tomaDoAmbiente("PRAVEL_SENHA_CERTIFICADO"));
        EXPECT_EQ(::getenv("PRAVEL_SENHA_CERTIFICADO"), nullptr);
        EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
        EXPECT_TRUE(naMemoria(mascarada, mascara));   // the search finds it while it is held
        EXPECT_EQ(falha([&] { troca::Certificado::carrega(certificados->pfx(teste::Certificados::Valido), senha); }),
                  "A senha do certificado digital não confere.");
    }
    // Dumpable again once the Senha is destroyed, and no readable copy of the password is left.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 1);
    EXPECT_FALSE(naMemoria(mascarada, mascara));

    // As the window hands it over: a text whose characters are wiped where they lie.
    {
        QString digitada;
        // Reserved ahead, so the appended characters stay in the one buffer that tomaDe wipes.
        digitada.reserve(64);
        for (const char c : mascarada)
            digitada += QChar(char(c ^ mascara));
        troca::Senha senha;
        senha.tomaDe(digitada);
        EXPECT_EQ(falha([&] { troca::Certificado::carrega(certificados->pfx(teste::Certificados::Valido), senha); }),
                  "A senha do certificado digital não confere.");
    }
    // Any character a keyboard gives, beyond the first plane too, goes as UTF-8.
    {
        const QString texto = QString::fromUtf8("sêñha€😀");
        QString digitada = texto;
        // detach gives digitada its own buffer, so the wipe reaches it while texto keeps the
        // characters for comparison.
        digitada.detach();
        troca::Senha senha;
        senha.tomaDe(digitada);
        // The Senha holds UTF-8 bytes. The emoji takes two UTF-16 units, so the wiped text is
        // texto.size() NULs.
        EXPECT_EQ(QByteArray(senha.dados(), senha.tamanho()), texto.toUtf8());
        EXPECT_EQ(digitada, QString(texto.size(), QChar(0)));   // wiped where it lay
    }
    QByteArray utf16;
    // The masked UTF-16 form: each letter followed by a zero byte, as QString holds Latin letters
    // on a little-endian machine.
    for (const char c : mascarada) {
        utf16 += char(char(c ^ mascara) ^ mascara);
        utf16 += char(0 ^ mascara);
    }
    // Neither the UTF-8 nor the UTF-16 form of the password survives the two scopes above.
    EXPECT_FALSE(naMemoria(mascarada, mascara));
    EXPECT_FALSE(naMemoria(utf16, mascara));
}

// Ctrl-C at the password's prompt leaves the terminal as it was: echo on.
TEST_F(Assinada, EcoVoltaQuandoOPromptEhInterrompido)
{
    principal->fechar();
    const QByteArray senhaAntes = qgetenv("PRAVEL_SENHA_CERTIFICADO");
    // Unset so the child has to prompt on its terminal.
    qunsetenv("PRAVEL_SENHA_CERTIFICADO");
    const QByteArray cli = PRAVEL_CLI_TESTE, pasta = QFile::encodeName(destino.path()),
                     pfx = QFile::encodeName(certificados->pfx(teste::Certificados::Valido));
    int mestre = -1;
    // forkpty gives the child a pseudo-terminal; the parent reads it and inspects its settings
    // through mestre.
    const pid_t filho = ::forkpty(&mestre, nullptr, nullptr, nullptr);
    ASSERT_GE(filho, 0);
    // execl replaces the child. _exit(127) runs only if it fails, and skips the test process's
    // exit handlers.
    if (filho == 0) {
        ::execl(cli.constData(), "pravel-cli", "enviar", "--exigibilidade", "1", "--pasta", pasta.constData(),
                "--certificado", pfx.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    QByteArray lido;
    QElapsedTimer relogio;
    relogio.start();
    // Reads the child's output until the prompt appears, for up to a minute, waiting one second at
    // a time.
    while (!lido.contains("Senha do certificado digital: ") && relogio.elapsed() < 60000) {
        pollfd p{mestre, POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0) {
            char bloco[256];
            const ssize_t n = ::read(mestre, bloco, sizeof bloco);
            if (n <= 0)
                break;
            lido.append(bloco, n);
        }
    }
    ASSERT_TRUE(lido.contains("Senha do certificado digital: ")) << lido.toStdString();
    termios t{};
    ASSERT_EQ(::tcgetattr(mestre, &t), 0);
    EXPECT_FALSE(t.c_lflag & ECHO);   // typed without echo
    // Ctrl-Z: the terminal as it was while stopped; without echo again once brought back.
    ::kill(filho, SIGTSTP);
    int situacao = 0;
    // WUNTRACED makes waitpid report the stop, not only an exit.
    ASSERT_EQ(::waitpid(filho, &situacao, WUNTRACED), filho);
    EXPECT_TRUE(WIFSTOPPED(situacao));
    ASSERT_EQ(::tcgetattr(mestre, &t), 0);
    EXPECT_TRUE(t.c_lflag & ECHO);
    ::kill(filho, SIGCONT);
    relogio.restart();
    // After SIGCONT the child turns echo off again; checked every 10 ms for up to 30 s.
    while (::tcgetattr(mestre, &t) == 0 && (t.c_lflag & ECHO) && relogio.elapsed() < 30000)
        ::usleep(10000);
    EXPECT_FALSE(t.c_lflag & ECHO);
    ::kill(filho, SIGINT);
    ASSERT_EQ(::waitpid(filho, &situacao, 0), filho);
    // The child dies of SIGINT, and the terminal it leaves has echo on.
    EXPECT_TRUE(WIFSIGNALED(situacao) && WTERMSIG(situacao) == SIGINT) << situacao;
    ASSERT_EQ(::tcgetattr(mestre, &t), 0);
    EXPECT_TRUE(t.c_lflag & ECHO);
    ::close(mestre);
    // Interrupted before any password, so no send file was written.
    EXPECT_FALSE(QFileInfo::exists(zar()));
    // The variable was unset above, so it is restored only if it had a value.
    if (!senhaAntes.isEmpty())
        qputenv("PRAVEL_SENHA_CERTIFICADO", senhaAntes);
}

// The court's setting that requires signatures is read as written: a yes, a no, or an error that
// names it, and the reception stops on the error.
TEST_F(Assinada, ExigirAssinaturaSimNaoOuErro)
{
    // Yes forms: sim, S, 1, true, Yes, on, verdadeiro. No forms: nao, Não, n, 0, false, no, Falso,
    // and a blank. Anything else, such as 'talvez' or 'sim, claro', is an error and counts as not
    // required.
    const struct {
        const char *valor;
        bool exige, erro;
    } casos[] = {{"sim", true, false},   {"S", true, false},   {"1", true, false},     {"true", true, false},
                 {"Yes", true, false},   {"on", true, false},  {"talvez", false, true}, {"nao", false, false},
                 {"Não", false, false},  {"n", false, false},  {"0", false, false},     {"false", false, false},
                 {"no", false, false},   {" ", false, false},  {"sim, claro", false, true},
                 {"Falso", false, false}, {"verdadeiro", true, false}};
    for (const auto &c : casos) {
        configura("Assinatura/ExigirAssinatura", QString::fromUtf8(c.valor));
        const auto lida = troca::configuracaoAssinatura();
        EXPECT_EQ(lida.exigirAssinatura, c.exige) << c.valor;
        EXPECT_EQ(!lida.erro.isEmpty(), c.erro) << c.valor;
    }
    // Written in another letter case, or twice.
    const QByteArray ini = teste::leArquivo(pasta.caminho("Pravel.ini"));
    auto escreve = [&](const QByteArray &texto) {
        QFile f(pasta.caminho("Pravel.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    };
    // A section and key in lower case are read the same. A relative ListasDeRevogacao comes back
    // as a path ending in /lcr.
    escreve("[assinatura]\nexigirassinatura=sim\nlistasderevogacao=lcr\n");
    EXPECT_TRUE(troca::configuracaoAssinatura().exigirAssinatura);
    EXPECT_TRUE(troca::configuracaoAssinatura().erro.isEmpty());
    EXPECT_TRUE(troca::configuracaoAssinatura().listasDeRevogacao.endsWith("/lcr"));
    // The same key twice is an error that says so.
    escreve("[Assinatura]\nExigirAssinatura=sim\nExigirAssinatura=nao\n");
    EXPECT_EQ(troca::configuracaoAssinatura().erro,
              "A configuração ExigirAssinatura aparece mais de uma vez na seção [Assinatura] de Pravel.ini: deixe uma só.");
    // '@Invalid()' is QSettings' notation for an invalid value: also an error.
    escreve("[Assinatura]\nExigirAssinatura=@Invalid()\n");
    EXPECT_FALSE(troca::configuracaoAssinatura().erro.isEmpty());
    // Pravel.ini restored for the reception below.
    escreve(ini);

    envia({{1, 1}});
    configura("Assinatura/ExigirAssinatura", "talvez");
    // The setting's error stops the reception with its own message, before anything is written.
    EXPECT_TRUE(recebe(zar()).recebidos.isEmpty());
    EXPECT_EQ(mensagens->textosMostrados(),
              QStringList{"A configuração ExigirAssinatura, na seção [Assinatura] de Pravel.ini, tem o valor \"talvez\", "
                          "que não é sim nem não: escreva sim ou não."});
    EXPECT_EQ(conta(*tribunal, "Contrato"), 0);
}

// What a court refuses at its check, each with its reason and nothing written: weak or
// misused certificates, revoked ones, stale revocation lists, blocked certificates, and, where
// files are bound to bodies, a signer without a CNPJ or of another body.
TEST_F(Assinada, TribunalRecusaCertificadoSemGravarNada)
{
    using teste::Certificados;
    const QString ontem = QDateTime::currentDateTimeUtc().addDays(-1).date().toString("dd/MM/yyyy");
    const QString fraco = "Assinatura digital recusada: o certificado do assinante usa uma chave ou um algoritmo "
                          "fraco (RSA de menos de 2048 bits, MD5 ou SHA-1).";
    const QString semCnpj = "Assinatura digital recusada: o certificado de %1 não traz o CNPJ do Órgão/Entidade (sem "
                            "CNPJ), e este DARVO só recebe arquivos assinados com o certificado do Órgão/Entidade.";
    // listas points the court at the revocation lists the test certificates wrote. vinculados
    // requires signatures, which binds files to bodies by CNPJ.
    auto listas = [&] { configura("Assinatura/ListasDeRevogacao", certificados->listas()); };
    auto vinculados = [&] { configura("Assinatura/ExigirAssinatura", "sim"); };
    struct Caso {
        const char *nome;
        Certificados::Tipo assinante;
        std::function<void()> prepara;
        QString mensagem;
    };
    const std::vector<Caso> casos{
        {"RSA de 1024 bits", Certificados::Rsa1024, {}, fraco},
        {"certificado assinado com SHA-1", Certificados::Sha1, {}, fraco},
        {"só para cifrar", Certificados::SoCifra, {},
         "Assinatura digital recusada: o certificado de PREFEITURA DE TESTE:11222333000181 não é para assinatura "
         "digital (uso da chave)."},
        {"certificado de servidor", Certificados::Servidor, {},
         "Assinatura digital recusada: o certificado de PREFEITURA DE TESTE:11222333000181 é para outra finalidade "
         "(uso estendido da chave, como o de um servidor)."},
        {"emitido por autoridade de servidores", Certificados::DeAcDeServidor, {},
         "Assinatura digital recusada: o certificado AC DE SERVIDORES DE TESTE, da cadeia do assinante, é de uma "
         "autoridade para outra finalidade (uso estendido da chave, como o de servidores)."},
        {"certificado de autoridade", Certificados::Autoridade, {},
         "Assinatura digital recusada: o certificado de PREFEITURA DE TESTE:11222333000181 é o de uma autoridade "
         "certificadora, não o de um titular."},
        {"revogado", Certificados::Valido,
         [&] {
             // Lists that revoke the signer's own certificate.
             certificados->escreveListas({Certificados::Valido});
             listas();
         },
         "Assinatura digital recusada: o certificado do assinante foi revogado pela autoridade certificadora (lista de "
         "revogação ac-intermediaria.crl)."},
        {"lista vencida", Certificados::Valido,
         [&] {
             // Lists whose validity ended a day ago.
             certificados->escreveListas({}, -24 * 3600);
             listas();
         },
         "Assinatura digital recusada: a lista de revogação ac-intermediaria.crl venceu em " + ontem
             + ": atualize a pasta das listas de revogação (ListasDeRevogacao, na seção [Assinatura] de Pravel.ini) "
               "com a lista atual da autoridade."},
        {"lista da autoridade intermediária ausente", Certificados::Valido,
         [&] {
             // Lists written without the intermediate authority's one.
             certificados->escreveListas({}, 7 * 24 * 3600, true);
             listas();
         },
         "Assinatura digital recusada: não há, na pasta das listas de revogação (ListasDeRevogacao, na seção "
         "[Assinatura] de Pravel.ini), a lista da autoridade CN=AC INTERMEDIARIA DE TESTE,O=ICP-Teste,C=BR."},
        {"bloqueado pelo tribunal", Certificados::Valido,
         [&] { troca::bloqueiaCertificado(*tribunal, impressaoDe(Certificados::Valido), "roubado"); },
         "Assinatura digital recusada: o certificado do assinante está na lista de certificados bloqueados do DARVO "
         "(impressão digital " + impressaoDe(Certificados::Valido) + ")."},
        {"sem CNPJ", Certificados::SemCnpj, vinculados, semCnpj.arg("JOÃO DA SILVA")},
        {"CNPJ só no nome", Certificados::NomeFalso, vinculados, semCnpj.arg("PREFEITURA A - CNPJ 11.222.333/0001-81")},
        {"dígitos do CNPJ errados", Certificados::CnpjErrado, vinculados,
         semCnpj.arg("PREFEITURA DE TESTE:11222333000182")},
        {"dois CNPJ", Certificados::DoisCnpj, vinculados, semCnpj.arg("PREFEITURA DE TESTE")},
        {"CNPJ de 13 dígitos", Certificados::Cnpj13, vinculados, semCnpj.arg("PREFEITURA DE TESTE")},
        {"CNPJ não registrado", Certificados::Valido, vinculados,
         "Assinatura digital recusada: o CNPJ 11.222.333/0001-81, do certificado de PREFEITURA DE "
         "TESTE:11222333000181, não está registrado como assinante de nenhum Órgão/Entidade. Registre-o (pravel-cli "
         "orgao assinante --codigo C --cnpj 11.222.333/0001-81) e receba o arquivo de novo."},
        {"CNPJ registrado para outro órgão", Certificados::Valido,
         [&] {
             vinculados();
             troca::registraAssinante(*tribunal, 13, "11222333000181");
         },
         "Assinatura digital recusada: o arquivo foi assinado pelo CNPJ 11.222.333/0001-81, registrado para o "
         "Órgão/Entidade 0000000013, e não para o código informado, 0000000012."},
        {"CNPJ registrado para dois órgãos", Certificados::Valido,
         [&] {
             vinculados();
             // As an earlier version let a court record it.
             tribunal->executa("INSERT INTO AssinanteOrgao (CodigoOrgao, Cnpj) VALUES (13, '11222333000181'), "
                               "(14, '11222333000181')");
         },
         "Assinatura digital recusada: o CNPJ 11.222.333/0001-81 está registrado para mais de um Órgão/Entidade "
         "(0000000013, 0000000014). Deixe-o em um só, com pravel-cli orgao assinante --codigo C --remover."},
    };
    // Each case: a fresh send signed by the case's certificate and an optional preparation. Then
    // nothing is received, nothing is in the five tables, and no receipt is printed.
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        envia({{1, 1}});
        assinaCom(caso.assinante);
        if (caso.prepara)
            caso.prepara();
        mensagens->limpa();
        gravada()->documentos.clear();
        const auto r = recebe(zar());
        EXPECT_TRUE(r.recebidos.isEmpty());
        ASSERT_FALSE(mensagens->mostradas.empty());
        EXPECT_EQ(mensagens->mostradas.back().texto, caso.mensagem);
        EXPECT_EQ(mensagens->mostradas.back().icone, Icone::Critico);
        for (const char *t : {"Orgao", "Contrato", "ItensContrato", "RecepcaoAssinada", "ExigibilidadeAssinada"})
            EXPECT_EQ(conta(*tribunal, t), 0) << t;
        EXPECT_TRUE(gravada()->documentos.isEmpty());
        // Settings, registered signers and blocked certificates are reset after each case.
        configura("Assinatura/ExigirAssinatura", "nao");
        configura("Assinatura/ListasDeRevogacao", "");
        tribunal->executa("DELETE FROM AssinanteOrgao");
        tribunal->executa("DELETE FROM CertificadoBloqueado");
    }
    // Current lists that revoke nothing of the chain, a signer that may sign: received.
    envia({{1, 1}});
    assinaCom(Certificados::OutroCnpj);
    // Lists that revoke only SemCnpj's certificate, which is not in the signer's chain.
    certificados->escreveListas({Certificados::SemCnpj});
    listas();
    // Ok for the signer's box.
    mensagens->respostas = {Resposta::Ok};
    EXPECT_EQ(recebe(zar()).recebidos.size(), 1);
}

// Where files are bound to bodies, the signer's CNPJ names the body: a first file records it
// for the code the operator gives, after the signer was shown; later files offer that code.
TEST_F(Assinada, ArquivoVinculadoAoOrgaoPeloCnpj)
{
    configura("Assinatura/ExigirAssinatura", "sim");
    envia({{1, 1}});
    assinaCom(teste::Certificados::Valido);
    // Sim answers the box that shows the signer and offers to record it for the code given next.
    mensagens->respostas = {Resposta::Sim};   // record the signer shown
    const auto primeira = recebe(zar());
    ASSERT_EQ(primeira.recebidos.size(), 1);
    ASSERT_GE(mensagens->mostradas.size(), 1u);
    EXPECT_EQ(mensagens->mostradas[0].titulo, troca::TituloAssinante);
    EXPECT_TRUE(mensagens->mostradas[0].texto.contains("CNPJ do certificado: 11.222.333/0001-81\n"));
    EXPECT_TRUE(mensagens->mostradas[0].texto.endsWith("Deseja registrá-lo como assinante do Órgão/Entidade cujo código "
                                                       "será informado a seguir?"));
    // Recorded under 12, as digits only.
    EXPECT_EQ(troca::assinanteRegistrado(*tribunal, 12), "11222333000181");
    // The same CNPJ for another body is refused when recorded.
    EXPECT_EQ(falha([&] { troca::registraAssinante(*tribunal, 13, "11222333000181"); }),
              "O CNPJ 11.222.333/0001-81 já está registrado como assinante do Órgão/Entidade 0000000012: um CNPJ assina "
              "os arquivos de um só Órgão/Entidade.");

    // The next file: the code recorded is offered, and the name the court knows.
    tribunal->executa("UPDATE Orgao SET NomeOrgao = 'PREFEITURA DE TESTE' WHERE CodigoOrgao = 12");
    envia({{1, 1}, {2, 1}});
    assinaCom(teste::Certificados::Valido);
    mensagens->limpa();
    // Ok for the signer's box, Sim to replace lancamento 1.
    mensagens->respostas = {Resposta::Ok, Resposta::Sim};
    mensagens->textos = {QString("12")};
    const auto segunda = troca::recebePeloOperador(*tribunal, zar(), impressora);
    ASSERT_EQ(segunda.recebidos.size(), 2);
    ASSERT_EQ(mensagens->perguntadas.size(), 2u);
    // The code box defaults to the recorded code, and the name box to the court's name for it.
    EXPECT_EQ(mensagens->perguntadas[0].padrao, "12");
    EXPECT_EQ(mensagens->perguntadas[1].padrao, "PREFEITURA DE TESTE");
    EXPECT_TRUE(mensagens->mostradas[0].texto.endsWith(
        "Órgão/Entidade registrado para este CNPJ: 0000000012 - PREFEITURA DE TESTE"));
    EXPECT_EQ(conta(*tribunal, "RecepcaoAssinada"), 2);
    // Two signed receptions are stored, but every ExigibilidadeAssinada row now points at the
    // second. Lancamento 1's proof moved to the reception that replaced it.
    EXPECT_EQ(tribunal->inteiros("SELECT count(DISTINCT Recepcao) FROM ExigibilidadeAssinada").value(0), 1);
}

// A file signed before the data the court holds never replaces it unasked.
TEST_F(Assinada, ArquivoMaisAntigoNaoSubstituiOMaisNovo)
{
    // Sends lancamento 1, signs it `hora` seconds from now (negative means in the past), and
    // receives it with the given answers.
    auto recebeAssinado = [&](long hora, std::vector<Resposta> respostas) {
        envia({{1, 1}});
        assinaCom(teste::Certificados::Valido, hora);
        mensagens->limpa();
        mensagens->respostas = {respostas.begin(), respostas.end()};
        return recebe(zar());
    };
    // The signing time stored for lancamento 1 of body 12.
    const auto dados = [&] {
        return tribunal->consulta("SELECT r.AssinadoEm FROM ExigibilidadeAssinada e JOIN RecepcaoAssinada r "
                                  "ON r.Id = e.Recepcao WHERE e.CodigoOrgao = 12 AND e.NumeroLancamento = 1")
            .texto(0, "AssinadoEm");
    };
    ASSERT_EQ(recebeAssinado(-2 * 3600, {Resposta::Ok}).recebidos.size(), 1);
    const QString primeira = dados();
    // Newer: replaced when the operator says so.
    ASSERT_EQ(recebeAssinado(-3600, {Resposta::Ok, Resposta::Sim}).recebidos.size(), 1);
    const QString segunda = dados();
    // Compared as text, which orders these stored times by time.
    EXPECT_GT(segunda, primeira);
    // Older, with other data: not replaced, the newer data kept, and the outcome says why.
    principal->executa("UPDATE ItensContrato SET Fornecedor = 'ANTIGO' WHERE NumeroLancamento = 1");
    // Older than the held data: Ok, Sim to replace, then Não at the older-file question.
    const auto r = recebeAssinado(-3 * 3600, {Resposta::Ok, Resposta::Sim, Resposta::Nao});
    EXPECT_TRUE(r.recebidos.isEmpty());
    EXPECT_EQ(r.desfecho.tipo, troca::Desfecho::Tipo::NadaNovo);
    EXPECT_EQ(r.desfecho.razao, troca::Desfecho::Razao::TribunalMaisNovo);
    EXPECT_TRUE(r.desfecho.texto.startsWith("Nenhuma exigibilidade foi recebida: o DARVO tem dados assinados depois"))
        << r.desfecho.texto.toStdString();
    ASSERT_EQ(mensagens->mostradas.size(), 3u);   // the signer, replace?, older?
    const auto &pergunta = mensagens->mostradas.back();
    EXPECT_EQ(pergunta.titulo, troca::TituloMaisAntigo);
    EXPECT_TRUE(pergunta.texto.startsWith("Este é um arquivo mais antigo que o já recebido: este foi assinado em "));
    EXPECT_EQ(dados(), segunda);
    EXPECT_EQ(conta(*tribunal, "RecepcaoAssinada"), 2);
    // Unless the operator says to replace anyway.
    ASSERT_EQ(recebeAssinado(-3 * 3600, {Resposta::Ok, Resposta::Sim, Resposta::Sim}).recebidos.size(), 1);
    // Now older than even the first reception's data.
    EXPECT_LT(dados(), primeira);

    // A signature without a signing time: which is newer cannot be told, and it is asked too,
    // either way round.
    ASSERT_EQ(recebeAssinado(teste::Certificados::SemHora, {Resposta::Ok, Resposta::Sim, Resposta::Sim}).recebidos.size(), 1);
    ASSERT_EQ(mensagens->mostradas.size(), 4u);   // the signer, replace?, older?, the receipt
    EXPECT_EQ(mensagens->mostradas[2].titulo, troca::TituloMaisAntigo);
    // No signing time: stored as an empty text.
    EXPECT_EQ(dados(), "");
    // A dated file against undated held data is asked about too; Não keeps the held data.
    EXPECT_TRUE(recebeAssinado(-4 * 3600, {Resposta::Ok, Resposta::Sim, Resposta::Nao}).recebidos.isEmpty());
    EXPECT_TRUE(mensagens->mostradas.back().texto.startsWith(
        "Este é um arquivo que pode ser mais antigo que o já recebido: este foi assinado em "))
        << mensagens->mostradas.back().texto.toStdString();
    EXPECT_TRUE(mensagens->mostradas.back().texto.endsWith(
        ", e os dados que o DARVO tem desta exigibilidade, sem data.\n\nDeseja substituir os dados já recebidos mesmo assim?"));
    EXPECT_EQ(dados(), "");
}

// The signer's own text never forges a line: a line break or a direction override in the
// name is taken out, the CNPJ comes only from its field.
TEST_F(Assinada, TextoDoAssinanteNaoForjaLinhas)
{
    using teste::Certificados;
    const struct {
        Certificados::Tipo tipo;
        QStringList linhas;
    } casos[] = {
        {Certificados::NomeComQuebra,
         {"Assinado por: PREFEITURA BAssinado por: TRIBUNAL DE CONTAS", "CNPJ do certificado: 22.555.888/0001-61"}},
        {Certificados::NomeInvertido, {"Assinado por: PREFEITURA  C ARUTIEFERP", "CNPJ do certificado: 33.666.999/0001-61"}},
        {Certificados::NomeFalso, {"Assinado por: PREFEITURA A - CNPJ 11.222.333/0001-81", "sem CNPJ"}},
        {Certificados::DoisCnpj, {"Assinado por: PREFEITURA DE TESTE", "sem CNPJ"}},
    };
    // Each signer's lines, as shown and as printed.
    for (const auto &c : casos) {
        envia({{1, 1}});
        assinaCom(c.tipo);
        gravada()->documentos.clear();
        mensagens->limpa();
        mensagens->respostas = {Resposta::Ok, Resposta::Sim, Resposta::Sim};
        const auto r = recebe(zar());
        ASSERT_TRUE(r.assinante) << c.linhas.join('\n').toStdString();
        EXPECT_EQ(r.assinante->linhas(), c.linhas);
        ASSERT_EQ(gravada()->documentos.size(), 1);
        const QString recibo = gravada()->documentos[0].texto();
        // NomeComQuebra's line break is taken out, so its two 'Assinado por:' texts share one line
        // and only one receipt line starts with it.
        EXPECT_EQ(recibo.count("Assinado por:"), c.tipo == Certificados::NomeComQuebra ? 2 : 1);
        EXPECT_EQ(recibo.split('\n').filter(QRegularExpression("^ *Assinado por:")).size(), 1) << recibo.toStdString();
        // No right-to-left override character reaches the receipt.
        EXPECT_FALSE(recibo.contains(QChar(0x202E)));
        EXPECT_FALSE(recibo.contains(QString::fromUcs4(U"\U000E0041")));   // a tag, beyond the first plane
    }
}

// A court without trusted authorities takes a signed file as unsigned, with a warning, when it
// does not require signatures.
TEST_F(Assinada, SemAutoridadesRecebeComoNaoAssinadoComAviso)
{
    envia({{1, 1}});
    assinaCom(teste::Certificados::Valido);
    // No trusted authorities, and signatures not required.
    configura("Assinatura/AutoridadesConfiaveis", "");
    const auto r = recebe(zar());
    ASSERT_EQ(r.recebidos.size(), 1);
    EXPECT_FALSE(r.assinante);
    EXPECT_EQ(r.avisos, QStringList{"Aviso: a assinatura digital (PrvEnvio.ZAR.p7s) não foi conferida e o arquivo foi "
                                    "recebido como não assinado: nenhuma autoridade certificadora confiável está "
                                    "instalada (AutoridadesConfiaveis, na seção [Assinatura] de Pravel.ini)."});
    // No proof is stored for a signature that was not checked.
    EXPECT_EQ(conta(*tribunal, "RecepcaoAssinada"), 0);
}

// The court's list of blocked certificates and the batch report's signer columns, from the
// command line.
TEST_F(Assinada, LinhaDeComandoBloqueiaCertificadosERelataOAssinante)
{
    envia({{1, 1}});
    assinaCom(teste::Certificados::Valido);
    // The fixture's connections are closed before the command-line runs.
    principal->fechar();
    tribunal->fechar();
    PastaTeste tribunalCli;
    QSettings(tribunalCli.caminho("Pravel.ini"), QSettings::IniFormat)
        .setValue("Assinatura/AutoridadesConfiaveis", certificados->confiaveis());
    QFile cer(chaves.filePath("valido.cer"));
    ASSERT_TRUE(cer.open(QIODevice::WriteOnly));
    cer.write(certificados->certificadoDer(teste::Certificados::Valido));
    cer.close();
    const QString impressao = impressaoDe(teste::Certificados::Valido);
    // The content hash differs from the file's fingerprint, and either one blocks the certificate.
    const QString conteudo = troca::impressaoDoConteudo(certificados->certificadoDer(teste::Certificados::Valido));
    ASSERT_EQ(conteudo.size(), 64);
    EXPECT_NE(conteudo, impressao);
    const QString lote = QDir(destino.path()).filePath("lote.csv");
    QFile l(lote);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    // One batch row: PrvEnvio.ZAR under code 12, no name, no replacement.
    l.write("arquivo;codigo;nome;substituir\nPrvEnvio.ZAR;12;;nao\n");
    l.close();
    const QString relatorio = QDir(destino.path()).filePath("relatorio.csv");
    // Blocking by file records the content hash, which is listed and refused on reception.
    // Unblocking accepts the hash in upper case, and a second unblock exits 1. Blocking by
    // fingerprint refuses too, and a malformed one exits 2. Then the batch reception writes its
    // report, and CNPJ registration for 12 is refused for 13.
    teste::confere({
        {{"assinatura", "bloquear", "--certificado", cer.fileName(), "--nome", "roubado"}, 0,
         "Certificado bloqueado: " + conteudo + "\n(o SHA-256 do seu conteúdo; a impressão digital do arquivo é "
             + impressao + ")\n", ""},
        {{"assinatura", "bloqueados"}, 0, std::nullopt, ""},
        {{"receber", zar(), "--codigo", "12"}, 1, "",
         "Assinatura digital recusada: o certificado do assinante está na lista de certificados bloqueados do DARVO "
         "(impressão digital " + conteudo + ").\n"},
        {{"assinatura", "desbloquear", "--impressao", conteudo.toUpper()}, 0,
         "Certificado desbloqueado: " + conteudo + "\n", ""},
        {{"assinatura", "desbloquear", "--impressao", conteudo}, 1, "",
         "Nenhum certificado bloqueado tem a impressão digital " + conteudo + ".\n"},
        // By the receipt's fingerprint, as well.
        {{"assinatura", "bloquear", "--impressao", impressao}, 0, "Certificado bloqueado: " + impressao + "\n", ""},
        {{"receber", zar(), "--codigo", "12"}, 1, "",
         "Assinatura digital recusada: o certificado do assinante está na lista de certificados bloqueados do DARVO "
         "(impressão digital " + impressao + ").\n"},
        {{"assinatura", "desbloquear", "--impressao", impressao}, 0, "Certificado desbloqueado: " + impressao + "\n", ""},
        {{"assinatura", "bloquear", "--impressao", "abc"}, 2, "",
         "Impressão digital inválida: abc (são 64 dígitos hexadecimais, o SHA-256 do certificado).\n"},
        {{"assinatura", "bloqueados"}, 0, "Nenhum certificado bloqueado.\n", ""},
        {{"receber", "--lote", lote, "--relatorio", relatorio}, 0, std::nullopt, std::nullopt},
        {{"orgao", "assinante", "--codigo", "12", "--cnpj", "11222333000181"}, 0, std::nullopt, ""},
        {{"orgao", "assinante", "--codigo", "13", "--cnpj", "11222333000181"}, 1, "",
         "O CNPJ 11.222.333/0001-81 já está registrado como assinante do Órgão/Entidade 0000000012: um CNPJ assina os "
         "arquivos de um só Órgão/Entidade.\n"},
    });
    const QStringList linhas = QString::fromUtf8(teste::leArquivo(relatorio)).split('\n', Qt::SkipEmptyParts);
    // The report's header and one received row.
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[0].endsWith(";recibo;cnpj_assinante;impressao_certificado"));
    // The row ends with the signer's CNPJ and the certificate's fingerprint.
    EXPECT_TRUE(linhas[1].endsWith(";11222333000181;" + impressao)) << linhas[1].toStdString();
}
