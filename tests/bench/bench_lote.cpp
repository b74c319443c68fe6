// A court's semester: 500 send files of 2,000 documents each (sent from 500 seeded bodies),
// received in one batch, and the panorama of the 1,000,000 documents that result. Needs a
// server: run under pg_virtualenv, as the test command does:
//   pg_virtualenv build-testes/tests/bench/bench_lote
// - the batch received with 1 and with 4 connections on PostgreSQL, and on the SQLCipher file
//   (one at a time), each into an empty court;
// - the panorama over the semester, on each engine: the figures (CSV), and the whole page;
// - the audit of all its exigibilidades and a month's publication of every body, on each
//   engine, beside the audit reading each document of a break by itself (a round trip each);
// - beside them, the floor of the batch: what any program must spend to open each of the 500
//   files at all (the key derived from the password once, and PRAGMA quick_check), on one core
//   and on two; each batch prints its CPU per file and its time as multiples of that floor.
// The send files are made once and kept in $TMPDIR/pravel-bench-lote (a few minutes to make).
#include "Comum.h"

#include "audit/Auditoria.h"
#include "audit/Panorama.h"
#include "audit/Publicacao.h"
#include "exchange/Envio.h"
#include "exchange/Lote.h"
#include "store/Banco.h"
#include "store/BancoPostgres.h"
#include "store/Esquema.h"
#include "store/EsquemaPostgres.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <sys/resource.h>

#include <thread>

namespace {

constexpr int Orgaos = 500, Documentos = 2000;

QString pastaDosEnvios()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("pravel-bench-lote-%1x%2-v2").arg(Orgaos).arg(Documentos));
}

QTemporaryDir &pasta()
{
    static QTemporaryDir dir;
    return dir;
}

// The program folder of the benchmark's courts (the send file's template and the key).
void preparaPastaDoPrograma(const QString &p)
{
    QDir().mkpath(p);
    if (!QFile::exists(QDir(p).filePath(QStringLiteral("PrvEnvio_.MDB"))))
        store::criaBancoEnvio(QDir(p).filePath(QStringLiteral("PrvEnvio_.MDB")), SenhaDeTeste);
    QSettings(QDir(p).filePath(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("BancoDeDados/Senha"), SenhaDeTeste);
    qputenv("PRAVEL_HOME", QFile::encodeName(p));
}

// 500 bodies, one exigibilidade of 2,000 documents each, each body paying a share of its own
// (0 to 19 in a hundred) ahead of the queue; each body's file sent as o<N>/PrvEnvio.ZAR, and
// the batch listing them all.
QString lote()
{
    const QString dir = pastaDosEnvios();
    const QString csv = QDir(dir).filePath(QStringLiteral("lote.csv"));
    if (QFile::exists(csv))
        return csv;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    preparaPastaDoPrograma(QDir(dir).filePath(QStringLiteral("programa")));
    const QString orgaos = QDir(dir).filePath(QStringLiteral("ORGAOS.MDB"));
    store::criaBancoPrincipal(orgaos, SenhaDeTeste);
    {
        auto b = store::Banco::abrir(orgaos, SenhaDeTeste);
        store::Transacao t(*b);
        store::Banco::Preparado orgao(*b, QStringLiteral("INSERT INTO Orgao VALUES (?, ?, NULL)"));
        store::Banco::Preparado contrato(*b, QStringLiteral("INSERT INTO Contrato VALUES (1, ?, ?, '2026', '1', 'VINCULADO')"));
        store::Banco::Preparado item(
            *b, QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, CnpjCpf, "
                               "TipoDocumento, NumeroDocumento, ValorDocumento, DataVencimento, DataPagamento, "
                               "DataPublicacaoJustificativa, flagDataPublicacaoJustificativa, TextoJustificativa) "
                               "VALUES (?, 1, ?, ?, '11222333000181', 'NF', ?, ?, ?, ?, ?, ?, ?)"));
        QRandomGenerator g(20261213);
        const QDate inicio(2026, 1, 1);
        for (int k = 1; k <= Orgaos; ++k) {
            orgao.executa({k, QStringLiteral("ÓRGÃO %1").arg(k)});
            contrato.executa({k, QStringLiteral("CT-%1").arg(k)});
            // Due over the semester, paid two days after; `salto` in a hundred paid up to
            // twenty days early, a third of those with a justification published the day
            // before; the last twentieth not paid yet.
            const int salto = k % 20;
            for (int i = 1; i <= Documentos; ++i) {
                const QDate vencimento = inicio.addDays(i * 180 / Documentos);
                const bool pago = i <= Documentos * 95 / 100;
                const bool cedo = pago && int(g.bounded(100)) < salto;
                const bool justificado = cedo && g.bounded(3) == 0;
                const QDate pagamento = !pago ? QDate() : cedo ? vencimento.addDays(-1 - int(g.bounded(20))) : vencimento.addDays(2);
                item.executa({i, k, QStringLiteral("FORNECEDOR %1").arg(g.bounded(300)), QString::number(i),
                              qint64(g.bounded(1000000)) + 100, vencimento.toString(Qt::ISODate),
                              pagamento.isValid() ? QVariant(pagamento.toString(Qt::ISODate)) : QVariant(),
                              justificado ? QVariant(pagamento.addDays(-1).toString(Qt::ISODate)) : QVariant(),
                              justificado ? QStringLiteral("SIM") : QStringLiteral("NÃO"),
                              justificado ? QVariant(QStringLiteral("Urgência do serviço")) : QVariant()});
            }
        }
        t.confirmar();
    }
    // Sent by two workers at a time, each with its own connection.
    std::atomic<int> proximo{1};
    auto envia = [&] {
        auto b = store::Banco::abrir(orgaos, SenhaDeTeste);
        for (int k; (k = proximo++) <= Orgaos;) {
            const QString destino = QDir(dir).filePath(QStringLiteral("o%1").arg(k));
            QDir().mkpath(destino);
            troca::gravaEnvio(*b, {{1, k}}, destino);
        }
    };
    std::thread outro(envia);
    envia();
    outro.join();
    QFile f(csv + QStringLiteral(".parcial"));
    f.open(QIODevice::WriteOnly);
    f.write("arquivo;codigo;nome;substituir\n");
    for (int k = 1; k <= Orgaos; ++k)
        f.write(QStringLiteral("o%1/PrvEnvio.ZAR;%2;;nao\n").arg(k).arg(1000 + k).toUtf8());
    f.close();
    f.rename(csv);
    return csv;
}

