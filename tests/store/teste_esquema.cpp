// The tables keep the value rules themselves: a database of an earlier version gets them on
// its first opening, with every row; a value no rule lets in is put aside, never lost, and
// never stops the opening.
#include "support/Apoio.h"
#include "support/PastaTeste.h"

#include "store/Banco.h"
#include "store/Esquema.h"
#include "store/Ordem.h"

#include <gtest/gtest.h>

using namespace store;

namespace {

void dadosValidos(Banco &b)
{
    b.executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL), (2, 'CÂMARA', '123')"));
    b.executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'CT-1', '2026', '1', 'VINCULADO'), "
                             "(2, 2, '3000', '', '2', 'NÃO VINCULAD')"));
    b.executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                             "CnpjCpf, ValorDocumento, DataVencimento, DataPagamento) VALUES "
                             "(1, 1, 1, 'ACME', '11222333000181', 150050, '2026-02-10', '2026-02-12'), "
                             "(2, 1, 1, NULL, '99999999999999', 0, NULL, NULL), "
                             "(1, 2, 2, 'BETA', '52998224725', 5, '2026-03-01', NULL)"));
}

QStringList tudo(Banco &b)
{
    return teste::linhas(b, "Orgao") + teste::linhas(b, "Contrato") + teste::linhas(b, "ItensContrato");
}

int versao(Banco &b)
{
    return int(b.inteiros(QStringLiteral("PRAGMA user_version")).value(0));
}

} // namespace

TEST(Esquema, BancoDaVersao3GanhaATabelaDosAssinantes)
{
    // A main database as the version before the signatures wrote it (and its backups).
    PastaTeste pasta;
    const QString caminho = pasta.caminho(QStringLiteral("PRV.MDB"));
    {
        auto b = pasta.abrePrincipal();
        b->executaScript(QStringLiteral("DROP TABLE AssinanteOrgao; DROP TABLE ValoresARevisar; DROP TABLE ExigibilidadeAssinada; "
                                        "DROP TABLE RecepcaoAssinada; DROP TABLE CertificadoBloqueado; DROP TABLE Protocolo; DROP TABLE ReciboPendente; "
                                        "PRAGMA user_version = 3;"));
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL)"));
    }
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
    auto b = pasta.abrePrincipal();
    EXPECT_TRUE(garanteEsquema(*b));
    EXPECT_EQ(versao(*b), 8);
    EXPECT_FALSE(garanteEsquema(*b));
    EXPECT_EQ(teste::conta(*b, QStringLiteral("Orgao")), 1);
    b->executa(QStringLiteral("INSERT INTO AssinanteOrgao VALUES (1, '11222333000181')"));
    // The table keeps only a body's code and a CNPJ's 14 digits.
    for (const char *sql : {"INSERT INTO AssinanteOrgao VALUES (2, '1122233300018')",
                            "INSERT INTO AssinanteOrgao VALUES (3, '1122233300018X')",
                            "INSERT INTO AssinanteOrgao VALUES (0, '11222333000181')",
                            "INSERT INTO AssinanteOrgao VALUES (4, 112223330001811)"})
        EXPECT_NE(teste::numeroDe([&] { b->executa(QString::fromLatin1(sql)); }), 0) << sql;
    EXPECT_EQ(teste::conta(*b, QStringLiteral("AssinanteOrgao")), 1);
}

TEST(Esquema, BancoDaVersao6GanhaOsProtocolos)
{
    // A main database as the version before the reception over the internet wrote it.
    PastaTeste pasta;
    const QString caminho = pasta.caminho(QStringLiteral("PRV.MDB"));
    {
        auto b = pasta.abrePrincipal();
        b->executaScript(QStringLiteral("DROP TABLE Protocolo; DROP TABLE ReciboPendente; PRAGMA user_version = 6;"));
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL)"));
    }
    // Its backups are restored, and it opens with the table added and its rows kept.
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
    auto b = pasta.abrePrincipal();
    EXPECT_FALSE(garanteEsquema(*b));
    EXPECT_EQ(versao(*b), 8);
    EXPECT_TRUE(temTabela(*b, QStringLiteral("Protocolo")));
    EXPECT_EQ(teste::conta(*b, QStringLiteral("Orgao")), 1);
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
}

