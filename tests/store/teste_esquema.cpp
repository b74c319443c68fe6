// The tables keep the value rules themselves: a database of an earlier version gets them on
// its first opening, with every row, or is left as it is when it holds refused values.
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
        b->executaScript(QStringLiteral("DROP TABLE AssinanteOrgao; PRAGMA user_version = 3;"));
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL)"));
    }
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
    auto b = pasta.abrePrincipal();
    EXPECT_TRUE(garanteEsquema(*b));
    EXPECT_EQ(versao(*b), 4);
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
    ASSERT_TRUE(garanteEsquema(*b));
    garanteIndices(*b);
    EXPECT_EQ(versao(*b), 4);
    EXPECT_EQ(teste::numeroDe([&] { verificaBancoPrincipal(caminho, PastaTeste::senha()); }), 0);
    EXPECT_EQ(tudo(*b), antes);
    EXPECT_FALSE(garanteEsquema(*b));   // once only
    // Each document got the keys of order of its texts.
    const auto chaves = b->consulta(QStringLiteral("SELECT Fornecedor, FornecedorOrdem FROM ItensContrato"));
    for (int i = 0; i < chaves.quantidade(); ++i)
        EXPECT_EQ(chaves.valor(i, "FornecedorOrdem"),
                  chaves.nulo(i, "Fornecedor") ? QVariant() : QVariant(chaveDeOrdem(chaves.texto(i, "Fornecedor"))));
    const auto tabelas = b->consulta(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                    "AND name NOT IN ('Importacao', 'OrdemDosTextos') ORDER BY name"));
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
                            "SELECT replace(sql, '\"', '') AS x FROM sqlite_master WHERE type = 'table' AND name NOT IN ('Importacao', 'OrdemDosTextos') ORDER BY name"}) {
        const auto x = b->consulta(QString::fromLatin1(sql)), y = n->consulta(QString::fromLatin1(sql));
        ASSERT_EQ(x.quantidade(), y.quantidade()) << sql;
        for (int i = 0; i < x.quantidade(); ++i)
            EXPECT_EQ(x.texto(i, "x"), y.texto(i, "x")) << sql;
    }
    EXPECT_EQ(b->consulta(QStringLiteral("SELECT count(*) AS n FROM %1").arg(DocumentosNaOrdemDaTabela)).inteiro(0, "n"), 3);
    EXPECT_TRUE(b->consulta(QStringLiteral("PRAGMA foreign_key_check")).vazio());

    // After: the database itself refuses what the rules refuse, and a broken reference.
    struct Caso {
        const char *sql;
        int numero;
    } casos[] = {
        {"UPDATE ItensContrato SET DataVencimento = '10/02/2026' WHERE NumeroItem = 2", erro::ValorRecusado},
        {"UPDATE ItensContrato SET ValorDocumento = 'abc'", erro::ValorRecusado},
        {"UPDATE Contrato SET Semestre = '9'", erro::ValorRecusado},
        {"UPDATE Contrato SET FonteRecurso = 'QUALQUER'", erro::ValorRecusado},
        {"INSERT INTO Contrato VALUES (5, 99, 'X', '2026', '1', 'VINCULADO')", erro::DependenciaViolada},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(teste::numeroDe([&] { b->executa(QString::fromLatin1(c.sql)); }), c.numero) << c.sql;
    EXPECT_EQ(tudo(*b), antes);
}

TEST(Esquema, BancoComValoresRecusadosFicaComoEstaEOsListaNaLinhaDeComando)
{
    PastaTeste pasta(false);
    const QString caminho = pasta.caminho(QStringLiteral("PRV.MDB"));
    teste::criaBancoVersaoAnterior(caminho, PastaTeste::senha(), true);
    {
        auto b = Banco::abrir(caminho, PastaTeste::senha());
        dadosValidos(*b);
        teste::confere({{{"conferir"}, 0, "Nenhum valor recusado.\n", ""}});
        b->executa(QStringLiteral("UPDATE ItensContrato SET DataVencimento = '10/02/2026' WHERE NumeroItem = 2"));
        b->executa(QStringLiteral("UPDATE Contrato SET Semestre = '9' WHERE NumeroLancamento = 2"));
        const QStringList antes = tudo(*b);
        try {
            garanteEsquema(*b);
            ADD_FAILURE() << "atualizou um banco com valores recusados";
        } catch (const ErroBanco &e) {
            EXPECT_EQ(e.numero(), erro::ValorRecusado);
            EXPECT_EQ(e.texto(), "O banco de dados PRV.MDB tem 2 valor(es) que as regras do programa recusam e não "
                                 "pode ser atualizado. Para vê-los: pravel-cli conferir");
        }
        EXPECT_EQ(versao(*b), 0);
        EXPECT_EQ(tudo(*b), antes);
        b->fechar();
    }
    teste::confere({{{"conferir"},
                     1,
                     "Tabela Contrato, linha 2 (CodigoOrgao 2, NumeroLancamento 2), coluna Semestre: semestre "
                     "diferente de 1 e 2\n"
                     "Tabela ItensContrato, linha 2 (CodigoOrgao 1, NumeroLancamento 1, NumeroItem 2), coluna "
                     "DataVencimento: não é uma data aaaa-mm-dd válida\n",
                     "2 valor(es) recusado(s).\n"}});
    // Any other command stops at the opening with the same message, and changes nothing.
    const auto r = teste::confere({{{"auditoria"}, 2, ""}});
    EXPECT_TRUE(r[0].erro.contains("Para vê-los: pravel-cli conferir")) << r[0].erro.toStdString();
    auto b = Banco::abrir(caminho, PastaTeste::senha());
    EXPECT_EQ(versao(*b), 0);
}
