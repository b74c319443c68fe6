/*
 * Tests the audit that flags payments made out of due-date order, and the monthly publication
 * built on it. The first two tests build in-memory documents from day offsets and expect quebras
 * and quebrasPorPares to give the same breaks. Each break names a paid document, the oldest-due
 * document still waiting when it was paid, the difference of their due days, and the justification
 * status. The Publicacao fixture fills a database with two bodies and their contracts and items in
 * SetUp. Its tests read that data through le, achados, audita and the publicacao functions,
 * compare the output with reference files, and run the command-line tool. PublicacaoNosMotores
 * repeats them on each storage engine, changing only what abreBanco returns.
 */
#include "support/ImprimeQt.h"
#include "support/Apoio.h"
#include "support/EsquemaNoServidor.h"
#include "support/PastaTeste.h"

#include "audit/Auditoria.h"
#include "audit/Publicacao.h"
#include "store/Banco.h"
#include "store/Valores.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace auditoria;

namespace {

// Day 0 of the offsets given to doc, so doc(1, 0, 8) is due 1 March 2026 and paid 9 March 2026.
const QDate Base(2026, 3, 1);

// A document by the day numbers of its dates from 1 March 2026 (-1: none).
Documento doc(int item, int vence, int paga, int publica = -1, const char *texto = "")
{
    Documento d;
    d.numeroItem = item;
    d.numeroDocumento = QString::number(item);
    d.vencimento = Base.addDays(vence);
    // A negative offset gives a null QDate: an unpaid document here, and on the next line a
    // justification with no publication date.
    d.pagamento = paga < 0 ? QDate() : Base.addDays(paga);
    d.publicacao = publica < 0 ? QDate() : Base.addDays(publica);
    d.justificativa = QString::fromUtf8(texto);
    return d;
}

// A break as the cases write it, with item numbers rather than vector positions, so the table can
// be written by hand and failures print readable values.
struct Esperada {
    qint64 pago, saltado;
    int dias;
    Motivo motivo;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of expected breaks.
    bool operator==(const Esperada &o) const = default;
};

// googletest finds this by argument-dependent lookup and uses it to print Esperada values in
// failure messages.
void PrintTo(const Esperada &e, std::ostream *os)
{
    *os << "{" << e.pago << " saltou " << e.saltado << ", " << e.dias << " dias, " << textoDoMotivo(e.motivo).toStdString()
        << "}";
}

// x.pago and x.saltado are positions in docs, so a result must be converted with the same vector
// it was computed from.
std::vector<Esperada> comoEsperadas(const QVector<Documento> &docs, const QVector<Quebra> &q)
{
    std::vector<Esperada> r;
    for (const Quebra &x : q)
        r.push_back({docs[x.pago].numeroItem, docs[x.saltado].numeroItem, x.dias, x.motivo});
    return r;
}

} // namespace

