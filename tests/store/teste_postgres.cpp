// The main database on a PostgreSQL server: the engine answers as the SQLCipher file does,
// the schema is made and versioned by migrations, and a SQLCipher file's rows are copied
// whole. The test command runs these under a throwaway server (pg_virtualenv), which sets
// libpq's PG* variables and PRAVEL_TESTE_POSTGRES.
#include "support/Apoio.h"
#include "support/EsquemaNoServidor.h"
#include "support/PastaTeste.h"

#include "common/Mensagens.h"
#include "exchange/Operador.h"
#include "reports/Impressora.h"
#include "store/BancoPostgres.h"
#include "store/BancoPrincipal.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"
#include "store/EsquemaPostgres.h"
#include "store/Linhas.h"
#include "store/Ordem.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using store::Banco;
using store::BancoPostgres;

namespace {

// Each test in a schema of its own (empty: the tests create the court's tables themselves),
// dropped at the end.
class Postgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PRAVEL_TESTE_POSTGRES"))
            GTEST_SKIP() << teste::MotivoSemServidor;
        esquema.emplace(teste::EsquemaNoServidor::Vazio);
        pg = BancoPostgres::conecta(conexao());
    }
    void TearDown() override
    {
        pg.reset();
        esquema.reset();
    }
    QString conexao() const { return esquema->conexao(); }
    // A program folder whose main database is this test's schema on the server.
    void noServidor(const PastaTeste &pasta) const { esquema->nomeiaNoIni(pasta.caminho("Pravel.ini")); }
    // The same, with the court's tables made, as the program folder of what runs next.
    void tribunalNoServidor(const PastaTeste &pasta) const
    {
        noServidor(pasta);
        store::criaEsquemaPostgres(*pg);
        qputenv("PRAVEL_HOME", QFile::encodeName(pasta.pasta()));
    }

    std::optional<teste::EsquemaNoServidor> esquema;
    std::unique_ptr<BancoPostgres> pg;
};

} // namespace

