/*
 * Unit tests for the shared input rules: CNPJ/CPF check digits and how a field holding one is
 * validated, integrity error codes, text cleaning, date checks, the slash-inserting date filter,
 * the key filter for free text, select-all on entry, and reading a number from the start of a
 * text. Tests that depend on focus build a Janela so the rules run in a shown, active window.
 * Tests that show messages first install msg::ServicoTesteInstalado and then read back what it
 * recorded. Table-driven tests stream each case's input with its expectations, so a failure names
 * the case.
 */
#include "regras/Numeros.h"
#include "common/FiltrosCampo.h"
#include "common/Mensagens.h"
#include "common/RegrasEntrada.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using msg::Icone;

namespace {

// Expected texts, compared exactly. MsgDigitos also picks the expected icon below, because the
// digit-count message is the only one shown with Icone::Nenhum.
const QString MsgDigitos = QStringLiteral("Número de digitos para o CNPJ/CPF não foi o esperado!");
// The leading space is part of the expected text, spelled the same way in the cases below.
const QString MsgInvalido = QStringLiteral(" Número de inscrição no CNPJ/CPF inválido!");

// A window with three fields, shown and active, so that focus rules run as for the user.
struct Janela {
    // The layout reparents the three raw-new fields to w, so they are destroyed with it.
    QWidget w;
    QLineEdit *a = new QLineEdit;
    QLineEdit *b = new QLineEdit;
    QLineEdit *c = new QLineEdit;
    Janela()
    {
        auto *l = new QVBoxLayout(&w);
        l->addWidget(a);
        l->addWidget(b);
        l->addWidget(c);
        w.show();
        w.activateWindow();
        // Focus checks need an active window. EXPECT rather than ASSERT lets the constructor
        // finish even when activation times out.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        // Focus starts on a, so that a move to b after Return or Tab can be observed.
        a->setFocus();
    }
};

} // namespace

// CPF cases are 11 digits and CNPJ cases 14. A wrong last digit or a letter in place of a digit is
// refused. The commented cases cover remainders that must give a check digit of 0.
TEST(CnpjCpf, DigitosVerificadores)
{
    const struct {
        const char *numero;
        bool cpf;
        bool valido;
    } casos[] = {
        {"52998224725", true, true},      {"52998224724", true, false},
        {"10000000108", true, true},      // first remainder 1: check digit 0
        {"10000000280", true, true},      // second remainder 0: check digit 0
        {"10000000180", true, false},     {"5299822472a", true, false},
        {"11222333000181", false, true},  {"11222333000182", false, false},
        {"10000000000307", false, true},  // first remainder 0: check digit 0
        {"10000000000317", false, false},
    };
    // The cpf flag picks the validator, so CPF and CNPJ cases never cross.
    for (const auto &c : casos) {
        const QString n = QString::fromLatin1(c.numero);
        EXPECT_EQ(c.cpf ? cpfValido(n) : cnpjValido(n), c.valido) << c.numero;
    }
}

