#pragma once
// A semester's send files received in one run. The batch is a CSV file (UTF-8, a header line,
// fields separated by ';'): arquivo;codigo;nome;substituir, the files named relative to the
// batch's folder. Each file is one reception with all of its checks, in its own transaction:
// a refused file is reported and the run goes on, and a run stopped midway and started again
// receives again only what was not committed (with substituir=nao, a file already received
// brings nothing new).
#include "Recepcao.h"

#include "store/Arquivos.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <functional>
#include <memory>

namespace store {
class Banco;
}

namespace troca {

struct LinhaDoLote {
    int linha = 0;        // in the batch file, from 1 (the header is line 1)
    QString arquivo;      // as written in the batch: a name beneath the batch's folder
    QString caminho;      // the file it names, for messages
    QString codigo, nome;
    bool substituir = false;
};

// The longest batch file read (a semester's batch is some kilobytes).
constexpr qint64 MaiorLote = 16 * 1024 * 1024;

struct Lote {
    QVector<LinhaDoLote> linhas;
    QStringList erros;   // "Linha 3: …", for every line that cannot be read; none when it is usable
    // The batch's folder, opened once when the batch is read: each line's file is opened beneath
    // it at its turn, with no link followed on the way (store::PastaDeFora).
    std::shared_ptr<const store::PastaDeFora> pasta;
    QDateTime lido;      // when it was read: the receipts of one run are named by it
};

// Reads the batch file. A file named outside the batch's folder (absolute or "..") is an error
// of its line, as is a line without a file or a code, a code that is not 1 to 10 digits, a
// name longer than the register's or with control characters, or a substituir other than sim
// or nao.
Lote leLote(const QString &caminhoDoLote);

enum class Situacao {
    Recebido,    // exigibilidades written
    NadaNovo,    // a whole reception that brought nothing new (every exigibilidade already there,
                 // desfecho.razao says how), or the same file as an earlier line of the batch for
                 // the same body (received once)
    Recusado,    // refused: nothing of the file written
    // Not received for want of the database (the server away after new attempts, the body
    // being received elsewhere past the wait): nothing written, the file is not at fault, and
    // the batch run again receives it.
    NaoProcessado,
};

struct ResultadoDoLote {
    LinhaDoLote linha;
    Situacao situacao = Situacao::Recusado;
    QString codigo, nome, sha256;   // as the reception confirmed them
    QString cnpjAssinante, impressaoCertificado;   // of a signed file's signer; empty when unsigned
    qint64 exigibilidades = 0, documentos = 0;
    QString mensagem;    // the refusal's messages, or what happened to the receipt
    QString recibo;      // the receipt's PDF, when one was written (an existing file is never replaced)
    Desfecho desfecho;       // what the reception said of it
};

struct OpcoesDoLote {
    int conexoes = 1;         // receptions at once, each on a connection of its own
    QString pastaRecibos;     // where each received file's receipt is written as PDF; none when empty
    // Called after each file (from the thread that received it), with how many are done.
    std::function<void(int feitos, int total)> progresso;
    // A connection lost midway: the file is received again on a new connection, up to three
    // times, after this pause, then twice and four times it.
    std::chrono::milliseconds pausaAntesDeTentarDeNovo{2000};
};

// On one connection, how many files after the one being written are already opened (before
// it is said done) and prepared on the other cores: one per core of this computer, up to 4.
int arquivosAdiantados();

// Receives the batch's files, `opcoes.conexoes` at a time, each worker on a database it opens
// with `abre` (the SQLCipher engine takes one at a time: the caller asks for one connection).
// The results come in the batch's order.
QVector<ResultadoDoLote> recebeLote(const Lote &lote, const std::function<std::unique_ptr<store::Banco>()> &abre,
                                    const OpcoesDoLote &opcoes);

// The report: a header line and one line per file, ';'-separated, for a spreadsheet.
QString relatorioDoLote(const QVector<ResultadoDoLote> &resultados);

QString textoDaSituacao(Situacao s);   // "recebido", "nada novo", "recusado", "não processado"

} // namespace troca