TEST(PostgresSql, ParametrosNaFormaDoServidor)
{
    const struct {
        const char *sqlite, *postgres;
    } casos[] = {
        {"SELECT * FROM T WHERE A = ? AND B = ?", "SELECT * FROM T WHERE A = $1 AND B = $2"},
        {"SELECT '?', \"a?\" FROM T WHERE A = ?", "SELECT '?', \"a?\" FROM T WHERE A = $1"},
        {"SELECT 'it''s ?' || ?", "SELECT 'it''s ?' || $1"},
        {"ATTACH ?1 AS x KEY ?2", "ATTACH $1 AS x KEY $2"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(store::paraPostgres(QString::fromUtf8(c.sqlite)), QString::fromUtf8(c.postgres));
    const struct {
        const char *estado;
        int numero;
    } estados[] = {{"23505", 2627}, {"23503", 547}, {"23502", 3314}, {"23514", 3317}, {"22P02", 3317},
                   {"40001", 3045}, {"40P01", 3045}, {"42P01", 3078}, {"08006", 3151}, {"XX000", 3000}};
    for (const auto &e : estados)
        EXPECT_EQ(store::numeroDoSqlState(QString::fromLatin1(e.estado)), e.numero) << e.estado;
}

TEST_F(Postgres, RespondeComoOArquivo)
{
    pg->executaScript("CREATE TABLE T (Chave BIGINT PRIMARY KEY, Texto TEXT, Bytes BYTEA, Ref BIGINT "
                      "REFERENCES T (Chave), Positivo BIGINT CHECK (Positivo > 0), Exigido TEXT NOT NULL DEFAULT 'x')");
    EXPECT_EQ(pg->executa("INSERT INTO T (Chave, Texto, Bytes) VALUES (?, ?, ?)",
                          {qint64(9999999999), QString("ação 'ok' ?"), QByteArray("\x00\x01\xff", 3)}),
              1);
    const auto r = pg->consulta("SELECT Chave, Texto, Bytes, Ref FROM T WHERE Texto = ?", {QString("ação 'ok' ?")});
    ASSERT_EQ(r.quantidade(), 1);
    EXPECT_EQ(r.valor(0, "chave"), QVariant(qlonglong(9999999999)));   // columns by name, any case
    EXPECT_EQ(r.texto(0, "Texto"), "ação 'ok' ?");
    EXPECT_EQ(r.valor(0, "Bytes").toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(r.nulo(0, "Ref"));

    // The failures carry the numbers the windows test, and a failed statement inside a
    // transaction is undone alone.
    store::Transacao t(*pg);
    pg->executa("INSERT INTO T (Chave) VALUES (?)", {2});
    const struct {
        const char *sql;
        int numero;
    } falhas[] = {{"INSERT INTO T (Chave) VALUES (2)", 2627},
                  {"INSERT INTO T (Chave, Ref) VALUES (3, 77)", 547},
                  {"INSERT INTO T (Chave, Positivo) VALUES (4, -1)", 3317},
                  {"INSERT INTO T (Chave, Exigido) VALUES (5, NULL)", 3314},
                  {"SELECT * FROM Nenhuma", 3078}};
    for (const auto &f : falhas)
        EXPECT_EQ(teste::numeroDe([&] { pg->executa(QString::fromLatin1(f.sql)); }), f.numero) << f.sql;
    EXPECT_TRUE(pg->emTransacao());
    t.confirmar();
    EXPECT_EQ(pg->inteiros("SELECT Chave FROM T ORDER BY Chave"), (QVector<qint64>{2, 9999999999}));

    // Prepared once, run again and again; rows read one at a time, and a reader that stops.
    Banco::Preparado insere(*pg, "INSERT INTO T (Chave, Texto) VALUES (?, ?)");
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(insere.executa({i, QString::number(i)}), 1);
    Banco::Preparado maior(*pg, "SELECT max(Chave) FROM T WHERE Chave < ?");
    EXPECT_EQ(maior.valor({100}).toLongLong(), 19);
    EXPECT_TRUE(maior.valor({0}).isNull());
    QStringList lidos;
    EXPECT_THROW(pg->percorre("SELECT Texto FROM T WHERE Chave >= ? ORDER BY Chave", {10},
                              [&](const store::Registros &l) {
                                  lidos << l.texto(0, "Texto");
                                  if (lidos.size() == 3)
                                      throw store::ErroBanco(1, "parou");
                              }),
                 store::ErroBanco);
    EXPECT_EQ(lidos, (QStringList{"10", "11", "12"}));
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM T").value(0), 12);   // the connection goes on
    // Every row once, in order, on either side of the reading's batches, in and out of a
    // transaction.
    for (const bool emTransacao : {false, true}) {
        if (emTransacao)
            pg->iniciaTransacao();
        for (const int n : {0, 1, 999, 1000, 1001, 2500}) {
            qint64 contadas = 0, ultima = 0;
            bool emOrdem = true;
            pg->percorre("SELECT n FROM generate_series(1, ?::int) n ORDER BY n", {n}, [&](const store::Registros &l) {
                emOrdem = emOrdem && l.inteiro(0, "n") == ultima + 1;
                ultima = l.inteiro(0, "n");
                ++contadas;
            });
            EXPECT_EQ(contadas, n) << n << (emTransacao ? " na transação" : "");
            EXPECT_TRUE(emOrdem) << n;
        }
        if (emTransacao)
            pg->confirmaTransacao();
    }
    EXPECT_EQ(teste::numeroDe([&] { pg->compactaPara("/tmp/x"); }), store::erro::ObjetoInvalido);
}

// Pravel.ini's connection as libpq reads it: several servers (commas) kept whole, the program
// named in the server's sessions, and no connection at all without one (never the
// environment's PGDATABASE or PGHOST).
TEST_F(Postgres, ConexaoDoIniComoEscrita)
{
    PastaTeste pasta;
    const QString host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    const QString porta = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    const QString varios = conexao() + QStringLiteral(" host=%1,%1 port=%2,%2").arg(host, porta);
    auto escreve = [&](const QString &linhaDaConexao) {
        QFile f(pasta.caminho("Pravel.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[BancoDeDados]\nSenha=" + PastaTeste::senha() + "\nTipo=postgresql\n" + linhaDaConexao + "\n").toUtf8());
    };
    // In quotes, as an editor of ini files may write it: the same text.
    escreve("Conexao=\"" + varios + "\"");
    EXPECT_EQ(store::configuracaoDoBanco().conexao, varios);
    escreve("Conexao=" + varios);
    EXPECT_EQ(store::configuracaoDoBanco().conexao, varios);
    const QString caminhoDoEsquema =
        Banco::conecta(conexao())->consulta("SELECT current_setting('search_path') AS s").texto(0, "s");
    auto b = Banco::conecta(store::configuracaoDoBanco().conexao);
    EXPECT_EQ(b->consulta("SELECT current_setting('search_path') AS s").texto(0, "s"), caminhoDoEsquema);
    EXPECT_EQ(b->consulta("SELECT current_setting('application_name') AS a").texto(0, "a"),
              QStringLiteral("pravel ") + QSysInfo::machineHostName());
    b.reset();
    auto outro = Banco::conecta(conexao() + " application_name=tribunal");
    EXPECT_EQ(outro->consulta("SELECT current_setting('application_name') AS a").texto(0, "a"), "tribunal");
    for (const QString &vazia : {QStringLiteral("Conexao="), QString()}) {
        escreve(vazia);
        EXPECT_EQ(teste::numeroDe([] { store::abreBancoPrincipal(); }), store::erro::ConexaoRecusada)
            << vazia.toStdString();
    }
}

TEST_F(Postgres, EsquemaPorMigracoesComAsRegrasEAOrdemBrasileira)
{
    EXPECT_EQ(store::versaoPostgres(*pg), 0);
    EXPECT_EQ(teste::numeroDe([&] { store::exigeVersaoPostgres(*pg); }), store::erro::VersaoDoEsquema);
    EXPECT_EQ(teste::numeroDe([&] { store::migraEsquemaPostgres(*pg); }), store::erro::VersaoDoEsquema);
    store::criaEsquemaPostgres(*pg);
    EXPECT_EQ(store::versaoPostgres(*pg), store::versaoPostgresDoPrograma());
    EXPECT_NO_THROW(store::exigeVersaoPostgres(*pg));
    EXPECT_FALSE(store::migraEsquemaPostgres(*pg));
    EXPECT_EQ(teste::numeroDe([&] { store::criaEsquemaPostgres(*pg); }), store::erro::VersaoDoEsquema);

    // The value rules of each column, as on the SQLCipher file.
    pg->executa("INSERT INTO Orgao VALUES (9999999999, 'PREFEITURA', NULL)");
    pg->executa("INSERT INTO Contrato VALUES (1, 9999999999, '12', '2026', '1', 'VINCULADO')");
    const QString documento = "INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                              "CnpjCpf, ValorDocumento, DataVencimento, flagDataPublicacaoJustificativa) "
                              "VALUES (?, 1, 9999999999, ?, ?, ?, ?, 'NÃO')";
    EXPECT_EQ(pg->executa(documento, {1, "ACME", "11222333000181", 1000, "2026-02-28"}), 1);
    // Refused: only what is malformed; the odd is stored, as on the file.
    const struct {
        const char *caso;
        QVariantList valores;
        bool aceito;
    } casos[] = {
        {"data que não existe", {2, "X", "11222333000181", 1, "2026-02-30"}, false},
        {"data fora do formato", {2, "X", "11222333000181", 1, "28/02/2026"}, false},
        {"ano zero", {2, "X", "11222333000181", 1, "0000-01-01"}, false},
        {"valor que não é número", {2, "X", "11222333000181", "dez", "2026-02-28"}, false},
        {"data antes de 1901", {2, "X", "11222333000181", 1, "1900-12-31"}, true},
        {"CNPJ com letra", {3, "X", "1122233300018X", 1, "2026-02-28"}, true},
        {"valor negativo", {4, "X", "11222333000181", -1, "2026-02-28"}, true},
    };
    for (const auto &c : casos)
        EXPECT_EQ(teste::numeroDe([&] { pg->executa(documento, c.valores); }), c.aceito ? 0 : store::erro::ValorRecusado)
            << c.caso;
    EXPECT_EQ(teste::numeroDe([&] { pg->executa("INSERT INTO Contrato VALUES (0, 9999999999, '1', '2026', '1', "
                                                "'VINCULADO')"); }),
              store::erro::ValorRecusado);
    EXPECT_EQ(pg->executa("INSERT INTO Contrato VALUES (2, 9999999999, '1', '26', '3', 'vinculado')"), 1);
    pg->executa("DELETE FROM ItensContrato WHERE NumeroItem > 1");

    // A schema of version 1 (CHECKs that refused the odd) is brought to the rules of form.
    pg->executaScript("ALTER TABLE ItensContrato ADD CONSTRAINT antiga CHECK (ValorDocumento >= 0); "
                      "UPDATE VersaoEsquema SET Versao = 1;");
    EXPECT_EQ(teste::numeroDe([&] { store::exigeVersaoPostgres(*pg); }), store::erro::VersaoDoEsquema);
    EXPECT_TRUE(store::migraEsquemaPostgres(*pg));
    EXPECT_EQ(store::versaoPostgres(*pg), store::versaoPostgresDoPrograma());
    EXPECT_EQ(pg->executa(documento, {5, "X", "11222333000181", -7, "2026-02-28"}), 1);
    EXPECT_EQ(teste::numeroDe([&] { pg->executa(documento, {6, "X", "11222333000181", 1, "2026-02-30"}); }),
              store::erro::ValorRecusado);
    pg->executa("DELETE FROM ItensContrato WHERE NumeroItem > 1");

    // The server's order of texts is the program's.
    QStringList nomes{"Zé", "ábaco", "ABACO", "Item 10", "item 9", "Éder", "eder", "Çarpa", "carpa", "Ana", "ana b"};
    for (int i = 0; i < nomes.size(); ++i)
        pg->executa(documento, {10 + i, nomes[i], "11222333000181", 1, "2026-02-28"});
    QStringList doServidor;
    pg->percorre("SELECT Fornecedor FROM ItensContrato WHERE NumeroItem >= 10 ORDER BY Fornecedor COLLATE PTBR", {},
                 [&](const store::Registros &l) { doServidor << l.texto(0, "Fornecedor"); });
    QStringList doPrograma = nomes;
    std::stable_sort(doPrograma.begin(), doPrograma.end(),
                     [](const QString &a, const QString &b) { return store::comparaTexto(a, b) < 0; });
    EXPECT_EQ(doServidor, doPrograma);
}

TEST_F(Postgres, CopiaDoArquivoInteiraEConferida)
{
    PastaTeste pasta;
    auto arquivo = pasta.abrePrincipal();
    arquivo->executa("INSERT INTO Orgao VALUES (1, 'ÁGUAS', NULL), (2, 'barra\\\\e tab\t', 'UG')");
    arquivo->executa("INSERT INTO Contrato VALUES (1, 1, '0012', '2026', '1', 'VINCULADO'), "
                     "(1, 2, NULL, '', '2', 'NÃO VINCULADO')");
    arquivo->executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, CnpjCpf, "
                     "ValorDocumento, DataVencimento, flagDataPublicacaoJustificativa, TextoJustificativa) VALUES "
                     "(1, 1, 1, 'ACME', '11222333000181', 150050, '2026-02-10', 'SIM', 'linha 1\nlinha 2\r\n\\N'), "
                     "(2, 1, 1, NULL, '99999999999999', 0, NULL, 'NÃO', NULL), "
                     "(1, 1, 2, 'X', '52998224725', 9999999999999, '1901-01-01', 'NÃO', '')");
    arquivo->executa("INSERT INTO AssinanteOrgao VALUES (1, '11222333000181')");
    // The proof of a signed reception: a signature's bytes hold anything, separators of COPY too.
    const QByteArray assinatura("\x30\x82\x00\\N\t\n\r\\\xff", 10);
    arquivo->executa("INSERT INTO RecepcaoAssinada (Id, CodigoOrgao, Sha256, Assinatura, Nome, Cnpj, Serie, Emissor, "
                     "Impressao, AssinadoEm, ConferidoEm) VALUES (7, 1, 'ab', ?, 'PREFEITURA', '11222333000181', '0A', "
                     "'CN=AC', 'cd', '2026-12-14T10:00:00Z', '2026-12-14T10:01:00Z')",
                     {assinatura});
    arquivo->executa("INSERT INTO ExigibilidadeAssinada VALUES (1, 1, 7)");
    arquivo->executa("INSERT INTO CertificadoBloqueado VALUES (?, NULL, '2026-12-14T09:00:00Z')", {QString(64, 'e')});
    // A protocol of a file received over the internet.
    arquivo->executa("INSERT INTO Protocolo (Numero, Sha256, CodigoOrgao, Cnpj, Substituir, Situacao, ChegouEm, "
                     "ConcluidoEm, Exigibilidades, Documentos, Avisos, Motivo) VALUES (41, 'ab', 1, '11222333000181', 0, "
                     "'recebido', '2026-12-14T10:00:00Z', '2026-12-14T10:01:00Z', 1, 2, 'Aviso: um\nAviso: dois', NULL)");
    store::criaEsquemaPostgres(*pg);
    const auto c = store::copiaParaPostgres(*arquivo, *pg);
    EXPECT_EQ(c.recepcoesAssinadas, 1);
    EXPECT_EQ(c.exigibilidadesAssinadas, 1);
    EXPECT_EQ(c.bloqueados, 1);
    EXPECT_EQ(pg->consulta("SELECT Assinatura FROM RecepcaoAssinada WHERE Id = 7").valor(0, "Assinatura").toByteArray(),
              assinatura);
    // The next reception takes the next number.
    EXPECT_EQ(pg->consulta("INSERT INTO RecepcaoAssinada (CodigoOrgao, Sha256, Assinatura, Serie, Emissor, Impressao, "
                           "ConferidoEm) VALUES (1, 'x', ?, 's', 'e', 'i', 'c') RETURNING Id", {QByteArray("p")})
                  .inteiro(0, "Id"),
              8);
    pg->executa("DELETE FROM RecepcaoAssinada WHERE Id = 8");
    EXPECT_EQ(c.protocolos, 1);
    EXPECT_EQ(teste::linhas(*pg, "Protocolo"), teste::linhas(*arquivo, "Protocolo"));
    EXPECT_EQ(pg->consulta("INSERT INTO Protocolo (Sha256, CodigoOrgao, Cnpj, Substituir, Situacao, ChegouEm) "
                           "VALUES ('cd', 1, '11222333000181', 0, 'na fila', 'x') RETURNING Numero")
                  .inteiro(0, "Numero"),
              42);
    pg->executa("DELETE FROM Protocolo WHERE Numero = 42");
    EXPECT_EQ(c.orgaos, 2);
    EXPECT_EQ(c.exigibilidades, 2);
    EXPECT_EQ(c.documentos, 3);
    EXPECT_EQ(c.assinantes, 1);
    for (const char *tabela : {"Orgao", "Contrato"})
        EXPECT_EQ(teste::linhas(*pg, tabela), teste::linhas(*arquivo, tabela)) << tabela;
    EXPECT_EQ(pg->consulta("SELECT CodigoOrgao, Cnpj FROM AssinanteOrgao").valores(0),
              (QVector<QVariant>{qlonglong(1), QString("11222333000181")}));
    const QString colunas = "NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, CnpjCpf, ValorDocumento, "
                            "DataVencimento, flagDataPublicacaoJustificativa, TextoJustificativa";
    const QString sql = "SELECT " + colunas + " FROM ItensContrato ORDER BY CodigoOrgao, NumeroLancamento, NumeroItem";
    EXPECT_EQ(pg->consulta(sql).quantidade(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pg->consulta(sql).valores(i), arquivo->consulta(sql).valores(i)) << i;

    // Into a database that has data: refused, and nothing more written.
    EXPECT_EQ(teste::numeroDe([&] { store::copiaParaPostgres(*arquivo, *pg); }), store::erro::ArquivoJaExiste);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM ItensContrato").value(0), 3);

    // The command line, against its own schema.
    pg->executaScript("DROP TABLE ItensContrato, Contrato, Orgao, AssinanteOrgao, Importacao, VersaoEsquema, "
                      "ExigibilidadeAssinada, RecepcaoAssinada, CertificadoBloqueado, Protocolo; "
                      "DROP COLLATION ptbr; DROP FUNCTION pravel_data_valida(text);");
    arquivo->fechar();
    teste::confere({
        {{"banco", "migrar", "--conexao", conexao()}, 1, "",
         "O banco de dados PostgreSQL não tem as tabelas do Pravel: rode pravel-cli banco criar.\n"},
        {{"banco", "criar", "--conexao", conexao()}, 0, "Tabelas do Pravel criadas no PostgreSQL (versão 6).\n", ""},
        {{"banco", "migrar", "--conexao", conexao()}, 0, "As tabelas do Pravel já estão na versão 6.\n", ""},
        {{"banco", "copiar", "--de", pasta.caminho("PRV.MDB"), "--conexao", conexao()}, 0,
         "Copiado para o PostgreSQL:\nÓrgãos: 2\nExigibilidades: 2\nDocumentos: 3\nAssinantes: 1\n", ""},
        {{"banco", "criar", "--conexao", "host=/nenhuma-pasta"}, 2},
        {{"banco", "copiar", "--conexao", conexao()}, 2},
    });
}

namespace {

// A body's folder with two exigibilidades whose documents cover what the court's reports
// order and judge: equal and missing due dates, payments out of order with and without a
// justification published in time, accented and numbered texts.
void dadosDoOrgao(Banco &b)
{
    b.executa("INSERT INTO Orgao VALUES (1, 'PREFEITURA DE ÁGUAS', NULL)");
    b.executa("INSERT INTO Contrato VALUES (1, 1, '0012', '2026', '1', 'VINCULADO'), "
              "(2, 1, NULL, '2026', '1', 'NÃO VINCULADO')");
    const QString documento =
        "INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, NumeroProcesso, Fornecedor, CnpjCpf, "
        "TipoDocumento, NumeroDocumento, ValorDocumento, DataDocumento, DataVencimento, DataPagamento, Ordenador, "
        "DataPublicacaoJustificativa, flagDataPublicacaoJustificativa, TextoJustificativa) "
        "VALUES (?, ?, 1, ?, ?, '11222333000181', 'NF', ?, ?, '2026-01-02', ?, ?, 'JOÃO', ?, ?, ?)";
    const QVariantList linhas[] = {
        {1, 1, "10/2026", "Élcio", "9", 150050, "2026-02-10", "2026-03-05", QVariant(), "NÃO", QVariant()},
        {2, 1, "10/2026", "acme", "10", 1000, "2026-02-10", "2026-02-11", QVariant(), "NÃO", QVariant()},
        {3, 1, "2/2026", "Beta", "1", 5, "2026-01-20", "2026-03-01", "2026-02-20", "SIM", "Urgência"},
        {4, 1, "2/2026", "Çarpa", "2", 7, QVariant(), "2026-03-02", QVariant(), "NÃO", QVariant()},
        {5, 1, "3/2026", "zeta", "3", 9, "2026-02-01", "2026-02-15", QVariant(), "NÃO", QVariant()},
        {1, 2, "1", "Gama", "1", 100, "2026-01-05", "2026-03-10", "2026-03-20", "SIM", "Tarde demais"},
        {2, 2, "1", "Delta", "2", 200, "2026-01-06", "2026-01-07", QVariant(), "NÃO", QVariant()},
    };
    for (const QVariantList &l : linhas)
        b.executa(documento, l);
}

// Runs pravel-cli in the program folder `pasta`.
teste::Execucao roda(const QString &pasta, const QStringList &argumentos)
{
    qputenv("PRAVEL_HOME", QFile::encodeName(pasta));
    return teste::rodaCli(argumentos);
}

// A body's send file of both exigibilidades of dadosDoOrgao, written into `pasta` by the
// command line; empty when the send failed.
QString arquivoDoOrgao(const QString &pasta)
{
    PastaTeste orgao;
    dadosDoOrgao(*orgao.abrePrincipal());
    const auto r = roda(orgao.pasta(), {"enviar", "--exigibilidade", "1", "--exigibilidade", "2", "--pasta", pasta});
    EXPECT_EQ(r.codigo, 0) << r.erro.toStdString();
    return r.codigo == 0 ? QDir(pasta).filePath("PrvEnvio.ZAR") : QString();
}

} // namespace

TEST_F(Postgres, TribunalNoServidorRecebeListaAuditaEPublicaComoNoArquivo)
{
    QTemporaryDir envios;
    const QString zar = arquivoDoOrgao(envios.path());
    ASSERT_FALSE(zar.isEmpty());

    // The same court twice: on its SQLCipher file, and on the server.
    PastaTeste arquivo, servidor;
    noServidor(servidor);
    // Before its tables exist, the server's court says which command makes them.
    const auto semTabelas = roda(servidor.pasta(), {"receber", zar, "--codigo", "12"});
    EXPECT_EQ(semTabelas.codigo, 2);
    EXPECT_EQ(semTabelas.erro, "3170 - O banco de dados PostgreSQL não tem as tabelas do Pravel: rode pravel-cli banco "
                               "criar.\n");
    ASSERT_EQ(roda(servidor.pasta(), {"banco", "criar"}).codigo, 0);

    const QList<QStringList> comandos{
        {"receber", zar, "--codigo", "12", "--recibo", "recibo.pdf"},
        {"receber", zar, "--codigo", "12"},
        {"receber", zar, "--codigo", "12", "--substituir", "sim", "--nome", "Águas do Sul"},
        {"listagem", "--exigibilidade", "1", "--orgao", "12", "--pdf", "listagem.pdf"},
        {"listagem", "--exigibilidade", "2", "--orgao", "12", "--pdf", "listagem2.pdf"},
        {"auditoria", "--orgao", "12", "--formato", "csv"},
        {"auditoria", "--orgao", "12"},
        {"publicacao", "--mes", "2026-03", "--orgao", "12", "--formato", "csv"},
        {"publicacao", "--mes", "2026-03", "--orgao", "12", "--formato", "html"},
    };
    for (QStringList c : comandos) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const int pdf = int(c.indexOf(QRegularExpression(".*\\.pdf$")));
        QStringList ca = c, cs = c;
        if (pdf >= 0) {
            ca[pdf] = arquivo.caminho(c[pdf]);
            cs[pdf] = servidor.caminho(c[pdf]);
        }
        auto a = roda(arquivo.pasta(), ca), s = roda(servidor.pasta(), cs);
        EXPECT_EQ(s.codigo, a.codigo) << s.erro.toStdString();
        EXPECT_EQ(s.saida.replace(servidor.pasta(), "<pasta>"), a.saida.replace(arquivo.pasta(), "<pasta>"));
        EXPECT_EQ(s.erro, a.erro);
        if (pdf >= 0) {
            EXPECT_EQ(teste::textoDoPdf(cs[pdf]), teste::textoDoPdf(ca[pdf]));
        }
    }
    // Something was judged and listed, not two empty outputs.
    const auto auditoria = roda(servidor.pasta(), {"auditoria", "--orgao", "12", "--formato", "csv"});
    EXPECT_EQ(auditoria.codigo, 1);
    EXPECT_GE(auditoria.saida.count('\n'), 3) << auditoria.saida.toStdString();
    EXPECT_TRUE(teste::textoDoPdf(servidor.caminho("listagem.pdf")).contains("Élcio"));
    auto doArquivo = arquivo.abrePrincipal();
    for (const char *tabela : {"Orgao", "Contrato"})
        EXPECT_EQ(teste::linhas(*pg, tabela), teste::linhas(*doArquivo, tabela)) << tabela;
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = 12").value(0), 7);
}

// The same court on its file and on the server gives the same audit, publication and panorama,
// byte for byte, whatever order the server happens to read its rows in (rows moved by UPDATEs,
// then a VACUUM), and for texts the Brazilian order takes as equal: two bodies named with a
// composed and a decomposed "Ó", exigibilidades numbered "CT-1" and "CT-01". Equal texts are
// put in the order of their keys on both engines, never in the order of their bytes.
TEST_F(Postgres, MesmaOrdemNoArquivoENoServidorQualquerQueSejaOPlano)
{
    PastaTeste arquivo, servidor;
    noServidor(servidor);
    ASSERT_EQ(roda(servidor.pasta(), {"banco", "criar"}).codigo, 0);
    auto doArquivo = arquivo.abrePrincipal();
    const QString composto = QString::fromUtf8("ÓRGÃO DO SUL"),
                  decomposto = QStringLiteral("O") + QChar(0x0301) + QString::fromUtf8("RGÃO DO SUL");
    ASSERT_EQ(store::comparaTexto(composto, decomposto), 0);
    for (Banco *b : {static_cast<Banco *>(doArquivo.get()), static_cast<Banco *>(pg.get())}) {
        store::Transacao t(*b);
        // By bytes, the later key comes first in each pair.
        b->executa("INSERT INTO Orgao VALUES (1, ?, NULL), (2, ?, NULL)", {composto, decomposto});
        for (int orgao : {1, 2})
            b->executa("INSERT INTO Contrato VALUES (1, ?, 'CT-1', '2026', '1', 'VINCULADO'), "
                       "(2, ?, 'CT-01', '2026', '1', 'VINCULADO')",
                       {orgao, orgao});
        // Sixty documents an exigibilidade, due on two days, paid six a day in the reverse order
        // of their numbers in March: every payment passes over others due the same day, and
        // many are paid and due on the same days.
        for (int orgao : {1, 2})
            for (int lancamento : {1, 2})
                for (int i = 1; i <= 60; ++i)
                    b->executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                               "CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, DataVencimento, "
                               "DataPagamento, flagDataPublicacaoJustificativa) "
                               "VALUES (?, ?, ?, ?, '11222333000181', 'NF', ?, ?, ?, ?, 'NÃO')",
                               {i, lancamento, orgao, i % 2 ? QString("Fornecedor %1").arg(i % 7) : decomposto,
                                QString::number(i), 1000 + i,
                                QDate(2026, 2, 1).addDays(i % 2).toString(Qt::ISODate),
                                QDate(2026, 3, 1).addDays((61 - i) / 6).toString(Qt::ISODate)});
        t.confirmar();
    }
    // The server's rows moved: those changed go to the end of the table, then the space left
    // is reclaimed and the planner's figures renewed.
    pg->executa("UPDATE ItensContrato SET Ordenador = 'X' WHERE NumeroItem % 3 = 0");
    pg->executa("UPDATE ItensContrato SET Ordenador = NULL WHERE NumeroItem % 5 = 0");
    pg->executaScript("VACUUM ANALYZE ItensContrato;");
    doArquivo->executa("UPDATE ItensContrato SET Ordenador = 'X' WHERE NumeroItem % 3 = 0");
    doArquivo->executa("UPDATE ItensContrato SET Ordenador = NULL WHERE NumeroItem % 5 = 0");
    doArquivo->fechar();

    const QList<QStringList> comandos{
        {"auditoria", "--orgao", "1", "--formato", "csv"},
        {"auditoria", "--orgao", "2"},
        {"publicacao", "--mes", "2026-03", "--orgao", "1", "--formato", "csv"},
        {"publicacao", "--mes", "2026-03", "--orgao", "2", "--formato", "html"},
        {"panorama", "--semestre", "1", "--exercicio", "2026", "--formato", "csv"},
        {"panorama", "--semestre", "1", "--exercicio", "2026", "--formato", "html"},
    };
    for (const QStringList &c : comandos) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const auto a = roda(arquivo.pasta(), c), s = roda(servidor.pasta(), c);
        EXPECT_EQ(s.codigo, a.codigo) << s.erro.toStdString();
        EXPECT_EQ(s.erro, a.erro);
        EXPECT_GE(a.saida.count('\n'), 3) << a.saida.toStdString();
        EXPECT_EQ(s.saida, a.saida);
    }
    // Judged and listed: the audit finds the payments that passed over others.
    EXPECT_GE(roda(arquivo.pasta(), comandos[0]).saida.count('\n'), 20);
}

