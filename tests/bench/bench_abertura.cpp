// Time to open the main database (the key derivation is most of it) and to start the main
// window on a database holding 1,000,000 payment documents; and the one-off bringing up to
// date of a database of the version before (its tables made again), beside the opening of one
// already up to date.
#include "Comum.h"

#include "app/InstanciaUnica.h"
#include "app/MDIPrincipal.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "store/Banco.h"
#include "store/Esquema.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &pasta()
{
    static QTemporaryDir dir;
    static bool pronto = false;
    if (!pronto) {
        pronto = true;
        const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("PRV.MDB"));
        criaBancoComDocumentos(arquivo, 1000000, 100);
        qputenv("PRAVEL_HOME", QFile::encodeName(dir.path()));
        fprintf(stderr, "PRV.MDB com 1.000.000 documentos: %lld bytes\n", QFileInfo(arquivo).size());
    }
    return dir;
}

void AbreBancoPrincipal(benchmark::State &estado)
{
    const QString arquivo = QDir(pasta().path()).filePath(QStringLiteral("PRV.MDB"));
    for (auto _ : estado) {
        auto b = store::Banco::abrir(arquivo, SenhaDeTeste);
        benchmark::DoNotOptimize(b.get());
    }
}
BENCHMARK(AbreBancoPrincipal)->Unit(benchmark::kMillisecond);

void IniciaJanelaPrincipal(benchmark::State &estado)
{
    pasta();
    msg::ServicoTesteInstalado mensagens;
    for (auto _ : estado) {
        Module1::reinicia();
        instancia::libera();
        MDIPrincipal w;
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(&w);
    }
    if (!mensagens->mostradas.empty())
        estado.SkipWithError("a message was shown while starting");
}
BENCHMARK(IniciaJanelaPrincipal)->Unit(benchmark::kMillisecond);

// A database of `documentos` documents as the version before wrote it (user_version 4, no
// table of values put aside), made once and copied for each run.
QString bancoDaVersao4(int documentos)
{
    static QTemporaryDir dir;
    const QString modelo = QDir(dir.path()).filePath(QStringLiteral("V4-%1.MDB").arg(documentos));
    if (!QFileInfo::exists(modelo)) {
        criaBancoComDocumentos(modelo, documentos, 100);
        auto b = store::Banco::abrir(modelo, SenhaDeTeste);
        store::garanteEsquema(*b);   // the keys of order, which a database of that version has
        b->executaScript(QStringLiteral("DROP TABLE ValoresARevisar; PRAGMA user_version = 4;"));
    }
    return modelo;
}

void AtualizaBancoDaVersaoAnterior(benchmark::State &estado)
{
    const QString modelo = bancoDaVersao4(int(estado.range(0)));
    const QString arquivo = modelo + QStringLiteral(".copia");
    for (auto _ : estado) {
        estado.PauseTiming();
        QFile::remove(arquivo);
        QFile::copy(modelo, arquivo);
        estado.ResumeTiming();
        auto b = store::Banco::abrir(arquivo, SenhaDeTeste);
        if (!store::garanteEsquema(*b))
            estado.SkipWithError("nothing was brought up to date");
    }
}
BENCHMARK(AtualizaBancoDaVersaoAnterior)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same database already up to date: what every later opening costs.
void AbreBancoJaAtualizado(benchmark::State &estado)
{
    const QString arquivo = bancoDaVersao4(int(estado.range(0))) + QStringLiteral(".atual");
    if (!QFileInfo::exists(arquivo)) {
        QFile::copy(bancoDaVersao4(int(estado.range(0))), arquivo);
        store::garanteEsquema(*store::Banco::abrir(arquivo, SenhaDeTeste));
    }
    for (auto _ : estado) {
        auto b = store::Banco::abrir(arquivo, SenhaDeTeste);
        if (store::garanteEsquema(*b))
            estado.SkipWithError("brought up to date again");
    }
}
BENCHMARK(AbreBancoJaAtualizado)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
