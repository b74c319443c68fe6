// The main of the benchmarks: they run inside a Qt application on the offscreen platform. Kept
// apart from Comum.cpp so that a tool with its own main can use the shared database builder.
#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
