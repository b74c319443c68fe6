// The rules of the stored values, and the SQL form of them that the database keeps.
#include "support/PastaTeste.h"

#include "common/RegrasValores.h"
#include "store/Banco.h"

#include <gtest/gtest.h>

using regras::Tabela;

namespace {

// One value offered to one column, with whether the rule must accept it. The same table drives
// both the C++ rule test and the SQL condition test.
struct Caso {
    Tabela tabela;
    const char *coluna;
    QVariant valor;
    bool aceito;
    // Set where the rule refuses but the column's SQL condition accepts, so the database test
    // expects acceptance. Examples are a NUL inside NomeOrgao and "11222333000182", which fails
    // only the check digits.
    bool soNoCodigo = false;   // a part of the rule the engine does not test (check digits, NUL)
};

// A null QVariant, which the rules treat apart from an empty string: UnidadeGestora accepts both,
// while NomeOrgao refuses both.
QVariant nulo() { return QVariant(); }
QVariant texto(const char *t) { return QString::fromUtf8(t); }

// Each bound is probed on both sides: CodigoOrgao 1..9999999999, NumeroLancamento up to
// 2147483647, ValorDocumento 0..9999999999999, Fornecedor 60 characters, TextoJustificativa 65535.
// A value of the wrong type is refused even when its text would fit, e.g. texto("12") for
// CodigoOrgao, qint64(1) for Semestre, or a date as QByteArray.
const Caso Casos[] = {
    {Tabela::Orgao, "CodigoOrgao", qint64(1), true},
    {Tabela::Orgao, "CodigoOrgao", qint64(9999999999), true},
    {Tabela::Orgao, "CodigoOrgao", qint64(10000000000), false},
    {Tabela::Orgao, "CodigoOrgao", qint64(0), false},
    {Tabela::Orgao, "CodigoOrgao", texto("12"), false},
    {Tabela::Orgao, "CodigoOrgao", 12.0, false},
    {Tabela::Orgao, "NomeOrgao", texto("PREFEITURA DE SÃO JOSÉ"), true},
    {Tabela::Orgao, "NomeOrgao", texto(""), false},
    {Tabela::Orgao, "NomeOrgao", nulo(), false},
    {Tabela::Orgao, "NomeOrgao", QString(256, QLatin1Char('A')), false},
    {Tabela::Orgao, "NomeOrgao", QByteArray("blob"), false},
    {Tabela::Orgao, "NomeOrgao", QStringLiteral("A") + QChar(0) + QStringLiteral("B"), false, true},
    {Tabela::ItensContrato, "DataVencimento", QStringLiteral("2026-01-01") + QChar(0) + QStringLiteral("x"), false},
    {Tabela::Orgao, "UnidadeGestora", nulo(), true},
    {Tabela::Orgao, "UnidadeGestora", texto(""), true},
    {Tabela::Orgao, "UnidadeGestora", texto("12345678901"), false},
    {Tabela::Contrato, "NumeroLancamento", qint64(2147483647), true},
    {Tabela::Contrato, "NumeroLancamento", qint64(2147483648), false},
    {Tabela::Contrato, "NumeroLancamento", texto("abc"), false},
    {Tabela::Contrato, "Semestre", texto("1"), true},
    {Tabela::Contrato, "Semestre", texto("2"), true},
    {Tabela::Contrato, "Semestre", texto("9"), false},
    {Tabela::Contrato, "Semestre", qint64(1), false},
    {Tabela::Contrato, "Semestre", nulo(), false},
    {Tabela::Contrato, "Exercicio", texto("2026"), true},
    {Tabela::Contrato, "Exercicio", texto(""), true},
    {Tabela::Contrato, "Exercicio", nulo(), true},
    {Tabela::Contrato, "Exercicio", texto("abcd"), false},
    {Tabela::Contrato, "Exercicio", texto("26"), false},
    {Tabela::Contrato, "FonteRecurso", texto("VINCULADO"), true},
    {Tabela::Contrato, "FonteRecurso", texto("NÃO VINCULAD"), true},
    {Tabela::Contrato, "FonteRecurso", texto("NAO VINCULADO"), true},
    {Tabela::Contrato, "FonteRecurso", texto("vinculado"), false},
    {Tabela::Contrato, "FonteRecurso", texto("QUALQUER"), false},
    {Tabela::Contrato, "NumeroContrato", QString(31, QLatin1Char('9')), false},
    {Tabela::ItensContrato, "ValorDocumento", qint64(0), true},
    {Tabela::ItensContrato, "ValorDocumento", qint64(9999999999999), true},
    {Tabela::ItensContrato, "ValorDocumento", qint64(10000000000000), false},
    {Tabela::ItensContrato, "ValorDocumento", qint64(-5), false},
    {Tabela::ItensContrato, "ValorDocumento", texto("abc"), false},
    {Tabela::ItensContrato, "ValorDocumento", 1e300, false},
    {Tabela::ItensContrato, "ValorDocumento", nulo(), false},
    {Tabela::ItensContrato, "DataVencimento", texto("2026-02-28"), true},
    {Tabela::ItensContrato, "DataVencimento", nulo(), true},
    {Tabela::ItensContrato, "DataVencimento", texto("2024-02-29"), true},
    {Tabela::ItensContrato, "DataVencimento", texto("2026-02-31"), false},
    {Tabela::ItensContrato, "DataVencimento", texto("2026-02-29"), false},
    {Tabela::ItensContrato, "DataVencimento", texto("10/02/2026"), false},
    {Tabela::ItensContrato, "DataVencimento", texto("2026-2-10"), false},
    {Tabela::ItensContrato, "DataVencimento", texto("lixo"), false},
    {Tabela::ItensContrato, "DataVencimento", texto(""), false},
    {Tabela::ItensContrato, "DataVencimento", qint64(12345), false},
    {Tabela::ItensContrato, "DataVencimento", QByteArray("2026-02-10"), false},
    {Tabela::ItensContrato, "DataPagamento", texto("1900-12-31"), false},
    {Tabela::ItensContrato, "DataPagamento", texto("1901-01-01"), true},
    {Tabela::ItensContrato, "CnpjCpf", texto("11222333000181"), true},
    {Tabela::ItensContrato, "CnpjCpf", texto("52998224725"), true},
    {Tabela::ItensContrato, "CnpjCpf", texto("99999999999999"), true},
    {Tabela::ItensContrato, "CnpjCpf", texto("11.222.333/0001-81"), false},
    {Tabela::ItensContrato, "CnpjCpf", texto("11222333000182"), false, true},
    {Tabela::ItensContrato, "CnpjCpf", texto("١١٢٢٢٣٣٣٠٠٠١٨١"), false},
    {Tabela::ItensContrato, "CnpjCpf", nulo(), false},
    {Tabela::ItensContrato, "Fornecedor", QString(60, QLatin1Char('F')), true},
    {Tabela::ItensContrato, "Fornecedor", QString(61, QLatin1Char('F')), false},
    {Tabela::ItensContrato, "TextoJustificativa", QString(65535, QLatin1Char('J')), true},
    {Tabela::ItensContrato, "TextoJustificativa", QString(65536, QLatin1Char('J')), false},
};

} // namespace

