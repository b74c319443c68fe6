/*
 * Tests the chronological payment listing. Each test fills ItensContrato for contract 12000 of
 * body 7, calls listagem::imprime, and compares the pages the printer recorded with the exact
 * lines expected. SetUp must run before any insert because it creates the body, the two contracts
 * and the recorded output. ListagemNosMotores runs the same tests on both database engines and
 * skips them when no server is available. The last test compares the PDF from the preview path
 * with the one the command line writes, and checks which outputs the command line refuses.
 */
#include "support/Apoio.h"
#include "support/EsquemaNoServidor.h"
#include "support/PastaTeste.h"

#include "reports/Impressora.h"
#include "reports/ListagemCronologica.h"
#include "reports/Pdf.h"
#include "store/Valores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace impressao;

namespace {

// One ItensContrato row as insere binds it. The QVariant fields can be left as QVariant(), as
// documents 2 and 3 of the first test leave them. centavos is in cents, so 123456789 prints as
// 1.234.567,89.
struct Documento {
    int item;
    QString processo, fornecedor, cnpj, tipo, numero;
    QDate data;
    qint64 centavos;
    QDate vencimento, pagamento;
    QVariant indicadorPagamento, parcela, parcelaUnica;
    QString ordenador;
    QDate publicacao;
};

class Listagem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // abreBanco is virtual, and the call dispatches to the ListagemNosMotores override because
        // SetUp runs after the fixture is fully constructed.
        banco = abreBanco();
        banco->executa(QStringLiteral("INSERT INTO Orgao VALUES (7, 'PREFEITURA MUNICIPAL DE TESTE', '123')"));
        // The listing's identification line prints this contract's semester, year, source and
        // number. Contract 3 gets no documents, so it serves the empty cases.
        banco->executa(QStringLiteral("INSERT INTO Contrato VALUES (12000, 7, 'CT-55/2026', '2026', '2', 'NÃO VINCULAD')"));
        banco->executa(QStringLiteral("INSERT INTO Contrato VALUES (3, 7, 'VAZIO', '2026', '1', 'VINCULADO')"));
        // The printer owns the output. saida points into it, so saida is meaningful only until
        // defineSaida is called again.
        auto s = std::make_unique<SaidaGravada>();
        saida = s.get();
        impressora.defineSaida(std::move(s));
    }

    void insere(const Documento &d)
    {
        banco->executa(
            QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, TipoProcesso, "
                           "NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, DataDocumento, "
                           "ValorDocumento, DataVencimento, DataPagamento, Pagamento, NumeroParcela, ParcelaUnica, "
                           "Ordenador, DataPublicacaoJustificativa) "
                           "VALUES (?, 12000, 7, 'Contrato', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {d.item, d.processo, d.fornecedor, d.cnpj, d.tipo, d.numero, store::dataParaBanco(d.data), d.centavos,
             store::dataParaBanco(d.vencimento), store::dataParaBanco(d.pagamento), d.indicadorPagamento, d.parcela,
             d.parcelaUnica, d.ordenador, store::dataParaBanco(d.publicacao)});
    }

    // n simple documents due on consecutive days from `inicio`, each worth `centavos`.
    void insereVarios(int primeiro, int n, QDate inicio, qint64 centavos)
    {
        // Item n gets process "P<n>" and document number n, so later tests can find a row by its
        // "P<n> " prefix.
        for (int i = 0; i < n; ++i)
            insere({primeiro + i, QStringLiteral("P%1").arg(primeiro + i), QStringLiteral("F"),
                    QStringLiteral("52998224725"), QStringLiteral("OUTROS"), QStringLiteral("%1").arg(primeiro + i),
                    inicio, centavos, inicio.addDays(i), QDate(), QStringLiteral("NAO"), QVariant(), QStringLiteral("1"),
                    QStringLiteral("ORD"), QDate()});
    }

    // Reads the first recorded document only, so something must have been printed before this is
    // called.
    QStringList linhas(int pagina) const
    {
        QStringList r;
        for (const Linha &l : saida->documentos.at(0).paginas.at(pagina).linhas)
            r << l.texto();
        return r;
    }

    // The main database: the program folder's PRV.MDB (ListagemNosMotores also a server's).
    virtual std::unique_ptr<store::Banco> abreBanco() { return pasta.abrePrincipal(); }

    PastaTeste pasta;
    std::unique_ptr<store::Banco> banco;
    Impressora impressora;
    SaidaGravada *saida = nullptr;
};

