/*
 * Tests the store layer's encrypted database wrapper and its file helpers: opening and the error
 * numbers it reports, the layout of the delivered files, index repair, refused statements,
 * transactions, how values round-trip, row numbering by EscritorLinhas, compaction, atomic
 * replacement, and per-file key derivation. Each test starts from its own PastaTeste folder and
 * opens the main file PRV.MDB through abrePrincipal. Expected failures are checked with numeroDe,
 * which runs a lambda and returns the error number it raised. A call that succeeds yields 0, as
 * the successful abrePrincipal check shows.
 */
#include "support/Apoio.h"
#include "support/PastaTeste.h"

#include "store/Arquivos.h"
#include "store/Banco.h"
#include "store/Linhas.h"
#include "store/Esquema.h"
#include "store/Valores.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace store;

namespace {

using teste::conta;
using teste::numeroDe;

// Binds all three values as parameters. The empty QVariant stores UnidadeGestora as NULL, which
// the round-trip test checks with nulo.
void insereOrgao(Banco &b, qint64 codigo, const QString &nome)
{
    b.executa(QStringLiteral("INSERT INTO Orgao (CodigoOrgao, NomeOrgao, UnidadeGestora) VALUES (?, ?, ?)"),
              {codigo, nome, QVariant()});
}

} // namespace

TEST(Banco, AberturaFalhaComONumeroDoSistema)
{
    // Each case maps to one error number: a missing file gives BancoNaoEncontrado. A wrong
    // password and a file of plain bytes both give SenhaInvalida, so the caller cannot tell
    // garbage from a bad key.
    PastaTeste pasta;
    QFile lixo(pasta.caminho(QStringLiteral("lixo.MDB")));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write(QByteArray(200000, 'x'));
    lixo.close();

    EXPECT_EQ(numeroDe([&] { Banco::abrir(pasta.caminho(QStringLiteral("nada.MDB")), PastaTeste::senha()); }),
              erro::BancoNaoEncontrado);
    EXPECT_EQ(numeroDe([&] { Banco::abrir(pasta.caminho(QStringLiteral("PRV.MDB")), QStringLiteral("errada")); }),
              erro::SenhaInvalida);
    EXPECT_EQ(numeroDe([&] { Banco::abrir(lixo.fileName(), PastaTeste::senha()); }), erro::SenhaInvalida);
    EXPECT_EQ(numeroDe([&] { pasta.abrePrincipal(); }), 0);
}

