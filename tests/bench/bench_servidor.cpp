// A court's database on PostgreSQL beside the SQLCipher file, in the same run. Needs a server:
// run under pg_virtualenv (its PG* variables), as the test command does:
//   pg_virtualenv build-testes/tests/bench/bench_servidor
// - the documents window on 1,000,000 documents: opening, and a header sort, on each engine;
// - the reception of one send file of 200,000 documents into each engine, beside the floor:
//   psql's \copy of the same rows into the same table.
#include "Comum.h"

#include "common/Mensagens.h"
#include "common/Module1.h"
#include "exchange/Envio.h"
#include "exchange/SemOperador.h"
#include "registers/FrmLancamento.h"
#include "registers/ModeloDocumentos.h"
#include "reports/Impressora.h"
#include "store/Banco.h"
#include "store/BancoPostgres.h"
#include "store/Esquema.h"
#include "store/EsquemaPostgres.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The scratch folder every benchmark here shares. The million-document file, the send file and its
// body's folder, each floor's court and each reception's court all live under it. As a
// function-local static it is made on first use and removed with its contents when the program
// ends.
QTemporaryDir &pasta()
{
    static QTemporaryDir dir;
    return dir;
}

// One schema per run of this program, dropped by hand if it is stopped: "bench_<pid>".
QString esquema()
{
    // Made once from the process id, so two runs on the same server neither share nor drop each
    // other's schema. Recebe and PisoCopyDoPsql take their own schemas from this name, with a
    // suffix.
    static const QString nome = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());
    return nome;
}

QString conexao()
{
    // Connection options that set search_path to this run's schema, so every unqualified table
    // name reaches it.
    return QStringLiteral("options='-c search_path=%1'").arg(esquema());
}

// Built lazily: the first call writes the 1,000,000 documents (the slow part), and later calls
// reuse the open database. servidor1M copies from it, so it is built even when only the server
// cases run.
std::unique_ptr<store::Banco> &arquivo1M()
{
    static std::unique_ptr<store::Banco> b;
    if (!b) {
        const QString caminho = QDir(pasta().path()).filePath(QStringLiteral("PRV1M.MDB"));
        criaBancoComDocumentos(caminho, 1000000);
        b = store::Banco::abrir(caminho, SenhaDeTeste);
        store::garanteEsquema(*b);   // the keys of order, as the program's opening makes them
    }
    return b;
}

