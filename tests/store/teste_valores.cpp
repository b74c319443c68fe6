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
    for (const auto &c : casos)
        EXPECT_EQ(centavosDeTexto(QString::fromUtf8(c.texto)), c.centavos) << c.texto;
}

TEST(Valores, TextoDeCentavosEDatas)
{
    EXPECT_EQ(textoDeCentavos(0), "0,00");
    EXPECT_EQ(textoDeCentavos(150000), "1.500,00");
    EXPECT_EQ(textoDeCentavos(-5), "-0,05");
    EXPECT_EQ(textoDeCentavos(100000000000), "1.000.000.000,00");
    EXPECT_TRUE(dataParaBanco(QDate()).isNull());
    EXPECT_EQ(dataParaBanco(QDate(2003, 1, 1)).toString(), "2003-01-01");
    EXPECT_EQ(dataDoBanco(QVariant("2003-01-01")), QDate(2003, 1, 1));
    EXPECT_FALSE(dataDoBanco(QVariant()).isValid());
}