// The operator's role of the README: only SELECT, INSERT, UPDATE and DELETE on the court's
// tables (the tables made by their owner). Every command a workstation runs works with it, as
// on the file.
TEST_F(Postgres, OperadorSoComLinhasRodaTodosOsComandos)
{
    QTemporaryDir envios;
    const QString zar = arquivoDoOrgao(envios.path());
    ASSERT_FALSE(zar.isEmpty());
    PastaTeste arquivo, servidor;
    noServidor(servidor);
    ASSERT_EQ(roda(servidor.pasta(), {"banco", "criar"}).codigo, 0);
    const QString papel = QStringLiteral("pravel_operador_%1").arg(QCoreApplication::applicationPid());
    const QString nomeDoEsquema = conexao().section('=', -1).chopped(1);
    pg->executaScript(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 NOLOGIN; "
                                     "GRANT USAGE ON SCHEMA %2 TO %1; "
                                     "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %2 TO %1; "
                                     "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %2 TO %1;")
                          .arg(papel, nomeDoEsquema));
    // The workstation connects as the operator (the test's own user takes that role at once).
    QSettings(servidor.caminho("Pravel.ini"), QSettings::IniFormat)
        .setValue("BancoDeDados/Conexao", QStringLiteral("options='-c search_path=%1 -c role=%2'").arg(nomeDoEsquema, papel));
    const QList<QStringList> comandos{
        {"receber", zar, "--codigo", "12", "--recibo", "recibo.pdf"},
        {"receber", zar, "--codigo", "12", "--substituir", "sim", "--nome", "Águas do Sul"},
        {"orgao", "assinante", "--codigo", "12", "--cnpj", "11222333000181"},
        {"orgao", "assinante", "--codigo", "12", "--remover"},
        {"assinatura", "bloquear", "--impressao", QString(64, 'a'), "--nome", "teste"},
        {"assinatura", "bloqueados"},
        {"assinatura", "desbloquear", "--impressao", QString(64, 'a')},
        {"listagem", "--exigibilidade", "1", "--orgao", "12", "--pdf", "listagem.pdf"},
        {"auditoria", "--orgao", "12", "--formato", "csv"},
        {"publicacao", "--mes", "2026-03", "--orgao", "12", "--formato", "csv"},
        {"panorama", "--semestre", "1", "--exercicio", "2026", "--formato", "csv"},
        {"conferir"},
    };
    for (const QStringList &c : comandos) {
        SCOPED_TRACE(c.join(' ').toStdString());
        QStringList ca = c, cs = c;
        const int pdf = int(c.indexOf(QRegularExpression(".*\\.pdf$")));
        if (pdf >= 0) {
            ca[pdf] = arquivo.caminho(c[pdf]);
            cs[pdf] = servidor.caminho(c[pdf]);
        }
        const auto a = roda(arquivo.pasta(), ca), s = roda(servidor.pasta(), cs);
        EXPECT_EQ(s.codigo, a.codigo) << s.erro.toStdString();
        EXPECT_EQ(s.erro, a.erro);
        EXPECT_FALSE(s.erro.contains("permission denied") || s.erro.contains("permissão negada")) << s.erro.toStdString();
    }
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = 12").value(0), 7);
    // Nothing more than rows: the role cannot change the tables.
    auto comoOperador = BancoPostgres::conecta(QStringLiteral("options='-c search_path=%1 -c role=%2'").arg(nomeDoEsquema, papel));
    EXPECT_NE(teste::numeroDe([&] { comoOperador->executaScript("DROP TABLE ItensContrato;"); }), 0);
    comoOperador.reset();
    pg->executaScript(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1;").arg(papel));
}