// The same listing with the main database on each engine: the SQLCipher file, and a schema of
// its own on the test command's throwaway PostgreSQL server.
class ListagemNosMotores : public Listagem, public teste::NosMotores {
protected:
    void SetUp() override
    {
        // The skip comes before Listagem::SetUp, so no database is opened.
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        Listagem::SetUp();
    }
    void TearDown() override
    {
        // The database opened from servidor is released before servidor itself.
        banco.reset();
        servidor.reset();
    }
    std::unique_ptr<store::Banco> abreBanco() override
    {
        if (!noServidor())
            return Listagem::abreBanco();
        // On the server engine, servidor is constructed here and the database opened through it.
        return servidor.emplace().abre();
    }
};

PRAVEL_NOS_DOIS_MOTORES(ListagemNosMotores);

// The title is 39 characters long, colunaCentrada gives column 34 for that length (see
// ColunaCentrada), and so 33 spaces come before it.
const QString Titulo = QString(33, ' ') + "PRAVEL - ORDEM CRONOLÓGICA DE PAGAMENTO";
const QString Orgao = QString(30, ' ') + "ÓRGÃO/ENTIDADE: PREFEITURA MUNICIPAL DE TESTE";
const QString Identificacao =
    "Semestre: 2   Exercício: 2026    Fonte/Recurso: NÃO VINCULAD         Contrato/CAE: CT-55/2026";
const QString Documentos = QString(31, ' ') + "D O C U M E N T O" + QString(65, ' ') + "D A T A";
// The column headings and their rule, as the listing prints them on every page.
const QString Colunas = "NºProcesso         Fornecedor            CNPJ/CPF       TD Número               Data                 "
                        "Valor Vencim.  Pgto     NºParcela Ordenador   Just.DOE";
const QString Regua = "=============      ===============       ============== == ================     ======== "
                      "================= ======== ======== ========= =========== ========";

} // namespace

TEST_P(ListagemNosMotores, CabecalhoColunasETruncamentos)
{
    // Longer than its columns: the process is cut to 18 characters and the ordenador to 11. NOTA
    // FISCAL prints as NF.
    insere({1, "PROC-123456789012345", "FORNECEDOR COM NOME MUITO COMPRIDO", "11222333000181", "NOTA FISCAL",
            "NF-0001", QDate(2025, 12, 30), 123456789, QDate(2026, 1, 5), QDate(), "NAO", QVariant(), "1",
            "ORDENADOR DE DESPESA", QDate(2026, 2, 1)});
    insere({2, "P2", "OUTRO", "52998224725", "FATURA", "FAT-9", QDate(2026, 1, 1), 5, QDate(2026, 12, 31),
            QDate(2027, 1, 15), QVariant(), "0001/0012", QVariant(), "JOSE", QDate()});
    // A RECIBO has no abbreviation, so its TD column stays blank and the legend names only NF, FT
    // and OU.
    insere({3, "P3", "SEM TIPO", "52998224725", "RECIBO", "R1", QDate(2024, 6, 1), 100, QDate(2024, 6, 30), QDate(),
            QVariant(), QVariant(), QVariant(), "ANA", QDate()});

    listagem::imprime(*banco, impressora, {{12000, 7}}, QStringLiteral("PREFEITURA MUNICIPAL DE TESTE"));
    ASSERT_EQ(saida->documentos.size(), 1);
    const impressao::Documento &d = saida->documentos[0];
    EXPECT_EQ(d.orientacao, Paisagem);
    ASSERT_EQ(d.paginas.size(), 1);
    const QStringList l = linhas(0);
    // The total is the three values summed: 1.234.567,89 + 0,05 + 1,00 = 1.234.568,94. Rows with a
    // null Pgto or parcel leave those columns blank.
    const QStringList esperado{
        Titulo, "", Orgao, "", Identificacao, "", Documentos, "", Colunas, Regua,
        // In order of due date, across years.
        "P3                 SEM TIPO              52998224725       R1                   01/06/24              1,00 30/06/24                    ANA                   ",
        "PROC-1234567890123 FORNECEDOR COM NOME M 11222333000181 NF NF-0001              30/12/25      1.234.567,89 05/01/26 NAO      1         ORDENADOR D 01/02/26  ",
        "P2                 OUTRO                 52998224725    FT FAT-9                01/01/26              0,05 31/12/26 15/01/27 0001/0012 JOSE                  ",
        "",
        "Total da fonte de recurso: " + QString(60, ' ') + QString("1.234.568,94").rightJustified(19),
        "",
        "Legenda: TD = Tipo Documento => NF = NOTA FISCAL / FT = FATURA / OU = OUTROS",
    };
    EXPECT_EQ(l, esperado);
    // Every data row is padded to 157 characters, trailing spaces included.
    EXPECT_EQ(l[10].size(), 157);
    // Title and body name in 12 points, bold; details in 8; total and legend bold.
    const auto &ls = d.paginas[0].linhas;
    // Line indexes: 0 is the title, 4 the identification, 8 the headings, 10 the first row, and 14
    // the total.
    EXPECT_EQ(ls[0].trechos[0].tamanho, 12);
    EXPECT_TRUE(ls[0].trechos[0].negrito);
    EXPECT_EQ(ls[0].trechos[0].fonte, "Courier New");
    EXPECT_EQ(ls[4].trechos[0].tamanho, 8);
    EXPECT_FALSE(ls[4].trechos[0].negrito);
    EXPECT_TRUE(ls[8].trechos[0].negrito);
    EXPECT_FALSE(ls[10].trechos[0].negrito);
    EXPECT_TRUE(ls[14].trechos[0].negrito);
    // The headings stand over their columns.
    EXPECT_EQ(l[8].indexOf("Fornecedor"), 19);
    EXPECT_EQ(l[8].indexOf("Vencim."), 107);
    EXPECT_EQ(l[8].indexOf("Just.DOE"), 147);
}

