// Opening the payment-document window on an exigibilidade with 10,000 and 50,000 documents:
// list filled and first row shown. Peak memory: run one case alone under /usr/bin/time -v.
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "registers/FrmLancamento.h"
#include "registers/ModeloDocumentos.h"
#include "store/Banco.h"
#include "store/Esquema.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString Senha = QStringLiteral("K0D0R0V0N0L0");

void preparaBanco(int documentos)
{
    static QTemporaryDir dir;
    const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("PRV%1.MDB").arg(documentos));
    if (!QFileInfo::exists(arquivo)) {
        store::criaBancoPrincipal(arquivo, Senha);
        auto b = store::Banco::abrir(arquivo, Senha);
        store::Transacao t(*b);
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', '123456')"));
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'CT-1', '2026', '1', 'VINCULADO')"));
        for (int i = 1; i <= documentos; ++i)
            b->executa(QStringLiteral(
                           "INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, TipoProcesso, "
                           "NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, "
                           "DataDocumento, DataVencimento, Pagamento, ParcelaUnica, Ordenador) VALUES (?, 1, 1, "
                           "'Contrato', ?, 'FORNECEDOR DE TESTE LTDA', '11222333000181', 'NOTA FISCAL', ?, ?, "
                           "'2026-01-02', ?, 'NAO', '1', 'ORDENADOR')"),
                       {i, QStringLiteral("PROC-%1").arg(i), QString::number(i), i * 137 % 10000000,
                        QDate(2020, 1, 1).addDays((i * 7919) % 3000).toString(Qt::ISODate)});
        t.confirmar();
    }
    Module1::BancoPrincipal = store::Banco::abrir(arquivo, Senha);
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
        if (w.itens->rowCount() != n || w.TxtOrdenador->text().isEmpty())
            estado.SkipWithError("the list or the first row is missing");
    }
}
BENCHMARK(AbreJanela)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Module1::reinicia();
    return 0;
}
