/*
 * Helpers for the tests. They run the pravel-cli binary and check its exit code and output, read
 * files, and turn PDFs into text with pdftotext. They also catch ErroBanco numbers, count and list
 * table rows, fill databases with sample rows or an older schema, and cap file size for the
 * process. Each failure is reported through gtest's ADD_FAILURE or EXPECT, so the calling test
 * keeps running.
 */
#include "Apoio.h"

#include <csignal>

#include <sys/resource.h>

#include <QDate>

#include "store/Banco.h"
#include "store/Esquema.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace teste {

// Waits up to 30 seconds; on a timeout or crash it records a failure, kills the process and
// returns an Execucao with none of the run's results filled in.
Execucao rodaCli(const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral(PRAVEL_CLI), argumentos);
    Execucao e;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "pravel-cli não terminou: " << argumentos.join(' ').toStdString();
        p.kill();
        p.waitForFinished();
        return e;
    }
    e.codigo = p.exitCode();
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erro = QString::fromUtf8(p.readAllStandardError());
    return e;
}

// Runs the cases in order; the exit code is always compared, standard output and error only when
// the case gives them, and every run is returned for further checks.
std::vector<Execucao> confere(const std::vector<CasoCli> &casos)
{
    std::vector<Execucao> feitas;
    for (const CasoCli &c : casos) {
        const Execucao e = rodaCli(c.argumentos);
        const std::string quem = "pravel-cli " + c.argumentos.join(' ').toStdString();
        EXPECT_EQ(e.codigo, c.codigo) << quem << "\nsaída: " << e.saida.toStdString() << "\nerro: " << e.erro.toStdString();
        if (c.saida) {
            EXPECT_EQ(e.saida, *c.saida) << quem;
        }
        if (c.erro) {
            EXPECT_EQ(e.erro, *c.erro) << quem;
        }
        feitas.push_back(e);
    }
    return feitas;
}

// A file that fails to open is reported as a test failure instead of stopping the test.
QByteArray leArquivo(const QString &caminho)
{
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
    return f.readAll();
}

QString textoDoPdf(const QString &pdf, const QStringList &opcoes)
{
    QProcess p;
    // The "-" argument makes pdftotext write to standard output; options go before the file name.
    p.start(QStringLiteral("pdftotext"), QStringList(opcoes) << pdf << QStringLiteral("-"));
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext falhou com " << pdf.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Only ErroBanco is caught; any other exception reaches the caller.
int numeroDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const store::ErroBanco &e) {
        return e.numero();
    }
    return 0;
}

qint64 conta(store::Banco &b, const QString &tabela)
{
    // The table name is placed straight into the SQL text, and the count is read from column n of
    // the first row.
    return b.consulta(QStringLiteral("SELECT count(*) AS n FROM %1").arg(tabela)).inteiro(0, QStringLiteral("n"));
}

void gravaProvaDeAssinatura(store::Banco &b, qint64 codigo, qint64 numero)
{
    b.executa(QStringLiteral("INSERT INTO RecepcaoAssinada (CodigoOrgao, Sha256, Assinatura, Serie, Emissor, "
                             "Impressao, ConferidoEm) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {codigo, QString(64, QLatin1Char('a')), QByteArray("assinatura"), QStringLiteral("01"),
               QStringLiteral("CN=AC TESTE"), QString(64, QLatin1Char('b')), QStringLiteral("2026-12-14T10:23:07Z")});
    // The highest Id is taken as the reception row just inserted, to link it to the contract's
    // ExigibilidadeAssinada row.
    const qint64 recepcao = b.inteiros(QStringLiteral("SELECT max(Id) FROM RecepcaoAssinada")).value(0);
    b.executa(QStringLiteral("INSERT INTO ExigibilidadeAssinada (CodigoOrgao, NumeroLancamento, Recepcao) "
                             "VALUES (?, ?, ?)"),
              {codigo, numero, recepcao});
}

QStringList linhas(store::Banco &b, const QString &tabela, const QString &onde)
{
    // Rows come sorted by their first three columns so the output does not depend on insertion
    // order; each row becomes one string joined by '|', with "<null>" for nulls.
    const auto r = b.consulta(QStringLiteral("SELECT * FROM %1 %2 ORDER BY 1, 2, 3").arg(tabela, onde));
    QStringList chavesDeOrdem;
    for (const store::ColunaDeOrdem &c : store::colunasDeOrdem())
        chavesDeOrdem << c.chave;
    QStringList todas;
    for (int i = 0; i < r.quantidade(); ++i) {
        QStringList valores;
        for (const QString &c : r.colunas())
            if (!chavesDeOrdem.contains(c))   // made from the texts beside them
                valores << (r.nulo(i, c) ? QStringLiteral("<null>") : r.texto(i, c));
        todas << valores.join(QLatin1Char('|'));
    }
    return todas;
}

