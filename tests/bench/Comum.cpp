/*
 * Builds a filled main database for the benchmarks. It creates the file with the shared test
 * password, stores that password in the folder's Pravel.ini, and opens the database again. Inside
 * one transaction it inserts one body, the contracts and the generated documents, with the
 * ItensPor indexes dropped first. After the commit, garanteIndices is called to create them again.
 */
#include "Comum.h"

#include "store/Banco.h"
#include "store/Esquema.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <benchmark/benchmark.h>

// The same password serves creation, the settings file and every later opening, so each benchmark
// opens the file with it.
const QString SenhaDeTeste = QStringLiteral("K0D0R0V0N0L0");

void criaBancoComDocumentos(const QString &arquivo, int documentos, int exigibilidades)
{
    store::criaBancoPrincipal(arquivo, SenhaDeTeste);
    // The folder's settings, as the install step writes them.
    QSettings(QFileInfo(arquivo).dir().filePath(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("BancoDeDados/Senha"), SenhaDeTeste);
    auto b = store::Banco::abrir(arquivo, SenhaDeTeste);
    store::Transacao t(*b);
    b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA MUNICIPAL', '123456')"));
    // Contracts get NumeroLancamento 1 to exigibilidades and codes CT-1, CT-2 and so on, which the
    // documents' NumeroLancamento values point into.
    for (int c = 1; c <= exigibilidades; ++c)
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (?, 1, ?, '2026', '1', 'VINCULADO')"),
                   {c, QStringLiteral("CT-%1").arg(c)});
    // Rows first, indexes after: filling a million rows into ten indexes at once would thrash
    // the page cache.
    const auto indices = b->consulta(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                    "AND name LIKE 'ItensPor%'"));
    for (int i = 0; i < indices.quantidade(); ++i)
        b->executa(QStringLiteral("DROP INDEX \"%1\"").arg(indices.texto(i, QStringLiteral("name"))));
    // The recursive CTE yields i from 1 to documentos. Documents are dealt round-robin over the
    // contracts: with 100 exigibilidades, i = 101 gives (100 % 100) + 1 = 1 and i = 250 gives 50.
    // Due dates are 2020-01-01 plus i*7919 % 3000 days, under 3000 days, about eight years.
    b->executa(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, TipoProcesso, "
                              "NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, "
                              "ValorDocumento, DataDocumento, DataVencimento, Pagamento, ParcelaUnica, Ordenador) "
                              "SELECT i, (i - 1) % ? + 1, 1, 'Contrato', 'PROC-' || i, 'FORNECEDOR DE TESTE LTDA', "
                              "'11222333000181', 'NOTA FISCAL', CAST(i AS TEXT), i * 137 % 10000000, '2026-01-02', "
                              "date('2020-01-01', '+' || (i * 7919 % 3000) || ' days'), 'NAO', '1', 'ORDENADOR' "
                              "FROM n"),
               {documentos, exigibilidades});
    // The rows are committed before the indexes are rebuilt, so the bulk insert never updates them
    // row by row.
    t.confirmar();
    store::garanteIndices(*b);
}