TEST_P(ListagemNosMotores, QuarentaESeteLinhasPorPaginaETotalDeTodas)
{
    // 47 documents exactly fill one page and do not start a second.
    insereVarios(1, 47, QDate(2026, 1, 1), 1000);
    listagem::imprime(*banco, impressora, {{12000, 7}}, QStringLiteral("PREFEITURA MUNICIPAL DE TESTE"));
    ASSERT_EQ(saida->documentos[0].paginas.size(), 1);

    insereVarios(48, 50, QDate(2025, 1, 1), 250);   // earlier due dates: printed first
    // Clears the first print so that index 0 refers to the second one.
    saida->documentos.clear();
    listagem::imprime(*banco, impressora, {{12000, 7}}, QStringLiteral("PREFEITURA MUNICIPAL DE TESTE"));
    ASSERT_EQ(saida->documentos.size(), 1);
    // 97 rows split into 47 + 47 + 3. The 50 documents due in 2025 come first (P48 to P97), so
    // page 2 starts at P48 + 47 = P95, and page 3 holds P45 to P47.
    ASSERT_EQ(saida->documentos[0].paginas.size(), 3);
    for (int p = 0; p < 2; ++p) {
        const QStringList l = linhas(p);
        // A full page has 10 heading lines, then 47 rows, then a closing rule of 132 '='
        // characters.
        ASSERT_EQ(l.size(), 10 + 47 + 1) << p;
        EXPECT_EQ(l[0], Titulo);
        EXPECT_EQ(l[8], Colunas);
        EXPECT_EQ(l[9], Regua);
        EXPECT_EQ(l.last(), QString(132, '='));
    }
    EXPECT_TRUE(linhas(0)[10].startsWith("P48 "));
    EXPECT_TRUE(linhas(1)[10].startsWith("P95 "));
    const QStringList ultima = linhas(2);
    EXPECT_EQ(ultima[0], Titulo);
    EXPECT_TRUE(ultima[10].startsWith("P45 "));
    // The last page has 10 heading lines and 3 rows, then a blank line, the total, a blank line
    // and the legend.
    EXPECT_EQ(ultima.size(), 10 + 3 + 4);
    // 47 × 10,00 + 50 × 2,50
    EXPECT_EQ(ultima[14], "Total da fonte de recurso: " + QString(60, ' ') + QString("595,00").rightJustified(19));
}

TEST_P(ListagemNosMotores, SemDocumentosNadaEImpresso)
{
    // Both a contract without documents and an empty key list print nothing.
    listagem::imprime(*banco, impressora, {{3, 7}}, QStringLiteral("X"));
    listagem::imprime(*banco, impressora, {}, QStringLiteral("X"));
    EXPECT_TRUE(saida->documentos.isEmpty());
    insereVarios(1, 2, QDate(2026, 1, 1), 1);
    // A contract with no documents in the list is passed over without stopping the others, so
    // exactly one document comes out.
    listagem::imprime(*banco, impressora, {{3, 7}, {12000, 7}}, QStringLiteral("X"));
    EXPECT_EQ(saida->documentos.size(), 1);
}