// Fills contract 7 of agency 1 with 700 items. Suppliers vary in accents, case and embedded
// numbers; every 11th supplier and every 3rd payment date is null. For example, item 22 gets a
// null supplier, value 900 from 22 % 13 * 100, and a due date 5 days after the base from 22 % 17.
void documentosParaOrdenar(store::Banco &b)
{
    const QStringList fornecedores{"ÁGUAS CLARAS", "aguas mansas", "ÉPOCA", "EPOCA", "zona sul", "Zé", "Item 10", "item 9"};
    // One transaction, so the 700 inserts are committed together by confirmar.
    store::Transacao t(b);
    for (int i = 1; i <= 700; ++i)
        b.executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                 "ValorDocumento, DataVencimento, DataPagamento, NumeroParcela, NumeroDocumento, CnpjCpf) "
                                 "VALUES (?, 7, 1, ?, ?, ?, ?, ?, ?, '99999999999999')"),
                  {i, i % 11 == 0 ? QVariant() : QVariant(fornecedores[i % fornecedores.size()]),
                   i % 5 == 0 ? QVariant(0) : QVariant(i % 13 * 100),
                   QDate(2026, 1, 1).addDays(i % 17).toString(Qt::ISODate),
                   i % 3 == 0 ? QVariant() : QVariant(QDate(2026, 2, 1).addDays(i % 7).toString(Qt::ISODate)),
                   i % 4 == 0 ? QVariant(QString::number(i % 12)) : QVariant(),
                   QStringLiteral("nf %1-%2").arg(i % 23).arg(i % 2 ? "a" : "Á")});
    t.confirmar();
}

// Creates an encrypted database holding only the older tables and indexes; principal adds the
// Importacao table, and the database is closed so tests reopen it as found on disk.
void criaBancoVersaoAnterior(const QString &caminho, const QString &senha, bool principal)
{
    auto b = store::Banco::criar(caminho, senha);
    b->executaScript(QStringLiteral(R"SQL(
CREATE TABLE Orgao (CodigoOrgao INTEGER NOT NULL PRIMARY KEY, NomeOrgao TEXT, UnidadeGestora TEXT);
CREATE TABLE Contrato (NumeroLancamento INTEGER NOT NULL,
  CodigoOrgao INTEGER NOT NULL REFERENCES Orgao (CodigoOrgao), NumeroContrato TEXT, Exercicio TEXT, Semestre TEXT,
  FonteRecurso TEXT, PRIMARY KEY (CodigoOrgao, NumeroLancamento));
CREATE INDEX ContratoPorNumero ON Contrato (NumeroLancamento);
CREATE TABLE ItensContrato (NumeroItem INTEGER NOT NULL, NumeroLancamento INTEGER NOT NULL,
  CodigoOrgao INTEGER NOT NULL, TipoProcesso TEXT, NumeroProcesso TEXT, Fornecedor TEXT, CnpjCpf TEXT,
  TipoDocumento TEXT, NumeroDocumento TEXT, ValorDocumento INTEGER, DataDocumento TEXT, DataVencimento TEXT,
  DataPagamento TEXT, Pagamento TEXT, NumeroParcela TEXT, ParcelaUnica TEXT, Ordenador TEXT,
  DataPublicacaoJustificativa TEXT, flagDataPublicacaoJustificativa TEXT, TextoJustificativa TEXT,
  PRIMARY KEY (CodigoOrgao, NumeroLancamento, NumeroItem),
  FOREIGN KEY (CodigoOrgao, NumeroLancamento) REFERENCES Contrato (CodigoOrgao, NumeroLancamento));
CREATE INDEX ItensPorVencimento ON ItensContrato (CodigoOrgao, NumeroLancamento, DataVencimento);
)SQL"));
    if (principal)
        b->executaScript(QStringLiteral("CREATE TABLE Importacao (Linha TEXT);"));
    b->fechar();
}

// Lowers the soft file-size limit to bytes for the whole process; a write past it then fails
// instead of ending the test run.
LimiteDeArquivo::LimiteDeArquivo(qint64 bytes)
{
    // The signal that would end the process becomes the write's failure.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit l {};
    ::getrlimit(RLIMIT_FSIZE, &l);
    antes_ = qint64(l.rlim_cur);
    maximo_ = qint64(l.rlim_max);
    // Only the soft limit changes; the hard limit stays, so the destructor may raise the soft
    // limit back up to it without privilege.
    l.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &l);
}

// Puts back both limits read by the constructor; SIGXFSZ stays ignored.
LimiteDeArquivo::~LimiteDeArquivo()
{
    struct rlimit l {};
    l.rlim_cur = rlim_t(antes_);
    l.rlim_max = rlim_t(maximo_);
    ::setrlimit(RLIMIT_FSIZE, &l);
}

} // namespace teste