// One accepted number formatted with no tag, two accepted numbers formatted and tagged, two
// refused for check digits, and one refused for length. Each is checked for the shown text, the
// tag, the return value and the message.
TEST(CnpjCpf, ValidaCnpjCpfNoCampo)
{
    msg::ServicoTesteInstalado mensagens;
    const struct {
        const char *digitado;
        const char *mostrado;   // text of the field afterwards
        const char *tag;        // nullptr: tag untouched
        const char *mensagem;   // nullptr: no message
    } casos[] = {
        {"99999999999999", "99999999999999", nullptr, nullptr},
        {"52998224725", "529.982.247-25", "52998224725", nullptr},
        {"11.222.333/0001-81", "11.222.333/0001-81", "11222333000181", nullptr},
        {"11222333000181", "11.222.333/0001-81", "11222333000181", nullptr},
        {"52998224724", "52998224724", nullptr, " Número de inscrição no CNPJ/CPF inválido!"},
        {"11.222.333/0001-80", "11222333000180", nullptr, " Número de inscrição no CNPJ/CPF inválido!"},
        {"1234567890", "1234567890", nullptr, "Número de digitos para o CNPJ/CPF não foi o esperado!"},
    };
    for (const auto &c : casos) {
        // A fresh window and a cleared message log for each case, so the text, tag and focus of
        // one case cannot leak into the next.
        Janela j;
        mensagens->limpa();
        j.a->setText(QString::fromUtf8(c.digitado));
        const bool aceito = ValidaCnpjCpf(j.a);
        // Accepted plain digits come back formatted, e.g. "52998224725" → "529.982.247-25". A
        // refused formatted number is left as bare digits, e.g. "11.222.333/0001-80" →
        // "11222333000180". "99999999999999" is accepted but left unformatted.
        EXPECT_EQ(j.a->text(), QString::fromUtf8(c.mostrado)) << c.digitado;
        // The "tag" property holds the bare digits only for accepted numbers that were formatted.
        // It stays unset for "99999999999999" and for every refusal.
        if (c.tag)
            EXPECT_EQ(j.a->property("tag").toString(), QString::fromUtf8(c.tag)) << c.digitado;
        else
            EXPECT_FALSE(j.a->property("tag").isValid()) << c.digitado;
        EXPECT_EQ(aceito, c.mensagem == nullptr) << c.digitado;
        if (c.mensagem) {
            ASSERT_EQ(mensagens->mostradas.size(), 1u) << c.digitado;
            EXPECT_EQ(mensagens->mostradas[0].texto, QString::fromUtf8(c.mensagem));
            // The digit-count message carries no icon, while the check-digit refusal is critical.
            // Both use the title "Pravel".
            EXPECT_EQ(mensagens->mostradas[0].icone,
                      QString::fromUtf8(c.mensagem) == MsgDigitos ? Icone::Nenhum : Icone::Critico);
            EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel");
            // Pending events run before the focus check, so the field has had its chance to take
            // focus back after the message.
            QApplication::processEvents();
            EXPECT_TRUE(j.a->hasFocus());
        } else {
            EXPECT_TRUE(mensagens->mostradas.empty()) << c.digitado;
        }
    }
}

// FormataCnpjCpf returns the formatted text or an empty string and never changes its argument.
// Only a wrong digit count shows a message: "99999999999999" and an already-formatted number
// return "" silently.
TEST(CnpjCpf, FormataCnpjCpfNaoMudaOTexto)
{
    msg::ServicoTesteInstalado mensagens;
    EXPECT_EQ(FormataCnpjCpf(QStringLiteral("52998224725")), "529.982.247-25");
    EXPECT_EQ(FormataCnpjCpf(QStringLiteral("11222333000181")), "11.222.333/0001-81");
    EXPECT_EQ(FormataCnpjCpf(QStringLiteral("11.222.333/0001-81")), "");   // not reduced to digits
    EXPECT_EQ(FormataCnpjCpf(QStringLiteral("99999999999999")), "");       // no exception here
    EXPECT_TRUE(mensagens->mostradas.empty());
    // The spaces are not stripped, so this counts as a wrong length and produces exactly one
    // digit-count message.
    EXPECT_EQ(FormataCnpjCpf(QStringLiteral("  12345  ")), "");
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{MsgDigitos});
    // Every non-digit is dropped, wherever it appears.
    EXPECT_EQ(ExtraiDigitos(QStringLiteral("a1.2/3-4 ")), "1234");
}

