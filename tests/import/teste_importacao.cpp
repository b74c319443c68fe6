/*
 * Checks that the import of fixed-width text files keeps one set of rules in both its stages, the
 * check (verificaArquivo) and the writing (grava). Helper functions build record lines by putting
 * values into column ranges: type 1 for a body (órgão), type 2 for an exigibilidade and type 3 for
 * a document. The fixture writes these lines as files in its PastaTeste folder. A file is checked
 * first, and the Resultado's codificacao and resumo can then be passed to grava, which refuses a
 * file changed since its check. Most cases write into a fresh PastaTeste database, so each one
 * starts empty.
 */
#include "support/Apoio.h"
#include "support/PastaTeste.h"

#include "import/Gravacao.h"
#include "import/LeitorTexto.h"
#include "import/Verificacao.h"
#include "store/Banco.h"
#include "store/Esquema.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace importacao;
using teste::conta;

namespace {

// Writes `valor` into columns `de`–`ate` of `linha`, left-aligned, padding with blanks.
void poe(QString &linha, int de, int ate, const QString &valor)
{
    // Pads the line with blanks up to column `ate`, so the replace below always has its whole
    // range to overwrite. For example, with l = "1" and poe(l, 2, 11, "123"), the size is 1 and 10
    // blanks are added.
    if (linha.size() < ate)
        linha += QString(ate - linha.size(), QLatin1Char(' '));
    // Columns are 1-based, so the field starts at index de - 1 and is ate - de + 1 characters
    // wide. leftJustified with truncate set pads a short value with blanks and cuts a long one to
    // the field's width, so a field never spills into the next. "123" in columns 2–11 becomes
    // "123" followed by seven blanks.
    linha.replace(de - 1, ate - de + 1, valor.leftJustified(ate - de + 1, QLatin1Char(' '), true));
}

// Builds a type 1 record: the UG goes in columns 2–11 and the name in 12–71, so the line is always
// 71 characters long.
QString orgao(const QString &ug, const QString &nome)
{
    QString l = QStringLiteral("1");
    poe(l, 2, 11, ug);
    poe(l, 12, 71, nome);
    return l;
}

// Builds a type 2 record: the semester in column 2, the year in 3–6, the source of funds in 7–20
// and the number in 21–50, for a line of 50 characters.
QString exigibilidade(const QString &semestre, const QString &ano, const QString &fonte, const QString &numero)
{
    QString l = QStringLiteral("2");
    poe(l, 2, 2, semestre);
    poe(l, 3, 6, ano);
    poe(l, 7, 20, fonte);
    poe(l, 21, 50, numero);
    return l;
}

// A valid document line; `muda` replaces fields by their first column.
QString documento(const QMap<int, QString> &muda = {}, int corta = 0)
{
    // Each field's column range and its default value. With the defaults, the line passes the
    // check and is written as one document. A blank default still takes its columns, so the fields
    // after it stay in place.
    const struct {
        int de, ate;
        const char *valor;
    } campos[] = {
        {2, 10, "C"},          {11, 40, "P-1"},          {41, 100, "FORNECEDOR"}, {101, 114, "11222333000181"},
        {115, 126, "NOTA FISCAL"}, {127, 142, "NF-1"},   {143, 152, "01/02/2026"}, {153, 166, "00000001234,56"},
        {167, 176, "10/02/2026"}, {177, 186, "15/02/2026"}, {187, 189, ""},       {190, 198, ""},
        {199, 205, "1"},          {206, 235, "JOSE"},     {236, 238, "NAO"},       {239, 248, ""},
        {249, 260, ""},
    };
    // Column 1 holds the record type. The fields are filled in ascending order, so each call to
    // poe only extends the line, which ends at column 260.
    QString l = QStringLiteral("3");
    for (const auto &c : campos)
        poe(l, c.de, c.ate, muda.value(c.de, QString::fromUtf8(c.valor)));
    // corta keeps only the first `corta` characters, and 0 keeps the whole line. For example, 152
    // ends the line just before the amount at 153–166, so the amount and every later field are
    // missing; 205 drops everything from column 206 onward.
    return corta ? l.left(corta) : l;
}

// The text in Windows-1252: Latin-1, and the typographic signs an editor on Windows writes in
// 0x80–0x9F, which Latin-1 has not.
QByteArray emWindows1252(const QString &texto)
{
    // Builds the bytes one character at a time: seven typographic signs get their Windows-1252
    // byte, and any other character is written as its own code.
    QByteArray b;
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case 0x20AC: b += '\x80'; break;   // €
        case 0x2018: b += '\x91'; break;   // ‘
        case 0x2019: b += '\x92'; break;   // ’
        case 0x201C: b += '\x93'; break;   // “
        case 0x201D: b += '\x94'; break;   // ”
        case 0x2013: b += '\x96'; break;   // –
        case 0x2014: b += '\x97'; break;   // —
        default:
            // Below 0x100 a code is the same byte in Latin-1 and Windows-1252. Anything higher and
            // outside the table marks the test as failed, and only its low eight bits are written.
            EXPECT_LT(c.unicode(), 0x100) << "sem forma em Windows-1252";
            b += char(c.unicode());
        }
    }
    return b;
}

// One line of each record type with the default document. It passes the check, and writing it adds
// one body, one exigibilidade and one document, as Contagem1 in LinhaDeComando reports.
QStringList arquivoValido()
{
    return {orgao("123", "PREFEITURA"), exigibilidade("1", "2026", "VINCULADO", "CT-1"), documento()};
}

} // namespace

// Each test gets its own PastaTeste. The imported files are written into its folder, the
// justification files sit beside them, and abrePrincipal opens the database of that same folder.
class Importacao : public ::testing::Test {
protected:
    // Writes the lines as a file in the test folder (CR LF, UTF-8 unless told).
    QString arquivo(const QStringList &linhas, const char *nome = "dados.txt", bool windows1252 = false)
    {
        // Every line ends in CR LF, the last one included. In Windows-1252 mode each line goes
        // through emWindows1252 instead of toUtf8.
        QByteArray bytes;
        for (const QString &l : linhas)
            bytes += (windows1252 ? emWindows1252(l) : l.toUtf8()) + "\r\n";
        // The file name is relative to the fixture's folder, so writing the same name again
        // replaces the earlier file. GravaSoOQueFoiVerificado relies on this to change a file
        // after its check.
        const QString caminho = pasta.caminho(QString::fromLatin1(nome));
        QFile f(caminho);
        // WriteOnly truncates an existing file. The path is returned whether or not the open
        // succeeded.
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return caminho;
    }

    // The messages of a one-file check, as the window would show them.
    QStringList mensagens(const QStringList &linhas)
    {
        // Collects the text of every message of every failure, in order, and leaves out titles and
        // icons. The check is called without its second argument, so it gives the result the
        // window would show.
        const auto r = verificaArquivo(arquivo(linhas));
        QStringList m;
        for (const auto &f : r.falhas)
            for (const auto &x : f.mensagens)
                m << x.texto;
        return m;
    }

    // The folder that holds the test files and the database that the fixture's own writings and
    // command-line runs use.
    PastaTeste pasta;
};