TEST(Banco, ArquivosEntreguesTemAsTabelasNaOrdemDasColunas)
{
    PastaTeste pasta;
    auto principal = pasta.abrePrincipal();
    // sqlite_master is sorted by name, so the expected list is alphabetical rather than in
    // creation order; it has twelve tables.
    const auto tabelas = principal->consulta(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList nomes;
    for (int i = 0; i < tabelas.quantidade(); ++i)
        nomes << tabelas.texto(i, QStringLiteral("name"));
    EXPECT_EQ(nomes,
              (QStringList{"AssinanteOrgao", "CertificadoBloqueado", "Contrato", "ExigibilidadeAssinada", "Importacao",
                           "ItensContrato", "OrdemDosTextos", "Orgao", "Protocolo", "RecepcaoAssinada", "ReciboPendente",
                           "ValoresARevisar"}));

    // The send file is opened read-only. Its ItensContrato must keep the same 20 columns in the
    // same order: NumeroItem first, ValorDocumento at index 9, TextoJustificativa last. It has no
    // Importacao table.
    auto envio = Banco::abrir(pasta.caminho(QStringLiteral("PrvEnvio_.MDB")), PastaTeste::senha(),
                              Banco::Modo::SomenteLeitura);
    const auto colunas = envio->consulta(QStringLiteral("SELECT * FROM ItensContrato")).colunas();
    EXPECT_EQ(colunas.size(), 20);
    EXPECT_EQ(colunas.first(), "NumeroItem");
    EXPECT_EQ(colunas.at(9), "ValorDocumento");
    EXPECT_EQ(colunas.last(), "TextoJustificativa");
    EXPECT_EQ(numeroDe([&] { envio->consulta(QStringLiteral("SELECT * FROM Importacao")); }),
              erro::TabelaNaoEncontrada);
    // Large pages make even the empty send file bigger than the court's minimum.
    EXPECT_GT(QFileInfo(pasta.caminho(QStringLiteral("PrvEnvio_.MDB"))).size(), 115000);
}

TEST(Banco, IndicesQueFaltamSaoCriadosSemMudarOsDados)
{
    PastaTeste pasta;
    auto b = pasta.abrePrincipal();
    // Counts only indexes whose names start with ItensPor, so indexes on other tables do not
    // affect the comparison.
    auto indices = [&] {
        return b->consulta(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'ItensPor%' "
                                          "ORDER BY name"))
            .quantidade();
    };
    const int entregues = indices();
    EXPECT_GE(entregues, 10);   // the delivered file has them all
    // garanteIndices returns false when there is nothing to create, so a complete file is left
    // untouched.
    EXPECT_FALSE(garanteIndices(*b));

    // A database of an earlier version: only the due-date index, and documents in it.
    insereOrgao(*b, 1, QStringLiteral("ÓRGÃO"));
    // The Contrato row comes first so the documents below belong to an existing exigibilidade
    // under body 1.
    b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'CT', '2026', '1', 'VINCULADO')"));
    // The concatenation builds due dates 2026-01-01 to 2026-01-03 from the loop counter i = 1..3.
    for (int i = 1; i <= 3; ++i)
        b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                  "DataVencimento, ValorDocumento, CnpjCpf) VALUES (?, 1, 1, ?, '2026-01-0' || ?, 0, "
                                  "'99999999999999')"),
                   {i, QStringLiteral("Fornecedor ç %1").arg(i), i});
    // Drops every ItensPor index except ItensPorVencimento, which reproduces an earlier version's
    // file; the name is double-quoted in the DROP.
    const auto nomes = b->consulta(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                  "AND name LIKE 'ItensPor%' AND name <> 'ItensPorVencimento'"));
    for (int i = 0; i < nomes.quantidade(); ++i)
        b->executa(QStringLiteral("DROP INDEX \"%1\"").arg(nomes.texto(i, QStringLiteral("name"))));
    ASSERT_EQ(indices(), 1);
    // Snapshot taken before the repair so every column of every row can be compared afterwards.
    const auto antes = b->consulta(QStringLiteral("SELECT * FROM ItensContrato ORDER BY NumeroItem"));

    EXPECT_TRUE(garanteIndices(*b));
    EXPECT_EQ(indices(), entregues);
    const auto depois = b->consulta(QStringLiteral("SELECT * FROM ItensContrato ORDER BY NumeroItem"));
    ASSERT_EQ(depois.quantidade(), antes.quantidade());
    for (int i = 0; i < antes.quantidade(); ++i)
        for (const QString &c : antes.colunas())
            EXPECT_EQ(depois.valor(i, c), antes.valor(i, c)) << c.toStdString();
    EXPECT_EQ(b->consulta(QStringLiteral("PRAGMA integrity_check")).texto(0, QStringLiteral("integrity_check")), "ok");
    EXPECT_FALSE(garanteIndices(*b));
    // The file passes the check a restored backup goes through.
    b->fechar();
    // The file is closed first because verificaBancoPrincipal opens it by path.
    EXPECT_EQ(numeroDe([&] { verificaBancoPrincipal(pasta.caminho(QStringLiteral("PRV.MDB")), PastaTeste::senha()); }), 0);
}

