// Composing the chronological listing of one exigibilidade with 10,000 and 100,000
// documents: into pages (recording printer) and into a PDF.
// Peak memory: run one case alone under /usr/bin/time -v, e.g.
//   bench_listagem --benchmark_filter='Paginas/100000'
#include "Comum.h"

#include "reports/Impressora.h"
#include "reports/ListagemCronologica.h"
#include "reports/Pdf.h"
#include "reports/Previa.h"
#include "reports/SaidaQt.h"
#include "store/Banco.h"
#include "store/Erros.h"

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

store::Banco &bancoCom(int documentos)
{
    static QTemporaryDir dir;
    static std::map<int, std::unique_ptr<store::Banco>> bancos;
    auto &b = bancos[documentos];
    if (!b) {
        const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("PRV%1.MDB").arg(documentos));
        criaBancoComDocumentos(arquivo, documentos);
        b = store::Banco::abrir(arquivo, SenhaDeTeste);
    }
    return *b;
}

impressao::Documento compoe(int documentos)
{
    impressao::Impressora p;
    auto s = std::make_unique<impressao::SaidaGravada>();
    auto *saida = s.get();
    p.defineSaida(std::move(s));
    listagem::imprime(bancoCom(documentos), p, {{1, 1}}, QStringLiteral("PREFEITURA MUNICIPAL"));
    return saida->documentos.front();
}

void Paginas(benchmark::State &estado)
{
    const int n = int(estado.range(0));
    bancoCom(n);
    qint64 paginas = 0;
    for (auto _ : estado)
        paginas = compoe(n).paginas.size();
    estado.counters["paginas"] = double(paginas);
}
BENCHMARK(Paginas)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void Leitura(benchmark::State &estado)
{
    const int n = int(estado.range(0));
    auto &b = bancoCom(n);
    for (auto _ : estado) {
        qint64 soma = 0;
        b.percorre(QStringLiteral("SELECT * FROM ItensContrato WHERE NumeroLancamento = ? AND CodigoOrgao = ? "
                                  "ORDER BY DataVencimento"),
                   {1, 1}, [&](const store::Registros &r) { soma += r.inteiro(0, QStringLiteral("ValorDocumento")); });
        benchmark::DoNotOptimize(soma);
    }
}
BENCHMARK(Leitura)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

void Pdf(benchmark::State &estado)
{
    const int n = int(estado.range(0));
    const impressao::Documento d = compoe(n);
    QTemporaryDir dir;
    const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("listagem.pdf"));
    for (auto _ : estado)
        impressao::salvaPdf(d, arquivo);
    estado.counters["bytes"] = double(QFileInfo(arquivo).size());
}
BENCHMARK(Pdf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Composition and PDF together, as "pravel-cli listagem" and "Salvar PDF" after "Imprimir" do.
void ListagemEmPdf(benchmark::State &estado)
{
    const int n = int(estado.range(0));
    bancoCom(n);
    QTemporaryDir dir;
    const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("listagem.pdf"));
    for (auto _ : estado)
        impressao::salvaPdf(compoe(n), arquivo);
    estado.counters["bytes"] = double(QFileInfo(arquivo).size());
}
BENCHMARK(ListagemEmPdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// From "Imprimir" to the first sheet drawn in the preview, as the window does it: the listing
// composed into the Qt backend, which shows the preview while it goes on. The preview is
// closed at its first sheet, which stops the composition.
void Previa(benchmark::State &estado)
{
    const int n = int(estado.range(0));
    auto &banco = bancoCom(n);
    for (auto _ : estado) {
        QElapsedTimer relogio;
        qint64 primeira = -1;
        int total = 0;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto *previa = qobject_cast<impressao::JanelaPrevia *>(QApplication::activeModalWidget());
            if (previa && previa->vista->desenhadas() > 0 && primeira < 0) {
                primeira = relogio.elapsed();
                total = previa->totalPaginas->text().section(QLatin1Char(' '), 2, 2).toInt();
                previa->reject();
            }
        });
        vigia.start(1);
        relogio.start();
        impressao::Impressora p;
        p.defineSaida(std::make_unique<impressao::SaidaQt>());
        try {
            listagem::imprime(banco, p, {{1, 1}}, QStringLiteral("PREFEITURA MUNICIPAL"));
        } catch (const store::ErroBanco &e) {
            if (e.numero() != impressao::ImpressaoCancelada)
                throw;
            p.cancelaDocumento();
        }
        if (primeira < 0)
            estado.SkipWithError("the preview drew no sheet");
        estado.SetIterationTime(double(primeira) / 1000.0);
        estado.counters["paginas_anunciadas"] = total;
    }
}
BENCHMARK(Previa)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The process's resident memory now, in MiB (Linux).
double memoriaResidente(const char *campo = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : status.readAll().split('\n'))
        if (l.startsWith(campo))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The same, left open until every page is composed (the preview then holds them all): the
// resident memory before the listing and with every page in the preview.
void PreviaCompleta(benchmark::State &estado)
{
    const int n = int(estado.range(0));
    auto &banco = bancoCom(n);
    for (auto _ : estado) {
        estado.counters["MiB_antes"] = memoriaResidente();
        QTimer vigia;
        int folhas = 0;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto *previa = qobject_cast<impressao::JanelaPrevia *>(QApplication::activeModalWidget());
            if (previa && previa->acaoSalvarPdf->isEnabled()) {
                folhas = previa->vista->folhas();
                estado.counters["MiB_com_todas"] = memoriaResidente();
                estado.counters["MiB_pico"] = memoriaResidente("VmHWM:");
                estado.counters["MiB_paginas"] = double(previa->paginas().bytes()) / 1048576.0;
                previa->reject();
            }
        });
        vigia.start(1);
        impressao::Impressora p;
        p.defineSaida(std::make_unique<impressao::SaidaQt>());
        listagem::imprime(banco, p, {{1, 1}}, QStringLiteral("PREFEITURA MUNICIPAL"));
        estado.counters["folhas"] = folhas;
    }
}
BENCHMARK(PreviaCompleta)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