// The questions of a reception come before the body's lock: an operator who leaves "Deseja
// atualizar…?" open holds no other reception of the body. The decisions hold only for the data
// they were taken on: what another reception changed meanwhile is never overwritten (nothing of
// the file is written, and the operator is told to receive it again).
TEST_F(Postgres, PerguntaDoRecebimentoNaoPrendeOOrgao)
{
    QTemporaryDir envios;
    const QString zar = arquivoDoOrgao(envios.path());
    ASSERT_FALSE(zar.isEmpty());
    PastaTeste servidor;
    tribunalNoServidor(servidor);
    ASSERT_EQ(teste::rodaCli({"receber", zar, "--codigo", "30"}).codigo, 0);
    const QStringList antes = teste::linhas(*pg, "ItensContrato");
    auto tribunal = BancoPostgres::conecta(conexao());
    auto outra = BancoPostgres::conecta(conexao());

    msg::ServicoTesteInstalado mensagens;
    QVector<bool> livre;
    mensagens->aoMostrar = [&](const msg::Mensagem &m) {
        if (m.texto != troca::PerguntaSubstituir)
            return;
        // Another workstation takes the body at once while the question is open.
        store::Transacao t(*outra);
        livre << (outra->inteiros("SELECT pg_try_advisory_xact_lock(?)::int", {qint64(30)}).value(0) == 1);
    };
    mensagens->textos = {QStringLiteral("30")};
    mensagens->respostas = {msg::Resposta::Sim, msg::Resposta::Sim};
    impressao::Impressora impressora;
    const auto r = troca::recebePeloOperador(*tribunal, zar, impressora);
    EXPECT_EQ(livre, (QVector<bool>{true, true}));
    ASSERT_EQ(r.recebidos.size(), 2);
    EXPECT_TRUE(r.recebidos[0].substituiu && r.recebidos[1].substituiu);
    EXPECT_EQ(teste::linhas(*pg, "ItensContrato"), antes);

    // While the first question is open, another reception takes the second exigibilidade away:
    // under the lock the answers no longer hold, and the operator is asked again about what the
    // court now has (the first kept this time, the second new again).
    const QStringList primeira = teste::linhas(*pg, "ItensContrato", "WHERE NumeroLancamento = 1");
    ASSERT_EQ(primeira.size(), 5);
    mensagens->limpa();
    bool tirada = false;
    mensagens->aoMostrar = [&](const msg::Mensagem &m) {
        if (m.texto != troca::PerguntaSubstituir || tirada)
            return;
        tirada = true;
        store::Transacao t(*outra);
        outra->executa("DELETE FROM ItensContrato WHERE CodigoOrgao = 30 AND NumeroLancamento = 2");
        outra->executa("DELETE FROM Contrato WHERE CodigoOrgao = 30 AND NumeroLancamento = 2");
        t.confirmar();
    };
    mensagens->textos = {QStringLiteral("30")};
    mensagens->respostas = {msg::Resposta::Sim, msg::Resposta::Sim, msg::Resposta::Nao};
    const auto denovo = troca::recebePeloOperador(*tribunal, zar, impressora);
    EXPECT_EQ(mensagens->textosMostrados().count(troca::PerguntaSubstituir), 3);
    ASSERT_EQ(denovo.recebidos.size(), 1);
    EXPECT_EQ(denovo.recebidos[0].numeroLancamento, 2);
    EXPECT_FALSE(denovo.recebidos[0].substituiu);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Contrato WHERE CodigoOrgao = 30").value(0), 2);
    EXPECT_EQ(teste::linhas(*pg, "ItensContrato", "WHERE NumeroLancamento = 1"), primeira);
    EXPECT_EQ(teste::linhas(*pg, "ItensContrato"), antes);

    // The server ends the session while the operator answers (a restart): the reception says it
    // lost the server, which is no fault of the file, and writes nothing.
    const qint64 sessao = tribunal->inteiros("SELECT pg_backend_pid()").value(0);
    mensagens->limpa();
    mensagens->aoMostrar = [&](const msg::Mensagem &m) {
        if (m.texto == troca::PerguntaSubstituir)
            outra->consulta("SELECT pg_terminate_backend(?, 10000)", {sessao});
    };
    mensagens->textos = {QStringLiteral("30")};
    mensagens->respostas = {msg::Resposta::Sim, msg::Resposta::Sim};
    const auto caiu = troca::recebePeloOperador(*tribunal, zar, impressora);
    EXPECT_TRUE(caiu.recebidos.isEmpty());
    EXPECT_EQ(caiu.desfecho.numero, store::erro::ConexaoRecusada);
    EXPECT_EQ(teste::linhas(*pg, "ItensContrato"), antes);
}