TEST(Banco, ComandoRecusadoNaoAlteraNada)
{
    PastaTeste pasta;
    auto b = pasta.abrePrincipal();
    insereOrgao(*b, 1, QStringLiteral("A"));
    // The second row repeats the key: the whole statement is refused, the first row included.
    EXPECT_EQ(numeroDe([&] {
                  // The multi-row insert fails on its second row, yet the count stays at 1, so the
                  // row (2, 'B') was not kept either.
                  b->executa(QStringLiteral("INSERT INTO Orgao (CodigoOrgao, NomeOrgao) VALUES (2, 'B'), (1, 'C')"));
              }),
              erro::ChaveDuplicada);
    // ultimoErro keeps the number of the failed statement after the exception.
    EXPECT_EQ(b->ultimoErro().numero, erro::ChaveDuplicada);
    EXPECT_EQ(conta(*b, QStringLiteral("Orgao")), 1);
    // An exigibilidade of a body that does not exist breaks a dependency.
    EXPECT_EQ(numeroDe([&] {
                  // Body 99 does not exist in Orgao, so the reference from Contrato is refused and
                  // nothing is inserted.
                  b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 99, 'CT', '2026', '1', 'VINCULADO')"));
              }),
              erro::DependenciaViolada);
    EXPECT_EQ(conta(*b, QStringLiteral("Contrato")), 0);
    EXPECT_EQ(numeroDe([&] { b->consulta(QStringLiteral("SELECT * FROM Inexistente")); }),
              erro::TabelaNaoEncontrada);
}

TEST(Banco, TransacaoDesfeitaNaoDeixaNada)
{
    PastaTeste pasta;
    auto b = pasta.abrePrincipal();
    {
        // Leaving the block without confirmar undoes both inserts and ends the transaction.
        Transacao t(*b);
        insereOrgao(*b, 1, QStringLiteral("A"));
        insereOrgao(*b, 2, QStringLiteral("B"));
    }
    EXPECT_FALSE(b->emTransacao());
    EXPECT_EQ(conta(*b, QStringLiteral("Orgao")), 0);
    {
        Transacao t(*b);
        insereOrgao(*b, 3, QStringLiteral("C"));
        // Only confirmar makes the insert permanent, so exactly one row remains.
        t.confirmar();
    }
    EXPECT_EQ(conta(*b, QStringLiteral("Orgao")), 1);
}

TEST(Banco, TextosDatasEValoresVoltamComoForamGravados)
{
    PastaTeste pasta;
    auto b = pasta.abrePrincipal();
    // Quotes, semicolons, an SQL fragment and accented characters come back unchanged because they
    // are bound as parameters, never spliced into the SQL.
    const QStringList textos{QStringLiteral("O'NEIL; \"SA\""), QStringLiteral("'); DROP TABLE Orgao; --"),
                             QStringLiteral("Órgão ´ç|")};
    for (int i = 0; i < textos.size(); ++i)
        insereOrgao(*b, i + 1, textos[i]);
    const auto orgaos = b->consulta(QStringLiteral("SELECT NomeOrgao, UnidadeGestora FROM Orgao ORDER BY CodigoOrgao"));
    ASSERT_EQ(orgaos.quantidade(), 3);
    for (int i = 0; i < textos.size(); ++i)
        EXPECT_EQ(orgaos.texto(i, QStringLiteral("NomeOrgao")), textos[i]);
    EXPECT_TRUE(orgaos.nulo(0, QStringLiteral("UnidadeGestora")));

    b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'CT', '2026', '1', 'VINCULADO')"));
    // The dates are out of order and include an invalid QDate. The amounts are in centavos, from 5
    // up to twelve digits.
    const QList<QPair<QDate, qint64>> itens{{QDate(2005, 1, 2), 123456789012},
                                            {QDate(2004, 12, 31), 5},
                                            {QDate(2004, 2, 1), 150000},
                                            {QDate(), 0}};
    int n = 0;
    for (const auto &[vencimento, centavos] : itens)
        b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, "
                                  "DataVencimento, ValorDocumento, CnpjCpf) VALUES (?, 1, 1, ?, ?, '99999999999999')"),
                   {++n, dataParaBanco(vencimento), centavos});
    // Ordering by the stored text returns the dates in calendar order, 2004-02-01, 2004-12-31,
    // 2005-01-02, and the invalid date was stored as NULL and is filtered out.
    const auto r = b->consulta(QStringLiteral("SELECT DataVencimento, ValorDocumento FROM ItensContrato "
                                              "WHERE DataVencimento IS NOT NULL ORDER BY DataVencimento"));
    ASSERT_EQ(r.quantidade(), 3);
    EXPECT_EQ(r.data(0, QStringLiteral("DataVencimento")), QDate(2004, 2, 1));
    EXPECT_EQ(r.data(1, QStringLiteral("DataVencimento")), QDate(2004, 12, 31));
    EXPECT_EQ(r.data(2, QStringLiteral("DataVencimento")), QDate(2005, 1, 2));
    EXPECT_EQ(textoDeCentavos(r.inteiro(0, QStringLiteral("ValorDocumento"))), "1.500,00");
    EXPECT_EQ(textoDeCentavos(r.inteiro(1, QStringLiteral("ValorDocumento"))), "0,05");
    EXPECT_EQ(textoDeCentavos(r.inteiro(2, QStringLiteral("ValorDocumento"))), "1.234.567.890,12");
    const auto semData = b->consulta(QStringLiteral("SELECT DataVencimento FROM ItensContrato WHERE NumeroItem = 4"));
    EXPECT_TRUE(semData.nulo(0, QStringLiteral("DataVencimento")));
    // Reading a NULL date with data gives an invalid QDate rather than a default date.
    EXPECT_FALSE(semData.data(0, QStringLiteral("DataVencimento")).isValid());
}