TEST_F(Importacao, CadaMensagemDaVerificacao)
{
    // A valid exigibilidade, placed before each document case so that the document has the record
    // it must follow.
    const QString ok3 = exigibilidade("1", "2026", "VINCULADO", "CT-1");
    // The UG cases include texts a number parser could take as a value (nan, inf, 1.234). Each
    // gets the same refusal as 12A.
    const struct {
        const char *caso;
        QString linha;
        QStringList esperado;   // the messages, in order; the line is always line 3
    } casos[] = {
        {"UG não numérica", orgao("12A", "X"), {"Código da UG incorreto. Verificar linha \r\n3"}},
        {"UG nan", orgao("nan", "X"), {"Código da UG incorreto. Verificar linha \r\n3"}},
        {"UG inf", orgao("inf", "X"), {"Código da UG incorreto. Verificar linha \r\n3"}},
        {"UG com ponto", orgao("1.234", "X"), {"Código da UG incorreto. Verificar linha \r\n3"}},
        {"nome com NUL", orgao("1", QString("PREFEI") + QChar(0) + "TURA"),
         {"Caractere nulo (NUL) na linha.Verificar linha\r\n3"}},
        {"nome vazio", orgao("123", "  "), {"Nome do Órgão deve ser informado. Verificar linha \r\n3"}},
        {"semestre", exigibilidade("3", "2026", "VINCULADO", "A"), {"Semestre inválido \rVerificar linha\r3"}},
        {"exercício curto", exigibilidade("1", "26", "VINCULADO", "A"), {"Exercício Inválido. Verificar linha \r\n3"}},
        {"exercício com letra", exigibilidade("1", "20X6", "VINCULADO", "A"),
         {"Exercício Inválido. Verificar linha \r\n3"}},
        {"exercício com sinal", exigibilidade("1", "-202", "VINCULADO", "A"),
         {"Exercício Inválido. Verificar linha \r\n3"}},
        {"fonte vazia", exigibilidade("1", "2026", "", "A"),
         {"A fonte de recurso é de preenchimento obrigatório.Verificar linha\r\n3"}},
        {"não vinculado 3001", exigibilidade("1", "2026", "NAO VINCULADO", "3001"),
         {"Indicar a Categoria Econômica (CAE) 3.000 ou 4.000.Verificar linha\r\n3"}},
        {"número vazio", exigibilidade("1", "2026", "VINCULADO", ""),
         {"Essa categoria econômica é de preenchimento obrigatório.Verificar linha\r\n3"}},
        {"repetida com outra caixa", exigibilidade("1", "2026", "vinculado", "ct-1"),
         {" Essa categoria econômica(CAE)já existe.verificar linha\r\n3"}},
        {"tipo de processo", documento({{2, "X"}}), {"(L)icitação, (C)ontrato ou (D)espesa.Verificar linha\r\n3"}},
        {"processo vazio", documento({{11, ""}}),
         {"O número do Processo é de preenchimento obrigatório.Verificar linha\r\n3"}},
        {"fornecedor vazio", documento({{41, ""}}), {"Nome do fornecedor inválido.Verificar linha\r\n3"}},
        {"cnpj com dígito errado", documento({{101, "11222333000182"}}), {"Nome do cnpjcpf inválido.verificar linha\r\n3"}},
        {"cnpj formatado", documento({{101, "11.222.333/000"}}), {"Nome do cnpjcpf inválido.verificar linha\r\n3"}},
        // The valid CNPJ 11222333000181 in Arabic-Indic digits.
        {"cnpj com outros dígitos", documento({{101, "١١٢٢٢٣٣٣٠٠٠١٨١"}}),
         {"Cnpjcpf inválido:  ١١٢٢٢٣٣٣٠٠٠١٨١  (FORNECEDOR) .verificar linha\r\n3"}},
        // 191 read as a number is the CPF 000.000.001-91, but the field itself is too short.
        {"cpf curto", documento({{101, "191"}}),
         {"Número de digitos para o CNPJ/CPF não foi o esperado!", "Cnpjcpf inválido:  191  (FORNECEDOR) .verificar linha\r\n3"}},
        {"data do documento", documento({{143, "1/2/2026"}}),
         {"Data documento invalida.", "Data invalida. Verificar linha \r\nVerificar linha 3"}},
        {"valor ausente", documento({}, 152), {"Valor do documento inválido.Verificar linha\r\n3"}},
        {"vencimento", documento({{167, "31/02/2026"}}),
         {"Data vencimento invalida.", "Data  invalida, favor verifique.\r\nVerificar linha 3"}},
        {"pagamento", documento({{177, "1/2/2026"}}),
         {"Data pagamento invalida.", "Data pagamento invalida, favor verifique.\r\nVerificar linha 3"}},
        {"ordenador ausente", documento({}, 205), {"O ordenador é de preenchimento obrigatório.Verificar linha\r\n3"}},
        {"indicador", documento({{236, "TALVEZ"}}),
         {"O preenchimento do indicador de Justificativas (S)im ou (N)AO é obrigatório.Verificar linha\r\n3"}},
        {"publicação", documento({{236, "SIM"}, {239, "01-02-2026"}, {249, "just.txt"}}),
         {"Data vencimento invalida.", "Data publicação invalida, favor verifique.\r\nVerificar linha 3"}},
        {"justificativa fora da pasta", documento({{236, "SIM"}, {249, "../just.txt"}}),
         {"O nome do arquivo da justificativa não pode indicar outra pasta.Verificar linha\r\n3"}},
        {"justificativa ausente", documento({{236, "SIM"}, {249, "nada.txt"}}),
         {"O arquivo da justificativa não foi encontrado na pasta do arquivo importado.Verificar linha\r\n3"}},
    };
    // The type is read from column 1 of the case's line, which picks the two lines that go before
    // it.
    for (const auto &c : casos) {
        const QChar tipo = c.linha.at(0);
        const QStringList linhas = tipo == '1' ? QStringList{"* comentário", orgao("1", "A"), c.linha}
                                               : QStringList{orgao("1", "A"), ok3, c.linha};
        EXPECT_EQ(mensagens(linhas), c.esperado) << c.caso;
    }
    // The information box of a date comes with its own icon and title.
    const auto r = verificaArquivo(arquivo({orgao("1", "A"), ok3, documento({{143, "1/2/2026"}})}));
    // The document date failure carries two messages. The first is an information box titled
    // "Aviso", and the second is marked critical.
    ASSERT_EQ(r.falhas.size(), 1);
    EXPECT_EQ(r.falhas[0].mensagens[0].titulo, "Aviso");
    EXPECT_EQ(r.falhas[0].mensagens[0].icone, Mensagem::Icone::Informacao);
    EXPECT_EQ(r.falhas[0].mensagens[1].icone, Mensagem::Icone::Critico);
}