// "banco criar" never makes a second set of tables: not over part of Pravel made by hand or
// left by a creation cut short, and not where the connection already sees the court's tables
// in another schema (a role with a schema of its own); the other commands say which schema.
TEST_F(Postgres, CriarNuncaFazOutraCopiaDasTabelas)
{
    pg->executaScript("CREATE TABLE Orgao (CodigoOrgao BIGINT); CREATE COLLATION ptbr (provider = icu, locale = 'pt-BR');");
    const auto parte = teste::rodaCli({"banco", "criar", "--conexao", conexao()});
    EXPECT_EQ(parte.codigo, 1);
    EXPECT_TRUE(parte.erro.contains("O esquema já tem parte do Pravel sem a tabela de versão (orgao, ptbr)"))
        << parte.erro.toStdString();
    EXPECT_EQ(store::versaoPostgres(*pg), 0);
    pg->executaScript("DROP TABLE Orgao; DROP COLLATION ptbr;");
    ASSERT_EQ(teste::rodaCli({"banco", "criar", "--conexao", conexao()}).codigo, 0);

    // A role's own schema first on its path, the court's after it.
    const QString esquemaDoTribunal = conexao().section('=', -1).chopped(1);
    const QString proprio = esquemaDoTribunal + QStringLiteral("_proprio");
    pg->executaScript(QStringLiteral("CREATE SCHEMA %1;").arg(proprio));
    const QString pelaFrente = QStringLiteral("options='-c search_path=%1,%2'").arg(proprio, esquemaDoTribunal);
    const auto criar = teste::rodaCli({"banco", "criar", "--conexao", pelaFrente});
    EXPECT_EQ(criar.codigo, 1);
    EXPECT_TRUE(criar.erro.contains(QStringLiteral("As tabelas do Pravel já existem no esquema %1").arg(esquemaDoTribunal)))
        << criar.erro.toStdString();
    PastaTeste pasta;
    QSettings(pasta.caminho("Pravel.ini"), QSettings::IniFormat).setValue("BancoDeDados/Tipo", "postgresql");
    QSettings(pasta.caminho("Pravel.ini"), QSettings::IniFormat).setValue("BancoDeDados/Conexao", pelaFrente);
    const auto conferir = roda(pasta.pasta(), {"conferir"});
    EXPECT_NE(conferir.codigo, 0);
    EXPECT_TRUE(conferir.erro.contains(QStringLiteral("As tabelas do Pravel estão no esquema %1").arg(esquemaDoTribunal)))
        << conferir.erro.toStdString();
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM pg_tables WHERE schemaname = ?", {proprio}).value(0), 0);
    pg->executaScript(QStringLiteral("DROP SCHEMA %1;").arg(proprio));
}