TEST(Banco, LinhasNovasTomamOMaximoMaisUm)
{
    PastaTeste pasta;
    auto b = pasta.abrePrincipal();
    // The janela writer numbers items per exigibilidade; importacao uses
    // NumeracaoItens::TabelaInteira and numbers over the whole table.
    EscritorLinhas janela(*b), importacao(*b, EscritorLinhas::NumeracaoItens::TabelaInteira);
    // orgao inserts a body and returns the maximum code plus one: 1 on an empty table, then 2,
    // then 8 after a manual row with code 7.
    EXPECT_EQ(janela.orgao(QStringLiteral("A"), QVariant()), 1);
    EXPECT_EQ(janela.orgao(QStringLiteral("B"), QStringLiteral("123")), 2);
    insereOrgao(*b, 7, QStringLiteral("C"));
    EXPECT_EQ(janela.orgao(QStringLiteral("D"), QVariant()), 8);
    // The prepared statements read the rows as they are now.
    b->executa(QStringLiteral("DELETE FROM Orgao WHERE CodigoOrgao IN (7, 8)"));
    // After codes 7 and 8 are deleted the maximum is 2 again, so E gets 3, even through an already
    // prepared writer.
    EXPECT_EQ(importacao.orgao(QStringLiteral("E"), QVariant()), 3);
    const auto a = b->consulta(QStringLiteral("SELECT UnidadeGestora FROM Orgao WHERE CodigoOrgao = 1"));
    EXPECT_TRUE(a.nulo(0, QStringLiteral("UnidadeGestora")));

    b->executa(QStringLiteral("INSERT INTO Contrato VALUES (10000, 1, 'A', '2026', '1', 'VINCULADO'), "
                              "(4, 2, 'B', '2026', '1', 'VINCULADO')"));
    // Existing lançamentos are 10000 and 4, so the new exigibilidade gets 10001.
    EXPECT_EQ(janela.contrato(1, QStringLiteral("CT"), QStringLiteral("1"), QStringLiteral("2026"),
                              QStringLiteral("VINCULADO")),
              10001);
    b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, ValorDocumento, CnpjCpf) "
                              "VALUES (1, 10000, 1, 0, '99999999999999'), (2, 10000, 1, 0, '99999999999999'), "
                              "(5, 4, 2, 0, '99999999999999')"));
    Documento d;
    d.numeroLancamento = 10000;
    d.codigoOrgao = 1;
    d.cnpjCpf = QStringLiteral("99999999999999");
    d.valorDocumento = 100;
    // Lançamento 10000 already has items 1 and 2, so the next is 3; lançamento 10001 has none, so
    // 1.
    EXPECT_EQ(janela.documento(d), 3);   // per exigibilidade in the document window
    d.numeroLancamento = 10001;
    EXPECT_EQ(janela.documento(d), 1);
    // Over the whole table the highest NumeroItem is 5, so the import writer returns 6.
    EXPECT_EQ(importacao.documento(d), 6);   // over the whole table in the import
}

