// Drives one database operation of the program without windows, for the fault-injection
// script (falhas.sh), which kills it at random moments and then checks what it left.
//   pravel-falhas prepara <pasta> <documentos>   a program folder with that many documents
//   pravel-falhas compacta <pasta>              the exit's compaction
//   pravel-falhas copia <pasta> <destino>       the backup into <destino>
//   pravel-falhas restaura <pasta> <origem>     the restore of <origem>/Prv.Bkp
//   pravel-falhas confere <pasta> <n> [<m>]     PRV.MDB opens, passes quick_check and holds
//                                               n (or m) documents; Prv.Bkp of <pasta>/destino,
//                                               if there, is a whole backup
// compacta, copia and restaura open the database as the windows do (the backup and restore
// windows compact it first); then, when the operation itself begins, they create the file named
// by PRAVEL_FALHAS_INICIO (so that the script's kill falls inside it), and at the end print
// "duracao <ms>", the operation's own time.
#include "backup/CopiaSeguranca.h"
#include "common/CompactaBanco.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTextStream>

namespace {

const QString Senha = QStringLiteral("senha de teste das falhas");

qint64 documentos(const QString &arquivo)
{
    auto b = store::Banco::abrir(arquivo, Senha, store::Banco::Modo::SomenteLeitura);
    const auto r = b->consulta(QStringLiteral("PRAGMA quick_check"));
    if (r.quantidade() != 1 || r.valor(0, r.colunas().value(0)).toString() != QLatin1String("ok"))
        throw store::ErroBanco(store::erro::BancoCorrompido, QStringLiteral("quick_check falhou"));
    return b->consulta(QStringLiteral("SELECT count(*) AS n FROM ItensContrato")).inteiro(0, QStringLiteral("n"));
}

void prepara(const QString &pasta, int n)
{
    QDir().mkpath(pasta);
    QSettings(QDir(pasta).filePath(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("BancoDeDados/Senha"), Senha);
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("PRV.MDB"));
    store::criaBancoPrincipal(arquivo, Senha);
    auto b = store::Banco::abrir(arquivo, Senha);
    store::Transacao t(*b);
    b->executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA', '123')"));
    b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 1, 'CT-1', '2026', '1', 'VINCULADO')"));
    for (int i = 1; i <= n; ++i)
        b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                  "CnpjCpf, ValorDocumento, DataVencimento) VALUES (?, 1, 1, ?, '11222333000181', ?, ?)"),
                   {i, QStringLiteral("FORNECEDOR %1").arg(i), i * 100,
                    QDate(2020, 1, 1).addDays(i % 3000).toString(Qt::ISODate)});
    t.confirmar();
}

// The operation itself begins: says so to the script, and starts its clock.
QElapsedTimer comeca()
{
    const QByteArray marca = qgetenv("PRAVEL_FALHAS_INICIO");
    if (!marca.isEmpty()) {
        QFile f(QFile::decodeName(marca));
        f.open(QIODevice::WriteOnly);
    }
    QElapsedTimer relogio;
    relogio.start();
    return relogio;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    msg::instalaServico(std::make_unique<msg::ServicoLinhaComando>());
    QTextStream saida(stdout);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    const QString modo = a[1], pasta = QDir(a[2]).absolutePath();
    qputenv("PRAVEL_HOME", QFile::encodeName(pasta));
    try {
        if (modo == QLatin1String("prepara")) {
            prepara(pasta, a.value(3).toInt());
        } else if (modo == QLatin1String("compacta")) {
            Module1::abreBancoPrincipal();
            const QElapsedTimer relogio = comeca();
            CompactaBanco();
            saida << "duracao " << relogio.elapsed() << "\n";
        } else if (modo == QLatin1String("copia")) {
            Module1::abreBancoPrincipal();
            CompactaBanco();
            const QElapsedTimer relogio = comeca();
            copia::grava(a.value(3));
            saida << "duracao " << relogio.elapsed() << "\n";
        } else if (modo == QLatin1String("restaura")) {
            Module1::abreBancoPrincipal();
            CompactaBanco();
            const QElapsedTimer relogio = comeca();
            copia::restaura(a.value(3));
            saida << "duracao " << relogio.elapsed() << "\n";
        } else if (modo == QLatin1String("confere")) {
            const qint64 n = documentos(QDir(pasta).filePath(QStringLiteral("PRV.MDB")));
            const QStringList aceitos = a.mid(3);
            if (!aceitos.contains(QString::number(n))) {
                saida << "PRV.MDB com " << n << " documentos\n";
                return 1;
            }
            const QString bkp = QDir(pasta).filePath(QStringLiteral("destino/Prv.Bkp"));
            if (QFileInfo::exists(bkp)) {
                store::verificaBancoPrincipal(bkp, Senha);
                if (documentos(bkp) != a.value(3).toLongLong()) {
                    saida << "Prv.Bkp incompleto\n";
                    return 1;
                }
            }
            saida << "ok " << n << "\n";
        } else {
            return 2;
        }
    } catch (const store::ErroBanco &e) {
        saida << "erro " << e.numero() << " " << e.texto() << "\n";
        return 1;
    }
    return 0;
}