TEST(Auditoria, RegraCasoACaso)
{
    const Motivo Sem = Motivo::SemJustificativa, Apos = Motivo::PublicadaAposPagamento, Ok = Motivo::Justificada;
    // In "um salto", item 2 (due day 4) is paid on day 6 while item 1 (due day 0) waits until day
    // 8, giving {2, 1, 4}, where 4 is 4 − 0. Two documents paid on the same day, or due on the
    // same day, make no break. A justification counts only with non-blank text and a publication
    // date on or before the payment.
    const struct {
        const char *caso;
        QVector<Documento> docs;
        std::vector<Esperada> quebras;
    } casos[] = {
        {"em ordem", {doc(1, 0, 5), doc(2, 3, 6), doc(3, 9, 9)}, {}},
        {"um salto", {doc(1, 0, 8), doc(2, 4, 6)}, {{2, 1, 4, Sem}}},
        {"publicada antes do pagamento", {doc(1, 0, 8), doc(2, 4, 6, 5, "urgência")}, {{2, 1, 4, Ok}}},
        {"publicada no dia do pagamento", {doc(1, 0, 8), doc(2, 4, 6, 6, "urgência")}, {{2, 1, 4, Ok}}},
        {"publicada depois do pagamento", {doc(1, 0, 8), doc(2, 4, 6, 7, "urgência")}, {{2, 1, 4, Apos}}},
        {"texto vazio", {doc(1, 0, 8), doc(2, 4, 6, 5, "   ")}, {{2, 1, 4, Sem}}},
        {"texto sem data", {doc(1, 0, 8), doc(2, 4, 6, -1, "urgência")}, {{2, 1, 4, Sem}}},
        {"vencimentos iguais", {doc(1, 2, 9), doc(2, 2, 3)}, {}},
        {"pagos no mesmo dia", {doc(1, 0, 6), doc(2, 4, 6)}, {}},
        {"não pago não quebra, mas é saltado", {doc(1, 0, -1), doc(2, 4, -1), doc(3, 7, 7)}, {{3, 1, 7, Sem}}},
        {"dois saltos sobre o mesmo", {doc(1, 0, 20), doc(2, 3, 5), doc(3, 6, 7)}, {{2, 1, 3, Sem}, {3, 1, 6, Sem}}},
        {"o saltado é o de vencimento mais antigo",
         {doc(1, 5, 20), doc(2, 1, 20), doc(3, 3, 4), doc(4, 9, 9)},
         {{3, 2, 2, Sem}, {4, 2, 8, Sem}}},   // 1 and 2 paid the same day: no break
        {"empate de vencimento: o primeiro guardado", {doc(7, 1, -1), doc(4, 1, -1), doc(9, 5, 5)}, {{9, 4, 4, Sem}}},
        {"pago antes do próprio vencimento, sem ninguém antes", {doc(1, 10, 2), doc(2, 12, 20)}, {}},
    };
    // Both implementations must match the same hand-written list, and the case name labels any
    // failure. In "o saltado é o de vencimento mais antigo", item 3 (due 3), paid on day 4, skips
    // item 2 (due 1) but not item 1, which is due later (5). Item 4, paid on day 9, also skips
    // item 2, with 9 − 1 = 8 days.
    for (const auto &c : casos) {
        EXPECT_EQ(comoEsperadas(c.docs, quebras(c.docs)), c.quebras) << c.caso;
        EXPECT_EQ(comoEsperadas(c.docs, quebrasPorPares(c.docs)), c.quebras) << c.caso << " (por pares)";
    }
}

TEST(Auditoria, PassagemUnicaIgualAComparacaoDePares)
{
    // A fixed seed makes every run draw the same 300 document sets, so a failing round can be
    // reproduced from its printed number.
    QRandomGenerator gerador(20261213);
    for (int rodada = 0; rodada < 300; ++rodada) {
        // bounded excludes its upper limit: 1 to 59 documents, due days 0 to dias − 1.
        const int n = int(gerador.bounded(1, 60));
        const int dias = int(gerador.bounded(1, 40));   // few days: many equal dates
        QVector<Documento> docs;
        for (int i = 0; i < n; ++i) {
            const int vence = int(gerador.bounded(dias));
            // One draw in four leaves the document unpaid. Payments reach up to ten days past the
            // last possible due day, so some come after every due date.
            const int paga = gerador.bounded(4) == 0 ? -1 : int(gerador.bounded(dias + 10));
            // Half the documents have no publication date, which exercises the unjustified path
            // even when text is present.
            const int publica = gerador.bounded(2) == 0 ? -1 : int(gerador.bounded(dias + 10));
            // Item numbers come from 1 to 999 and may repeat. Two draws in three get justification
            // text.
            docs.push_back(doc(int(gerador.bounded(1, 1000)), vence, paga, publica, gerador.bounded(3) ? "motivo" : ""));
        }
        // ASSERT stops at the first round where the two implementations differ.
        ASSERT_EQ(comoEsperadas(docs, quebras(docs)), comoEsperadas(docs, quebrasPorPares(docs))) << "rodada " << rodada;
    }
}