TEST(Banco, CompactacaoMantemLinhasESenha)
{
    PastaTeste pasta;
    const QString destino = pasta.caminho(QStringLiteral("PRV_.MDB"));
    {
        auto b = pasta.abrePrincipal();
        Transacao t(*b);
        // The 500 inserts share one transaction. The 250 deleted rows then leave free pages for
        // the compaction to drop.
        for (int i = 1; i <= 500; ++i)
            insereOrgao(*b, i, QStringLiteral("Órgão %1").arg(i));
        t.confirmar();
        b->executa(QStringLiteral("DELETE FROM Orgao WHERE CodigoOrgao > 250"));
        b->compactaPara(destino);
        // compactaPara refuses an existing destination with ArquivoJaExiste instead of overwriting
        // it.
        EXPECT_EQ(numeroDe([&] { b->compactaPara(destino); }), erro::ArquivoJaExiste);
        b->fechar();
        // After fechar the object stays but every call, fechar included, reports ObjetoInvalido.
        EXPECT_EQ(numeroDe([&] { b->fechar(); }), erro::ObjetoInvalido);
        EXPECT_EQ(numeroDe([&] { b->consulta(QStringLiteral("SELECT 1")); }), erro::ObjetoInvalido);
    }
    // The compacted copy keeps the source's password and refuses any other.
    EXPECT_EQ(numeroDe([&] { Banco::abrir(destino, QStringLiteral("K0D0R0V0N0L1")); }), erro::SenhaInvalida);
    auto c = Banco::abrir(destino, PastaTeste::senha());
    EXPECT_EQ(conta(*c, QStringLiteral("Orgao")), 250);
    EXPECT_EQ(c->consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = 250"))
                  .texto(0, QStringLiteral("NomeOrgao")),
              "Órgão 250");
    // The copy keeps the large cipher page size of 65536 bytes.
    EXPECT_EQ(c->consulta(QStringLiteral("PRAGMA cipher_page_size")).inteiro(0, QStringLiteral("cipher_page_size")),
              65536);
    // Keys and dependencies survive the compaction.
    EXPECT_EQ(numeroDe([&] { insereOrgao(*c, 1, QStringLiteral("X")); }), erro::ChaveDuplicada);
}

TEST(Arquivos, SubstituicaoAtomicaELocalizacaoSemCaixa)
{
    PastaTeste pasta;
    const QString novo = pasta.caminho(QStringLiteral("novo.MDB"));
    // A copy of the send file replaces PRV.MDB. The source name no longer exists afterwards, and
    // the main file now lacks Importacao.
    ASSERT_TRUE(QFile::copy(pasta.caminho(QStringLiteral("PrvEnvio_.MDB")), novo));
    substituiAtomicamente(novo, pasta.caminho(QStringLiteral("PRV.MDB")));
    EXPECT_FALSE(QFileInfo::exists(novo));
    auto b = pasta.abrePrincipal();
    EXPECT_EQ(numeroDe([&] { b->consulta(QStringLiteral("SELECT * FROM Importacao")); }), erro::TabelaNaoEncontrada);

    // localizaArquivo matches names regardless of letter case and returns the name as it exists on
    // disk.
    EXPECT_EQ(localizaArquivo(pasta.pasta(), QStringLiteral("prvenvio_.mdb")), pasta.caminho(QStringLiteral("PrvEnvio_.MDB")));
    EXPECT_EQ(numeroDe([&] { removeArquivo(pasta.caminho(QStringLiteral("nada"))); }), erro::ArquivoNaoEncontrado);
    // A missing source is reported as ArquivoNaoEncontrado before anything is replaced.
    EXPECT_EQ(numeroDe([&] { substituiAtomicamente(pasta.caminho(QStringLiteral("nada")), novo); }),
              erro::ArquivoNaoEncontrado);
}

