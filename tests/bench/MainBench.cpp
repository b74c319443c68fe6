// The main of the benchmarks: they run inside a Qt application, on the offscreen platform unless
// QT_QPA_PLATFORM names another (xcb under Xvfb, to time the preview as it is drawn). Kept
// apart from Comum.cpp so that a tool with its own main can use the shared database builder.
#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