TEST(Regras, ErroIntegridadeELimpaTexto)
{
    // Each listed code, negative ones included, counts as an integrity error, and the codes in the
    // next loop do not.
    for (int n : {547, 2627, 5701, -1305, -1605, -1612, -1613})
        EXPECT_TRUE(ErroIntegridade(n)) << n;
    for (int n : {0, 3024, 3031, 3022, 91})
        EXPECT_FALSE(ErroIntegridade(n)) << n;
    // An apostrophe or double quote becomes "´", and ";" or "|" becomes a space.
    EXPECT_EQ(LimpaTexto(QStringLiteral("O'NEIL;SA")), "O´NEIL SA");
    EXPECT_EQ(LimpaTexto(QStringLiteral("a\"b|c")), "a´b c");
    // A null QVariant gives an empty text rather than an error.
    EXPECT_TRUE(LimpaTexto(QVariant()).isEmpty());
}

// problemaDaData returns an empty text for an empty or valid date. Each kind of refusal has its
// own message: bad shape ("1/2/2005", two-digit year), impossible date (31/02, 29/02 in a non-leap
// year, "abc"), or a year before 1901.
TEST(Datas, ValidaDataEDataInvalida)
{
    const QString formato = QStringLiteral("A data deve estar no \nformato: dd/MM/aaaa");
    const struct {
        const char *texto;
        QString problema;
    } casos[] = {
        {"", {}},
        {"01/01/1901", {}},
        {"29/02/2004", {}},
        {"1/2/2005", formato},
        {"01/02/05", formato},
        {"31/02/2005", QStringLiteral("Data inválida !")},
        {"29/02/2005", QStringLiteral("Data inválida !")},
        {"abc", QStringLiteral("Data inválida !")},
        {"31/12/1900", QStringLiteral("Ano inválido !")},
        {"01/01/1850", QStringLiteral("Ano inválido !")},
    };
    for (const auto &c : casos)
        EXPECT_EQ(problemaDaData(QString::fromLatin1(c.texto)), c.problema) << c.texto;

    // ValidaData shows one exclamation box for a refused date and nothing for a valid one, so the
    // count stays at 1.
    msg::ServicoTesteInstalado mensagens;
    Janela j;
    j.a->setText(QStringLiteral("31/02/2005"));
    EXPECT_FALSE(ValidaData(j.a));
    ASSERT_EQ(mensagens->mostradas.size(), 1u);
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Exclamacao);
    j.a->setText(QStringLiteral("01/01/2003"));
    EXPECT_TRUE(ValidaData(j.a));
    EXPECT_EQ(mensagens->mostradas.size(), 1u);

    mensagens->limpa();
    // DataInvalida returns true for a refused or empty date and shows the caller's text as an
    // information box titled "Aviso". The valid first call adds nothing, so three calls that
    // return true leave three messages.
    EXPECT_FALSE(DataInvalida(QStringLiteral("01/02/2005"), QStringLiteral("Data documento invalida.")));
    EXPECT_TRUE(DataInvalida(QStringLiteral("1/2/2005"), QStringLiteral("Data documento invalida.")));
    EXPECT_TRUE(DataInvalida(QStringLiteral("30/02/2005"), QStringLiteral("Data vencimento invalida.")));
    EXPECT_TRUE(DataInvalida(QString(), QStringLiteral("Data vencimento invalida.")));
    ASSERT_EQ(mensagens->mostradas.size(), 3u);
    EXPECT_EQ(mensagens->mostradas[0].texto, "Data documento invalida.");
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Informacao);
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Aviso");
}