// Every form of the amount and of the dates is checked and then written into its own empty
// database. Each form is either stored with the exact value, with or without a warning, or refused
// by both stages.
TEST_F(Importacao, ValorEPagamentoComoEscritosOuRecusados)
{
    // The amount field as people write it: stored as written (the odd with a warning), or the
    // line refused at the check. The check and the writing agree on every form.
    const struct {
        const char *escrito;   // columns 153–166
        // The stored value in cents, or nullopt when the form is refused. For example,
        // "12.345.678,90" gives 1234567890, and "00000000012,5" gives 1250, because a single
        // decimal digit counts as tenths.
        std::optional<qint64> centavos;
        const char *aviso = nullptr;
    } casos[] = {
        {"00000001234,56", 123456},    {"      1.234,56", 123456},   {"12.345.678,90", 1234567890},
        {"       1234,56", 123456},    {"          0,05", 5},        {"00000000000,00", 0},
        {"99.999.999.999,99", std::nullopt},   // longer than the field: cut, "99.999.999.9"
        {"99999999999,99", 9999999999999},
        {"1 234,56", std::nullopt},    {"ABCDEFGHIJK,56", std::nullopt},
        {"-0000001234,56", -123456, "Aviso: linha 3, Valor: valor negativo (-0000001234,56)"},
        {"  -1.234,56", -123456, "Aviso: linha 3, Valor: valor negativo (-1.234,56)"},
        {"0000000012,5X", std::nullopt}, {"00000000012,5", 1250},  {"0000000012,345", std::nullopt},
        {"1.23,00", std::nullopt},     {"1234.567,00", std::nullopt},  {".123,00", std::nullopt},
        {"1.234.56", std::nullopt},    {"          ,50", std::nullopt}, {"--12,00", std::nullopt},
        // Blank: the value the writing has always given it, said.
        {"", 0, "Aviso: linha 3, Valor: valor em branco, importado como 0,00"},
    };
    // The file is written into the fixture's folder under one name, which each case replaces. The
    // database, however, is a new one per case, so the single-row query reads only this case's
    // document.
    for (const auto &c : casos) {
        const QString caminho = arquivo({orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"),
                                         documento({{153, QString::fromUtf8(c.escrito)}})});
        const Resultado r = verificaArquivo(caminho);
        PastaTeste outra;
        auto b = outra.abrePrincipal();
        // An accepted form has no failure and exactly the expected warnings, or none. It is then
        // written without codificacao or resumo, so grava finds the encoding itself and does not
        // compare the file with its check.
        if (c.centavos) {
            EXPECT_TRUE(r.falhas.isEmpty()) << c.escrito;
            ASSERT_EQ(r.avisos.size(), c.aviso ? 1 : 0) << c.escrito;
            if (c.aviso)
                EXPECT_EQ(r.avisos[0].linhaDeAviso(), QString::fromUtf8(c.aviso));
            grava(*b, caminho);
            EXPECT_EQ(b->consulta("SELECT ValorDocumento FROM ItensContrato").inteiro(0, "ValorDocumento"), *c.centavos)
                << c.escrito;
        } else {
            // A refused form shows the amount's message last, after any earlier message of the
            // same failure. grava throws on its own as well, and leaves no document row behind.
            ASSERT_EQ(r.falhas.size(), 1) << c.escrito;
            EXPECT_EQ(r.falhas[0].mensagens.last().texto, "Valor do documento inválido.Verificar linha\r\n3") << c.escrito;
            // Written anyway (as if the file changed after its check), nothing is stored.
            EXPECT_THROW(grava(*b, caminho), ErroGravacao) << c.escrito;
            EXPECT_EQ(conta(*b, "ItensContrato"), 0) << c.escrito;
        }
    }

    // Dates: any real date is stored (before 1901 with a warning); a payment date written as no
    // date is no payment; an unreadable one is refused where a payment is said to have happened
    // and means no payment on a document marked "NAO".
    const struct {
        // Columns to change, keyed by first column as in documento. The QMap iterates in key
        // order, so first() is the lowest column given, and that value labels a failing case.
        QMap<int, QString> campos;
        std::optional<QVariant> pagamento;   // nullopt: refused
        const char *aviso = nullptr;
    } datas[] = {
        {{{177, "02/03/2026"}}, QVariant("2026-03-02")},
        {{{177, ""}}, QVariant()},
        {{{177, "00/00/0000"}}, QVariant(), "Aviso: linha 3, Data de pagamento: data em branco (00/00/0000), importada vazia"},
        {{{177, "  /  /    "}}, QVariant(), "Aviso: linha 3, Data de pagamento: data em branco (/  /), importada vazia"},
        {{{177, "31/12/1900"}}, QVariant("1900-12-31"), "Aviso: linha 3, Data de pagamento: data anterior a 1901 (31/12/1900)"},
        {{{177, "15/03/0202"}}, QVariant("0202-03-15"), "Aviso: linha 3, Data de pagamento: data anterior a 1901 (15/03/0202)"},
        {{{177, "31/02/2026"}}, std::nullopt},
        {{{177, "1/2/2026"}}, std::nullopt},
        {{{177, "31/02/2026"}, {187, "NAO"}}, QVariant(),
         "Aviso: linha 3, Data de pagamento: data ilegível (31/02/2026) num documento sem pagamento (NAO), importada vazia"},
        {{{167, "01/01/1900"}}, QVariant("2026-02-15"), "Aviso: linha 3, Data de vencimento: data anterior a 1901 (01/01/1900)"},
    };
    for (const auto &d : datas) {
        // Only a label for failure output. In the case that sets both 177 and 187, it is the
        // payment date at 177.
        const QString escrito = d.campos.first();
        PastaTeste outra;
        auto b = outra.abrePrincipal();
        const QString caminho = arquivo({orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"), documento(d.campos)});
        const Resultado r = verificaArquivo(caminho);
        // A refused date shows the payment message last. grava throws too, and continue skips the
        // storage checks, which have no row to read.
        if (!d.pagamento) {
            ASSERT_EQ(r.falhas.size(), 1) << escrito.toStdString();
            EXPECT_EQ(r.falhas[0].mensagens.last().texto, "Data pagamento invalida, favor verifique.\r\nVerificar linha 3");
            EXPECT_THROW(grava(*b, caminho), ErroGravacao);
            continue;
        }
        // A date can be accepted with a warning. The vencimento case has one, because 1900 is
        // before 1901, yet it is stored as written.
        ASSERT_TRUE(r.falhas.isEmpty()) << escrito.toStdString();
        ASSERT_EQ(r.avisos.size(), d.aviso ? 1 : 0) << escrito.toStdString();
        if (d.aviso)
            EXPECT_EQ(r.avisos[0].linhaDeAviso(), QString::fromUtf8(d.aviso));
        grava(*b, caminho);
        // The one document's row. Its payment column is compared with a QVariant, so the expected
        // null QVariant() matches a stored NULL.
        const auto g = b->consulta("SELECT DataPagamento, DataVencimento FROM ItensContrato");
        EXPECT_EQ(g.valor(0, "DataPagamento"), *d.pagamento) << escrito.toStdString();
        // Only the vencimento case sets column 167. The others keep the default vencimento, so
        // there is nothing more to check for them.
        if (d.campos.contains(167))
            EXPECT_EQ(g.texto(0, "DataVencimento"), "1900-01-01");
    }
}

// How the check picks the message and the line it names, when a file is complete, and what the
// every-line mode of the command line reports.
TEST_F(Importacao, OrdemEContagemDasLinhas)
{
    // The first failing check of a line is the one shown; other lines are counted only.
    EXPECT_EQ(mensagens({orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"),
                         documento({{2, "X"}, {11, ""}})}),
              QStringList{"(L)icitação, (C)ontrato ou (D)espesa.Verificar linha\r\n3"});
    EXPECT_EQ(mensagens({"", "4 qualquer", "x", orgao("12A", "X")}),
              QStringList{"Código da UG incorreto. Verificar linha \r\n4"});
    EXPECT_EQ(mensagens({exigibilidade("1", "2026", "VINCULADO", "A")}),
              QStringList{"Exigibilidade sem órgão: falta um registro 1 (órgão) antes dela.Verificar linha\r\n1"});
    EXPECT_EQ(mensagens({orgao("1", "A"), documento()}),
              QStringList{"Documento sem exigibilidade: falta um registro 2 (exigibilidade) antes dele.Verificar "
                          "linha\r\n2"});
    // 99999999999999 passes without a test; "NAO VINCULADO" takes 3000 and 4000.
    auto r = verificaArquivo(arquivo({orgao("", "A"), exigibilidade("2", "", "NAO VINCULADO", "4000"),
                                      documento({{101, "99999999999999"}, {143, ""}, {167, ""}})}));
    // A blank UG, a blank year, semester 2, CAE 4000 and blank document and due dates are all
    // accepted. With a document line present, completo() is true; in the next file, with no
    // document line, it is false.
    EXPECT_TRUE(r.falhas.isEmpty());
    EXPECT_TRUE(r.completo());
    // Two lines, both valid: incomplete.
    r = verificaArquivo(arquivo({orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A")}));
    EXPECT_TRUE(r.falhas.isEmpty());
    EXPECT_FALSE(r.completo());
    // Every faulty line, for the command line.
    r = verificaArquivo(arquivo({orgao("1", "A"), orgao("X", "B"), orgao("1", ""), "9", orgao("2", "C")}), true);
    ASSERT_EQ(r.falhas.size(), 2);
    EXPECT_EQ(r.falhas[0].linha, 2);
    EXPECT_EQ(r.falhas[1].linha, 3);
    EXPECT_EQ(r.falhas[1].campo, "Nome do órgão");
    EXPECT_EQ(r.linhas, 5);
}

// The same content written in UTF-8 and in Windows-1252 must be detected as that encoding and give
// identical rows, for a short file and for one whose first non-ASCII byte lies past 1 MiB.
TEST_F(Importacao, Windows1252EUtf8DaoAsMesmasLinhas)
{
    // Accents, and the signs of 0x80–0x9F; in the second file the first of them comes only
    // after more than the first block the reader looks at to tell the encoding.
    const QString fornecedor = QStringLiteral("JOÃO D'ÁVILA – “ÁGUA” ‘€’ — ME;");
    const QStringList linhas{orgao("1", "PREFEITURA DE SÃO JOSÉ"), exigibilidade("1", "2026", "VINCULADO", "AÇÃO"),
                             documento({{41, fornecedor}})};
    QStringList longo{orgao("1", "PREFEITURA"), exigibilidade("1", "2026", "VINCULADO", "X")};
    // Counts each line as 262 bytes (260 characters plus CR LF) and stops at 4004 lines, since 262
    // × 4004 = 1,049,048 is at least (1 << 20) + 262 = 1,048,838. The two header lines are
    // shorter, and the real size before the last line is 73 + 52 + 4002 × 262 = 1,048,649 bytes,
    // which is still over 1,048,576.
    for (int i = 0; longo.size() * 262 < (1 << 20) + 262; ++i)
        longo << documento();
    longo << documento({{41, fornecedor}});
    // The field's padding is gone, but the blank that replaced the semicolon remains at the end,
    // along with the typographic signs as written.
    const QString esperado = QStringLiteral("JOÃO D´ÁVILA – “ÁGUA” ‘€’ — ME ");
    // Runs both files through both encodings. Each file is written twice, under u.txt and w.txt,
    // in the fixture's folder.
    for (const auto &[nome, conteudo] : {std::pair{"curto", linhas}, std::pair{"longo", longo}}) {
        QList<QStringList> guardados;
        for (const bool windows : {false, true}) {
            // A new database for each encoding, so that the two writings start empty and their
            // rows can be compared one for one.
            PastaTeste outra;
            const QString caminho = arquivo(conteudo, windows ? "w.txt" : "u.txt", windows);
            const Resultado r = verificaArquivo(caminho);
            ASSERT_TRUE(r.falhas.isEmpty()) << nome << windows;
            EXPECT_EQ(r.codificacao, windows ? Codificacao::Windows1252 : Codificacao::Utf8) << nome;
            auto b = outra.abrePrincipal();
            // The writing is given the encoding the check found, and the next test block shows
            // that it also finds the encoding by itself.
            grava(*b, caminho, {}, r.codificacao);
            // The newest row by rowid is the last document written. In the long file, that is the
            // one with the accented supplier.
            const auto f = b->consulta("SELECT Fornecedor FROM ItensContrato ORDER BY rowid DESC LIMIT 1");
            EXPECT_EQ(f.texto(0, "Fornecedor"), esperado) << nome << windows;
            guardados.append(teste::linhas(*b, "Orgao") + teste::linhas(*b, "Contrato") + teste::linhas(*b, "ItensContrato"));
        }
        // Both encodings must leave the same bodies, exigibilidades and documents, key numbers
        // included.
        EXPECT_EQ(guardados[0], guardados[1]) << nome;
    }
    // Without the encoding the check found, the writing finds it again.
    PastaTeste outra;
    // A Windows-1252 file written without the encoding argument: the accented body name, the
    // exigibilidade number and the supplier must still come out right.
    auto b = outra.abrePrincipal();
    grava(*b, arquivo(linhas, "w.txt", true));
    EXPECT_EQ(b->consulta("SELECT NomeOrgao FROM Orgao").texto(0, "NomeOrgao"), "PREFEITURA DE SÃO JOSÉ");
    EXPECT_EQ(b->consulta("SELECT NumeroContrato FROM Contrato").texto(0, "NumeroContrato"), "AÇÃO");
    EXPECT_EQ(b->consulta("SELECT Fornecedor FROM ItensContrato").texto(0, "Fornecedor"), esperado);
    // A byte-order mark and LF line ends.
    QFile f(pasta.caminho("bom.txt"));
    f.open(QIODevice::WriteOnly);
    // The UTF-8 byte-order mark, LF line ends, and no break after the last line.
    f.write("\xEF\xBB\xBF" + orgao("1", "Á").toUtf8() + "\n" + exigibilidade("1", "2026", "VINCULADO", "X").toUtf8());
    f.close();
    // The mark must not reach the first line, or its first character would not be the record type
    // "1". Without a final break there are still exactly two lines.
    EXPECT_EQ(linhasDoArquivo(f.fileName()).value(0).left(1), "1");
    EXPECT_EQ(linhasDoArquivo(f.fileName()).size(), 2);
}

// Both UTF-16 byte orders must import like UTF-8, and a file with lines but no record must be
// refused by the check and by the importar command.
TEST_F(Importacao, Utf16ComMarcaENadaAImportar)
{
    // A file saved as "Unicode" by a Windows editor: UTF-16 with its mark, either byte order.
    const QStringList linhas{orgao("1", "PREFEITURA DE SÃO JOSÉ"), exigibilidade("1", "2026", "vinculado", "AÇÃO"),
                             documento()};
    QString texto;
    for (const QString &l : linhas)
        texto += l + QStringLiteral("\r\n");
    // The little-endian file is the FF FE mark followed by the QString's UTF-16 code units as they
    // lie in memory, two bytes each.
    for (const auto &[nome, bytes] :
         {std::pair{"le.txt", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(texto.utf16()),
                                                                 texto.size() * 2)},
          std::pair{"be.txt", [&] {
                        // The big-endian file is built explicitly: the FE FF mark, then each code
                        // unit's high byte before its low byte, so Ã (U+00C3) is 00 C3.
                        QByteArray b("\xFE\xFF");
                        for (const QChar c : texto)
                            b += char(c.unicode() >> 8), b += char(c.unicode() & 0xFF);
                        return b;
                    }()}}) {
        const QString caminho = pasta.caminho(QString::fromLatin1(nome));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Three lines read from either byte order, and no failure.
        const Resultado r = verificaArquivo(caminho);
        EXPECT_TRUE(r.falhas.isEmpty()) << nome;
        EXPECT_EQ(r.linhas, 3) << nome;
        PastaTeste outra;
        auto b = outra.abrePrincipal();
        // The writing is given the check's encoding and resumo, so it writes only what was
        // checked.
        grava(*b, caminho, {}, r.codificacao, r.resumo);
        EXPECT_EQ(b->consulta("SELECT NomeOrgao FROM Orgao").texto(0, "NomeOrgao"), "PREFEITURA DE SÃO JOSÉ") << nome;
        // The source of funds in any letter case, stored in upper case.
        EXPECT_EQ(teste::linhas(*b, "Contrato"), QStringList{"1|1|AÇÃO|2026|1|VINCULADO"}) << nome;
        // The file's single document is written once for each byte order, each time into a new
        // database.
        EXPECT_EQ(conta(*b, "ItensContrato"), 1) << nome;
    }

    // Lines enough, none a record: refused, never a success with nothing imported.
    const QString nada = arquivo({"cabeçalho", "", "rodapé"}, "nada.txt");
    // Three lines, none of which starts with a record type. The check refuses the file with
    // NadaAImportar instead of reporting success with nothing imported.
    const Resultado r = verificaArquivo(nada);
    ASSERT_EQ(r.falhas.size(), 1);
    EXPECT_EQ(r.falhas[0].mensagens.last().texto, NadaAImportar);
    // The importar command on the same file must exit with 1 and print NadaAImportar.
    teste::confere({{{"importar", nada}, 1, NadaAImportar + "\n", ""}});
    // The refused import leaves the fixture's database without any body.
    EXPECT_EQ(conta(*pasta.abrePrincipal(), "Orgao"), 0);
}

// A justification file may only be a regular file in the same folder as the imported file, named
// in any letter case, and no larger than MaiorArquivoJustificativa. The check and the writing
// apply the same rule.
TEST_F(Importacao, ArquivoDaJustificativa)
{
    // Writes the file beside the imported one, because the justification is looked for only in
    // that folder.
    auto escreve = [&](const char *nome, const QByteArray &bytes) {
        QFile j(pasta.caminho(QString::fromLatin1(nome)));
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(bytes);
    };
    escreve("JUST.TXT", "MOTIVO\n");
    // One byte over the limit, which the message calls 256 KB.
    escreve("GRANDE.TXT", QByteArray(MaiorArquivoJustificativa + 1, 'x'));
    QTemporaryDir fora;
    QFile segredo(QDir(fora.path()).filePath("segredo.txt"));
    ASSERT_TRUE(segredo.open(QIODevice::WriteOnly));
    segredo.write("SEGREDO\n");
    segredo.close();
    // A symbolic link from inside the folder to a file outside it, so the name looks local but the
    // content is not.
    ASSERT_TRUE(QFile::link(segredo.fileName(), pasta.caminho("link.txt")));
    // A named pipe with a text name. Opening it for reading would wait for a writer, so this case
    // ends only if the pipe is refused before it is read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pasta.caminho("fila.txt")).constData(), 0600), 0);
    // A directory named like a text file, which must also be refused as not a regular file.
    QDir(pasta.pasta()).mkdir("pasta.txt");

    const QString naoComum = "O arquivo da justificativa não é um arquivo comum da pasta do arquivo importado "
                             "(atalho, pasta ou dispositivo).Verificar linha\r\n3";
    // The file on disk is JUST.TXT, so "just.txt" and "Just.Txt" are found regardless of letter
    // case. "grande.txt" likewise reaches GRANDE.TXT and its size.
    const struct {
        const char *nome;
        QString mensagem;   // empty: accepted
    } casos[] = {
        {"just.txt", {}},   // named in another letter case than the file's
        {"Just.Txt", {}},
        {"link.txt", naoComum},
        {"fila.txt", naoComum},
        {"pasta.txt", naoComum},
        {"grande.txt", "O arquivo da justificativa passa de 256 KB.Verificar linha\r\n3"},
        {"nada.txt", "O arquivo da justificativa não foi encontrado na pasta do arquivo importado.Verificar linha\r\n3"},
    };
    // Justification SIM and a valid publication date, so the file name in columns 249–260 is the
    // only thing that varies.
    for (const auto &c : casos) {
        const QStringList linhas{orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"),
                                 documento({{236, "SIM"}, {239, "05/02/2026"}, {249, QString::fromLatin1(c.nome)}})};
        EXPECT_EQ(mensagens(linhas), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem}) << c.nome;
        // The writing goes by the same rule, even without the check before it.
        PastaTeste outra;
        auto b = outra.abrePrincipal();
        if (c.mensagem.isEmpty()) {
            grava(*b, arquivo(linhas));
            // The file's LF is stored as CR LF.
            EXPECT_EQ(b->consulta("SELECT TextoJustificativa FROM ItensContrato").texto(0, "TextoJustificativa"),
                      "MOTIVO\r\n");
        } else {
            // The writing refuses the same names even with no check before it, and leaves no
            // document behind.
            EXPECT_THROW(grava(*b, arquivo(linhas)), ErroGravacao) << c.nome;
            EXPECT_EQ(conta(*b, "ItensContrato"), 0) << c.nome;
        }
    }
}

// How the check and the writing treat each spelling of the source of funds: what each spelling is
// stored as, which ones face the CAE test, and which unknown spelling passes with a warning.
TEST_F(Importacao, FonteDeRecursoEmQualquerGrafia)
{
    // Spellings with one meaning are stored as one; an unknown one as written, with a warning
    // (and without the CAE test, which belongs to "NAO VINCULADO").
    const QString decomposta = QStringLiteral("NA") + QChar(0x0303) + QStringLiteral("O VINCULADO");
    const struct {
        QString escrita, numero;
        const char *gravada;   // nullptr: refused
        const char *aviso = nullptr;
    } casos[] = {
        {"vinculado", "A", "VINCULADO"},
        {"NAO VINCULADO", "4000", "NAO VINCULADO"},
        {"nao vinculado", "3000", "NAO VINCULADO"},
        {"NAO VINCULAD", "3000", "NÃO VINCULAD"},
        {"NAO-VINCULADO", "3000", "NÃO VINCULAD"},
        {"NÃO VINCULADO", "3000", "NÃO VINCULAD"},
        {decomposta, "3000", "NÃO VINCULAD"},
        {"NAO VINCULAD", "3001", nullptr},
        {"PROPRIO", "X", "PROPRIO",
         "Aviso: linha 2, Fonte de recurso: fonte de recurso desconhecida (PROPRIO): não é VINCULADO nem NAO VINCULADO"},
    };
    for (const auto &c : casos) {
        const QString caminho = arquivo({orgao("1", "A"), exigibilidade("1", "2026", c.escrita, c.numero), documento()});
        const Resultado r = verificaArquivo(caminho);
        // Refused spellings stop here, so nothing is written for them.
        if (!c.gravada) {
            ASSERT_EQ(r.falhas.size(), 1) << c.escrita.toStdString();
            EXPECT_EQ(r.falhas[0].mensagens.last().texto,
                      "Indicar a Categoria Econômica (CAE) 3.000 ou 4.000.Verificar linha\r\n2");
            continue;
        }
        ASSERT_TRUE(r.falhas.isEmpty()) << c.escrita.toStdString();
        ASSERT_EQ(r.avisos.size(), c.aviso ? 1 : 0) << c.escrita.toStdString();
        if (c.aviso)
            EXPECT_EQ(r.avisos[0].linhaDeAviso(), QString::fromUtf8(c.aviso));
        // A new database per spelling, so that the single Contrato row read below is this case's.
        PastaTeste outra;
        auto b = outra.abrePrincipal();
        grava(*b, caminho);
        EXPECT_EQ(b->consulta("SELECT FonteRecurso FROM Contrato").texto(0, "FonteRecurso"), QString::fromUtf8(c.gravada))
            << c.escrita.toStdString();
    }
}

// A justification longer than the window's box is imported whole, and only a warning marks it.
TEST_F(Importacao, JustificativaLongaEhImportadaInteira)
{
    // Longer than 32 KB, within what the document window keeps (65,535 characters): imported;
    // longer than the window's box: imported whole, with a warning.
    for (const auto &[nome, tamanho] : {std::pair{"MEDIO.TXT", 40000}, std::pair{"LONGO.TXT", 70000}}) {
        QFile j(pasta.caminho(QString::fromLatin1(nome)));
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(QByteArray(tamanho, 'j') + "\n");
        j.close();
        const QStringList linhas{orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"),
                                 documento({{236, "SIM"}, {239, "05/02/2026"}, {249, QString::fromLatin1(nome)}})};
        const Resultado r = verificaArquivo(arquivo(linhas));
        EXPECT_TRUE(r.falhas.isEmpty()) << nome;
        // 70000 characters and the final break, which becomes CR LF, make the 70002 of the
        // warning; 40000 plus 2 stays under 65535.
        if (tamanho > 65535) {
            ASSERT_EQ(r.avisos.size(), 1) << nome;
            EXPECT_EQ(r.avisos[0].linhaDeAviso(), "Aviso: linha 3, Justificativa: texto de 70002 caracteres, mais do "
                                                  "que os 65535 da janela de documentos");
        } else {
            EXPECT_TRUE(r.avisos.isEmpty()) << nome;
        }
        PastaTeste outra;
        auto b = outra.abrePrincipal();
        grava(*b, arquivo(linhas));
        // Every character is stored. The +2 is the final LF, which is stored as CR LF.
        EXPECT_EQ(b->consulta("SELECT length(TextoJustificativa) AS n FROM ItensContrato").inteiro(0, "n"), tamanho + 2);
    }
}

// grava, given the check's resumo, must refuse a file that changed since its check, whether or not
// the new content would pass.
TEST_F(Importacao, GravaSoOQueFoiVerificado)
{
    // Checked, then replaced before the writing: by a file that would pass (other bytes), and
    // by one that would not (semester 9). Neither is written.
    const QString caminho = arquivo(arquivoValido());
    const Resultado r = verificaArquivo(caminho);
    ASSERT_TRUE(r.falhas.isEmpty());
    PastaTeste outra;
    auto b = outra.abrePrincipal();
    // Same name, so the checked file is replaced. Only the body's name differs.
    arquivo({orgao("123", "OUTRA PREFEITURA"), exigibilidade("1", "2026", "VINCULADO", "CT-1"), documento()});
    try {
        // The resumo from the check no longer matches the file on disk, so grava throws error 3317
        // before writing anything.
        grava(*b, caminho, {}, r.codificacao, r.resumo);
        ADD_FAILURE() << "gravou um arquivo diferente do verificado";
    } catch (const ErroGravacao &e) {
        EXPECT_EQ(e.numero, 3317);
        EXPECT_EQ(e.texto, "O arquivo foi alterado depois da verificação: verifique-o de novo.");
    }
    // The second: refused by the hash as well, and, written without one (by a caller that
    // did not check), by the check of its line.
    arquivo({orgao("123", "A"), exigibilidade("9", "2026", "VINCULADO", "CT-1"), documento()});
    // The ErroGravacao is rethrown as a store::ErroBanco with the same number and text, and
    // teste::numeroDe must give 3317.
    EXPECT_EQ(teste::numeroDe([&] {
                  try {
                      grava(*b, caminho, {}, r.codificacao, r.resumo);
                  } catch (const ErroGravacao &e) {
                      throw store::ErroBanco(e.numero, e.texto);
                  }
              }),
              3317);
    try {
        grava(*b, caminho);
        ADD_FAILURE() << "gravou uma linha recusada";
    } catch (const ErroGravacao &e) {
        EXPECT_EQ(e.numero, 3317);
        EXPECT_EQ(e.linha, 2);
        EXPECT_EQ(e.texto, "Semestre inválido \nVerificar linha\n2");
    }
    // None of the three attempts left a row in any table.
    for (const char *t : {"Orgao", "Contrato", "ItensContrato"})
        EXPECT_EQ(conta(*b, t), 0) << t;
}

// Every column written from one file, the keys given on top of rows already in the table, and a
// second writing of the same file replacing the first instead of adding to it.
TEST_F(Importacao, GravaCadaColunaEmUmaTransacao)
{
    {
        // Two LF-ended lines, which the writing stores with CR LF.
        QFile j(pasta.caminho("just.txt"));
        j.open(QIODevice::WriteOnly);
        j.write("PRIMEIRA LINHA\nSEGUNDA LINHA\n");
    }
    // A blank UG and NAO VINCULADO 3000 start the file. The first document has type L, blank
    // document number, document date and payment date, amount "12,5 " with a trailing blank, and
    // NAO at 187. The second has an apostrophe, a pipe and a semicolon, and a justification. The
    // last line is not a record.
    const QStringList linhas{
        orgao("", "PREFEITURA"),
        exigibilidade("2", "2026", "NAO VINCULADO", "3000"),
        documento({{2, "L"}, {127, ""}, {143, ""}, {153, "00000000012,5 "}, {177, ""}, {187, "NAO"},
                   {190, "0001/0012"}, {199, ""}}),
        documento({{41, "O'NEIL|SA"}, {127, "N;1"}, {236, "SIM"}, {239, "05/02/2026"}, {249, "just.txt"}}),
        "qualquer outra linha",
    };
    const QString caminho = arquivo(linhas);
    ASSERT_TRUE(verificaArquivo(caminho).falhas.isEmpty());
    // The fixture's database, with a body, an exigibilidade and a document already in it. The new
    // keys must follow them: body 6, exigibilidade 10, documents 41 and 42.
    auto b = pasta.abrePrincipal();
    b->executa("INSERT INTO Orgao VALUES (5, 'EXISTENTE', NULL)");
    b->executa("INSERT INTO Contrato VALUES (9, 5, 'X', '2025', '1', 'VINCULADO')");
    b->executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, ValorDocumento, CnpjCpf) "
               "VALUES (40, 9, 5, 0, '99999999999999')");
    // One body, one exigibilidade and two documents. The last line adds nothing.
    const Gravados g = grava(*b, caminho);
    EXPECT_EQ(g.orgaos, 1);
    EXPECT_EQ(g.contratos, 1);
    EXPECT_EQ(g.documentos, 2);

    const auto o = b->consulta("SELECT * FROM Orgao WHERE CodigoOrgao = 6");
    ASSERT_EQ(o.quantidade(), 1);
    EXPECT_EQ(o.texto(0, "NomeOrgao"), "PREFEITURA");
    EXPECT_FALSE(o.nulo(0, "UnidadeGestora"));   // an empty UG is empty text
    const auto c = b->consulta("SELECT * FROM Contrato WHERE NumeroLancamento = 10");
    ASSERT_EQ(c.quantidade(), 1);
    EXPECT_EQ(c.inteiro(0, "CodigoOrgao"), 6);
    EXPECT_EQ(c.texto(0, "FonteRecurso"), "NAO VINCULADO");
    EXPECT_EQ(c.texto(0, "Semestre"), "2");
    const auto d = b->consulta("SELECT * FROM ItensContrato WHERE NumeroLancamento = 10 ORDER BY NumeroItem");
    ASSERT_EQ(d.quantidade(), 2);
    EXPECT_EQ(d.inteiro(0, "NumeroItem"), 41);   // over the whole table
    EXPECT_EQ(d.inteiro(1, "NumeroItem"), 42);
    EXPECT_EQ(d.texto(0, "TipoProcesso"), "L");
    EXPECT_EQ(d.texto(0, "NumeroDocumento"), "");
    EXPECT_TRUE(d.nulo(0, "DataDocumento"));
    EXPECT_EQ(d.inteiro(0, "ValorDocumento"), 1250);   // "12,5" under the Brazilian settings
    EXPECT_TRUE(d.nulo(0, "DataPagamento"));          // not paid
    EXPECT_EQ(d.texto(0, "Pagamento"), "NAO");
    EXPECT_EQ(d.texto(0, "NumeroParcela"), "0001/0012");
    EXPECT_EQ(d.texto(0, "ParcelaUnica"), "");
    EXPECT_EQ(d.texto(0, "flagDataPublicacaoJustificativa"), "");
    EXPECT_TRUE(d.nulo(0, "DataPublicacaoJustificativa"));
    EXPECT_EQ(d.texto(0, "TextoJustificativa"), "");
    // The apostrophe became ´ and the pipe a blank.
    EXPECT_EQ(d.texto(1, "Fornecedor"), "O´NEIL SA");
    EXPECT_EQ(d.texto(1, "NumeroDocumento"), "N 1");
    EXPECT_EQ(d.texto(1, "CnpjCpf"), "11222333000181");
    EXPECT_EQ(d.inteiro(1, "ValorDocumento"), 123456);
    EXPECT_EQ(d.texto(1, "DataDocumento"), "2026-02-01");
    EXPECT_EQ(d.texto(1, "DataVencimento"), "2026-02-10");
    EXPECT_EQ(d.texto(1, "DataPagamento"), "2026-02-15");
    EXPECT_EQ(d.texto(1, "Ordenador"), "JOSE");
    EXPECT_EQ(d.texto(1, "flagDataPublicacaoJustificativa"), "SIM");
    EXPECT_EQ(d.texto(1, "DataPublicacaoJustificativa"), "2026-02-05");
    // Each LF of the justification file is stored as CR LF.
    EXPECT_EQ(d.texto(1, "TextoJustificativa"), "PRIMEIRA LINHA\r\nSEGUNDA LINHA\r\n");

    // Twice: the same body and exigibilidade, replaced, not written again beside them.
    const int orgaos = conta(*b, "Orgao"), contratos = conta(*b, "Contrato"), itens = conta(*b, "ItensContrato");
    grava(*b, caminho);
    EXPECT_EQ(conta(*b, "Orgao"), orgaos);
    EXPECT_EQ(conta(*b, "Contrato"), contratos);
    EXPECT_EQ(conta(*b, "ItensContrato"), itens);
}

// Any failure during the writing, whether a database rule or a cancel, leaves no rows. A bulk
// writing into an empty table sets its indexes aside and brings them back whether it completes or
// is rolled back.
TEST_F(Importacao, ErroNoMeioNaoDeixaNada)
{
    // The database refuses the second document (a rule of its own, here a trigger): the writing
    // fails on line 4, after lines 1 to 3 went in.
    const QString caminho = arquivo({orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"), documento(),
                                     documento({{11, "RECUSADO"}}), documento()});
    ASSERT_TRUE(verificaArquivo(caminho).falhas.isEmpty());
    auto b = pasta.abrePrincipal();
    b->executa("CREATE TRIGGER recusa BEFORE INSERT ON ItensContrato WHEN NEW.NumeroProcesso = 'RECUSADO' "
               "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    try {
        grava(*b, caminho);
        ADD_FAILURE() << "gravou";
    } catch (const ErroGravacao &e) {
        EXPECT_EQ(e.linha, 4);
        EXPECT_EQ(e.mensagem(), " Erro inesperado na importação:3317.Alguma informação não foi consistida pelo "
                                "programa,linha4");
    }
    for (const char *t : {"Orgao", "Contrato", "ItensContrato"})
        EXPECT_EQ(conta(*b, t), 0) << t;
    // Cancelled during the writing: nothing either.
    const QString grande = arquivo(QStringList{orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A")}
                                       + QStringList(3000, documento()),
                                   "grande.txt");
    // Many lines into an empty table: its indexes are set aside for the writing (and come back
    // with the rollback).
    const auto indices = [&] {
        // Counts the indexes whose names start with "Itens"; SQLite's LIKE ignores ASCII case
        // here.
        return b->inteiros("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'Itens%'").value(0);
    };
    const qint64 antes = indices();
    ASSERT_GE(antes, 11);
    // The progress callback returns false, which cancels the writing. grava throws, no rows
    // remain, and the same number of indexes exists as before.
    EXPECT_THROW(grava(*b, grande, [](qint64, qint64) { return false; }), ErroGravacao);
    EXPECT_EQ(conta(*b, "ItensContrato"), 0);
    EXPECT_EQ(indices(), antes);
    // Written whole: every index made again, in agreement with the rows.
    grava(*b, grande);
    EXPECT_EQ(conta(*b, "ItensContrato"), 3000);
    EXPECT_EQ(indices(), antes);
    EXPECT_EQ(b->consulta("PRAGMA integrity_check").valores(0).value(0).toString(), "ok");
    // The query plan must use ItensPorFornecedor, so the index was rebuilt and not only declared.
    EXPECT_TRUE(b->consulta("EXPLAIN QUERY PLAN SELECT NumeroItem FROM ItensContrato WHERE CodigoOrgao = 1 AND "
                            "NumeroLancamento = 1 ORDER BY FornecedorOrdem")
                    .texto(0, "detail")
                    .contains("ItensPorFornecedor"));
}

// When a bulk writing sets the indexes aside: many rows against few already there.
TEST(Gravacao, IndicesAdiadosSoQuandoCompensa)
{
    // The cases show that 1000 new rows into an empty table are deferred while 999 are not, that
    // 10000 against 10000 existing rows are deferred while 10000 against 10001 are not, and that
    // 1000 against a million are not.
    const struct {
        qint64 novos, existentes;
        bool adia;
    } casos[] = {{100000, 0, true}, {999, 0, false}, {1000, 0, true}, {10000, 10000, true},
                 {10000, 10001, false}, {1000, 1000000, false}};
    for (const auto &c : casos)
        EXPECT_EQ(store::compensaAdiarIndices(c.novos, c.existentes), c.adia) << c.novos << " " << c.existentes;
}

// The command line's exit codes are 0 for success, 1 for a refused file and 2 for wrong usage or
// an unusable path. The expected output follows the check's messages, and an import of a file
// already imported reports a replacement. The help must be in Portuguese, and each command's help
// must list only its own options.
TEST_F(Importacao, LinhaDeComando)
{
    // The counts for the valid file before any import. Substitui1 gives them after it has been
    // imported once.
    const QString Contagem1 = "Órgãos novos: 1\nExigibilidades novas: 1\nExigibilidades substituídas: 0\n"
                              "Documentos novos: 1\n";
    const QString Substitui1 = "Órgãos novos: 0\nExigibilidades novas: 0\n"
                               "Exigibilidades substituídas: 1 (documentos: 1 antes, 1 depois)\nDocumentos novos: 0\n";
    const QString varios = arquivo({orgao("1", "A"), orgao("X", "B"), exigibilidade("5", "2026", "VINCULADO", "A")},
                                   "varios.txt");
    const QString todosTexto = "linha 2, registro 1, UG: Código da UG incorreto. Verificar linha  2\n"
                               "linha 3, registro 2, Semestre: Semestre inválido  Verificar linha 3\n";
    const QString todosCsv = "linha,registro,campo,mensagem\n"
                             "2,1,UG,Código da UG incorreto. Verificar linha  2\n"
                             "3,2,Semestre,Semestre inválido  Verificar linha 3\n";
    const QString dataRuim = arquivo({orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"),
                                      documento({{143, "1/2/2026"}})},
                                     "data.txt");
    const QString valorRuim = arquivo({orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"),
                                       documento({{153, "      1.234,5X"}})},
                                      "valor.txt");
    const QString incomum = arquivo({orgao("1", "A"), exigibilidade("1", "2026", "VINCULADO", "A"),
                                     documento({{153, "  -1.234,56"}})},
                                    "incomum.txt");
    // A named pipe, refused by path with code 52 and never opened for reading.
    const QString fifo = pasta.caminho("fila.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The entries run in order against the fixture's folder. The first importar of the valid file
    // makes the verificar and importar after it report a replacement, and the refused files before
    // it write nothing.
    teste::confere({
        // An odd value: its warning beside the check's success, and the file passes.
        {{"verificar", incomum}, 0,
         "Aviso: linha 3, Valor: valor negativo (-1.234,56)\nVerificação Concluída com Sucesso!\n"
         "Órgãos novos: 1\nExigibilidades novas: 1\nExigibilidades substituídas: 0\nDocumentos novos: 1\n",
         ""},
        {{"verificar", arquivo(arquivoValido())}, 0, "Verificação Concluída com Sucesso!\n" + Contagem1, ""},
        {{"verificar", dataRuim}, 1, "Data documento invalida.\nData invalida. Verificar linha \nVerificar linha 3\n"},
        {{"verificar", arquivo({orgao("1", "A")}, "incompleto.txt")}, 1, "O arquivo está incompleto. Verifique\n"},
        {{"verificar", "--todos", varios}, 1, todosTexto},
        {{"verificar", "--todos", "--formato", "csv", varios}, 1, todosCsv},
        {{"verificar", pasta.caminho("nao-existe.txt")}, 2, ""},
        // Not a regular file: refused at once, never waited on.
        {{"verificar", fifo}, 2, "", "52 - Não é um arquivo comum: " + fifo + "\n"},
        {{"importar", fifo}, 2, "", "52 - Não é um arquivo comum: " + fifo + "\n"},
        {{"verificar", pasta.pasta()}, 2, "", "52 - Não é um arquivo comum: " + pasta.pasta() + "\n"},
        {{"conferir", "x"}, 2, ""},
        {{"--version"}, 0, "pravel-cli 1.0.0\n", ""},
        // An option of another command, an unknown command: wrong usage, nothing done.
        {{"verificar", "--pdf", "x.pdf", arquivo(arquivoValido())}, 2, "", "Opção desconhecida 'pdf'.\n"},
        {{"importar", "--todos", arquivo(arquivoValido())}, 2, "", "Opção desconhecida 'todos'.\n"},
        {{"verifica", arquivo(arquivoValido())}, 2, ""},
        // A refused file writes nothing; both commands refuse an amount by the same rule.
        {{"importar", dataRuim}, 1},
        {{"verificar", valorRuim}, 1, "Valor do documento inválido.Verificar linha\n3\n", ""},
        {{"importar", valorRuim}, 1, "Valor do documento inválido.Verificar linha\n3\n"},
        {{"importar", arquivo(arquivoValido())}, 0, "Verificação Concluída com Sucesso!\n"
                                                    "Importação efetuada com sucesso!\n" + Contagem1, ""},
        // Once imported, the same file replaces what it wrote.
        {{"verificar", arquivo(arquivoValido())}, 0, "Verificação Concluída com Sucesso!\n" + Substitui1, ""},
        {{"importar", arquivo(arquivoValido())}, 0, "Verificação Concluída com Sucesso!\n"
                                                    "Importação efetuada com sucesso!\n" + Substitui1, ""},
    });
    // After all the runs: one document, holding the valid file's amount of 1234,56.
    auto b = pasta.abrePrincipal();
    EXPECT_EQ(conta(*b, "ItensContrato"), 1);
    EXPECT_EQ(b->consulta("SELECT ValorDocumento FROM ItensContrato").inteiro(0, "ValorDocumento"), 123456);
    // The help speaks Portuguese, Qt's own texts included.
    const auto ajuda = teste::confere({{{"--help"}, 0}});
    ASSERT_EQ(ajuda.size(), 1u);
    EXPECT_TRUE(ajuda[0].saida.startsWith("Uso: ")) << ajuda[0].saida.left(80).toStdString();
    for (const char *ingles : {"Usage:", "Options:", "Arguments:", "Displays"})
        EXPECT_FALSE(ajuda[0].saida.contains(QLatin1String(ingles))) << ingles;
    // It lists every command; each command's help has its own options and no other's.
    for (const char *comando : {"verificar", "importar", "enviar", "receber", "orgao", "listagem", "auditoria",
                                "publicacao", "panorama", "banco", "conferir"})
        EXPECT_TRUE(ajuda[0].saida.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(comando)))) << comando;
    // The receber command's help lists its own options and none of the options of verificar,
    // importar or the others.
    const auto doReceber = teste::confere({{{"receber", "--help"}, 0}});
    ASSERT_EQ(doReceber.size(), 1u);
    EXPECT_TRUE(doReceber[0].saida.startsWith("Uso: ")) << doReceber[0].saida.left(80).toStdString();
    for (const char *opcao : {"--codigo", "--lote", "--recibos", "--paralelo"})
        EXPECT_TRUE(doReceber[0].saida.contains(QLatin1String(opcao))) << opcao;
    for (const char *alheia : {"--pdf", "--exigibilidade", "--todos"})
        EXPECT_FALSE(doReceber[0].saida.contains(QLatin1String(alheia))) << alheia;
}

TEST_F(Importacao, ImportarDepoisDaAtualizacaoSubstituiAExigibilidadeDeAntes)
{
    // An earlier version stored the file's "NÃO VINCULADO" as written; this one stores it as
    // "NÃO VINCULAD". The same file imported again replaces that exigibilidade, never doubles it.
    auto b = pasta.abrePrincipal();
    b->executa("INSERT INTO Orgao VALUES (1, 'PREFEITURA', '123')");
    b->executa("INSERT INTO Contrato VALUES (4, 1, '3000', '2026', '1', 'NÃO VINCULADO')");
    b->executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, NumeroDocumento, ValorDocumento, "
               "CnpjCpf) VALUES (1, 4, 1, 'NF-1', 100, '99999999999999')");
    const QString caminho = arquivo({orgao("123", "PREFEITURA"), exigibilidade("1", "2026", "NÃO VINCULADO", "3000"),
                                     documento({{127, "NF-1"}})});
    // planeja returns the counts that grava would report, without writing anything.
    EXPECT_EQ(planeja(*b, caminho).texto(), "Órgãos novos: 0\nExigibilidades novas: 0\n"
                                            "Exigibilidades substituídas: 1 (documentos: 1 antes, 1 depois)\n"
                                            "Documentos novos: 0");
    grava(*b, caminho);
    EXPECT_EQ(conta(*b, "Contrato"), 1);
    // The new document is under exigibilidade 4, the one already there.
    EXPECT_EQ(b->inteiros("SELECT NumeroLancamento FROM ItensContrato"), QVector<qint64>{4});
    // Two spellings of one meaning in one file are one exigibilidade twice: refused at the check.
    EXPECT_EQ(mensagens({orgao("123", "PREFEITURA"), exigibilidade("1", "2026", "NÃO VINCULADO", "3000"), documento(),
                         exigibilidade("1", "2026", "NAO VINCULAD", "3000"), documento()}),
              QStringList{" Essa categoria econômica(CAE)já existe.verificar linha\r\n4"});
}

