// Time to open the main database and to start the main window on a database holding
// 100,000 payment documents.
#include "app/InstanciaUnica.h"
#include "app/MDIPrincipal.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "store/Banco.h"
#include "store/Esquema.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString Senha = QStringLiteral("K0D0R0V0N0L0");

QTemporaryDir &pasta()
{
    static QTemporaryDir dir;
    static bool pronto = false;
    if (!pronto) {
        pronto = true;
        const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("PRV.MDB"));
        store::criaBancoPrincipal(arquivo, Senha);
        auto b = store::Banco::abrir(arquivo, Senha);
        store::Transacao t(*b);
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', '123456')"));
        for (int c = 1; c <= 100; ++c)
            b->executa(QStringLiteral("INSERT INTO Contrato VALUES (?, 1, ?, '2026', '1', 'VINCULADO')"),
                       {c, QStringLiteral("CT-%1").arg(c)});
        for (int i = 0; i < 100000; ++i)
            b->executa(QStringLiteral(
                           "INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, TipoProcesso, "
                           "NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, "
                           "DataDocumento, DataVencimento, Ordenador, flagDataPublicacaoJustificativa, "
                           "TextoJustificativa) VALUES (?, ?, 1, 'Contrato', ?, 'FORNECEDOR DE TESTE LTDA', "
                           "'11222333000181', 'NOTA FISCAL', ?, ?, '2026-01-02', ?, 'ORDENADOR', 'NÃO', '')"),
                       {i / 100 + 1, i % 100 + 1, QStringLiteral("P-%1").arg(i), QString::number(i), i * 137 % 1000000,
                        QDate(2026, 1, 1).addDays(i % 365).toString(Qt::ISODate)});
        t.confirmar();
        qputenv("PRAVEL_HOME", QFile::encodeName(dir.path()));
        fprintf(stderr, "PRV.MDB com 100.000 documentos: %lld bytes\n", QFileInfo(arquivo).size());
    }
    return dir;
}

void AbreBancoPrincipal(benchmark::State &estado)
{
    const QString arquivo = QDir(pasta().path()).filePath(QStringLiteral("PRV.MDB"));
    for (auto _ : estado) {
        auto b = store::Banco::abrir(arquivo, Senha);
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

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
