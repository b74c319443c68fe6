// The rules of the stored values, and the SQL form of them that the database keeps.
#include "support/PastaTeste.h"

#include "regras/Csv.h"
#include "regras/Exigibilidade.h"
#include "regras/RegrasValores.h"
#include "store/Banco.h"

#include <gtest/gtest.h>

using regras::Tabela;

namespace {

// Expected verdict for a case: Aceito gives neither refusal nor warning, Aviso gives a warning
// only, and Recusado gives a refusal only.
enum Juizo { Aceito, Aviso, Recusado };

// One value checked against one column of one table, with the verdict both the code and the
// database must reach.
struct Caso {
    Tabela tabela;
    const char *coluna;
    QVariant valor;
    Juizo juizo;
    bool soNoCodigo = false;   // a part of the rule the engine does not test (NUL, check digits)
};

// An invalid QVariant, which these cases use as the null value.
QVariant nulo() { return QVariant(); }
// Builds text from UTF-8, so the accented literals in the table keep their characters.
QVariant texto(const char *t) { return QString::fromUtf8(t); }

// Refused: only what is malformed. Odd (a warning): what the program or an earlier version may
// have stored.
const Caso Casos[] = {
    {Tabela::Orgao, "CodigoOrgao", qint64(1), Aceito},
    {Tabela::Orgao, "CodigoOrgao", qint64(9999999999), Aceito},
    {Tabela::Orgao, "CodigoOrgao", qint64(10000000000), Aviso},
    {Tabela::Orgao, "CodigoOrgao", qint64(0), Recusado},
    {Tabela::Orgao, "CodigoOrgao", qint64(-3), Recusado},
    {Tabela::Orgao, "CodigoOrgao", nulo(), Recusado},
    {Tabela::Orgao, "CodigoOrgao", texto("12"), Recusado},
    {Tabela::Orgao, "CodigoOrgao", 12.0, Recusado},
    {Tabela::Orgao, "NomeOrgao", texto("PREFEITURA DE SÃO JOSÉ"), Aceito},
    {Tabela::Orgao, "NomeOrgao", texto(""), Aviso},
    {Tabela::Orgao, "NomeOrgao", nulo(), Aviso},
    {Tabela::Orgao, "NomeOrgao", QString(256, QLatin1Char('A')), Aviso},
    {Tabela::Orgao, "NomeOrgao", QByteArray("blob"), Recusado},
    {Tabela::Orgao, "NomeOrgao", QStringLiteral("A") + QChar(0) + QStringLiteral("B"), Recusado, true},
    {Tabela::ItensContrato, "DataVencimento", QStringLiteral("2026-01-01") + QChar(0) + QStringLiteral("x"), Recusado},
    {Tabela::Orgao, "UnidadeGestora", nulo(), Aceito},
    {Tabela::Orgao, "UnidadeGestora", texto(""), Aceito},
    {Tabela::Orgao, "UnidadeGestora", texto("12345678901"), Aviso},
    {Tabela::Contrato, "NumeroLancamento", qint64(2147483647), Aceito},
    {Tabela::Contrato, "NumeroLancamento", qint64(2147483648), Aviso},
    {Tabela::Contrato, "NumeroLancamento", texto("abc"), Recusado},
    {Tabela::Contrato, "Semestre", texto("1"), Aceito},
    {Tabela::Contrato, "Semestre", texto("2"), Aceito},
    {Tabela::Contrato, "Semestre", texto("9"), Aviso},
    {Tabela::Contrato, "Semestre", texto(""), Aviso},
    {Tabela::Contrato, "Semestre", nulo(), Aviso},
    {Tabela::Contrato, "Semestre", QByteArray("1"), Recusado},
    {Tabela::Contrato, "Exercicio", texto("2026"), Aceito},
    {Tabela::Contrato, "Exercicio", texto(""), Aceito},
    {Tabela::Contrato, "Exercicio", nulo(), Aceito},
    {Tabela::Contrato, "Exercicio", texto("abcd"), Aviso},
    {Tabela::Contrato, "Exercicio", texto("26"), Aviso},
    {Tabela::Contrato, "FonteRecurso", texto("VINCULADO"), Aceito},
    {Tabela::Contrato, "FonteRecurso", texto("NÃO VINCULAD"), Aceito},
    {Tabela::Contrato, "FonteRecurso", texto("NAO VINCULADO"), Aceito},
    {Tabela::Contrato, "FonteRecurso", texto("vinculado"), Aviso},
    {Tabela::Contrato, "FonteRecurso", texto("NAO VINCULAD"), Aviso},
    {Tabela::Contrato, "FonteRecurso", texto(""), Aviso},
    {Tabela::Contrato, "FonteRecurso", texto("QUALQUER"), Aviso},
    {Tabela::Contrato, "NumeroContrato", QString(31, QLatin1Char('9')), Aviso},
    {Tabela::ItensContrato, "ValorDocumento", qint64(0), Aceito},
    {Tabela::ItensContrato, "ValorDocumento", qint64(9999999999999), Aceito},
    {Tabela::ItensContrato, "ValorDocumento", qint64(10000000000000), Aviso},
    {Tabela::ItensContrato, "ValorDocumento", qint64(-5), Aviso},
    {Tabela::ItensContrato, "ValorDocumento", nulo(), Aviso},
    {Tabela::ItensContrato, "ValorDocumento", texto("abc"), Recusado},
    {Tabela::ItensContrato, "ValorDocumento", texto("1.234,56"), Recusado},
    {Tabela::ItensContrato, "ValorDocumento", 1e300, Recusado},
    {Tabela::ItensContrato, "ValorDocumento", 12.5, Recusado},
    {Tabela::ItensContrato, "DataVencimento", texto("2026-02-28"), Aceito},
    {Tabela::ItensContrato, "DataVencimento", nulo(), Aceito},
    {Tabela::ItensContrato, "DataVencimento", texto("2024-02-29"), Aceito},
    {Tabela::ItensContrato, "DataVencimento", texto(""), Aviso},
    {Tabela::ItensContrato, "DataVencimento", texto("2026-02-31"), Recusado},
    {Tabela::ItensContrato, "DataVencimento", texto("2026-02-29"), Recusado},
    {Tabela::ItensContrato, "DataVencimento", texto("10/02/2026"), Recusado},
    {Tabela::ItensContrato, "DataVencimento", texto("2026-2-10"), Recusado},
    {Tabela::ItensContrato, "DataVencimento", texto("lixo"), Recusado},
    {Tabela::ItensContrato, "DataVencimento", texto("0000-01-01"), Recusado},
    {Tabela::ItensContrato, "DataVencimento", qint64(12345), Recusado},
    {Tabela::ItensContrato, "DataVencimento", QByteArray("2026-02-10"), Recusado},
    {Tabela::ItensContrato, "DataPagamento", texto("1900-12-31"), Aviso},
    {Tabela::ItensContrato, "DataPagamento", texto("0202-03-15"), Aviso},
    {Tabela::ItensContrato, "DataPagamento", texto("1901-01-01"), Aceito},
    {Tabela::ItensContrato, "CnpjCpf", texto("11222333000181"), Aceito},
    {Tabela::ItensContrato, "CnpjCpf", texto("52998224725"), Aceito},
    {Tabela::ItensContrato, "CnpjCpf", texto("99999999999999"), Aceito},
    {Tabela::ItensContrato, "CnpjCpf", texto("11.222.333/0001-81"), Aviso},
    {Tabela::ItensContrato, "CnpjCpf", texto("11222333000182"), Aviso, true},
    {Tabela::ItensContrato, "CnpjCpf", texto("١١٢٢٢٣٣٣٠٠٠١٨١"), Aviso},
    {Tabela::ItensContrato, "CnpjCpf", texto(""), Aviso},
    {Tabela::ItensContrato, "CnpjCpf", nulo(), Aviso},
    {Tabela::ItensContrato, "Fornecedor", QString(60, QLatin1Char('F')), Aceito},
    {Tabela::ItensContrato, "Fornecedor", QString(61, QLatin1Char('F')), Aviso},
    {Tabela::ItensContrato, "TextoJustificativa", QString(65535, QLatin1Char('J')), Aceito},
    {Tabela::ItensContrato, "TextoJustificativa", QString(65536, QLatin1Char('J')), Aviso},
};

// Labels a failure with the column and at most 40 characters of the value, so the 65536-character
// cases do not flood the output.
std::string descreve(const Caso &c)
{
    return std::string(c.coluna) + " " + c.valor.toString().left(40).toStdString();
}

} // namespace

