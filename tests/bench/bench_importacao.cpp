// Check and writing of a generated import file (1 body, 1,000 exigibilidades, N documents)
// beside a baseline measured in the same run: the same rows inserted by a minimal loop of
// prepared statements in one transaction (the keys of order computed as the program computes
// them), into a fresh file with the same settings; the importation's time is printed as a
// multiple of it.
//   bench_importacao <documentos> [importacao|base|ambos]  (BENCH_PASTA=<pasta> … gerar: the file only)
// Each part runs in a process of its own (the peak memory is the process's own).
#include "import/Gravacao.h"
#include "import/Verificacao.h"
#include "store/Banco.h"
#include "store/Esquema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

namespace {

// Password for each database a part creates and then opens.
const QString Senha = QStringLiteral("senha do benchmark");

// Writes v into the 1-based, inclusive columns de to ate of a fixed-width line, left-justified,
// padded with spaces and truncated to the field's width. For example, fixo("3", 2, 10, "C") pads
// the line to 10 characters and replaces the 9 at index 1 with "C" and eight spaces. Text past ate
// is kept.
QString fixo(QString l, int de, int ate, const QString &v)
{
    // Padding first gives replace characters to overwrite, and it keeps each later field at its
    // column even when earlier ones were shorter.
    if (l.size() < ate)
        l += QString(ate - l.size(), QLatin1Char(' '));
    l.replace(de - 1, ate - de + 1, v.leftJustified(ate - de + 1, QLatin1Char(' '), true));
    return l;
}

// One document line (type 3), holding the same values that the baseline binds for document i.
QString documento(qint64 i)
{
    QString l = QStringLiteral("3");
    l = fixo(l, 2, 10, QStringLiteral("C"));
    l = fixo(l, 11, 40, QStringLiteral("PROC-%1").arg(i));
    l = fixo(l, 41, 100, QStringLiteral("FORNECEDOR DE TESTE %1 LTDA").arg(i % 997));
    l = fixo(l, 101, 114, QStringLiteral("11222333000181"));
    l = fixo(l, 115, 126, QStringLiteral("NOTA FISCAL"));
    l = fixo(l, 127, 142, QStringLiteral("NF-%1").arg(i));
    l = fixo(l, 143, 152, QStringLiteral("02/01/2026"));
    // The amount is i % 100000000 as 11 zero-padded digits, a comma and i % 100 as two digits: i =
    // 1234 gives "00000001234,34". The baseline binds (i % 100000000) * 100 + i % 100, that is
    // 123434.
    l = fixo(l, 153, 166, QStringLiteral("%1,%2").arg(i % 100000000, 11, 10, QLatin1Char('0')).arg(i % 100, 2, 10, QLatin1Char('0')));
    // Due dates cycle over 3000 days from 2020-01-01, as in the shared database builder.
    l = fixo(l, 167, 176, QDate(2020, 1, 1).addDays(i % 3000).toString(QStringLiteral("dd/MM/yyyy")));
    // A blank field. Columns 190 to 198 are never written either, so they stay as padding spaces.
    l = fixo(l, 177, 186, QString());
    l = fixo(l, 187, 189, QStringLiteral("NAO"));
    l = fixo(l, 199, 205, QStringLiteral("1"));
    l = fixo(l, 206, 235, QStringLiteral("ORDENADOR"));
    return fixo(l, 236, 238, QStringLiteral("NAO"));
}

// Writes the header line (type 1: code and name), then the document lines, each ending in CRLF. A
// contract line (type 21) goes before every passo-th document, at most 1000 of them. With n =
// 100000 the step is 100, so contracts precede documents 0, 100, … 99900.
void gera(const QString &arquivo, qint64 n)
{
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    f.write(fixo(QStringLiteral("1"), 2, 11, QStringLiteral("123456")).append(QStringLiteral("PREFEITURA MUNICIPAL")).toUtf8() + "\r\n");
    for (qint64 i = 0; i < n; ++i) {
        // When n is under 1000, the step falls back to 1, so each document gets its own contract:
        // n = 500 gives 500 contracts.
        if (i % (n / 1000 ? n / 1000 : 1) == 0 && i / (n / 1000 ? n / 1000 : 1) < 1000) {
            QString e = QStringLiteral("21");
            e = fixo(e, 3, 6, QStringLiteral("2026"));
            e = fixo(e, 7, 20, QStringLiteral("VINCULADO"));
            e = fixo(e, 21, 50, QStringLiteral("CT-%1").arg(i));
            f.write(e.toUtf8() + "\r\n");
        }
        f.write(documento(i).toUtf8() + "\r\n");
    }
}

// Peak resident memory of this process. On Linux ru_maxrss is in kilobytes, hence the division by
// 1024 for MB below.
long picoKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

// With "ambos", it generates the file in a temporary folder and runs "base" and then "importacao"
// as child processes of this same program. Any other part runs alone in this process, reading
// dados.txt from BENCH_PASTA.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList a = app.arguments();
    // It defaults to 100000 documents and to running both parts.
    const qint64 n = a.value(1, QStringLiteral("100000")).toLongLong();
    const QString parte = a.value(2, QStringLiteral("ambos"));
    const QString pasta = qEnvironmentVariable("BENCH_PASTA");
    if (parte == QLatin1String("ambos")) {
        QTemporaryDir dir;
        const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("dados.txt"));
        gera(arquivo, n);
        out << "arquivo: " << n << " documentos, " << QFileInfo(arquivo).size() / 1024 / 1024 << " MB\n" << Qt::flush;
        // Each part prints its figures, then "ms <total>" last, which is read here.
        qint64 ms[2] = {0, 0};
        // k follows the loop's order, so ms[0] holds the baseline and ms[1] the importation.
        int k = 0;
        for (const char *p : {"base", "importacao"}) {
            QProcess filho;
            auto env = QProcessEnvironment::systemEnvironment();
            // The child finds dados.txt through BENCH_PASTA, which points it at this run's
            // temporary folder.
            env.insert(QStringLiteral("BENCH_PASTA"), dir.path());
            filho.setProcessEnvironment(env);
            // The child's stderr passes straight through, while its stdout is collected and read
            // once it has finished.
            filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            filho.start(app.applicationFilePath(), {QString::number(n), QString::fromLatin1(p)});
            filho.waitForFinished(-1);
            // Lines other than the "ms" total are echoed, so each part's figures appear in order.
            for (const QString &l : QString::fromUtf8(filho.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (l.startsWith(QLatin1String("ms ")))
                    ms[k] = l.mid(3).toLongLong();
                else
                    out << l << "\n";
            }
            ++k;
        }
        // A ratio is printed only when both parts reported a positive total: 1200 ms against 400
        // ms prints 3.00.
        if (ms[0] > 0 && ms[1] > 0)
            out << "importação / linha de base: " << QString::number(double(ms[1]) / double(ms[0]), 'f', 2) << "\n";
        return 0;
    }
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("dados.txt"));
    if (parte == QLatin1String("gerar")) {   // the file alone, for a profiler
        gera(arquivo, n);
        return 0;
    }
    // The database is named after the part and removed first, so each run writes into a fresh
    // file.
    const QString banco = QDir(pasta).filePath(parte + QStringLiteral(".MDB"));
    QFile::remove(banco);
    store::criaBancoPrincipal(banco, Senha);
    auto b = store::Banco::abrir(banco, Senha);
    // Creating and opening the database come before the timer starts, so they are not counted.
    QElapsedTimer t;
    t.start();
    if (parte == QLatin1String("base")) {
        // The same rows, straight in: no check, no reading of the file.
        store::Transacao tr(*b);
        store::Banco::Preparado o(*b, QStringLiteral("INSERT INTO Orgao VALUES (?, ?, ?)"));
        store::Banco::Preparado c(*b, QStringLiteral("INSERT INTO Contrato VALUES (?, 1, ?, '2026', '1', 'VINCULADO')"));
        // Every column bound, as the values of real rows vary, and the keys of order computed
        // from them by the program's own function, as every writer of a main database does.
        QStringList colunas{QStringLiteral("NumeroItem"), QStringLiteral("NumeroLancamento"), QStringLiteral("CodigoOrgao"),
                            QStringLiteral("TipoProcesso"), QStringLiteral("NumeroProcesso"), QStringLiteral("Fornecedor"),
                            QStringLiteral("CnpjCpf"), QStringLiteral("TipoDocumento"), QStringLiteral("NumeroDocumento"),
                            QStringLiteral("ValorDocumento"), QStringLiteral("DataDocumento"), QStringLiteral("DataVencimento"),
                            QStringLiteral("DataPagamento"), QStringLiteral("Pagamento"), QStringLiteral("NumeroParcela"),
                            QStringLiteral("ParcelaUnica"), QStringLiteral("Ordenador"),
                            QStringLiteral("DataPublicacaoJustificativa"), QStringLiteral("flagDataPublicacaoJustificativa"),
                            QStringLiteral("TextoJustificativa")};
        QStringList valores;
        // The placeholders are numbered ?1 to ?20, matching the list of columns above by position.
        for (int i = 1; i <= colunas.size(); ++i)
            valores << QStringLiteral("?%1").arg(i);
        // Each order key adds a column whose value is pravel_ordem applied to the placeholder of
        // its source column, so that value is bound once and used twice.
        for (const store::ColunaDeOrdem &c : store::colunasDeOrdem()) {
            valores << QStringLiteral("pravel_ordem(?%1)").arg(colunas.indexOf(c.texto) + 1);
            colunas << c.chave;
        }
        store::Banco::Preparado d(*b, QStringLiteral("INSERT INTO ItensContrato (%1) VALUES (%2)")
                                          .arg(colunas.join(QLatin1String(", ")), valores.join(QLatin1String(", "))));
        o.executa({1, QStringLiteral("PREFEITURA MUNICIPAL"), QStringLiteral("123456")});
        // The step matches gera's, so contracts fall on the same documents as in the file.
        const qint64 passo = n / 1000 ? n / 1000 : 1;
        qint64 lancamento = 0;
        for (qint64 i = 0; i < n; ++i) {
            // lancamento is incremented before it is bound, so contracts run from 1 to 1000 and
            // each document gets the latest one.
            if (i % passo == 0 && i / passo < 1000)
                c.executa({++lancamento, QStringLiteral("CT-%1").arg(i)});
            d.executa({i + 1, lancamento, 1, QStringLiteral("C"), QStringLiteral("PROC-%1").arg(i),
                       QStringLiteral("FORNECEDOR DE TESTE %1 LTDA").arg(i % 997), QStringLiteral("11222333000181"),
                       QStringLiteral("NOTA FISCAL"), QStringLiteral("NF-%1").arg(i), (i % 100000000) * 100 + i % 100,
                       QStringLiteral("2026-01-02"), QDate(2020, 1, 1).addDays(i % 3000).toString(Qt::ISODate),
                       QVariant(), QStringLiteral("NAO"), QString(), QStringLiteral("1"), QStringLiteral("ORDENADOR"),
                       QVariant(), QString(), QString()});
        }
        tr.confirmar();
        // The "ms" line comes last; the parent reads it as this part's total.
        out << "linha de base (INSERT preparado com as chaves de ordem, uma transação): " << t.elapsed() << " ms, pico " << picoKb() / 1024
            << " MB\nms " << t.elapsed() << "\n";
    } else {
        // The check is timed apart from the writing, and its time is subtracted in the figures
        // below.
        const auto r = importacao::verificaArquivo(arquivo);
        const qint64 verificacao = t.elapsed();
        // A refused file ends with exit code 1 and no "ms" line, so the parent prints no ratio.
        if (!r.falhas.isEmpty()) {
            out << "arquivo recusado na linha " << r.falhas[0].linha << "\n";
            return 1;
        }
        // The writing reuses the encoding that the check detected.
        const auto g = importacao::grava(*b, arquivo, {}, r.codificacao);
        out << "importação: verificação " << verificacao << " ms + gravação " << t.elapsed() - verificacao
            << " ms = " << t.elapsed() << " ms (" << g.documentos << " documentos), pico " << picoKb() / 1024
            << " MB\nms " << t.elapsed() << "\n";
    }
    return 0;
}
