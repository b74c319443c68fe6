// The audit of the chronological order: the one-pass rule beside the pairwise comparison of
// the rule as written (10,000 documents; both must give the same breaks), and the whole audit
// of an exigibilidade (reading its documents and the pass) at 100,000 and 1,000,000.
#include "Comum.h"

#include "audit/Auditoria.h"
#include "store/Banco.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Documents due over two years, two in three paid, some of them late.
QVector<auditoria::Documento> documentos(int n)
{
    QRandomGenerator gerador(42);
    QVector<auditoria::Documento> r;
    const QDate inicio(2024, 1, 1);
    for (int i = 0; i < n; ++i) {
        auditoria::Documento d;
        d.numeroItem = i + 1;
        d.vencimento = inicio.addDays(gerador.bounded(730));
        if (gerador.bounded(3) != 0)
            d.pagamento = d.vencimento.addDays(gerador.bounded(-10, 60));
        r.push_back(d);
    }
    return r;
}

void UmaPassagem(benchmark::State &estado)
{
    const auto docs = documentos(int(estado.range(0)));
    qint64 n = 0;
    for (auto _ : estado)
        n = auditoria::quebras(docs).size();
    estado.counters["quebras"] = double(n);
}
BENCHMARK(UmaPassagem)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void PorPares(benchmark::State &estado)
{
    const auto docs = documentos(int(estado.range(0)));
    qint64 n = 0;
    for (auto _ : estado)
        n = auditoria::quebrasPorPares(docs).size();
    estado.counters["quebras"] = double(n);
    // The two must agree, break for break.
    const auto a = auditoria::quebras(docs), b = auditoria::quebrasPorPares(docs);
    bool iguais = a.size() == b.size();
    for (qsizetype i = 0; iguais && i < a.size(); ++i)
        iguais = a[i].pago == b[i].pago && a[i].saltado == b[i].saltado && a[i].dias == b[i].dias;
    if (!iguais)
        estado.SkipWithError("the one-pass rule and the pairwise rule differ");
}
BENCHMARK(PorPares)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reading the exigibilidade's documents from the database and auditing them.
void AuditaExigibilidade(benchmark::State &estado)
{
    const int n = int(estado.range(0));
    static QTemporaryDir dir;
    const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("PRV%1.MDB").arg(n));
    const bool novo = !QFileInfo::exists(arquivo);
    if (novo)
        criaBancoComDocumentos(arquivo, n);
    auto banco = store::Banco::abrir(arquivo, SenhaDeTeste);
    if (novo) {
        // Two in three paid, from five days early to a month late.
        banco->executa(QStringLiteral("UPDATE ItensContrato SET DataPagamento = date(DataVencimento, "
                                      "(NumeroItem * 7 % 40 - 5) || ' days') WHERE NumeroItem % 3 <> 0"));
    }
    qint64 achados = 0;
    for (auto _ : estado)
        achados = auditoria::achados(auditoria::le(*banco, 1, 1)).size();
    estado.counters["achados"] = double(achados);
}
BENCHMARK(AuditaExigibilidade)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