namespace {

// One database per test, filled in SetUp. Derived fixtures change only where that database lives,
// through abreBanco.
class Publicacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        // abreBanco is virtual and is called here rather than in the constructor, so a derived
        // fixture's override is the one that runs.
        banco = abreBanco();
        banco->executa(QStringLiteral("INSERT INTO Orgao VALUES (7, 'PREFEITURA MUNICIPAL DE SÃO JOSÉ', '123')"));
        banco->executa(QStringLiteral("INSERT INTO Orgao VALUES (8, 'CÂMARA', '456')"));
        // Contract 1 exists under both bodies 7 and 8, which makes exigibilidade 1 ambiguous on
        // the command line. Contract 3 gets no items, so body 7 has documents in exigibilidades 1,
        // 2 and 4 only.
        banco->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 7, 'CT-10/2026', '2026', '1', 'VINCULADO'), "
                                      "(2, 7, '3000', '2026', '1', 'NÃO VINCULADO'), "
                                      "(3, 7, 'VAZIO', '2026', '1', 'VINCULADO'), "
                                      "(4, 7, '0400', '2026', '1', 'VINCULADO'), "
                                      "(1, 8, 'OUTRO', '2026', '1', 'VINCULADO')"));
        // Exigibilidade 1: documents 2, 3 and 4 are paid while 1 (paid in April) and 5 (never
        // paid) wait. 2 has no justification, 3 one published before its payment, 4 one
        // published after it.
        insere(1, 1, "ÁGUAS CLARAS LTDA", "11222333000181", "NOTA FISCAL", "100", 150000, "2026-03-01", "2026-04-02");
        // The quotes and comma in the supplier name exercise CSV quoting. The expected row doubles
        // the inner quotes and wraps the whole field in quotes.
        insere(1, 2, "PAPELARIA \"CENTRAL\", ME", "52998224725", "FATURA", "7", 2550, "2026-03-05", "2026-03-06");
        // Paid 12 March with its justification published 11 March, so its break over document 1
        // counts as justified. The text's angle brackets and line break are part of what the
        // reference HTML must match.
        insere(1, 3, "OBRAS & CIA", "11222333000181", "OUTROS", "", 99, "2026-03-10", "2026-03-12", "2026-03-11",
               "Obra emergencial <interdição>\nDOE nº 12");
        // Paid 25 March but published 30 March, so its break over document 1 is reported as
        // published after payment, with 20 − 1 = 19 days.
        insere(1, 4, "ZELADORIA", "11222333000181", "NOTA FISCAL", "55", 1000, "2026-03-20", "2026-03-25", "2026-03-30",
               "Publicada tarde");
        // Never paid. Because document 1 is due earlier, this document is not the one reported as
        // skipped.
        insere(1, 5, "NÃO PAGO", "11222333000181", "NOTA FISCAL", "56", 1000, "2026-03-02", QString());
        // Exigibilidade 2: in order; one payment in another month.
        insere(2, 1, "ENERGIA SA", "11222333000181", "FATURA", "2026/03", 4500000, "2026-03-15", "2026-03-15");
        // Paid in February, a day before its own due date and before document 1 falls due, so
        // exigibilidade 2 has no break.
        insere(2, 2, "ENERGIA SA", "11222333000181", "FATURA", "2026/02", 4400000, "2026-02-15", "2026-02-14");
        // Exigibilidade 4: stored out of payment order, with payments on the first and the last
        // day of the month and on the days just outside it. CHARLIE is paid while BRAVO,
        // due earlier, waits.
        insere(4, 2, "BRAVO", "11222333000181", "NOTA FISCAL", "2", 200, "2026-03-03", "2026-03-31");
        // Paid 1 April, a day after BRAVO, so nothing due earlier is still waiting and ECO makes
        // no break.
        insere(4, 5, "ECO", "11222333000181", "NOTA FISCAL", "5", 500, "2026-03-29", "2026-04-01");
        // Paid 11 March while BRAVO, due 3 March, waits: the 7-day break in the command-line
        // output.
        insere(4, 3, "CHARLIE", "11222333000181", "NOTA FISCAL", "3", 300, "2026-03-10", "2026-03-11");
        insere(4, 4, "DELTA", "11222333000181", "NOTA FISCAL", "4", 400, "2026-02-20", "2026-02-28");
        // Paid on the first day of March. DELTA, above, is paid on the day just before the month.
        insere(4, 1, "ALFA", "11222333000181", "NOTA FISCAL", "1", 100, "2026-02-27", "2026-03-01");
        // Another body's documents are never compared nor published.
        insere(1, 1, "OUTRO ÓRGÃO", "11222333000181", "NOTA FISCAL", "1", 1, "2026-01-01", "2026-03-31", {}, {}, 8);
    }

    // Binds every value as a parameter. An empty payment, publication or text becomes SQL NULL, so
    // callers pass QString() or {} for a missing value.
    void insere(int lancamento, int item, const char *fornecedor, const char *cnpj, const char *tipo, const char *numero,
                qint64 valor, const char *vence, const QString &paga, const QString &publica = {},
                const QString &texto = {}, int orgao = 7)
    {
        banco->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                      "CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, DataVencimento, "
                                      "DataPagamento, DataPublicacaoJustificativa, TextoJustificativa) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {item, lancamento, orgao, QString::fromUtf8(fornecedor), QString::fromUtf8(cnpj),
                        QString::fromUtf8(tipo), QString::fromUtf8(numero), valor, QString::fromUtf8(vence),
                        paga.isEmpty() ? QVariant() : QVariant(paga), publica.isEmpty() ? QVariant() : QVariant(publica),
                        texto.isEmpty() ? QVariant() : QVariant(texto)});
    }

    // A reference file that does not open fails the test and reads as an empty string, so the
    // comparison that uses it fails too.
    static QString golden(const char *nome)
    {
        QFile f(QStringLiteral(PRAVEL_TESTES) + QStringLiteral("/audit/") + QString::fromLatin1(nome));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
        return QString::fromUtf8(f.readAll());
    }

    // The main database: the program folder's PRV.MDB (PublicacaoNosMotores also a server's).
    virtual std::unique_ptr<store::Banco> abreBanco() { return pasta.abrePrincipal(); }

    PastaTeste pasta;
    // Opened in SetUp. LinhaDeComando closes it before running the commands.
    std::unique_ptr<store::Banco> banco;
};

