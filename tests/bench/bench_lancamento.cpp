// Opening the payment-document window on an exigibilidade with 10,000 and 50,000 documents:
// list filled and first row shown. Peak memory: run one case alone under /usr/bin/time -v.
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
        if (w.itens->total() != n || w.TxtOrdenador->text().isEmpty())
            estado.SkipWithError("the list or the first row is missing");
    }
}
BENCHMARK(AbreJanela)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