TEST(RegrasValores, CadaColunaRecusaSoOMalFormadoEAvisaDoIncomum)
{
    for (const Caso &c : Casos) {
        // Both checks run on every case. A refused value must not also warn, and a warned value
        // must not be refused.
        const QString recusa = regras::recusaDoValor(c.tabela, QString::fromLatin1(c.coluna), c.valor);
        const QString aviso = regras::avisoDoValor(c.tabela, QString::fromLatin1(c.coluna), c.valor);
        EXPECT_EQ(!recusa.isEmpty(), c.juizo == Recusado) << descreve(c) << ": " << recusa.toStdString();
        EXPECT_EQ(!aviso.isEmpty(), c.juizo == Aviso) << descreve(c) << ": " << aviso.toStdString();
    }
}

TEST(RegrasValores, OBancoTestaAMesmaRegra)
{
    // The CHECK condition of each column, run by the engine on the same value, agrees with the
    // rule, and so does the condition that finds the odd values, except where the rule goes
    // further than SQL can.
    PastaTeste pasta;
    // The main database opened in the test folder supplies the engine that evaluates the SQL
    // conditions.
    auto b = pasta.abrePrincipal();
    for (const Caso &c : Casos) {
        // The SQL conditions are looked up by the column's position in regras::colunas, not by
        // name, so the name is turned into its index first.
        const int coluna = int(regras::colunas(c.tabela).indexOf(QString::fromLatin1(c.coluna)));
        ASSERT_GE(coluna, 0) << c.coluna;
        // The value is bound as a one-row derived table whose column carries the tested column's
        // name, so each condition can refer to it as it would in the real table. coalesce turns a
        // NULL result into 0, so a condition must decide null inputs itself; for example, a null
        // UnidadeGestora is accepted while a null CodigoOrgao is refused.
        const auto r = b->consulta(QStringLiteral("SELECT coalesce((%1), 0) AS ok, coalesce((%2), 0) AS comum FROM (SELECT ? AS %3)")
                                       .arg(regras::condicaoSql(c.tabela, coluna),
                                            regras::condicaoSemAvisoSql(c.tabela, coluna), QString::fromLatin1(c.coluna)),
                                   {c.valor});
        const bool aceito = r.inteiro(0, QStringLiteral("ok")) != 0;
        // soNoCodigo cases are refused only by the code and pass the engine, such as a name
        // holding a NUL character.
        EXPECT_EQ(aceito, c.juizo != Recusado || c.soNoCodigo) << descreve(c);
        // The warning condition is compared only for values the rule does not refuse.
        if (c.juizo != Recusado) {
            const bool comum = r.inteiro(0, QStringLiteral("comum")) != 0;
            // For a soNoCodigo warning, such as the CnpjCpf whose last digit differs, SQL still
            // sees a common value, because the check digits are tested only in code.
            EXPECT_EQ(comum, c.juizo == Aceito || c.soNoCodigo) << descreve(c);
        }
    }
}