// The same audit and publication with the main database on each engine: the SQLCipher file,
// and a schema of its own on the test command's throwaway PostgreSQL server.
class PublicacaoNosMotores : public Publicacao, public teste::NosMotores {
protected:
    void SetUp() override
    {
        // The skip comes before Publicacao::SetUp, so no database is opened or filled for a
        // skipped engine.
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        Publicacao::SetUp();
    }
    void TearDown() override
    {
        // The connection is released before the server object it was opened from.
        banco.reset();
        servidor.reset();
    }
    std::unique_ptr<store::Banco> abreBanco() override
    {
        if (!noServidor())
            return Publicacao::abreBanco();
        // emplace creates the server in the optional member, and the database is opened from it.
        // TearDown resets both.
        return servidor.emplace().abre();
    }
};

PRAVEL_NOS_DOIS_MOTORES(PublicacaoNosMotores);

} // namespace

TEST_P(PublicacaoNosMotores, MesEmCsvEHtmlComoOsArquivosDeReferencia)
{
    const publicacao::Mes m = publicacao::le(*banco, 7, 2026, 3);
    // Exigibilidades 1, 2 and 4 each have payments in March 2026, hence three groups.
    ASSERT_EQ(m.grupos.size(), 3);
    EXPECT_EQ(publicacao::comoCsv(m), golden("publicacao-2026-03.csv"));
    EXPECT_EQ(publicacao::comoHtml(m), golden("publicacao-2026-03.html"));
    EXPECT_EQ(publicacao::nomeDoMes(2026, 3), "março de 2026");
    // A month without payments says so.
    EXPECT_TRUE(publicacao::comoHtml(publicacao::le(*banco, 7, 2025, 1)).contains("Nenhum pagamento foi feito neste mês."));

    // Written as it is read, a piece at a time: the same bytes, with and without payments.
    int pedacos = 0;
    // Collects the streamed text and counts the callback calls. The counter is reset on each call,
    // so each check sees only its own run.
    auto publicado = [&](int ano, int mes, bool html) {
        QString r;
        pedacos = 0;
        publicacao::publica(*banco, 7, ano, mes, html, [&](const QString &t) {
            r += t;
            ++pedacos;
        });
        return r;
    };
    EXPECT_EQ(publicado(2026, 3, false), golden("publicacao-2026-03.csv"));
    // More than three pieces shows the output arrives in parts rather than as one string.
    EXPECT_GT(pedacos, 3);   // a line at a time
    EXPECT_EQ(publicado(2026, 3, true), golden("publicacao-2026-03.html"));
    EXPECT_GT(pedacos, 3);
    // With no payments in January 2025, the streamed output must still equal the whole-month
    // rendering in both formats.
    for (const bool html : {false, true}) {
        const publicacao::Mes vazio = publicacao::le(*banco, 7, 2025, 1);
        EXPECT_EQ(publicado(2025, 1, html), html ? publicacao::comoHtml(vazio) : publicacao::comoCsv(vazio));
    }
}

