// pravel-cli receber --lote LOTE.csv [--relatorio SAIDA.csv] [--recibos PASTA] [--paralelo N]
#include "Receber.h"

#include "BancoDaPasta.h"
#include "Terminal.h"

#include "exchange/Lote.h"
#include "store/Arquivos.h"
#include "store/BancoPrincipal.h"

#include <QFileInfo>

#include <mutex>

#include <unistd.h>

namespace cli {

// The checks run in this order before any file is received: connection count, the batch's own
// reading, the receipt folder, then the report path. Any failure returns 2 and receives nothing.
int receberLote(const QString &caminhoDoLote, const QString &relatorio, const QString &recibos, const QString &paraleloTexto)
{
    bool ok = false;
    // An empty text means one connection. A non-number leaves ok false, so "abc" or "0" ends with
    // 2, while "8" gives eight connections.
    int paralelo = paraleloTexto.isEmpty() ? 1 : paraleloTexto.toInt(&ok);
    if (!paraleloTexto.isEmpty() && (!ok || paralelo < 1 || paralelo > 64)) {
        erros() << "--paralelo: informe de 1 a 64 conexões.\n";
        return 2;
    }
    const troca::Lote lote = troca::leLote(caminhoDoLote);
    if (!lote.erros.isEmpty()) {
        for (const QString &e : lote.erros)
            erros() << e << '\n';
        erros() << "Nenhum arquivo do lote foi recebido.\n";
        return 2;
    }
    if (!recibos.isEmpty() && !QFileInfo(recibos).isDir()) {
        erros() << "A pasta dos recibos não existe: " << recibos << '\n';
        return 2;
    }
    if (!relatorio.isEmpty()) {
        try {
            // The path is checked before the batch runs, so a report path that names a folder or a
            // link stops the command before anything is received.
            store::exigeSaidaComum(relatorio);
        } catch (const store::ErroBanco &) {
            erros() << "O relatório não pode ser gravado em " << relatorio
                    << ": o nome é de uma pasta, de um link ou de outra coisa que não um arquivo comum.\n";
            return 2;
        }
    }
    BancoDaPasta b;
    // Any engine other than PostgreSQL is held to one connection. The batch still runs, with a
    // warning.
    if (paralelo > 1 && b.banco->motor() != store::Banco::Motor::PostgreSQL) {
        erros() << "O banco SQLCipher recebe um arquivo de cada vez: o lote é recebido com uma conexão, e não "
                << paralelo << ".\n";
        paralelo = 1;
    }
    // The connection already open serves the first worker; the others open their own.
    std::mutex travaDasConexoes;
    // Each worker calls this. The lock lets exactly one call take the folder's open connection,
    // and the move leaves it empty, so every later call opens a new connection.
    auto abre = [&]() -> std::unique_ptr<store::Banco> {
        {
            std::lock_guard<std::mutex> g(travaDasConexoes);
            if (b.banco)
                return std::move(b.banco);
        }
        return store::abreBancoPrincipal();
    };
    troca::OpcoesDoLote opcoes;
    opcoes.conexoes = paralelo;
    opcoes.pastaRecibos = recibos.isEmpty() ? QString() : QFileInfo(recibos).absoluteFilePath();
    std::mutex travaDoTerminal;
    // Progress is shown only on a terminal. It is written under its own lock because several
    // workers may report at once, and the carriage return makes each count overwrite the last.
    if (::isatty(STDERR_FILENO))
        opcoes.progresso = [&](int feitos, int total) {
            std::lock_guard<std::mutex> g(travaDoTerminal);
            erros() << "\rRecebendo o lote: " << feitos << " de " << total << " arquivos" << Qt::flush;
        };
    const auto resultados = troca::recebeLote(lote, abre, opcoes);
    // Ends the overwritten progress line, so the summary starts on a fresh one.
    if (opcoes.progresso)
        erros() << '\n';

    const QByteArray texto = troca::relatorioDoLote(resultados).toUtf8();
    bool semRelatorio = false;
    if (relatorio.isEmpty()) {
        saida() << QString::fromUtf8(texto) << Qt::flush;
    } else {
        try {
            // Written where it was checked: a link placed there meanwhile is refused, not followed.
            store::SaidaDeArquivo f(relatorio);
            f.grava(texto);
            f.confirma();
        } catch (const store::ErroDeArquivo &e) {
            // The files are received all the same: the report goes to standard output instead.
            erros() << "O relatório não foi gravado em " << relatorio << ": " << e.causa() << '\n';
            saida() << QString::fromUtf8(texto) << Qt::flush;
            semRelatorio = true;
        }
    }
    int recebidos = 0, nadaNovo = 0, recusados = 0, naoProcessados = 0, semRecibo = 0, mantidos = 0;
    // Example: results Recebido, NadaNovo kept by TribunalMaisNovo, and Recusado count recebidos
    // 1, nadaNovo 1, mantidos 1 and recusados 1, so the command ends with 1.
    for (const auto &r : resultados) {
        // Replacement asked, and the court kept its newer data: what the line asked did not happen.
        mantidos += r.situacao == troca::Situacao::NadaNovo
                    && r.desfecho.razao == troca::Desfecho::Razao::TribunalMaisNovo;
        recebidos += r.situacao == troca::Situacao::Recebido;
        nadaNovo += r.situacao == troca::Situacao::NadaNovo;
        recusados += r.situacao == troca::Situacao::Recusado;
        naoProcessados += r.situacao == troca::Situacao::NaoProcessado;
        // A receipt counts as missing only when a receipt folder was asked for and a received or
        // unchanged file came back without one.
        semRecibo += (r.situacao == troca::Situacao::Recebido || r.situacao == troca::Situacao::NadaNovo)
                     && !recibos.isEmpty() && r.recibo.isEmpty();
    }
    erros() << "Lote: " << resultados.size() << (resultados.size() == 1 ? " arquivo" : " arquivos") << ", "
            << recebidos << " recebido(s), " << nadaNovo << " sem nada novo, " << recusados << " recusado(s)"
            << (naoProcessados ? QStringLiteral(", %1 não processado(s): rode o lote de novo").arg(naoProcessados)
                               : QString())
            << ".\n";
    // The database failed the batch, not its files: its own status, so that it is run again.
    if (naoProcessados > 0)
        return 4;
    // The statuses take precedence in this order: unprocessed files give 4, then refused or kept
    // files give 1, then a missing receipt or report gives 3.
    if (recusados > 0 || mantidos > 0)
        return 1;
    return semRecibo > 0 || semRelatorio ? 3 : 0;
}

} // namespace cli