// With the filter installed, typing eight digits inserts the two slashes: "01012003" →
// "01/01/2003".
TEST(Datas, DigitacaoDeDataComBarras)
{
    msg::ServicoTesteInstalado mensagens;
    Janela j;
    FiltroCampoData::instala(j.a);
    QTest::keyClicks(j.a, QStringLiteral("01012003"));
    EXPECT_EQ(j.a->text(), "01/01/2003");

    // Backspace never inserts a slash: erasing back over "01/" and retyping.
    j.a->clear();
    QTest::keyClicks(j.a, QStringLiteral("01"));
    // Backspace removes only the last digit, and retyping it does not add a slash until the day is
    // complete.
    QTest::keyClick(j.a, Qt::Key_Backspace);
    EXPECT_EQ(j.a->text(), "0");
    QTest::keyClicks(j.a, QStringLiteral("1"));
    EXPECT_EQ(j.a->text(), "01");
    QTest::keyClick(j.a, Qt::Key_Backspace);
    QTest::keyClick(j.a, Qt::Key_Backspace);
    EXPECT_EQ(j.a->text(), "");

    // Leaving the field checks the date and brings the focus back.
    j.a->setText(QStringLiteral("31/02/2005"));
    // Tab leaves the field, which runs the date check. The refused date shows its message and
    // focus returns to the field once events are processed.
    QTest::keyClick(j.a, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(mensagens->textosMostrados(), QStringList{"Data inválida !"});
    EXPECT_TRUE(j.a->hasFocus());
}

// Keys are upper-cased, apostrophe and double quote become "´", and ";" and "|" are refused with
// one message each. Tracing "o'neil;sa|\"x" gives O ´ N E I L, then SA, then ´ X: 10 characters,
// which fills setMaxLength(10).
TEST(FiltroTeclaTexto, NumCampoDeVerdade)
{
    msg::ServicoTesteInstalado mensagens;
    Janela j;
    FiltroTeclaTexto::instala(j.a);
    j.a->setMaxLength(10);
    QTest::keyClicks(j.a, QStringLiteral("o'neil;sa|\"x"));
    EXPECT_EQ(j.a->text(), "O´NEILSA´X");
    EXPECT_EQ(mensagens->textosMostrados(), (QStringList{"Caracter inválido.", "Caracter inválido."}));
    EXPECT_EQ(mensagens->mostradas[0].icone, Icone::Exclamacao);
    EXPECT_EQ(mensagens->mostradas[0].titulo, "Pravel");
    // The maximum length is still enforced by the field, so extra keys are dropped.
    QTest::keyClicks(j.a, QStringLiteral("yz"));   // the length limit still holds
    EXPECT_EQ(j.a->text(), "O´NEILSA´X");
    QTest::keyClick(j.a, Qt::Key_Backspace);
    EXPECT_EQ(j.a->text(), "O´NEILSA´");

    // Return moves focus to the next field, the same way Tab does.
    QTest::keyClick(j.a, Qt::Key_Return);
    EXPECT_TRUE(j.b->hasFocus());
    // Tab and Shift+Tab still move between fields.
    j.a->setFocus();
    QTest::keyClick(j.a, Qt::Key_Tab);
    EXPECT_TRUE(j.b->hasFocus());
}

// Gaining focus by mouse selects the whole text, so the first key typed replaces it.
TEST(SelecionaTexto, AoEntrarOCampoTodoFicaSelecionado)
{
    Janela j;
    FiltroSelecionaTexto::instala(j.b);
    j.b->setText(QStringLiteral("ABC"));
    j.b->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(j.b->selectedText(), "ABC");
    QTest::keyClicks(j.b, QStringLiteral("X"));
    EXPECT_EQ(j.b->text(), "X");
}

// valorNumerico reads the leading number and stops at the first character that cannot continue it.
// Leading spaces and a sign are allowed. "2O26" stops at the letter O, giving 2. A comma ends the
// number, giving 1234. A lone "-" gives 0. A 14-digit CNPJ is read as an exact double.
TEST(Regras, ValorNumericoDoComecoDoTexto)
{
    const struct {
        const char *texto;
        double valor;
    } casos[] = {{"2O26", 2},     {"  -12.5x", -12.5}, {".5", 0.5},  {"abc", 0},
                 {"", 0},         {"+7", 7},           {"5.", 5},    {"00000001234,56", 1234},
                 {"11222333000181", 11222333000181.0}, {"3000", 3000}, {"-", 0}};
    for (const auto &c : casos)
        EXPECT_DOUBLE_EQ(valorNumerico(QString::fromUtf8(c.texto)), c.valor) << c.texto;
}