// A file's key derived once by the program opens it and attaches it as its password does; a
// wrong password or a file too short for a salt opens nothing.
TEST(Banco, ChaveDerivadaUmaVezAbreEAnexaOArquivo)
{
    PastaTeste pasta;
    const QString caminho = pasta.caminho(QStringLiteral("PrvEnvio_.MDB"));
    {
        auto envio = Banco::abrir(caminho, PastaTeste::senha());
        envio->executa(QStringLiteral("INSERT INTO Orgao VALUES (7, 'ÁGUAS', NULL)"));
    }
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString chave = chaveDoArquivo(PastaTeste::senha(), f.handle());
    // The key is a blob literal: x' plus 64 hex digits plus ', so 67 characters holding 32 bytes.
    EXPECT_TRUE(chave.startsWith("x'") && chave.endsWith("'") && chave.size() == 67) << chave.toStdString();
    EXPECT_EQ(chaveDoArquivo(PastaTeste::senha(), f.handle()), chave);   // the same salt, the same key
    // The derived key is passed where a password goes and opens the file without deriving again.
    auto lido = Banco::abrir(caminho, chave, Banco::Modo::SomenteLeitura);
    EXPECT_EQ(lido->consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao")).texto(0, QStringLiteral("NomeOrgao")), "ÁGUAS");
    lido->fechar();
    auto principal = pasta.abrePrincipal();
    // The default page size is set before ATTACH so the attached file is read with the page size
    // it was written with.
    principal->executaScript(QStringLiteral("PRAGMA cipher_default_page_size = %1;").arg(TamanhoPaginaCifrada));
    // The path and key are bound as parameters of ATTACH, and the attached rows are then visible
    // under the envio schema name.
    principal->executa(QStringLiteral("ATTACH DATABASE ? AS envio KEY ?"), {caminho, chave});
    EXPECT_EQ(principal->inteiros(QStringLiteral("SELECT CodigoOrgao FROM envio.Orgao")), QVector<qint64>{7});
    principal->executa(QStringLiteral("DETACH DATABASE envio"));

    // Another file has its own salt, hence its own key.
    QFile principalArquivo(pasta.caminho(QStringLiteral("PRV.MDB")));
    ASSERT_TRUE(principalArquivo.open(QIODevice::ReadOnly));
    EXPECT_NE(chaveDoArquivo(PastaTeste::senha(), principalArquivo.handle()), chave);
    // Refused: a wrong password, a file without room for a salt.
    const QString errada = chaveDoArquivo(QStringLiteral("errada"), f.handle());
    EXPECT_EQ(numeroDe([&] { Banco::abrir(caminho, errada, Banco::Modo::SomenteLeitura); }), erro::SenhaInvalida);
    QFile curto(pasta.caminho(QStringLiteral("curto.MDB")));
    ASSERT_TRUE(curto.open(QIODevice::ReadWrite));
    // Six bytes is too short to hold a salt, so chaveDoArquivo itself refuses with SenhaInvalida.
    curto.write("SQLite");
    curto.flush();
    EXPECT_EQ(numeroDe([&] { chaveDoArquivo(PastaTeste::senha(), curto.handle()); }), erro::SenhaInvalida);
}