TEST_P(PublicacaoNosMotores, AuditoriaDaExigibilidade)
{
    const auto e = le(*banco, 1, 7);
    const auto a = achados(e);
    // Document 5 never appears, because document 1 is due earlier and is the one skipped.
    ASSERT_EQ(a.size(), 2);   // document 3 is justified
    EXPECT_EQ(a[0].pago.numeroItem, 2);
    EXPECT_EQ(a[0].saltado.numeroItem, 1);
    EXPECT_EQ(a[0].dias, 4);
    EXPECT_EQ(a[0].motivo, Motivo::SemJustificativa);
    EXPECT_EQ(a[1].pago.numeroItem, 4);
    EXPECT_EQ(a[1].saltado.numeroItem, 1);
    EXPECT_EQ(a[1].dias, 19);
    EXPECT_EQ(a[1].motivo, Motivo::PublicadaAposPagamento);
    // Kinds are abbreviated in rows (FATURA as FT, NOTA FISCAL as NF) and dates are written
    // dd/MM/yyyy. Fields holding commas or quotes are quoted, with inner quotes doubled.
    EXPECT_EQ(comoCsv(a), (QStringList{"Órgão/Entidade,Exigibilidade,Documento pago,Fornecedor,Vencimento,Pagamento,Documento saltado,"
                                       "Vencimento do saltado,Dias,Situação",
                                       "PREFEITURA MUNICIPAL DE SÃO JOSÉ,\"CT-10/2026 (1º sem. 2026, VINCULADO)\",FT 7,\"PAPELARIA \"\"CENTRAL\"\", ME\","
                                       "05/03/2026,06/03/2026,NF 100,01/03/2026,4,sem justificativa",
                                       "PREFEITURA MUNICIPAL DE SÃO JOSÉ,\"CT-10/2026 (1º sem. 2026, VINCULADO)\",NF 55,ZELADORIA,20/03/2026,25/03/2026,"
                                       "NF 100,01/03/2026,19,justificativa publicada após o pagamento"}));
    // Exigibilidade 2 pays in due order, so it has no findings.
    EXPECT_TRUE(achados(le(*banco, 2, 7)).isEmpty());

    // Read for the audit alone (dates and a mark of the justification, the rest for the breaks
    // only): the same list, field by field.
    QString nome;
    // The optional pointer receives the body's name. The result must match le followed by achados,
    // both as CSV and field by field.
    const auto lido = audita(*banco, 1, 7, &nome);
    EXPECT_EQ(nome, "PREFEITURA MUNICIPAL DE SÃO JOSÉ");
    EXPECT_EQ(comoCsv(lido), comoCsv(a));
    ASSERT_EQ(lido.size(), a.size());
    for (int i = 0; i < a.size(); ++i)
        for (const auto &[x, y] : {std::pair{lido[i].pago, a[i].pago}, std::pair{lido[i].saltado, a[i].saltado}}) {
            EXPECT_EQ(x.numeroItem, y.numeroItem);
            EXPECT_EQ(x.cnpjCpf, y.cnpjCpf);
            EXPECT_EQ(x.valor, y.valor);
            EXPECT_EQ(x.publicacao, y.publicacao);
            EXPECT_EQ(x.justificativa, y.justificativa);
        }
    EXPECT_TRUE(audita(*banco, 2, 7).isEmpty());
}

