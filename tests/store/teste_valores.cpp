/*
 * Tests the money and date conversions. centavosDeTexto reads amounts written with dots for
 * thousands and a comma for decimals into centavos, and textoDeCentavos writes them back the same
 * way. dataParaBanco and dataDoBanco move dates to and from database values. ValorARevisar must
 * show an amount to the centavo whether it is held as an integer or as text.
 */
#include "store/Valores.h"

#include <gtest/gtest.h>

using namespace store;

TEST(Valores, CentavosDeTexto)
{
    const struct {
        const char *texto;
        std::optional<qint64> centavos;
    } casos[] = {
        {"1500", 150000},      {"1.500", 150000},   {"1234,5", 123450}, {"1.234,50", 123450},
        {"0,05", 5},           {" 12,34 ", 1234},   {"-3,10", -310},    {"1.234.567,89", 123456789},
        {"abc", std::nullopt}, {"12,345", std::nullopt}, {"", std::nullopt}, {"1.23,00", std::nullopt},
        {"12a", std::nullopt}, {",50", std::nullopt},
    };
    // The cases fix the rules: dots only split full groups of three ("1.23,00" fails), at most two
    // decimals, "1234,5" pads to 123450, spaces around the text are trimmed, and empty text or a
    // bare leading comma gives nullopt.
    for (const auto &c : casos)
        EXPECT_EQ(centavosDeTexto(QString::fromUtf8(c.texto)), c.centavos) << c.texto;
}

TEST(Valores, TextoDeCentavosEDatas)
{
    // Output always has two decimals and dot separators, and a sign before a value under one unit,
    // as in -5 giving "-0,05".
    EXPECT_EQ(textoDeCentavos(0), "0,00");
    EXPECT_EQ(textoDeCentavos(150000), "1.500,00");
    EXPECT_EQ(textoDeCentavos(-5), "-0,05");
    EXPECT_EQ(textoDeCentavos(100000000000), "1.000.000.000,00");
    // An invalid date goes to the database as a null value, and a null value comes back as an
    // invalid date.
    EXPECT_TRUE(dataParaBanco(QDate()).isNull());
    EXPECT_EQ(dataParaBanco(QDate(2003, 1, 1)).toString(), "2003-01-01");
    EXPECT_EQ(dataDoBanco(QVariant("2003-01-01")), QDate(2003, 1, 1));
    EXPECT_FALSE(dataDoBanco(QVariant()).isValid());
}

// An amount beyond the 2^53 centavos a double holds exactly is shown to the centavo where the
// odd values are listed (conferir, the receipt's warnings).
#include "store/Esquema.h"

TEST(Valores, ValorARevisarMostraOValorExato)
{
    const struct {
        qint64 centavos;
        const char *mostrado;
    } casos[] = {{9007199254740993LL, "90.071.992.547.409,93"}, {123450, "1.234,50"}, {-5, "-0,05"}};
    for (const auto &c : casos) {
        ValorARevisar v;
        v.tabela = QStringLiteral("ItensContrato");
        v.coluna = QStringLiteral("ValorDocumento");
        v.valor = QVariant(c.centavos);
        EXPECT_EQ(v.valorMostrado(), QString::fromUtf8(c.mostrado)) << c.centavos;
        // As a server gives it, as text.
        v.valor = QVariant(QString::number(c.centavos));
        // The text form must give the same display as the integer form.
        EXPECT_EQ(v.valorMostrado(), QString::fromUtf8(c.mostrado)) << c.centavos;
    }
}