TEST(Esquema, BancoDaVersao7GanhaOsDesfechosEOsRecibosPendentes)
{
    // A court's database as the version before the protocols' outcomes wrote it, with a protocol.
    PastaTeste pasta;
    const QString caminho = pasta.caminho(QStringLiteral("PRV.MDB"));
    {
        auto b = pasta.abrePrincipal();
        b->executaScript(QStringLiteral("DROP TABLE ReciboPendente; ALTER TABLE Protocolo DROP COLUMN Desfecho; "
                                        "PRAGMA user_version = 7;"));
        b->executa(QStringLiteral("INSERT INTO Protocolo (Sha256, CodigoOrgao, Cnpj, Substituir, Situacao, ChegouEm) "
                                  "VALUES (?, 12, '11222333000181', 0, 'recebido', '2026-12-14T10:00:00Z')"),
                   {QString(64, QLatin1Char('a'))});
    }
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
    auto b = pasta.abrePrincipal();
    EXPECT_FALSE(garanteEsquema(*b));
    EXPECT_EQ(versao(*b), 8);
    const auto p = b->consulta(QStringLiteral("SELECT Situacao, Desfecho FROM Protocolo"));
    ASSERT_EQ(p.quantidade(), 1);
    EXPECT_EQ(p.texto(0, "Situacao"), "recebido");
    EXPECT_TRUE(p.nulo(0, "Desfecho"));
    b->executa(QStringLiteral("INSERT INTO ReciboPendente (Protocolo, Causa, Documento) VALUES (1, 'disco cheio', ?)"),
               {QByteArray("x")});
    EXPECT_EQ(teste::conta(*b, QStringLiteral("ReciboPendente")), 1);
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
}