TEST(RegrasValores, LinhaInteira)
{
    const QVariantList orgao{qint64(7), QStringLiteral("CÂMARA"), QVariant()};
    // confereLinha gives an empty result for a row with no refused value, so it reads as false
    // here.
    EXPECT_FALSE(regras::confereLinha(Tabela::Orgao, orgao));
    EXPECT_TRUE(regras::avisosDaLinha(Tabela::Orgao, orgao).isEmpty());
    const QVariantList contrato{qint64(1), qint64(7), QStringLiteral("CT"), QStringLiteral("26"), QStringLiteral("3"),
                                QStringLiteral("VINCULADO")};
    EXPECT_FALSE(regras::confereLinha(Tabela::Contrato, contrato));
    // Exercicio "26" and Semestre "3" are both odd, and the warnings come back in that order, one
    // for each column.
    const auto avisos = regras::avisosDaLinha(Tabela::Contrato, contrato);
    ASSERT_EQ(avisos.size(), 2);   // every odd column, not only the first
    EXPECT_EQ(avisos[0].coluna, "Exercicio");
    EXPECT_EQ(avisos[1].coluna, "Semestre");
    // A semester given as bytes instead of text is refused, and the result names the refused
    // column.
    const auto r = regras::confereLinha(Tabela::Contrato, {qint64(1), qint64(7), QStringLiteral("CT"),
                                                           QStringLiteral("2026"), QByteArray("1"),
                                                           QStringLiteral("VINCULADO")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->coluna, "Semestre");
    // A row with fewer values than the table has columns is refused.
    EXPECT_TRUE(regras::confereLinha(Tabela::Orgao, {qint64(7)}));   // columns missing
}

TEST(RegrasValores, FonteNormalizada)
{
    // "na", a combining tilde, then "o vinculado": it must normalise the same as the composed "não
    // vinculado".
    const QString decomposta = QStringLiteral("na") + QChar(0x0303) + QStringLiteral("o vinculado");
    // Each pair is a written source and the form stored for it. Sources are trimmed and
    // uppercased, and the accented or hyphenated "not linked" spellings become "NÃO VINCULAD",
    // while the unaccented "NAO VINCULADO" is kept as written.
    const std::pair<QString, QString> casos[] = {
        {"vinculado", "VINCULADO"},          {" VINCULADO ", "VINCULADO"},   {"NAO VINCULADO", "NAO VINCULADO"},
        {"NÃO VINCULADO", "NÃO VINCULAD"},   {"NAO VINCULAD", "NÃO VINCULAD"}, {"não-vinculado", "NÃO VINCULAD"},
        {decomposta, "NÃO VINCULAD"},        {"próprio", "PRÓPRIO"},
    };
    for (const auto &[escrita, guardada] : casos)
        EXPECT_EQ(regras::normalizaFonte(escrita), guardada) << escrita.toStdString();
}

// Two exigibilidades of a body are the same when every value is, read as a number where it is
// one, in either case, and the source of funds by its meaning.
TEST(RegrasValores, MesmaExigibilidade)
{
    // "ac", a combining cedilla, "a", a combining tilde, then "o": it must match the composed
    // "AÇÃO".
    const QString decomposta =
        QStringLiteral("ac") + QChar(0x0327) + QStringLiteral("a") + QChar(0x0303) + QStringLiteral("o");
    const struct {
        regras::ValoresDaExigibilidade a, b;
        bool mesma;
    } casos[] = {
        {{"1", "2026", "VINCULADO", "0012"}, {"1", "2026", "VINCULADO", "12"}, true},
        {{"1", "2026", "VINCULADO", "ct-1"}, {"1", "2026", "VINCULADO", "CT-1"}, true},
        {{"1", "2026", "VINCULADO", " 7 "}, {"1", "2026", "VINCULADO", "7"}, true},
        {{" 1", "2026 ", "VINCULADO", "7"}, {"1", "2026", "VINCULADO", "7"}, true},
        {{"1", "2026", "VINCULADO", "1ºA"}, {"1", "2026", "VINCULADO", "1ºa"}, true},
        {{"1", "2026", "VINCULADO", "ação"}, {"1", "2026", "VINCULADO", "AÇÃO"}, true},
        {{"1", "2026", "VINCULADO", decomposta}, {"1", "2026", "VINCULADO", "AÇÃO"}, true},
        {{"1", "2026", "VINCULADO", "7"}, {"1", "02026", "VINCULADO", "7"}, true},
        {{"1", "2026", "VINCULADO", "0"}, {"1", "2026", "VINCULADO", "000"}, true},
        {{"1", "2026", "NÃO VINCULADO", "3000"}, {"1", "2026", "NAO VINCULADO", "3000"}, true},
        {{"1", "2026", "NÃO VINCULAD", "3000"}, {"1", "2026", "não-vinculado", "3000"}, true},
        {{"1", "2026", "vinculado ", "3000"}, {"1", "2026", "VINCULADO", "3000"}, true},
        // Not linked is anything else, an unknown spelling or none.
        {{"1", "2026", "PROPRIO", "3000"}, {"1", "2026", "", "3000"}, true},
        {{"1", "2026", "NÃO VINCULADO", "3000"}, {"1", "2026", "VINCULADO", "3000"}, false},
        {{"1", "2026", "VINCULADO", "CT-1"}, {"2", "2026", "VINCULADO", "CT-1"}, false},
        {{"1", "2026", "VINCULADO", "CT-1"}, {"1", "2025", "VINCULADO", "CT-1"}, false},
        {{"1", "2026", "VINCULADO", "0"}, {"1", "2026", "VINCULADO", ""}, false},
        // Only a value made of digits alone is a number.
        {{"1", "2026", "VINCULADO", "0012A"}, {"1", "2026", "VINCULADO", "12A"}, false},
        {{"1", "2026", "VINCULADO", "1 2"}, {"1", "2026", "VINCULADO", "12"}, false},
        // The values never run into one another.
        {{"1", "20", "VINCULADO", "7"}, {"12", "0", "VINCULADO", "7"}, false},
    };
    // The key and mesmaExigibilidade must agree on every case, so equal keys can stand for the
    // comparison.
    auto chave = [](const regras::ValoresDaExigibilidade &v) {
        return regras::chaveDaExigibilidade(v.semestre, v.exercicio, v.fonteRecurso, v.numeroContrato);
    };
    for (const auto &c : casos) {
        // Labels a failure with both contract numbers, both sources, and each side's semester and
        // year run together.
        const std::string caso = (c.a.numeroContrato + '/' + c.b.numeroContrato + ' ' + c.a.fonteRecurso + '/'
                                  + c.b.fonteRecurso + ' ' + c.a.semestre + c.a.exercicio + '/' + c.b.semestre
                                  + c.b.exercicio)
                                     .toStdString();
        // The last case shows why the key keeps its values apart: "1" + "20" and "12" + "0" would
        // both read "120" if simply joined.
        EXPECT_EQ(chave(c.a) == chave(c.b), c.mesma) << caso;
        EXPECT_EQ(regras::mesmaExigibilidade(c.a, c.b), c.mesma) << caso;
    }
}

// A CSV cell a spreadsheet takes as the text it is: never a formula, quoted where it must be.
TEST(CelulaCsv, NuncaComecaUmaFormula)
{
    const struct {
        const char *texto, *celula;
    } casos[] = {
        {"PREFEITURA", "PREFEITURA"},
        {"=HYPERLINK(\"http://x\";\"a\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"a\"\")\""},
        {"+SOMA(1,2)", "\"'+SOMA(1,2)\""},
        {"-3+4", "'-3+4"},
        {"-1.234,56", "\"-1.234,56\""},   // a number stays a number (quoted for its comma)
        {"-5", "-5"},
        {"-1E3", "'-1E3"},
        {"@A1", "'@A1"},
        {"\tX", "'\tX"},
        {"\rX", "' X"},
        {"A=B", "A=B"},
        {"CÂMARA; \"CENTRO\"", "\"CÂMARA; \"\"CENTRO\"\"\""},
        {"DUAS\r\nLINHAS\nTRÊS", "DUAS LINHAS TRÊS"},
        {"", ""},
    };
    // With ",;" both comma and semicolon force quotes. A leading =, +, @ or tab gets an
    // apostrophe, as does a leading minus unless the rest reads as a number ("-5" stays, "-3+4"
    // does not). Line breaks become spaces.
    for (const auto &c : casos)
        EXPECT_EQ(regras::celulaCsv(QString::fromUtf8(c.texto), u",;"), QString::fromUtf8(c.celula)) << c.texto;
    // With ';' alone as the separator, a comma needs no quotes.
    EXPECT_EQ(regras::celulaCsv(QStringLiteral("A,B"), u";"), QStringLiteral("A,B"));
}