// Esquema in Pravel.ini is the connection's only path, whatever the role's own path says (a
// schema of its own first): receptions and "banco" land in the court's schema, named as a DBA
// writes it, unquoted; a schema the server lacks, or one the role may not use, is said as such.
TEST_F(Postgres, EsquemaDoIniEhOCaminhoDaConexao)
{
    QTemporaryDir envios;
    const QString zar = arquivoDoOrgao(envios.path());
    ASSERT_FALSE(zar.isEmpty());
    PastaTeste servidor;
    noServidor(servidor);
    const QString doTribunal = conexao().section('=', -1).chopped(1);
    const QString proprio = doTribunal + QStringLiteral("_proprio");
    pg->executaScript(QStringLiteral("CREATE SCHEMA %1;").arg(proprio));
    QSettings(servidor.caminho("Pravel.ini"), QSettings::IniFormat)
        .setValue("BancoDeDados/Conexao", QStringLiteral("options='-c search_path=%1'").arg(proprio));
    QSettings(servidor.caminho("Pravel.ini"), QSettings::IniFormat).setValue("BancoDeDados/Esquema", doTribunal.toUpper());

    const auto criar = roda(servidor.pasta(), {"banco", "criar"});
    EXPECT_EQ(criar.codigo, 0) << criar.erro.toStdString();
    const auto recebe = roda(servidor.pasta(), {"receber", zar, "--codigo", "12"});
    EXPECT_EQ(recebe.codigo, 0) << recebe.erro.toStdString();
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = 12").value(0), 7);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM pg_class WHERE relnamespace = ?::regnamespace", {proprio}).value(0), 0);
    EXPECT_EQ(roda(servidor.pasta(), {"banco", "migrar"}).saida, "As tabelas do Pravel já estão na versão "
                                                                    + QString::number(store::versaoPostgresDoPrograma()) + ".\n");
    // The option names another schema for "banco" alone, here one without tables: the court's
    // is named, and "banco criar" is not offered.
    const auto noProprio = roda(servidor.pasta(), {"banco", "migrar", "--esquema", proprio});
    EXPECT_EQ(noProprio.codigo, 1);
    EXPECT_TRUE(noProprio.erro.contains(QStringLiteral("O esquema %1, em que o Pravel procura as suas tabelas, não as tem")
                                            .arg(proprio)))
        << noProprio.erro.toStdString();
    EXPECT_TRUE(noProprio.erro.contains(QRegularExpression("elas estão em: .*" + doTribunal))) << noProprio.erro.toStdString();
    EXPECT_TRUE(noProprio.erro.contains("não rode pravel-cli banco criar")) << noProprio.erro.toStdString();

    const QString semEsse = doTribunal + QStringLiteral("_outro");
    QSettings(servidor.caminho("Pravel.ini"), QSettings::IniFormat).setValue("BancoDeDados/Esquema", semEsse);
    const auto inexistente = roda(servidor.pasta(), {"receber", zar, "--codigo", "13"});
    EXPECT_EQ(inexistente.codigo, 2);
    EXPECT_TRUE(inexistente.erro.contains(QStringLiteral("não tem o esquema %1, em que o Pravel procura as suas tabelas: "
                                                         "confira o nome (a chave Esquema")
                                              .arg(semEsse)))
        << inexistente.erro.toStdString();
    EXPECT_EQ(roda(servidor.pasta(), {"banco", "criar"}).codigo, 2);

    const QString papel = QStringLiteral("pravel_sem_esquema_%1").arg(QCoreApplication::applicationPid());
    pg->executaScript(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 NOLOGIN;").arg(papel));
    QSettings(servidor.caminho("Pravel.ini"), QSettings::IniFormat).setValue("BancoDeDados/Esquema", doTribunal);
    QSettings(servidor.caminho("Pravel.ini"), QSettings::IniFormat)
        .setValue("BancoDeDados/Conexao", QStringLiteral("options='-c role=%1'").arg(papel));
    const auto semUso = roda(servidor.pasta(), {"receber", zar, "--codigo", "13"});
    EXPECT_NE(semUso.codigo, 0);
    EXPECT_TRUE(semUso.erro.contains(QStringLiteral("não pode usar o esquema %1 do banco de dados PostgreSQL: peça ao DBA "
                                                    "que execute GRANT USAGE ON SCHEMA %1 TO %2.")
                                         .arg(doTribunal, papel)))
        << semUso.erro.toStdString();
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Contrato WHERE CodigoOrgao = 13").value(0), 0);
    pg->executaScript(QStringLiteral("DROP ROLE %1; DROP SCHEMA %2;").arg(papel, proprio));
}