TEST(Esquema, BancoDeVersaoAnteriorGanhaAsRegrasComTodasAsLinhas)
{
    PastaTeste pasta(false);
    const QString caminho = pasta.caminho(QStringLiteral("PRV.MDB"));
    teste::criaBancoVersaoAnterior(caminho, PastaTeste::senha(), true);
    auto b = Banco::abrir(caminho, PastaTeste::senha());
    dadosValidos(*b);
    const QStringList antes = tudo(*b);
    // Before: the engine stores a due date no copy of ours would write.
    EXPECT_NO_THROW(b->executa(QStringLiteral("UPDATE ItensContrato SET DataVencimento = '10/02/2026' "
                                              "WHERE NumeroItem = 2")));
    b->executa(QStringLiteral("UPDATE ItensContrato SET DataVencimento = NULL WHERE NumeroItem = 2"));

    // A backup of that version is restored (then brought up to date like this one).
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
    // The tables get their rules in place: no row is copied (the tables keep their pages).
    const QString raizes = QStringLiteral("SELECT group_concat(name || '=' || rootpage) AS x FROM "
                                          "(SELECT name, rootpage FROM sqlite_master WHERE type = 'table' "
                                          "AND name IN ('Orgao', 'Contrato', 'ItensContrato') ORDER BY name)");
    const QString raizesAntes = b->consulta(raizes).texto(0, "x");
    ASSERT_TRUE(garanteEsquema(*b));
    EXPECT_EQ(b->consulta(raizes).texto(0, "x"), raizesAntes);
    EXPECT_EQ(b->consulta(QStringLiteral("PRAGMA integrity_check")).valores(0).value(0).toString(), "ok");
    garanteIndices(*b);
    EXPECT_EQ(versao(*b), 8);
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
    EXPECT_EQ(tudo(*b), antes);
    EXPECT_FALSE(garanteEsquema(*b));   // once only
    // Each document got the keys of order of its texts.
    const auto chaves = b->consulta(QStringLiteral("SELECT Fornecedor, FornecedorOrdem FROM ItensContrato"));
    for (int i = 0; i < chaves.quantidade(); ++i)
        EXPECT_EQ(chaves.valor(i, "FornecedorOrdem"),
                  chaves.nulo(i, "Fornecedor") ? QVariant() : QVariant(chaveDeOrdem(chaves.texto(i, "Fornecedor"))));
    const auto tabelas = b->consulta(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                    "AND name NOT IN ('Importacao', 'OrdemDosTextos', 'ValoresARevisar', "
                                                    "'CertificadoBloqueado', 'RecepcaoAssinada', 'ExigibilidadeAssinada', 'Protocolo', 'ReciboPendente') "
                                                    "ORDER BY name"));
    ASSERT_EQ(tabelas.quantidade(), 4);   // with AssinanteOrgao
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(tabelas.texto(i, "sql").contains("CHECK")) << tabelas.texto(i, "name").toStdString();
    // The keys, references and indexes are those of a new database.
    PastaTeste nova;
    auto n = nova.abrePrincipal();
    const QString objetos = QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name");
    EXPECT_EQ(b->consulta(objetos).quantidade(), n->consulta(objetos).quantidade());
    // (the engine writes a renamed table's name in quotes)
    for (const char *sql : {"SELECT name AS x FROM sqlite_master WHERE type = 'index' ORDER BY name",
                            "SELECT replace(sql, '\"', '') AS x FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                            "('Importacao', 'OrdemDosTextos') ORDER BY name"}) {
        const auto x = b->consulta(QString::fromLatin1(sql)), y = n->consulta(QString::fromLatin1(sql));
        ASSERT_EQ(x.quantidade(), y.quantidade()) << sql;
        for (int i = 0; i < x.quantidade(); ++i)
            EXPECT_EQ(x.texto(i, "x"), y.texto(i, "x")) << sql;
    }
    EXPECT_EQ(b->consulta(QStringLiteral("SELECT count(*) AS n FROM %1").arg(DocumentosNaOrdemDaTabela)).inteiro(0, "n"), 3);
    EXPECT_TRUE(b->consulta(QStringLiteral("PRAGMA foreign_key_check")).vazio());

    // After: the database itself refuses what is malformed, and a broken reference; it takes
    // what is only odd.
    struct Caso {
        const char *sql;
        int numero;
    } casos[] = {
        {"UPDATE ItensContrato SET DataVencimento = '10/02/2026' WHERE NumeroItem = 2", erro::ValorRecusado},
        {"UPDATE ItensContrato SET ValorDocumento = 'abc'", erro::ValorRecusado},
        {"UPDATE ItensContrato SET DataPagamento = '2026-13-01'", erro::ValorRecusado},
        {"UPDATE Contrato SET Semestre = X'31'", erro::ValorRecusado},
        {"INSERT INTO Contrato VALUES (5, 99, 'X', '2026', '1', 'VINCULADO')", erro::DependenciaViolada},
        {"INSERT INTO Orgao VALUES (-4, 'X', NULL)", erro::ValorRecusado},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(teste::numeroDe([&] { b->executa(QString::fromLatin1(c.sql)); }), c.numero) << c.sql;
    EXPECT_EQ(tudo(*b), antes);
    for (const char *sql : {"UPDATE Contrato SET Semestre = '9' WHERE NumeroLancamento = 2",
                            "UPDATE Contrato SET FonteRecurso = 'vinculado' WHERE NumeroLancamento = 2",
                            "UPDATE ItensContrato SET ValorDocumento = -5 WHERE NumeroItem = 2",
                            "UPDATE ItensContrato SET DataPagamento = '1900-01-01' WHERE NumeroItem = 2"})
        EXPECT_EQ(teste::numeroDe([&] { b->executa(QString::fromLatin1(sql)); }), 0) << sql;
}

TEST(Esquema, ValoresMalFormadosSaoGuardadosAParteEOBancoAbre)
{
    // Written by another tool into a file of the version before the rules: a date that is no
    // date, a text in the amount, a NUL in a name, a body whose key is no positive number, a
    // document without its exigibilidade. Each is kept aside with its place and its bytes; the
    // rest stays as it was.
    PastaTeste pasta(false);
    const QString caminho = pasta.caminho(QStringLiteral("PRV.MDB"));
    teste::criaBancoVersaoAnterior(caminho, PastaTeste::senha(), true);
    auto b = Banco::abrir(caminho, PastaTeste::senha());
    dadosValidos(*b);
    b->executaScript(QStringLiteral(
        "UPDATE ItensContrato SET DataVencimento = '10/02/2026', ValorDocumento = 'abc' WHERE NumeroItem = 2;"
        "UPDATE Contrato SET Semestre = '9' WHERE NumeroLancamento = 2;"   // odd: stays
        "UPDATE ItensContrato SET Fornecedor = 'AC' || char(0) || 'ME' WHERE NumeroLancamento = 2;"
        "INSERT INTO Orgao VALUES (0, 'ZERO', NULL);"
        "PRAGMA foreign_keys = OFF;"
        "INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, DataVencimento) "
        "VALUES (5, 99, 1, 'ORFA', 'lixo');"));
    ASSERT_TRUE(garanteEsquema(*b));
    EXPECT_EQ(versao(*b), 8);
    // The date and the amount, the NUL; the body with key 0 and the orphan document taken out whole.
    EXPECT_EQ(valoresPostosDeLado(*b).valores, 3);
    EXPECT_EQ(valoresPostosDeLado(*b).linhas, 2);
    EXPECT_EQ(teste::conta(*b, QStringLiteral("ValoresARevisar")), 3 + 2 + 5);
    EXPECT_TRUE(b->consulta(QStringLiteral("PRAGMA foreign_key_check")).vazio());
    EXPECT_EQ(teste::linhas(*b, "Orgao"), (QStringList{"1|PREFEITURA|<null>", "2|CÂMARA|123"}));
    EXPECT_EQ(teste::linhas(*b, "Contrato"),
              (QStringList{"1|1|CT-1|2026|1|VINCULADO", "2|2|3000||9|NÃO VINCULAD"}));
    const auto doc = b->consulta(QStringLiteral("SELECT DataVencimento, ValorDocumento, Fornecedor, CnpjCpf FROM "
                                                "ItensContrato WHERE NumeroItem = 2 AND NumeroLancamento = 1"));
    EXPECT_TRUE(doc.nulo(0, "DataVencimento"));
    EXPECT_TRUE(doc.nulo(0, "ValorDocumento"));
    EXPECT_EQ(doc.texto(0, "CnpjCpf"), "99999999999999");
    EXPECT_EQ(teste::conta(*b, QStringLiteral("ItensContrato")), 3);
    // The original bytes, the NUL included.
    const auto guardado = b->consulta(QStringLiteral("SELECT Valor, Tipo, Motivo, LinhaInteira FROM ValoresARevisar "
                                                     "WHERE Tabela = 'ItensContrato' AND Coluna = 'Fornecedor' "
                                                     "AND LinhaInteira = 0"));
    ASSERT_EQ(guardado.quantidade(), 1);
    EXPECT_EQ(guardado.valor(0, "Valor").toByteArray(), QByteArray("AC\0ME", 5));
    EXPECT_EQ(guardado.texto(0, "Motivo"), "contém o caractere nulo (NUL)");

    // Every door lists them in the user's words; odd values too.
    QStringList lista;
    percorreValoresARevisar(*b, [&](const ValorARevisar &v) {
        lista << v.texto();
        return true;
    });
    EXPECT_EQ(lista.size(), 10 + 1) << lista.join('\n').toStdString();   // and the semester 9
    EXPECT_TRUE(lista.contains("Órgão 1 (PREFEITURA), exigibilidade CT-1 (lançamento 1), documento (item 2), campo "
                               "Data de vencimento: \"10/02/2026\" — não é uma data aaaa-mm-dd válida (valor guardado; "
                               "o campo ficou vazio)"))
        << lista.join('\n').toStdString();
    EXPECT_TRUE(lista.contains("Órgão 2 (CÂMARA), exigibilidade 3000 (lançamento 2), campo Semestre: \"9\" — semestre "
                               "diferente de 1 e 2"))
        << lista.join('\n').toStdString();
    EXPECT_TRUE(lista.contains("Órgão 1 (PREFEITURA), exigibilidade (lançamento 99), documento (item 5), campo Número do "
                               "lançamento: \"99\" — documento sem a sua exigibilidade (linha retirada e guardada)"))
        << lista.join('\n').toStdString();
    // The orphan's unreadable date, put aside before its row was taken out, goes with the row.
    EXPECT_TRUE(lista.contains("Órgão 1 (PREFEITURA), exigibilidade (lançamento 99), documento (item 5), campo Data de "
                               "vencimento: \"lixo\" — não é uma data aaaa-mm-dd válida (linha retirada e guardada)"))
        << lista.join('\n').toStdString();
    EXPECT_FALSE(garanteEsquema(*b));   // once only
    b->fechar();

    // Any command works; conferir lists them and says how many remain.
    teste::confere({{{"auditoria"}, 0}});
    const auto r = teste::confere({{{"conferir"}, 1, std::nullopt, "11 valor(es) a revisar.\n"}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].saida.count("Guardado à parte: "), 10);
    EXPECT_EQ(r[0].saida.count("Aviso: "), 1);

    // A backup of it is a main database the restore accepts.
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
}

TEST(Esquema, TabelaDeOutraFormaEhFeitaDeNovoComTodasAsLinhas)
{
    // A file whose table was declared some other way (another tool's VARCHAR): its definition
    // cannot simply be rewritten, so the tables are made again, every row and rowid kept.
    PastaTeste pasta(false);
    const QString caminho = pasta.caminho(QStringLiteral("PRV.MDB"));
    teste::criaBancoVersaoAnterior(caminho, PastaTeste::senha(), true);
    auto b = Banco::abrir(caminho, PastaTeste::senha());
    b->executaScript(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE Orgao; CREATE TABLE Orgao (CodigoOrgao INTEGER "
                                    "NOT NULL PRIMARY KEY, NomeOrgao VARCHAR(255), UnidadeGestora TEXT); "
                                    "PRAGMA foreign_keys = ON;"));
    dadosValidos(*b);
    b->executa(QStringLiteral("DELETE FROM ItensContrato WHERE NumeroItem = 1 AND NumeroLancamento = 1"));
    const QStringList antes = tudo(*b);
    const auto rowids = b->inteiros(QStringLiteral("SELECT rowid FROM ItensContrato ORDER BY rowid"));
    ASSERT_TRUE(garanteEsquema(*b));
    EXPECT_EQ(versao(*b), 8);
    EXPECT_EQ(tudo(*b), antes);
    EXPECT_EQ(b->inteiros(QStringLiteral("SELECT rowid FROM ItensContrato ORDER BY rowid")), rowids);
    EXPECT_EQ(b->consulta(QStringLiteral("SELECT type FROM pragma_table_info('Orgao') WHERE name = 'NomeOrgao'"))
                  .texto(0, "type"),
              "TEXT");
    EXPECT_EQ(teste::numeroDe([&] { b->executa(QStringLiteral("UPDATE ItensContrato SET ValorDocumento = 'x'")); }),
              erro::ValorRecusado);
}