TEST(ColunaCentrada, MetadesVaoParaOPar)
{
    // Halves go to the even column: 33,5 becomes 34 and 32,5 becomes 32, where rounding half up
    // would give 33 for the latter.
    EXPECT_EQ(listagem::colunaCentrada(QString(39, 'x')), 34);   // 34
    EXPECT_EQ(listagem::colunaCentrada(QString(40, 'x')), 34);   // 33,5 -> 34
    EXPECT_EQ(listagem::colunaCentrada(QString(42, 'x')), 32);   // 32,5 -> 32
}

// TEST_F, not TEST_P: this test runs only on the program folder's file database, which the command
// line opens.
TEST_F(Listagem, LinhaDeComandoGravaOMesmoPdfQueAJanela)
{
    insereVarios(1, 60, QDate(2026, 3, 1), 1000);
    QTemporaryDir dir;
    const QString daJanela = dir.filePath(QStringLiteral("janela.pdf"));
    const QString daLinha = dir.filePath(QStringLiteral("linha de comando.pdf"));
    // "Salvar PDF" of the preview writes the listing the register composes.
    impressora.defineSaida(std::make_unique<SaidaPdf>(daJanela));
    listagem::imprime(*banco, impressora, {{12000, 7}}, QStringLiteral("PREFEITURA MUNICIPAL DE TESTE"));
    // Closed before the command-line processes open the same folder.
    banco->fechar();

    // In these cases, exit 0 means the PDF was written. Exit 1 means the exigibilidade is absent
    // or has nothing to list. Exit 2 means the arguments are wrong: --pdf missing, a bad or
    // unknown órgão, or two exigibilidades.
    teste::confere({
        {{"listagem", "--exigibilidade", "12000", "--pdf", daLinha}, 0, "Listagem: " + daLinha + "\n", ""},
        {{"listagem", "--exigibilidade", "99", "--pdf", dir.filePath("99.pdf")}, 1, "", "A exigibilidade 99 não existe.\n"},
        {{"listagem", "--exigibilidade", "3", "--pdf", dir.filePath("3.pdf")}, 1, "",
         "A exigibilidade 3 não tem documentos de pagamento: não há o que listar.\n"},
        {{"listagem", "--exigibilidade", "12000"}, 2, ""},
        {{"listagem", "--exigibilidade", "12000", "--orgao", "abc", "--pdf", dir.filePath("abc.pdf")}, 2, "",
         "Código de órgão inválido: abc\n"},
        {{"listagem", "--exigibilidade", "12000", "--orgao", "8", "--pdf", dir.filePath("8.pdf")}, 2, "",
         "O órgão 8 não existe.\n"},
        {{"listagem", "--exigibilidade", "12000", "--exigibilidade", "3", "--pdf", dir.filePath("dois.pdf")}, 2, ""},
    });
    // An output never replaces anything but a file: a link (nor what it points to), a FIFO, a folder.
    const QString alvo = dir.filePath(QStringLiteral("alvo.txt"));
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    // A symbolic link, a FIFO and a folder, each named like a PDF the command might write.
    ASSERT_TRUE(QFile::link(alvo, dir.filePath(QStringLiteral("link.pdf"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fila.pdf"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.pdf")));
    for (const char *nome : {"link.pdf", "fila.pdf", "pasta.pdf"}) {
        const auto r = teste::rodaCli({"listagem", "--exigibilidade", "12000", "--pdf", dir.filePath(QLatin1String(nome))});
        EXPECT_EQ(r.codigo, 2) << nome;
        // Each one is refused with exit 2 and a message starting with "75 - ", before anything is
        // written.
        EXPECT_TRUE(r.erro.startsWith("75 - ")) << nome << ": " << r.erro.toStdString();
    }
    // Neither the link's target nor the link, the FIFO or the folder was replaced.
    EXPECT_EQ(teste::leArquivo(alvo), "intocado");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("link.pdf"))).isSymLink());
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("fila.pdf"))).isFile());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("pasta.pdf"))).isDir());

    const QByteArray janela = teste::leArquivo(daJanela);
    EXPECT_GT(janela.size(), 1000);
    // Both paths must produce byte-for-byte the same PDF for the same 60 documents, which spill
    // past one page.
    EXPECT_EQ(janela, teste::leArquivo(daLinha));
    // A refused listing writes no file.
    for (const char *nome : {"99.pdf", "3.pdf", "dois.pdf", "abc.pdf", "8.pdf"})
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(nome))) << nome;
}
