// Time to open the main database (the key derivation is most of it) and to start the main
// window on a database holding 1,000,000 payment documents.
#include "Comum.h"

#include "app/InstanciaUnica.h"
#include "app/MDIPrincipal.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "store/Banco.h"

#include <QApplication>
#include <QDir>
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

} // namespace
