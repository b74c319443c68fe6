// Opening the payment-document window on an exigibilidade with 10,000, 50,000 and 1,000,000
// documents: list shown with its first rows, first row's fields filled. Peak memory: run one case alone under /usr/bin/time -v.
#include "Comum.h"

#include "common/Mensagens.h"
#include "common/Module1.h"
#include "registers/FrmLancamento.h"
#include "registers/ModeloDocumentos.h"
#include "store/Banco.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void preparaBanco(int documentos)
{
    static QTemporaryDir dir;
    const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("PRV%1.MDB").arg(documentos));
    if (!QFileInfo::exists(arquivo))
        criaBancoComDocumentos(arquivo, documentos);
    Module1::BancoPrincipal = store::Banco::abrir(arquivo, SenhaDeTeste);
}

void AbreJanela(benchmark::State &estado)
{
    const int n = int(estado.range(0));
    preparaBanco(n);
    msg::ServicoTesteInstalado mensagens;
    Module1::ExigibilidadeCorrente = {1, QStringLiteral("1"), QStringLiteral("2026"), QStringLiteral("CT-1"),
                                      QStringLiteral("VINCULADO")};
    for (auto _ : estado) {
        FrmLancamento w(1, 1);
        w.show();
        QApplication::processEvents();
        if (w.itens->rowCount() < std::min(n, int(ModeloDocumentos::Passo)) || w.TxtOrdenador->text().isEmpty())
            estado.SkipWithError("the list or the first row is missing");
    }
}
BENCHMARK(AbreJanela)->Arg(10000)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Sorting the list of 1,000,000 documents by a header (in the database, through the column's
// index) and showing its first rows.
void OrdenaPorCabecalho(benchmark::State &estado)
{
    const int coluna = int(estado.range(0));
    preparaBanco(1000000);
    ModeloDocumentos m;
    m.carrega(Module1::banco(), 1, 1);
    for (auto _ : estado) {
        m.sort(coluna, Qt::DescendingOrder);
        benchmark::DoNotOptimize(m.texto(0, coluna));
        m.sort(coluna, Qt::AscendingOrder);
        benchmark::DoNotOptimize(m.texto(0, coluna));
    }
    estado.SetLabel(ModeloDocumentos::titulo(coluna).toStdString());
}
BENCHMARK(OrdenaPorCabecalho)
    ->Arg(ModeloDocumentos::Fornecedor)
    ->Arg(ModeloDocumentos::Valor)
    ->Arg(ModeloDocumentos::DataPagamento)
    ->Arg(ModeloDocumentos::NumeroDocumento)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same, with the selected document (the 500,000th by due date) found again in the new
// order: the list is read down to it.
void OrdenaMantendoOSelecionado(benchmark::State &estado)
{
    const int coluna = int(estado.range(0));
    preparaBanco(1000000);
    ModeloDocumentos m;
    m.carrega(Module1::banco(), 1, 1);
    m.garanteLinha(500000);
    const qint64 id = m.idDaLinha(500000);
    int linha = -1;
    for (auto _ : estado) {
        m.sort(coluna, Qt::AscendingOrder);
        linha = m.linhaDoId(id);
    }
    if (linha < 0)
        estado.SkipWithError("the selected document was not found");
    estado.SetLabel(ModeloDocumentos::titulo(coluna).toStdString() + ", linha " + std::to_string(linha));
}
BENCHMARK(OrdenaMantendoOSelecionado)
    ->Arg(ModeloDocumentos::Fornecedor)
    ->Arg(ModeloDocumentos::Valor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Reading the whole list of 1,000,000 documents a page at a time, as scrolling to its end does.
void LeTodaALista(benchmark::State &estado)
{
    preparaBanco(1000000);
    for (auto _ : estado) {
        ModeloDocumentos m;
        m.carrega(Module1::banco(), 1, 1);
        while (m.canFetchMore({}))
            m.fetchMore({});
        if (m.rowCount() != 1000000)
            estado.SkipWithError("rows missing");
    }
}
BENCHMARK(LeTodaALista)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