// Importing the same exigibilidade again replaces its documents and leaves the others alone, a new
// semester makes a new exigibilidade, and a failed replacing file changes nothing.
TEST_F(Importacao, ImportarDeNovoSubstituiAMesmaExigibilidade)
{
    auto b = pasta.abrePrincipal();
    // A document with its number in columns 127–142 and its amount in 153–166.
    auto doc = [](const char *numero, const char *valor) { return documento({{127, numero}, {153, valor}}); };
    // The documents of the database, by exigibilidade, without their item numbers.
    auto dados = [&] {
        // Bodies and exigibilidades in full, and documents by exigibilidade and number, so two
        // snapshots compare equal even when item numbers change.
        QStringList r = teste::linhas(*b, "Orgao") + teste::linhas(*b, "Contrato");
        b->percorre(QStringLiteral("SELECT NumeroLancamento, CodigoOrgao, NumeroDocumento, ValorDocumento, Fornecedor, "
                                   "DataVencimento FROM ItensContrato ORDER BY NumeroLancamento, NumeroDocumento"),
                    {}, [&](const store::Registros &x) {
                        QStringList v;
                        for (const QVariant &c : x.valores(0))
                            v << c.toString();
                        r << v.join('|');
                    });
        return r;
    };
    // "number=amount" for each document of one exigibilidade, in number order. The amount is
    // stored in cents, so 100,00 appears as 10000.
    auto documentos = [&](int lancamento) {
        QStringList r;
        b->percorre(QStringLiteral("SELECT NumeroDocumento, ValorDocumento FROM ItensContrato WHERE NumeroLancamento = ? "
                                   "ORDER BY NumeroDocumento"),
                    {lancamento}, [&](const store::Registros &x) {
                        r << x.texto(0, "NumeroDocumento") + '=' + x.texto(0, "ValorDocumento");
                    });
        return r;
    };

    // The semester's file as exported in January: two exigibilidades of the body.
    const QString janeiro = arquivo({orgao("123", "Prefeitura de São José"),
                                     exigibilidade("1", "2026", "VINCULADO", "CT-1"), doc("NF-1", "00000000100,00"),
                                     doc("NF-2", "00000000200,00"), doc("NF-3", "00000000300,00"),
                                     exigibilidade("1", "2026", "NAO VINCULADO", "3000"), doc("NF-9", "00000000900,00")},
                                    "janeiro.txt");
    // Any failure here ends the test and shows the line and message of the ErroGravacao.
    Gravados g;
    try {
        g = grava(*b, janeiro);
    } catch (const ErroGravacao &e) {
        FAIL() << e.linha << ": " << e.texto.toStdString();
    }
    // One body, the two exigibilidades CT-1 and 3000, and the four documents NF-1, NF-2, NF-3 and
    // NF-9.
    EXPECT_EQ(g.contagem.texto(), "Órgãos novos: 1\nExigibilidades novas: 2\nExigibilidades substituídas: 0\n"
                                  "Documentos novos: 4");
    const QStringList primeira = dados();
    // The two exigibilidades got the keys 1 and 2.
    ASSERT_EQ(b->inteiros("SELECT NumeroLancamento FROM Contrato ORDER BY 1"), (QVector<qint64>{1, 2}));

    // The same file again: the same rows, under the same keys.
    EXPECT_EQ(planeja(*b, janeiro).texto(), "Órgãos novos: 0\nExigibilidades novas: 0\n"
                                            "Exigibilidades substituídas: 2 (documentos: 4 antes, 4 depois)\n"
                                            "Documentos novos: 0");
    // A second identical writing must leave every row as the first left it.
    g = grava(*b, janeiro);
    EXPECT_EQ(dados(), primeira);

    // February's file names CT-1 only, with NF-2 changed, NF-3 gone and NF-4 new, and the
    // body's name in capitals: CT-1 holds exactly its documents, under its own number; CT-2
    // is left as it was.
    const QString fevereiro = arquivo({orgao("123", "PREFEITURA DE SÃO JOSÉ"),
                                       exigibilidade("1", "2026", "VINCULADO", "CT-1"), doc("NF-1", "00000000100,00"),
                                       doc("NF-2", "00000000250,00"), doc("NF-4", "00000000400,00")},
                                      "fevereiro.txt");
    // The plan counts the three documents already under CT-1 before and the three in the file
    // after.
    const Contagem plano = planeja(*b, fevereiro);
    EXPECT_EQ(plano.texto(), "Órgãos novos: 0\nExigibilidades novas: 0\n"
                             "Exigibilidades substituídas: 1 (documentos: 3 antes, 3 depois)\nDocumentos novos: 0");
    g = grava(*b, fevereiro);
    EXPECT_EQ(g.contagem.texto(), plano.texto());
    // CT-1 now holds exactly February's documents: NF-2 has its new amount, NF-3 is gone and NF-4
    // is new.
    EXPECT_EQ(documentos(1), (QStringList{"NF-1=10000", "NF-2=25000", "NF-4=40000"}));
    // The NAO VINCULADO exigibilidade, absent from February's file, is untouched.
    EXPECT_EQ(documentos(2), QStringList{"NF-9=90000"});
    // The body's name in capitals did not make a second body.
    EXPECT_EQ(conta(*b, "Orgao"), 1);
    EXPECT_EQ(conta(*b, "Contrato"), 2);

    // The second semester: a new exigibilidade beside the first.
    g = grava(*b, arquivo({orgao("123", "PREFEITURA DE SÃO JOSÉ"), exigibilidade("2", "2026", "VINCULADO", "CT-1"),
                           doc("NF-7", "00000000700,00")},
                          "julho.txt"));
    // Semester 2 is a different exigibilidade, so it is new and nothing is replaced.
    EXPECT_EQ(g.contagem.exigibilidadesNovas, 1);
    EXPECT_EQ(g.contagem.substituidas, 0);
    EXPECT_EQ(documentos(3), QStringList{"NF-7=70000"});
    EXPECT_EQ(documentos(1).size(), 3);

    // A failure on the last line of a replacing file: the earlier documents stay.
    const QStringList antes = dados();
    try {
        grava(*b, arquivo({orgao("123", "PREFEITURA DE SÃO JOSÉ"), exigibilidade("1", "2026", "VINCULADO", "CT-1"),
                           doc("NF-1", "00000000100,00"), documento({{143, "1/2/2026"}})},
                          "ruim.txt"));
        ADD_FAILURE() << "gravou um arquivo com uma linha recusada";
    } catch (const ErroGravacao &e) {
        EXPECT_EQ(e.linha, 4);
    }
    // CT-1 still has its three earlier documents, and every other row is unchanged.
    EXPECT_EQ(dados(), antes);
}