// An empty court: its program folder, and its main database on the engine asked.
struct Tribunal {
    QString pasta;
    QString esquema;   // on the server; empty for the SQLCipher file
    std::unique_ptr<store::Banco> abre() const
    {
        if (esquema.isEmpty())
            return store::Banco::abrir(QDir(pasta).filePath(QStringLiteral("PRV.MDB")), SenhaDeTeste);
        return store::BancoPostgres::conecta(QStringLiteral("options='-c search_path=%1'").arg(esquema));
    }
};

Tribunal novoTribunal(bool servidor, const QString &nome)
{
    Tribunal t;
    t.pasta = QDir(pasta().path()).filePath(nome);
    preparaPastaDoPrograma(t.pasta);
    if (servidor) {
        t.esquema = QStringLiteral("bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(nome);
        store::BancoPostgres::conecta(QString())->executaScript(
            QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;").arg(t.esquema));
        store::criaEsquemaPostgres(*store::BancoPostgres::conecta(
            QStringLiteral("options='-c search_path=%1'").arg(t.esquema)));
    } else {
        store::criaBancoPrincipal(QDir(t.pasta).filePath(QStringLiteral("PRV.MDB")), SenhaDeTeste);
    }
    return t;
}

// Seconds of CPU this process has spent so far, every thread's.
double cpuDoProcesso()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What the floor measured: CPU seconds per file, and the batch's wall time on one and two cores.
struct Piso {
    double cpuPorArquivo = 0;
    double segundos[3] = {0, 0, 0};
};
Piso &piso()
{
    static Piso p;
    return p;
}

// Opens one send file as any program must: the key derived by the engine from the password,
// and the whole file read by PRAGMA quick_check. False when it does not open whole.
bool abreComoOPiso(const QString &arquivo)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    const QByteArray senha = SenhaDeTeste.toUtf8();
    ok = ok && sqlite3_key(db, senha.constData(), int(senha.size())) == SQLITE_OK;
    // The program's page size, and its page cache (the file is read whole into it).
    const QByteArray ajustes = QStringLiteral("PRAGMA cipher_page_size = %1; PRAGMA cache_size = -65536;")
                                   .arg(store::TamanhoPaginaCifrada).toUtf8();
    ok = ok && sqlite3_exec(db, ajustes.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK
         && sqlite3_step(st) == SQLITE_ROW
         && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

// The floor of the batch: each file of the batch opened and checked whole, by `threads` threads.
void PisoDoLote(benchmark::State &estado)
{
    const int threads = int(estado.range(0));
    const troca::Lote l = troca::leLote(lote());
    const QString dir = QFileInfo(lote()).absolutePath();
    for (auto _ : estado) {
        const double cpu = cpuDoProcesso();
        QElapsedTimer relogio;
        relogio.start();
        std::atomic<int> proximo{0}, falhas{0};
        auto abre = [&] {
            for (int i; (i = proximo++) < int(l.linhas.size());)
                falhas += abreComoOPiso(QDir(dir).filePath(l.linhas.at(i).arquivo)) ? 0 : 1;
        };
        std::vector<std::thread> outros;
        for (int k = 1; k < threads; ++k)
            outros.emplace_back(abre);
        abre();
        for (auto &t : outros)
            t.join();
        if (falhas > 0)
            estado.SkipWithError("arquivo do lote que não abre");
        piso().segundos[threads] = double(relogio.elapsed()) / 1000;
        // The least of the runs: the first one also reads the files from the disk.
        const double porArquivo = (cpuDoProcesso() - cpu) / double(l.linhas.size());
        if (piso().cpuPorArquivo == 0 || porArquivo < piso().cpuPorArquivo)
            piso().cpuPorArquivo = porArquivo;
    }
    estado.SetLabel(QStringLiteral("piso: chave + quick_check, %1 núcleo(s)").arg(threads).toStdString());
    estado.counters["arquivos/s"] = benchmark::Counter(double(Orgaos), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PisoDoLote)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

// The court the panorama reads, on each engine: filled by the batch benchmarks.
Tribunal &cheio(bool servidor)
{
    static Tribunal t[2];
    return t[servidor];
}

void RecebeLote(benchmark::State &estado)
{
    const bool servidor = estado.range(0) > 0;
    const int conexoes = servidor ? int(estado.range(0)) : 1;
    const troca::Lote l = troca::leLote(lote());
    if (!l.erros.isEmpty() || l.linhas.size() != Orgaos) {
        estado.SkipWithError("lote ilegível");
        return;
    }
    int rodada = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        const Tribunal t = novoTribunal(servidor, QStringLiteral("t%1_%2").arg(estado.range(0)).arg(++rodada));
        troca::OpcoesDoLote opcoes;
        opcoes.conexoes = conexoes;
        const double cpu = cpuDoProcesso();
        QElapsedTimer relogio;
        relogio.start();
        estado.ResumeTiming();
        const auto r = troca::recebeLote(l, [&] { return t.abre(); }, opcoes);
        estado.PauseTiming();
        const double segundos = double(relogio.elapsed()) / 1000, cpuPorArquivo = (cpuDoProcesso() - cpu) / Orgaos;
        estado.counters["CPU ms/arquivo"] = cpuPorArquivo * 1000;
        // This process's CPU only: on PostgreSQL the server's is not in it. The time against
        // the floor on both cores, as every batch uses both.
        if (piso().cpuPorArquivo > 0)
            estado.counters["CPU/piso"] = cpuPorArquivo / piso().cpuPorArquivo;
        if (piso().segundos[2] > 0)
            estado.counters["tempo/piso"] = segundos / piso().segundos[2];
        qint64 documentos = 0;
        for (const auto &x : r)
            documentos += x.situacao == troca::Situacao::Recebido ? x.documentos : 0;
        if (documentos != qint64(Orgaos) * Documentos)
            estado.SkipWithError(("recebidos " + QString::number(documentos) + ": " + r.first().mensagem).toUtf8().constData());
        if (conexoes == 1 || !servidor)
            cheio(servidor) = t;
        estado.ResumeTiming();
    }
    estado.SetLabel(servidor ? QStringLiteral("PostgreSQL, %1 conexões").arg(conexoes).toStdString() : "SQLCipher");
    estado.counters["arquivos/s"] = benchmark::Counter(double(Orgaos), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(RecebeLote)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

// The figures alone (the CSV), and the whole page with every body's breaks.
// The court the batch benchmark filled, on the engine of the argument; none (and the benchmark
// skipped) when that one did not run.
std::unique_ptr<store::Banco> abreCheio(benchmark::State &estado)
{
    const bool servidor = estado.range(0) == 1;
    estado.SetLabel(servidor ? "PostgreSQL" : "SQLCipher");
    if (cheio(servidor).pasta.isEmpty()) {
        estado.SkipWithError("rode com RecebeLote antes (o tribunal cheio)");
        return nullptr;
    }
    return cheio(servidor).abre();
}

void PanoramaEmCsv(benchmark::State &estado)
{
    auto b = abreCheio(estado);
    if (!b)
        return;
    for (auto _ : estado) {
        const auto s = panorama::le(*b, 1, 2026);
        const QString csv = panorama::comoCsv(s);
        benchmark::DoNotOptimize(csv);
        if (s.orgaos.size() != Orgaos)
            estado.SkipWithError("órgãos faltando");
    }
}
BENCHMARK(PanoramaEmCsv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void Panorama(benchmark::State &estado)
{
    auto b = abreCheio(estado);
    if (!b)
        return;
    for (auto _ : estado) {
        const auto s = panorama::le(*b, 1, 2026);
        qint64 tamanho = 0;
        panorama::comoHtml(*b, s, [&](const QString &p) { tamanho += p.toUtf8().size(); });
        estado.counters["MB"] = double(tamanho) / 1e6;
        if (s.orgaos.size() != Orgaos)
            estado.SkipWithError("órgãos faltando");
    }
}
BENCHMARK(Panorama)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The audit of every exigibilidade of the court, as "pravel-cli auditoria" runs it.
void Auditoria(benchmark::State &estado)
{
    auto b = abreCheio(estado);
    if (!b)
        return;
    const auto chaves = b->consulta(QStringLiteral("SELECT NumeroLancamento, CodigoOrgao FROM Contrato "
                                                   "ORDER BY CodigoOrgao, NumeroLancamento"));
    for (auto _ : estado) {
        qint64 achados = 0;
        for (int i = 0; i < chaves.quantidade(); ++i)
            achados += auditoria::audita(*b, chaves.inteiro(i, QStringLiteral("NumeroLancamento")),
                                         chaves.inteiro(i, QStringLiteral("CodigoOrgao")))
                           .size();
        estado.counters["achados"] = double(achados);
    }
}
BENCHMARK(Auditoria)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The baseline beside it: the same pass, with each document of a break then read whole by
// itself, one statement (one round trip on a server) per document.
void AuditoriaDocumentoADocumento(benchmark::State &estado)
{
    auto b = abreCheio(estado);
    if (!b)
        return;
    const auto chaves = b->consulta(QStringLiteral("SELECT NumeroLancamento, CodigoOrgao FROM Contrato "
                                                   "ORDER BY CodigoOrgao, NumeroLancamento"));
    store::Banco::Preparado detalhe(*b, QStringLiteral("SELECT TipoDocumento, NumeroDocumento, Fornecedor, CnpjCpf, "
                                                       "ValorDocumento, TextoJustificativa FROM ItensContrato WHERE "
                                                       "CodigoOrgao = ? AND NumeroLancamento = ? AND NumeroItem = ?"));
    for (auto _ : estado) {
        qint64 lidos = 0;
        for (int i = 0; i < chaves.quantidade(); ++i) {
            const qint64 numero = chaves.inteiro(i, QStringLiteral("NumeroLancamento")),
                         codigo = chaves.inteiro(i, QStringLiteral("CodigoOrgao"));
            const auto cabecalho = auditoria::cabecalho(*b, numero, codigo);
            const auto datas = auditoria::leDatas(*b, numero, codigo);
            QSet<int> vistos;
            for (const auditoria::Quebra &q : auditoria::quebras(datas)) {
                if (q.motivo == auditoria::Motivo::Justificada)
                    continue;
                for (const int d : {q.pago, q.saltado})
                    if (!vistos.contains(d)) {
                        vistos.insert(d);
                        benchmark::DoNotOptimize(detalhe.linha({codigo, numero, datas.at(d).numeroItem}));
                        ++lidos;
                    }
            }
            benchmark::DoNotOptimize(cabecalho);
        }
        estado.counters["documentos lidos"] = double(lidos);
    }
}
BENCHMARK(AuditoriaDocumentoADocumento)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// A month's publication (CSV) of every body.
void Publicacao(benchmark::State &estado)
{
    auto b = abreCheio(estado);
    if (!b)
        return;
    for (auto _ : estado) {
        qint64 tamanho = 0;
        for (int k = 1; k <= Orgaos; ++k)
            publicacao::publica(*b, 1000 + k, 2026, 3, false, [&](const QString &p) { tamanho += p.size(); });
        estado.counters["MB"] = double(tamanho) / 1e6;
    }
}
BENCHMARK(Publicacao)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