// An exigibilidade whose breaks hold more documents than a page of the reader: the audit and the
// publication, which read the documents of the breaks a page per statement, give the same rows,
// field by field, as the exigibilidade read whole, across both page ends and a short last page.
TEST_P(PublicacaoNosMotores, DocumentosLidosEmVariasPaginas)
{
    // Two full pages plus a short one of 90 documents, so reading crosses both page ends.
    constexpr int N = 2 * auditoria::LeitorDeDocumentos::Pagina + 90;
    {
        // One transaction around all the inserts, committed by confirmar before the reads below.
        store::Transacao t(*banco);
        banco->executa(QStringLiteral("INSERT INTO Contrato VALUES (2, 8, 'MUITOS', '2026', '1', 'VINCULADO')"));
        store::Banco::Preparado item(
            *banco, QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                   "CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, DataVencimento, "
                                   "DataPagamento) VALUES (?, 2, 8, ?, '11222333000181', 'NOTA FISCAL', ?, ?, ?, ?)"));
        // Due over March, the later due paid the sooner: nearly every document is in a break.
        // Stored in an order of their own, not of their numbers.
        for (int k = 0; k < N; ++k) {
            // With k = 0 this gives item 1, and with k = 1 it gives item 12.
            const int i = (k * 11) % N + 1;   // 11 and N share no factor: each number once
            // Item i is due on day 1 + i % 28 and paid on day 28 − i % 28, both in March. For
            // example, item 1 is due 2 March and paid 27 March, and item 27 is due 28 March and
            // paid 1 March.
            item.executa({i, QStringLiteral("FORNECEDOR %1").arg(i), QString::number(1000 + i), qint64(i) * 100,
                          QDate(2026, 3, 1 + i % 28).toString(Qt::ISODate),
                          QDate(2026, 3, 28 - i % 28).toString(Qt::ISODate)});
        }
        t.confirmar();
    }
    const auto inteira = achados(le(*banco, 2, 8));
    // More breaks than two pages ensures the break documents span all three pages.
    ASSERT_GT(inteira.size(), 2 * auditoria::LeitorDeDocumentos::Pagina);
    const auto lida = audita(*banco, 2, 8);
    EXPECT_EQ(comoCsv(lida), comoCsv(inteira));
    ASSERT_EQ(lida.size(), inteira.size());
    for (int i = 0; i < lida.size(); ++i)
        for (const auto &[x, y] : {std::pair{lida[i].pago, inteira[i].pago}, std::pair{lida[i].saltado, inteira[i].saltado}}) {
            ASSERT_EQ(x.numeroItem, y.numeroItem);
            // Checked against the generating formula rather than the whole read, so a wrongly read
            // value cannot pass by matching itself.
            EXPECT_EQ(x.numeroDocumento, QString::number(1000 + x.numeroItem));
            EXPECT_EQ(x.fornecedor, y.fornecedor);
            EXPECT_EQ(x.valor, x.numeroItem * 100);
        }
    QString publicado;
    publicacao::publica(*banco, 8, 2026, 3, false, [&](const QString &t) { publicado += t; });
    const publicacao::Mes mes = publicacao::le(*banco, 8, 2026, 3);
    EXPECT_EQ(publicado, publicacao::comoCsv(mes));
    // Every generated document is paid in March, so each must appear exactly once, giving N.
    EXPECT_EQ(publicado.count(QStringLiteral("FORNECEDOR ")), N);
}

