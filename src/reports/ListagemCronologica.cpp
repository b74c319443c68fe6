/*
 * Prints the chronological payment listing. For each exigibilidade, imprime streams its
 * ItensContrato rows in due-date order and turns each into one fixed-column line with
 * linhaDeDetalhe. Pages break on a running line count, and cabec reprints the header, read from
 * the Contrato row, at the top of each page. The first row of an exigibilidade switches the
 * printer to landscape Courier New and announces the page count from paginasDaListagem. After the
 * last row come the summed document values, the legend and fimDocumento. Rows come from two
 * queries with the same ORDER BY: one with a LIMIT for the first pages, and one whose OFFSET picks
 * up where the first stopped.
 */
#include "ListagemCronologica.h"

#include "Impressora.h"
#include "store/Banco.h"
#include "store/Esquema.h"
#include "store/Valores.h"

#include <cmath>

namespace listagem {

// Printed whole from column 1 under every page header, so its headings must line up with the
// columns linhaDeDetalhe writes at: Fornecedor starts at 20, CNPJ/CPF at 42 and TD at 57.
const QString Cabecalho = QStringLiteral("NºProcesso         Fornecedor            CNPJ/CPF       TD Número               Data                 Valor Vencim.  Pgto     NºParcela Ordenador   Just.DOE");
const QString Regua = QStringLiteral("=============      ===============       ============== == ================     ======== ================= ======== ======== ========= =========== ========");

namespace {

// Width of every detail line; escreve cuts off anything that would pass column 157.
constexpr int LarguraDetalhe = 157;
constexpr int LimiteLinhas = 55;   // a page break comes before a detail line above this count
constexpr int LinhasDoCabecalho = 9;
// After a header contador is 9, and a detail is printed while it is 9 through 55, so 55 − 9 + 1 =
// 47 details fit before the break.
constexpr int DetalhesPorPagina = LimiteLinhas - LinhasDoCabecalho + 1;

// Overwrites the line in place from the 1-based `coluna` and keeps its length. Only the characters
// that fit before LarguraDetalhe are written: an 8-character date at column 152 keeps its first 6
// (157 − 151). Empty text, or a column past the end, writes nothing.
void escreve(QString &linha, int coluna, const QString &valor)
{
    const int inicio = coluna - 1;
    const int n = std::min<int>(int(valor.size()), LarguraDetalhe - inicio);
    if (n > 0)
        linha.replace(inicio, n, valor.left(n));
}

// A value that store::dataDoBanco cannot make into a valid date prints as blank.
QString dataCurta(const QVariant &valor)
{
    const QDate d = store::dataDoBanco(valor);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yy")) : QString();
}

// The columns of a detail line, named once for the whole listing.
const QString NumeroProcesso = QStringLiteral("NumeroProcesso"), Fornecedor = QStringLiteral("Fornecedor"),
              CnpjCpf = QStringLiteral("CnpjCpf"), TipoDocumento = QStringLiteral("TipoDocumento"),
              NumeroDocumento = QStringLiteral("NumeroDocumento"), DataDocumento = QStringLiteral("DataDocumento"),
              ValorDocumento = QStringLiteral("ValorDocumento"), DataVencimento = QStringLiteral("DataVencimento"),
              DataPagamento = QStringLiteral("DataPagamento"), Pagamento = QStringLiteral("Pagamento"),
              NumeroParcela = QStringLiteral("NumeroParcela"), ParcelaUnica = QStringLiteral("ParcelaUnica"),
              Ordenador = QStringLiteral("Ordenador"),
              DataPublicacao = QStringLiteral("DataPublicacaoJustificativa");

// Prints the header of every page: the title and the organ name centred in 12-point bold, then in
// 8 point the contract's semester, year, source of funds and contract number, the group labels,
// and Cabecalho with its rule. It ends with bold off, and it queries Contrato again at each page
// break.
void cabec(store::Banco &banco, impressao::Impressora &p, const Exigibilidade &e, const QString &nomeOrgao)
{
    const auto r = banco.consulta(QStringLiteral("SELECT * FROM Contrato WHERE NumeroLancamento = ? AND CodigoOrgao = ?"),
                                  {e.numeroLancamento, e.codigoOrgao});
    // When no Contrato row matches, each label is printed with an empty field after it.
    auto campo = [&](const char *coluna) { return r.vazio() ? QString() : r.texto(0, QString::fromLatin1(coluna)); };
    using impressao::Coluna;
    p.defineTamanho(12);
    p.defineNegrito(true);
    const QString titulo = QStringLiteral("PRAVEL - ORDEM CRONOLÓGICA DE PAGAMENTO");
    p.imprime({Coluna{colunaCentrada(titulo)}, titulo});
    p.linhaVazia();
    const QString orgao = QStringLiteral("ÓRGÃO/ENTIDADE: ") + nomeOrgao;
    p.imprime({Coluna{colunaCentrada(orgao)}, orgao});
    p.defineNegrito(false);
    p.defineTamanho(8);
    p.linhaVazia();
    p.imprime({Coluna{1}, QStringLiteral("Semestre: ") + campo("Semestre"), Coluna{15},
               QStringLiteral("Exercício: ") + campo("Exercicio"), Coluna{34},
               QStringLiteral("Fonte/Recurso: ") + campo("FonteRecurso"), Coluna{70},
               QStringLiteral("Contrato/CAE: ") + campo("NumeroContrato")});
    p.linhaVazia();
    p.defineNegrito(true);
    p.imprime({Coluna{32}, QStringLiteral("D O C U M E N T O"), Coluna{114}, QStringLiteral("D A T A")});
    p.linhaVazia();
    p.imprime({Coluna{1}, Cabecalho});
    p.imprime({Coluna{1}, Regua});
    p.defineNegrito(false);
}

// The pages of an exigibilidade's listing: its documents, DetalhesPorPagina to a page.
int paginasDaListagem(store::Banco &banco, const Exigibilidade &e)
{
    // Counts all of the exigibilidade's documents, so the announced page count follows the same
    // 47-per-page breaks imprime makes.
    const qint64 documentos =
        banco.inteiros(QStringLiteral("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = ? AND NumeroLancamento = ?"),
                       {e.codigoOrgao, e.numeroLancamento})
            .value(0);
    // Rounds up: 100 documents give (100 + 46) / 47 = 3 pages, 94 give 2 and none gives 0.
    return int((documentos + DetalhesPorPagina - 1) / DetalhesPorPagina);
}

} // namespace

// Only exact upper-case matches count; any other text gives empty, and escreve then leaves the TD
// column blank.
QString siglaDoDocumento(const QString &tipo)
{
    if (tipo == QLatin1String("NOTA FISCAL"))
        return QStringLiteral("NF");
    if (tipo == QLatin1String("OUTROS"))
        return QStringLiteral("OU");
    if (tipo == QLatin1String("FATURA"))
        return QStringLiteral("FT");
    return {};
}

int colunaCentrada(const QString &texto)
{
    // The 39-character title gives (107 − 39) / 2 = 34. A half goes to the even neighbour under
    // the default rounding mode, so 40 characters give 33.5 → 34 and 42 give 32.5 → 32.
    return int(std::nearbyint((107.0 - double(texto.size())) / 2.0));
}

QString linhaDeDetalhe(const store::Registros &d, int i)
{
    // Fields are written left to right into a line of 157 spaces. One that is not cut to its slot,
    // such as CNPJ/CPF, runs on until a later field is written over it.
    QString linha(LarguraDetalhe, QLatin1Char(' '));
    escreve(linha, 1, d.texto(i, NumeroProcesso).left(18));
    escreve(linha, 20, d.texto(i, Fornecedor).left(21));
    escreve(linha, 42, d.texto(i, CnpjCpf));
    escreve(linha, 57, siglaDoDocumento(d.texto(i, TipoDocumento)));
    escreve(linha, 60, d.texto(i, NumeroDocumento).left(20));
    escreve(linha, 81, dataCurta(d.valor(i, DataDocumento)));
    const QVariant valor = d.valor(i, ValorDocumento);
    // A null value leaves columns 90 to 106 blank. Otherwise the cents are formatted and
    // right-aligned in 17 characters, so amounts end at column 106.
    if (!valor.isNull())
        escreve(linha, 90, store::textoDeCentavos(valor.toLongLong()).rightJustified(17));
    escreve(linha, 108, dataCurta(d.valor(i, DataVencimento)));
    const QVariant pagamento = d.valor(i, DataPagamento);
    // With no payment date, the Pagamento text takes the date's place.
    escreve(linha, 117, pagamento.isNull() ? d.texto(i, Pagamento) : dataCurta(pagamento));
    const QVariant parcela = d.valor(i, NumeroParcela);
    // The installment number, or the ParcelaUnica text when the number is null, cut to 9
    // characters.
    escreve(linha, 126, (parcela.isNull() ? d.texto(i, ParcelaUnica) : parcela.toString()).left(9));
    escreve(linha, 136, d.texto(i, Ordenador).left(11));
    escreve(linha, 148, dataCurta(d.valor(i, DataPublicacao)));
    return linha;
}

void imprime(store::Banco &banco, impressao::Impressora &p, const QVector<Exigibilidade> &exigibilidades,
             const QString &nomeOrgao)
{
    using impressao::Coluna;
    // The documents are read once, in stored order, and sorted by the engine: pages kept in
    // the cache would never be read again, and the sort needs the memory.
    store::CacheDePaginas cache(banco, 4096);
    for (const Exigibilidade &e : exigibilidades) {
        // Per-exigibilidade state: whether the first header was printed, the line count as if a
        // header was just printed, and the running total in cents.
        bool temDocumentos = false;
        int contador = LinhasDoCabecalho;
        qint64 total = 0;
        // Documents are read one at a time: a listing of any size holds one row in memory.
        // The first pages come through the due-date index, at once; the rest from the table in
        // stored order, sorted by the engine (through the index each further row would be
        // looked up on a page of its own). Both read in the same order.
        static const QString colunas =
            QStringLiteral("SELECT NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, DataDocumento, "
                           "ValorDocumento, DataVencimento, DataPagamento, Pagamento, NumeroParcela, ParcelaUnica, "
                           "Ordenador, DataPublicacaoJustificativa FROM ");
        // PostgreSQL has no INDEXED BY clause, so the index hint goes only into the other engine's
        // query.
        const bool servidor = banco.motor() == store::Banco::Motor::PostgreSQL;
        // Both queries share this ORDER BY, so the second query's OFFSET skips exactly the rows
        // the first one read.
        const QString ordem = QStringLiteral(" WHERE CodigoOrgao = ? AND NumeroLancamento = ? "
                                             "ORDER BY DataVencimento%1, %2")
                                  .arg(store::nulosPrimeiro(banco), store::desempateDosDocumentos(banco));
        const QString primeiros =
            colunas + (servidor ? QStringLiteral("ItensContrato") : QStringLiteral("ItensContrato INDEXED BY ItensPorVencimento"))
            + ordem + QStringLiteral(" LIMIT ?");
        const QString demais = colunas + store::documentosNaOrdemDaTabela(banco) + ordem + QLatin1Char(' ')
                               + store::semLimite(banco) + QStringLiteral(" OFFSET ?");
        // Called once per row. The first row sets up the printer and prints the first header. A
        // later row finds the page full once contador passes LimiteLinhas.
        auto documento = [&](const store::Registros &doc) {
            if (!temDocumentos) {
                temDocumentos = true;
                p.defineOrientacao(impressao::Paisagem);
                p.defineFonte(QStringLiteral("Courier New"));
                p.anunciaPaginas(paginasDaListagem(banco, e));
                cabec(banco, p, e, nomeOrgao);
                p.defineTamanho(8);
            } else if (contador > LimiteLinhas) {
                // A rule of 132 '=' closes the full page before the break.
                p.imprime({QString(132, QLatin1Char('='))});
                p.novaPagina();
                cabec(banco, p, e, nomeOrgao);
                contador = LinhasDoCabecalho;
            }
            p.imprime({linhaDeDetalhe(doc, 0)});
            // The total is printed after the exigibilidade's last page.
            total = store::somaCentavos(total, doc.inteiro(0, ValorDocumento));
            ++contador;
        };
        // Two pages' worth, 94 rows, come through the index. With 200 documents, the first query
        // reads 94 and the second, at OFFSET 94, reads the other 106.
        constexpr int PrimeirosDocumentos = 2 * DetalhesPorPagina;
        banco.percorre(primeiros, {e.codigoOrgao, e.numeroLancamento, PrimeirosDocumentos}, documento);
        banco.percorre(demais, {e.codigoOrgao, e.numeroLancamento, PrimeirosDocumentos}, documento);
        // An exigibilidade without rows printed no header, so it gets no total and no
        // fimDocumento.
        if (!temDocumentos)
            continue;
        p.linhaVazia();
        p.defineNegrito(true);
        // Right-aligned in 19 characters from column 88, the total ends at column 106, like the
        // amounts above it.
        p.imprime({Coluna{1}, QStringLiteral("Total da fonte de recurso: "), Coluna{88},
                   store::textoDeCentavos(total).rightJustified(19)});
        p.linhaVazia();
        p.imprime({Coluna{1},
                   QStringLiteral("Legenda: TD = Tipo Documento => NF = NOTA FISCAL / FT = FATURA / OU = OUTROS")});
        p.defineNegrito(false);
        p.fimDocumento();
    }
}

} // namespace listagem