TEST_F(Postgres, OperadoresRecebendoAoMesmoTempo)
{
    QTemporaryDir envios;
    const QString zar = arquivoDoOrgao(envios.path());
    ASSERT_FALSE(zar.isEmpty());
    PastaTeste servidor;
    tribunalNoServidor(servidor);

    // Each round starts its operators together and waits for them all.
    auto aoMesmoTempo = [&](const QList<QStringList> &comandos) {
        std::vector<std::unique_ptr<QProcess>> processos;
        for (const QStringList &c : comandos) {
            processos.push_back(std::make_unique<QProcess>());
            processos.back()->start(QStringLiteral(PRAVEL_CLI_TESTE), c);
        }
        std::vector<teste::Execucao> r;
        for (auto &p : processos) {
            EXPECT_TRUE(p->waitForFinished(60000));
            r.push_back({p->exitCode(), QString::fromUtf8(p->readAllStandardOutput()),
                         QString::fromUtf8(p->readAllStandardError())});
        }
        return r;
    };
    // Different bodies: both whole.
    auto r = aoMesmoTempo({{"receber", zar, "--codigo", "12"}, {"receber", zar, "--codigo", "13"},
                           {"receber", zar, "--codigo", "14"}});
    for (const auto &e : r)
        EXPECT_EQ(e.codigo, 0) << e.erro.toStdString();
    for (qint64 codigo : {12, 13, 14}) {
        EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Contrato WHERE CodigoOrgao = ?", {codigo}).value(0), 2);
        EXPECT_EQ(pg->inteiros("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = ?", {codigo}).value(0), 7);
    }
    // The same body three times at once: the first receives, the others wait for it, see its
    // exigibilidades and keep them (no half reception, nothing twice).
    r = aoMesmoTempo({{"receber", zar, "--codigo", "20"}, {"receber", zar, "--codigo", "20"},
                      {"receber", zar, "--codigo", "20"}});
    int recebidos = 0;
    for (const auto &e : r) {
        if (e.codigo == 0)
            ++recebidos;
        else
            EXPECT_EQ(e.erro, "Nenhum Contrato foi recebido.\nNenhuma exigibilidade nova: as do arquivo já tinham sido "
                              "recebidas.\n");
    }
    EXPECT_EQ(recebidos, 1);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Contrato WHERE CodigoOrgao = 20").value(0), 2);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = 20").value(0), 7);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Orgao").value(0), 4);
}