// A line names the body's exigibilidade by the rule the register window follows: typed in
// another case, with zeros in front or the other spelling of "not linked", it is the same one,
// whose documents the file's replace; the exigibilidade's own row stays as it was.
TEST_F(Importacao, MesmaExigibilidadeEmOutraGrafiaESubstituida)
{
    // The stored number and source of funds next to the ones the file's line gives: another letter
    // case, zeros in front, and the other spelling of "not linked".
    const struct {
        const char *guardado, *fonteGuardada, *linha, *fonteDaLinha;
    } casos[] = {
        {"CT-1", "VINCULADO", "ct-1", "VINCULADO"},
        {"12", "VINCULADO", "0012", "VINCULADO"},
        {"3000", "NÃO VINCULAD", "3000", "NAO VINCULADO"},
    };
    // A new database per case, each holding exigibilidade 4 with one document, NF-0.
    for (const auto &c : casos) {
        PastaTeste outra;
        auto b = outra.abrePrincipal();
        b->executa("INSERT INTO Orgao VALUES (1, 'PREFEITURA', '123')");
        b->executa("INSERT INTO Contrato VALUES (4, 1, ?, '2026', '1', ?)",
                   {QString::fromUtf8(c.guardado), QString::fromUtf8(c.fonteGuardada)});
        b->executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, NumeroDocumento, ValorDocumento, "
                   "CnpjCpf) VALUES (1, 4, 1, 'NF-0', 100, '99999999999999')");
        // The line uses its own spelling. The planned counts must still report a replacement, not
        // a new exigibilidade.
        const QString caminho = arquivo({orgao("123", "PREFEITURA"),
                                         exigibilidade("1", "2026", QString::fromUtf8(c.fonteDaLinha), c.linha),
                                         documento({{127, "NF-1"}})});
        EXPECT_EQ(planeja(*b, caminho).texto(), "Órgãos novos: 0\nExigibilidades novas: 0\n"
                                                "Exigibilidades substituídas: 1 (documentos: 1 antes, 1 depois)\n"
                                                "Documentos novos: 0")
            << c.linha;
        grava(*b, caminho);
        // The exigibilidade's row keeps the stored number and spelling.
        EXPECT_EQ(teste::linhas(*b, "Contrato"),
                  QStringList{QStringLiteral("4|1|%1|2026|1|%2").arg(QString::fromUtf8(c.guardado),
                                                                     QString::fromUtf8(c.fonteGuardada))})
            << c.linha;
        // The file's document NF-1 replaces NF-0 under exigibilidade 4.
        EXPECT_EQ(b->inteiros("SELECT NumeroLancamento FROM ItensContrato"), QVector<qint64>{4}) << c.linha;
        EXPECT_EQ(b->consulta("SELECT NumeroDocumento FROM ItensContrato").texto(0, "NumeroDocumento"), "NF-1")
            << c.linha;
    }
}

