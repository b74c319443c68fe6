// A body's exigibilidades found by what they are, and one deleted with what hangs on it.
#include "support/Apoio.h"
#include "support/PastaTeste.h"

#include "store/Banco.h"
#include "store/Exigibilidades.h"

#include <gtest/gtest.h>

using store::ExigibilidadesDoOrgao;

TEST(ExigibilidadesDoOrgao, ProcuraPeloQueSaoDepoisDeGuardarEEsquecer)
{
    PastaTeste pasta;
    auto b = pasta.abrePrincipal();
    b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'A', NULL), (2, 'B', NULL)"));
    // 3 and 5 are one exigibilidade stored twice (before the rule); 9 is another body's.
    b->executa(QStringLiteral("INSERT INTO Contrato VALUES (5, 1, 'CT-1', '2026', '1', 'vinculado'), "
                              "(3, 1, 'ct-1', '2026', '1', 'VINCULADO'), (4, 1, '0012', '2026', '1', 'NAO VINCULADO'), "
                              "(9, 2, 'CT-1', '2026', '1', 'VINCULADO')"));
    ExigibilidadesDoOrgao e(*b, 1);
    EXPECT_TRUE(e.temNumero(3));
    EXPECT_FALSE(e.temNumero(9));
    ASSERT_TRUE(e.doNumero(4));
    EXPECT_EQ(e.doNumero(4)->numeroContrato, "0012");
    EXPECT_EQ(e.doNumero(4)->fonteRecurso, "NAO VINCULADO");
    EXPECT_FALSE(e.doNumero(9));

    auto ct1 = [&](qint64 exceto = 0) { return e.procura("1", "2026", "VINCULADO", "CT-1", exceto); };
    EXPECT_EQ(ct1(), 3);    // the lowest of equals
    EXPECT_EQ(ct1(3), 5);   // never the one excepted
    EXPECT_EQ(ct1(5), 3);
    EXPECT_EQ(e.procura("1", "2026", "NÃO VINCULAD", "12"), 4);
    EXPECT_EQ(e.procura("2", "2026", "VINCULADO", "CT-1"), 0);

    e.esquece(3);
    EXPECT_EQ(ct1(), 5);
    EXPECT_EQ(ct1(5), 0);
    e.guarda({2, "1", "2026", "VINCULADO", "Ct-1"});
    EXPECT_EQ(ct1(), 2);
    // New values under a number already here: it leaves its former identity.
    e.guarda({2, "2", "2026", "VINCULADO", "CT-1"});
    EXPECT_EQ(ct1(), 5);
    EXPECT_EQ(e.procura("2", "2026", "VINCULADO", "ct-1"), 2);
    EXPECT_EQ(e.doNumero(2)->semestre, "2");
    e.esquece(5);
    e.esquece(5);
    EXPECT_EQ(ct1(), 0);
    EXPECT_FALSE(e.temNumero(5));
    EXPECT_EQ(e.procura("1", "2026", "NAO VINCULADO", "12"), 4);
}

TEST(ExigibilidadesDoOrgao, ApagaComDocumentosEProvaDaAssinatura)
{
    PastaTeste pasta;
    auto b = pasta.abrePrincipal();
    b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'A', NULL), (2, 'B', NULL)"));
    b->executa(QStringLiteral("INSERT INTO Contrato VALUES (3, 1, 'CT-3', '2026', '1', 'VINCULADO'), "
                              "(4, 1, 'CT-4', '2026', '1', 'VINCULADO'), (3, 2, 'CT-3', '2026', '1', 'VINCULADO')"));
    const struct {
        int item, lancamento, orgao;
    } documentos[] = {{1, 3, 1}, {2, 3, 1}, {3, 4, 1}, {4, 3, 2}};
    for (const auto &d : documentos)
        b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, "
                                  "ValorDocumento, CnpjCpf) VALUES (?, ?, ?, 0, '99999999999999')"),
                   {d.item, d.lancamento, d.orgao});
    const std::pair<int, int> assinadas[] = {{1, 3}, {1, 4}, {2, 3}};
    for (const auto &[orgao, lancamento] : assinadas)
        teste::gravaProvaDeAssinatura(*b, orgao, lancamento);

    {
        store::Transacao t(*b);
        EXPECT_EQ(store::apagaExigibilidade(*b, 1, 3), 2);
        t.confirmar();
    }
    auto restantes = [&](const char *tabela) {
        return b->inteiros(QStringLiteral("SELECT CodigoOrgao * 10 + NumeroLancamento FROM %1 ORDER BY 1")
                               .arg(QString::fromLatin1(tabela)));
    };
    EXPECT_EQ(restantes("Contrato"), (QVector<qint64>{14, 23}));
    EXPECT_EQ(restantes("ExigibilidadeAssinada"), (QVector<qint64>{14, 23}));
    EXPECT_EQ(restantes("ItensContrato"), (QVector<qint64>{14, 23}));

    // A database without the proof's tables (an earlier version's): the rest goes all the same.
    b->executaScript(QStringLiteral("DROP TABLE ExigibilidadeAssinada; DROP TABLE RecepcaoAssinada;"));
    EXPECT_EQ(store::apagaExigibilidade(*b, 1, 4), 1);
    EXPECT_EQ(restantes("Contrato"), QVector<qint64>{23});
}