// A reception of a body whose lock another workstation holds waits EsperaDeTrava seconds, then
// stops with nothing written and says who holds it (the server lists each session by program,
// command and computer); once the other ends, the file is received.
TEST_F(Postgres, OrgaoEmRecebimentoNoutraEstacaoEhNomeado)
{
    QTemporaryDir envios;
    const QString zar = arquivoDoOrgao(envios.path());
    ASSERT_FALSE(zar.isEmpty());
    PastaTeste servidor;
    noServidor(servidor);
    QSettings(servidor.caminho("Pravel.ini"), QSettings::IniFormat).setValue("BancoDeDados/EsperaDeTrava", "2");
    store::criaEsquemaPostgres(*pg);
    qputenv("PRAVEL_HOME", QFile::encodeName(servidor.pasta()));
    auto outra = BancoPostgres::conecta(conexao() + QStringLiteral(" application_name='pravel-cli receber estacao-7'"));
    outra->iniciaTransacao();
    outra->consulta("SELECT pg_advisory_xact_lock(?)", {qint64(30)});

    QElapsedTimer relogio;
    relogio.start();
    const teste::Execucao parado = teste::rodaCli({"receber", zar, "--codigo", "30"});
    EXPECT_NE(parado.codigo, 0);
    EXPECT_LT(relogio.elapsed(), 20000);
    EXPECT_TRUE(parado.erro.contains("O Órgão/Entidade 0000000030 está sendo recebido em outra estação (pravel-cli "
                                     "receber estacao-7"))
        << parado.erro.toStdString();
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Contrato WHERE CodigoOrgao = 30").value(0), 0);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Orgao WHERE CodigoOrgao = 30").value(0), 0);
    // This program's own sessions carry its command and its computer.
    EXPECT_EQ(pg->consulta("SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()")
                  .texto(0, "application_name"),
              QStringLiteral("pravel ") + QSysInfo::machineHostName());

    outra->desfazTransacao();
    const teste::Execucao recebido = teste::rodaCli({"receber", zar, "--codigo", "30"});
    EXPECT_EQ(recebido.codigo, 0) << recebido.erro.toStdString();
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Contrato WHERE CodigoOrgao = 30").value(0), 2);
}

// A Conexao that carries the server's password works, and every program says it should not be
// there.
TEST_F(Postgres, SenhaNaConexaoEhAvisada)
{
    PastaTeste servidor;
    noServidor(servidor);
    store::criaEsquemaPostgres(*pg);
    QSettings ini(servidor.caminho("Pravel.ini"), QSettings::IniFormat);
    const QString comSenha = conexao() + QStringLiteral(" password='%1'").arg(QString::fromLocal8Bit(qgetenv("PGPASSWORD")));
    for (const QString &c : {comSenha, QStringLiteral("postgresql://pravel:segredo@localhost/pravel")}) {
        store::ConfiguracaoDoBanco b;
        b.postgres = true;
        b.conexao = c;
        EXPECT_TRUE(store::avisoDaConexao(b).startsWith("Aviso: a conexão do banco de dados")) << c.toStdString();
    }
    store::ConfiguracaoDoBanco semSenha;
    semSenha.postgres = true;
    semSenha.conexao = conexao() + QStringLiteral(" passfile=/x/pgpass");
    EXPECT_TRUE(store::avisoDaConexao(semSenha).isEmpty());
    ini.setValue("BancoDeDados/Conexao", comSenha);
    ini.sync();
    qputenv("PRAVEL_HOME", QFile::encodeName(servidor.pasta()));
    const teste::Execucao e = teste::rodaCli({"conferir"});
    EXPECT_EQ(e.codigo, 0) << e.erro.toStdString();
    EXPECT_TRUE(e.erro.contains("traz a senha do PostgreSQL")) << e.erro.toStdString();
}

TEST_F(Postgres, NumerosNovosNaoSeRepetemComVariosOperadores)
{
    // Four operators at once, each on a connection of its own, add bodies, exigibilidades and
    // documents numbered "maximum plus one": every number is taken once, and none fails.
    store::criaEsquemaPostgres(*pg);
    pg->executa("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL)");
    std::atomic<int> falhas{0};
    std::vector<std::thread> operadores;
    for (int o = 0; o < 4; ++o)
        operadores.emplace_back([&, o] {
            try {
                auto conexaoPropria = BancoPostgres::conecta(conexao());
                store::EscritorLinhas escritor(*conexaoPropria);
                for (int i = 0; i < 25; ++i) {
                    escritor.orgao(QStringLiteral("ÓRGÃO %1-%2").arg(o).arg(i), QVariant());
                    store::Documento d;
                    d.codigoOrgao = 1;
                    d.numeroLancamento =
                        escritor.contrato(1, QStringLiteral("%1-%2").arg(o).arg(i), "1", "2026", "VINCULADO");
                    d.cnpjCpf = "99999999999999";
                    d.valorDocumento = 100;
                    d.flagDataPublicacaoJustificativa = QStringLiteral("NÃO");
                    escritor.documento(d);
                    escritor.documento(d);
                }
            } catch (const store::ErroBanco &e) {
                ++falhas;
                ADD_FAILURE() << e.numero() << " " << e.texto().toStdString();
            }
        });
    for (auto &t : operadores)
        t.join();
    EXPECT_EQ(falhas, 0);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM Orgao").value(0), 101);
    EXPECT_EQ(pg->inteiros("SELECT max(CodigoOrgao) FROM Orgao").value(0), 101);
    EXPECT_EQ(pg->inteiros("SELECT max(NumeroLancamento) FROM Contrato").value(0), 100);
    EXPECT_EQ(pg->inteiros("SELECT count(*) FROM ItensContrato").value(0), 200);
    EXPECT_EQ(pg->inteiros("SELECT max(NumeroItem) FROM ItensContrato").value(0), 2);
}