// Line ends written LF-CR (a CR after each LF) are line ends: the file imports whole. Lines
// that are no record are counted and said, never passed over in silence.
TEST_F(Importacao, FinaisDeLinhaInvertidosELinhasIgnoradas)
{
    // Every line ends in LF CR, including the last.
    QByteArray bytes;
    for (const QString &l : arquivoValido())
        bytes += l.toUtf8() + "\n\r";
    const QString invertido = pasta.caminho("invertido.txt");
    {
        QFile f(invertido);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // No failure and no warning: the stray CRs are not read as blank or ignored lines.
    const Resultado r = verificaArquivo(invertido);
    EXPECT_TRUE(r.falhas.isEmpty());
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.value(0).linhaDeAviso().toStdString();
    auto b = pasta.abrePrincipal();
    grava(*b, invertido);
    EXPECT_EQ(conta(*b, "Orgao"), 1);
    EXPECT_EQ(conta(*b, "ItensContrato"), 1);

    QStringList comOutras = arquivoValido();
    comOutras.insert(1, "X LINHA QUE NÃO É REGISTRO");
    comOutras << "9 RODAPÉ";
    const Resultado outras = verificaArquivo(arquivo(comOutras));
    EXPECT_TRUE(outras.falhas.isEmpty());
    ASSERT_EQ(outras.avisos.size(), 1);
    EXPECT_EQ(outras.avisos[0].linhaDeAviso(),
              "Aviso: linha 2, Registro: 2 linha(s) ignorada(s), a primeira esta: não começam por 1 (órgão), 2 "
              "(exigibilidade) ou 3 (documento) e nada delas é importado");

    // A control character inside a body's name is refused, never stored.
    EXPECT_EQ(mensagens({orgao("123", "PREF\tEITURA"), exigibilidade("1", "2026", "VINCULADO", "CT-1"), documento()}),
              QStringList{"Nome do Órgão com caractere de controle (uma tabulação ou outro). Verificar linha \r\n1"});
}