TEST_F(Publicacao, LinhaDeComando)
{
    // The fixture's connection is closed before the commands below run against the same database.
    banco->fechar();
    const QString cabecalhoCsv = "Órgão/Entidade,Exigibilidade,Documento pago,Fornecedor,Vencimento,Pagamento,"
                                 "Documento saltado,Vencimento do saltado,Dias,Situação\n";
    const QString orgao = "PREFEITURA MUNICIPAL DE SÃO JOSÉ";
    // The expected exit status is 1 when breaks are found, 0 when none are, and 2 for a usage
    // error reported on standard error.
    teste::confere({
        {{"auditoria", "--exigibilidade", "1", "--orgao", "7"}, 1,
         "Órgão/Entidade                    Exigibilidade                         Documento pago  Fornecedor        "
         "       Vencimento  Pagamento   Documento saltado  Vencimento do saltado  Dias  Situação\n"
             + orgao + "  CT-10/2026 (1º sem. 2026, VINCULADO)  FT 7            PAPELARIA \"CENTRAL\", ME  05/03/2026 "
                       " 06/03/2026  NF 100             01/03/2026                4  sem justificativa\n"
             + orgao + "  CT-10/2026 (1º sem. 2026, VINCULADO)  NF 55           ZELADORIA                20/03/2026 "
                       " 25/03/2026  NF 100             01/03/2026               19  justificativa publicada após o "
                       "pagamento\n"
                       "Total: 2 pagamento(s) fora da ordem sem justificativa em 1 exigibilidade(s) auditada(s).\n",
         ""},
        {{"auditoria", "--exigibilidade", "2", "--orgao", "7"}, 0,
         "Nenhum pagamento fora da ordem cronológica sem justificativa em 1 exigibilidade(s).\n", ""},
        {{"auditoria", "--exigibilidade", "2", "--orgao", "7", "--formato", "csv"}, 0, cabecalhoCsv, ""},
        // Every exigibilidade of the database: body 7's three breaks, in exigibilidade order.
        {{"auditoria", "--formato", "csv"}, 1,
         cabecalhoCsv + orgao
             + ",\"CT-10/2026 (1º sem. 2026, VINCULADO)\",FT 7,\"PAPELARIA \"\"CENTRAL\"\", ME\",05/03/2026,06/03/2026,"
               "NF 100,01/03/2026,4,sem justificativa\n"
             + orgao
             + ",\"CT-10/2026 (1º sem. 2026, VINCULADO)\",NF 55,ZELADORIA,20/03/2026,25/03/2026,NF 100,01/03/2026,19,"
               "justificativa publicada após o pagamento\n"
             + orgao
             + ",\"0400 (1º sem. 2026, VINCULADO)\",NF 3,CHARLIE,10/03/2026,11/03/2026,NF 2,03/03/2026,7,sem "
               "justificativa\n",
         ""},
        {{"auditoria", "--exigibilidade", "1"}, 2, "", "A exigibilidade 1 existe em mais de um órgão: informe --orgao.\n"},
        {{"auditoria", "--exigibilidade", "99"}, 2, "", "A exigibilidade 99 não existe.\n"},
        // An unknown or mistyped body is no body without breaks.
        {{"auditoria", "--orgao", "999"}, 2, "", "O órgão 999 não existe.\n"},
        {{"auditoria", "--orgao", "abc"}, 2, "", "Código de órgão inválido: abc\n"},
        {{"auditoria", "--orgao", "-7"}, 2, "", "Código de órgão inválido: -7\n"},
    });
    // Without --orgao the publication refuses to run, because the database holds bodies 7 and 8.
    // The month must be a valid year and month, so 2026-13 is rejected.
    teste::confere({
        {{"publicacao", "--mes", "2026-03", "--orgao", "7", "--formato", "csv"}, 0, golden("publicacao-2026-03.csv"), ""},
        {{"publicacao", "--mes", "2026-03", "--orgao", "7", "--formato", "html"}, 0, golden("publicacao-2026-03.html"), ""},
        {{"publicacao", "--mes", "2026-03", "--formato", "csv"}, 2, "", "Há 2 órgãos no banco de dados: informe --orgao.\n"},
        {{"publicacao", "--mes", "2026-13", "--orgao", "7", "--formato", "csv"}, 2, "",
         "Mês inválido: 2026-13 (use AAAA-MM).\n"},
        {{"publicacao", "--mes", "2026-03", "--orgao", "99", "--formato", "html"}, 2, "", "O órgão 99 não existe.\n"},
        {{"publicacao", "--mes", "2026-03", "--orgao", "7a", "--formato", "csv"}, 2, "", "Código de órgão inválido: 7a\n"},
        {{"publicacao", "--mes", "2026-03", "--orgao", "7", "--formato", "pdf"}, 2, "", std::nullopt},
    });
}
