#include "Comum.h"

#include "store/Banco.h"
#include "store/Esquema.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <benchmark/benchmark.h>

const QString SenhaDeTeste = QStringLiteral("K0D0R0V0N0L0");

void criaBancoComDocumentos(const QString &arquivo, int documentos, int exigibilidades)
{
    store::criaBancoPrincipal(arquivo, SenhaDeTeste);
    // The folder's settings, as the install step writes them.
    QSettings(QFileInfo(arquivo).dir().filePath(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("BancoDeDados/Senha"), SenhaDeTeste);
    auto b = store::Banco::abrir(arquivo, SenhaDeTeste);
    store::Transacao t(*b);
    b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA MUNICIPAL', '123456')"));
    for (int c = 1; c <= exigibilidades; ++c)
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (?, 1, ?, '2026', '1', 'VINCULADO')"),
                   {c, QStringLiteral("CT-%1").arg(c)});
    for (int i = 1; i <= documentos; ++i)
        b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, TipoProcesso, "
                                  "NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, "
                                  "ValorDocumento, DataDocumento, DataVencimento, Pagamento, ParcelaUnica, Ordenador) "
                                  "VALUES (?, ?, 1, 'Contrato', ?, 'FORNECEDOR DE TESTE LTDA', '11222333000181', "
                                  "'NOTA FISCAL', ?, ?, '2026-01-02', ?, 'NAO', '1', 'ORDENADOR')"),
                   {i, (i - 1) % exigibilidades + 1, QStringLiteral("PROC-%1").arg(i), QString::number(i),
                    i * 137 % 10000000, QDate(2020, 1, 1).addDays((i * 7919) % 3000).toString(Qt::ISODate)});
    t.confirmar();
}