TEST(RegrasValores, CadaColunaAceitaOQueOProgramaGravaERecusaOResto)
{
    for (const Caso &c : Casos) {
        // An empty reason means accepted. On failure the message shows the column, the first 40
        // characters of the value and the reason.
        const QString motivo = regras::recusaDoValor(c.tabela, QString::fromLatin1(c.coluna), c.valor);
        EXPECT_EQ(motivo.isEmpty(), c.aceito) << c.coluna << " " << c.valor.toString().left(40).toStdString() << ": "
                                              << motivo.toStdString();
    }
}

TEST(RegrasValores, OBancoTestaAMesmaRegra)
{
    // The CHECK condition of each column, run by the engine on the same value, agrees with the
    // rule, except where the rule goes further than SQL can.
    PastaTeste pasta;
    auto b = pasta.abrePrincipal();
    for (const Caso &c : Casos) {
        // The condition is looked up by position in regras::colunas. The ASSERT stops this test if
        // a case names a column the table lacks.
        const int coluna = int(regras::colunas(c.tabela).indexOf(QString::fromLatin1(c.coluna)));
        ASSERT_GE(coluna, 0) << c.coluna;
        const QString condicao = regras::condicaoSql(c.tabela, coluna);
        // The value is bound as a parameter and given the column's name in a one-row subquery, so
        // the condition reads it as that column. coalesce turns a NULL result into 0, which counts
        // as refused here.
        const auto r = b->consulta(QStringLiteral("SELECT coalesce((%1), 0) AS ok FROM (SELECT ? AS %2)")
                                       .arg(condicao, QString::fromLatin1(c.coluna)),
                                   {c.valor});
        const bool aceito = r.inteiro(0, QStringLiteral("ok")) != 0;
        // The engine should agree with the rule, except in cases the rule alone refuses.
        EXPECT_EQ(aceito, c.aceito || c.soNoCodigo) << c.coluna << " " << c.valor.toString().left(40).toStdString();
    }
}

// confereLinha returns nothing for a valid row and otherwise a refusal naming the column at fault.
TEST(RegrasValores, LinhaInteira)
{
    const QVariantList orgao{qint64(7), QStringLiteral("CÂMARA"), QVariant()};
    // A complete Orgao row with a null UnidadeGestora passes.
    EXPECT_FALSE(regras::confereLinha(Tabela::Orgao, orgao));
    // Semestre "3" is the only bad value in this Contrato row, so the refusal must name Semestre.
    const auto r = regras::confereLinha(Tabela::Contrato, {qint64(1), qint64(7), QStringLiteral("CT"),
                                                           QStringLiteral("2026"), QStringLiteral("3"),
                                                           QStringLiteral("VINCULADO")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->coluna, "Semestre");
    // A row shorter than the table's column list is refused, not read as valid.
    EXPECT_TRUE(regras::confereLinha(Tabela::Orgao, {qint64(7)}));   // columns missing
}