std::unique_ptr<store::Banco> &servidor1M()
{
    static std::unique_ptr<store::Banco> b;
    if (!b) {
        // The schema is dropped and made anew, so rows left by a run that was stopped do not
        // count.
        store::BancoPostgres::conecta(QString())->executaScript(
            QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;").arg(esquema()));
        auto pg = store::BancoPostgres::conecta(conexao());
        store::criaEsquemaPostgres(*pg);
        store::copiaParaPostgres(*arquivo1M(), *pg);
        // The server's statistics and visibility map are refreshed here, before any timing, so the
        // first timed query does not pay for them.
        pg->executaScript(QStringLiteral("VACUUM ANALYZE;"));
        b = std::move(pg);
    }
    return b;
}

// The engine follows the benchmark's first argument: 1 is the server, 0 the SQLCipher file.
store::Banco &banco(bool servidor)
{
    return servidor ? *servidor1M() : *arquivo1M();
}

void AbreJanela(benchmark::State &estado)
{
    const bool servidor = estado.range(0) == 1;
    store::Banco &b = banco(servidor);
    msg::ServicoTesteInstalado mensagens;
    // The current exigibilidade the window reads; its number and body match the (1, 1) the window
    // is opened with below.
    Module1::ExigibilidadeCorrente = {1, QStringLiteral("1"), QStringLiteral("2026"), QStringLiteral("CT-1"),
                                      QStringLiteral("VINCULADO")};
    // The window reads the program's database: lent for the time of the case.
    Module1::BancoPrincipal.reset(&b);
    for (auto _ : estado) {
        // A new window each pass, so each timed iteration includes the load. processEvents lets
        // the events that show() queued be handled before the check.
        FrmLancamento w(1, 1);
        w.show();
        QApplication::processEvents();
        // The case fails when fewer than one page of Passo rows came in, or when the first row's
        // field is empty.
        if (w.itens->rowCount() < int(ModeloDocumentos::Passo) || w.TxtOrdenador->text().isEmpty())
            estado.SkipWithError("the list or the first row is missing");
    }
    (void)Module1::BancoPrincipal.release();
    estado.SetLabel(servidor ? "PostgreSQL" : "SQLCipher");
}
BENCHMARK(AbreJanela)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void OrdenaPorCabecalho(benchmark::State &estado)
{
    const bool servidor = estado.range(0) == 1;
    const int coluna = int(estado.range(1));
    // The model is loaded once, outside the loop, so only the sorts are timed. Each iteration
    // times two sorts and reads row 0 after each, so each result is used.
    ModeloDocumentos m;
    m.carrega(banco(servidor), 1, 1);
    for (auto _ : estado) {
        m.sort(coluna, Qt::DescendingOrder);
        benchmark::DoNotOptimize(m.texto(0, coluna));
        m.sort(coluna, Qt::AscendingOrder);
        benchmark::DoNotOptimize(m.texto(0, coluna));
    }
    estado.SetLabel((servidor ? "PostgreSQL, " : "SQLCipher, ") + ModeloDocumentos::titulo(coluna).toStdString());
}
// Two engines times four columns: eight cases.
BENCHMARK(OrdenaPorCabecalho)
    ->ArgsProduct({{0, 1}, {ModeloDocumentos::Fornecedor, ModeloDocumentos::Valor, ModeloDocumentos::DataPagamento,
                            ModeloDocumentos::NumeroDocumento}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The send file of 200,000 documents, made once.
QString arquivoDeEnvio()
{
    // An empty path means the file is not made yet; once made, every later call returns the same
    // file.
    static QString zar;
    if (zar.isEmpty()) {
        const QString orgao = QDir(pasta().path()).filePath(QStringLiteral("orgao"));
        QDir().mkpath(orgao);
        criaBancoComDocumentos(QDir(orgao).filePath(QStringLiteral("PRV.MDB")), 200000);
        store::criaBancoEnvio(QDir(orgao).filePath(QStringLiteral("PrvEnvio_.MDB")), SenhaDeTeste);
        // PRAVEL_HOME points at the folder holding the send template just made. Recebe moves it
        // later, but it calls this function first, so the file is written before the move.
        qputenv("PRAVEL_HOME", QFile::encodeName(orgao));
        auto b = store::Banco::abrir(QDir(orgao).filePath(QStringLiteral("PRV.MDB")), SenhaDeTeste);
        // The send file is written into the scratch folder's root, and its path is kept.
        zar = troca::gravaEnvio(*b, {{1, 1}}, pasta().path()).arquivo;
    }
    return zar;
}

// The floor of the reception on the SQLCipher file: the same rows copied by the engine in
// one statement from the attached send file into an empty court of this version, each with
// its keys of order computed by the program's own function; no check, nothing read aside.
double &segundosDoPiso()
{
    // Set by PisoDoArquivo, which is registered before Recebe. It stays 0 when that case did not
    // run, and Recebe then shows no ratio.
    static double s = 0;
    return s;
}

void PisoDoArquivo(benchmark::State &estado)
{
    const QString zar = arquivoDeEnvio();
    int rodada = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        // A new empty court file each round, so no rows remain from the one before.
        const QString caminho = QDir(pasta().path()).filePath(QStringLiteral("piso%1.MDB").arg(++rodada));
        store::criaBancoPrincipal(caminho, SenhaDeTeste);
        auto b = store::Banco::abrir(caminho, SenhaDeTeste);
        QElapsedTimer relogio;
        relogio.start();
        estado.ResumeTiming();
        // The page size is set before ATTACH, so the send file is opened with the program's page
        // size.
        b->executaScript(QStringLiteral("PRAGMA cipher_default_page_size = %1;").arg(store::TamanhoPaginaCifrada));
        b->executa(QStringLiteral("ATTACH DATABASE ? AS envio KEY ?"), {zar, SenhaDeTeste});
        // LIMIT 0 gives no rows but the column names, so the copy follows the send file's columns
        // in their order.
        QStringList colunas = b->consulta(QStringLiteral("SELECT * FROM envio.ItensContrato LIMIT 0")).colunas();
        QStringList valores = colunas;
        // Each key of order adds its target column to one list and pravel_ordem over its source to
        // the other, so both lists stay aligned by position.
        for (const store::ColunaDeOrdem &c : store::colunasDeOrdem()) {
            colunas << c.chave;
            valores << QStringLiteral("pravel_ordem(%1)").arg(c.texto);
        }
        {
            store::Transacao t(*b);
            b->executa(QStringLiteral("INSERT INTO Orgao SELECT * FROM envio.Orgao"));
            b->executa(QStringLiteral("INSERT INTO Contrato SELECT * FROM envio.Contrato"));
            b->executa(QStringLiteral("INSERT INTO ItensContrato (%1) SELECT %2 FROM envio.ItensContrato")
                           .arg(colunas.join(QLatin1String(", ")), valores.join(QLatin1String(", "))));
            t.confirmar();
        }
        // The count check and DETACH are left out of the time; the floor's seconds come from
        // relogio, read just after.
        estado.PauseTiming();
        segundosDoPiso() = double(relogio.elapsed()) / 1000;
        // 200,000 is the number of documents arquivoDeEnvio wrote.
        if (b->consulta(QStringLiteral("SELECT count(*) AS n FROM ItensContrato")).inteiro(0, QStringLiteral("n")) != 200000)
            estado.SkipWithError("the rows were not copied whole");
        b->executa(QStringLiteral("DETACH DATABASE envio"));
        estado.ResumeTiming();
    }
    estado.SetLabel("SQLCipher: INSERT … SELECT com as chaves");
}
BENCHMARK(PisoDoArquivo)->Unit(benchmark::kMillisecond)->Iterations(2);

void Recebe(benchmark::State &estado)
{
    const bool servidor = estado.range(0) == 1;
    const QString zar = arquivoDeEnvio();
    int rodada = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        // A court of its own each time, empty.
        const QString tribunal = QDir(pasta().path()).filePath(QStringLiteral("tribunal%1-%2").arg(servidor).arg(++rodada));
        QDir().mkpath(tribunal);
        store::criaBancoEnvio(QDir(tribunal).filePath(QStringLiteral("PrvEnvio_.MDB")), SenhaDeTeste);
        QSettings(QDir(tribunal).filePath(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("BancoDeDados/Senha"), SenhaDeTeste);
        // This changes the whole process's environment, and later cases see it too.
        qputenv("PRAVEL_HOME", QFile::encodeName(tribunal));
        std::unique_ptr<store::Banco> b;
        if (servidor) {
            // A schema of its own per round, made empty with the program's tables.
            const QString nome = esquema() + QStringLiteral("_r%1").arg(rodada);
            store::BancoPostgres::conecta(QString())->executaScript(
                QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;").arg(nome));
            auto pg = store::BancoPostgres::conecta(QStringLiteral("options='-c search_path=%1'").arg(nome));
            store::criaEsquemaPostgres(*pg);
            b = std::move(pg);
        } else {
            store::criaBancoPrincipal(QDir(tribunal).filePath(QStringLiteral("PRV.MDB")), SenhaDeTeste);
            b = store::Banco::abrir(QDir(tribunal).filePath(QStringLiteral("PRV.MDB")), SenhaDeTeste);
        }
        troca::DecisoesFixas decisoes;
        // The code 12 is also the body PisoCopyDoPsql files its rows under, so both floors load
        // comparable rows.
        decisoes.codigoDado = QStringLiteral("12");
        impressao::Impressora impressora;
        estado.ResumeTiming();
        QElapsedTimer relogio;
        relogio.start();
        const auto r = troca::recebe(*b, zar, impressora, decisoes);
        estado.PauseTiming();
        // The ratio is only given on the file, because the floor it divides by is the SQLCipher
        // one.
        if (!servidor && segundosDoPiso() > 0)
            estado.counters["tempo/piso"] = double(relogio.elapsed()) / 1000 / segundosDoPiso();
        // Exactly one file must be received, with all 200,000 documents.
        if (r.recebidos.size() != 1 || r.recebidos[0].documentos != 200000)
            estado.SkipWithError("the file was not received whole");
        estado.ResumeTiming();
    }
    estado.SetLabel(servidor ? "PostgreSQL" : "SQLCipher");
}
BENCHMARK(Recebe)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor: psql's \copy of the same 200,000 rows, from a file in COPY's text form, into the
// same table of an empty schema of the program's version.
void PisoCopyDoPsql(benchmark::State &estado)
{
    // Tab-separated lines with \N for NULL: COPY's text form, read by \copy with its defaults.
    const QString texto = QDir(pasta().path()).filePath(QStringLiteral("itens.copy"));
    const QString nome = esquema() + QStringLiteral("_piso");
    {
        store::BancoPostgres::conecta(QString())->executaScript(
            QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;").arg(nome));
        auto pg = store::BancoPostgres::conecta(QStringLiteral("options='-c search_path=%1'").arg(nome));
        store::criaEsquemaPostgres(*pg);
        // Body 12 and its exigibilidade 1, which the copied items refer to.
        pg->executa(QStringLiteral("INSERT INTO Orgao VALUES (12, 'PREFEITURA', NULL)"));
        pg->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 12, 'CT-1', '2026', '1', 'VINCULADO')"));
        // The rows as the reception writes them, taken from the SQLCipher court of Recebe.
        auto orgao = store::Banco::abrir(QDir(pasta().path()).filePath(QStringLiteral("orgao/PRV.MDB")), SenhaDeTeste);
        QFile f(texto);
        f.open(QIODevice::WriteOnly);
        // The server table's own column order, so each line's fields match the column list \copy
        // uses by default.
        const QStringList colunas = pg->consulta(QStringLiteral("SELECT * FROM ItensContrato LIMIT 0")).colunas();
        QStringList selecao = colunas;
        // Every row is filed under body 12. The name is lower case because PostgreSQL folds
        // unquoted names that way.
        selecao[selecao.indexOf(QStringLiteral("codigoorgao"))] = QStringLiteral("12");
        orgao->percorre(QStringLiteral("SELECT %1 FROM ItensContrato").arg(selecao.join(QLatin1String(", "))), {},
                        [&](const store::Registros &l) {
                            QStringList v;
                            for (const QVariant &x : l.valores(0))
                                v << (x.isNull() ? QStringLiteral("\\N") : x.toString());
                            f.write((v.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
                        });
    }
    for (auto _ : estado) {
        estado.PauseTiming();
        // The table is emptied outside the timing, so each round copies into an empty table.
        store::BancoPostgres::conecta(QStringLiteral("options='-c search_path=%1'").arg(nome))
            ->executaScript(QStringLiteral("TRUNCATE ItensContrato;"));
        estado.ResumeTiming();
        QProcess psql;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // PGOPTIONS gives psql the same search_path. The other PG* variables from the inherited
        // environment still pick the server.
        ambiente.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=%1").arg(nome));
        psql.setProcessEnvironment(ambiente);
        psql.start(QStringLiteral("psql"), {QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                                            QStringLiteral("\\copy ItensContrato FROM '%1'").arg(texto)});
        // No timeout: the case waits as long as the copy takes. ON_ERROR_STOP makes any failed
        // statement exit nonzero, which is checked next. The break stops the rounds after the
        // first failure.
        psql.waitForFinished(-1);
        if (psql.exitCode() != 0) {
            estado.SkipWithError(psql.readAllStandardError().constData());
            break;
        }
    }
}
BENCHMARK(PisoCopyDoPsql)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
