#pragma once
// A semester's send files received in one run. The batch is a CSV file (UTF-8, a header line,
// fields separated by ';'): arquivo;codigo;nome;substituir, the files named relative to the
// batch's folder. Each file is one reception with all of its checks, in its own transaction:
// a refused file is reported and the run goes on, and a run stopped midway and started again
// receives again only what was not committed (with substituir=nao, a file already received
// brings nothing new).
#include "Recepcao.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace store {
class Banco;
}

namespace troca {

struct LinhaDoLote {
    int linha = 0;        // in the batch file, from 1 (the header is line 1)
    QString arquivo;      // as written in the batch
    QString caminho;      // the file it names, absolute
    QString codigo, nome;
    bool substituir = false;
};

struct Lote {
    QVector<LinhaDoLote> linhas;
    QStringList erros;   // "Linha 3: …", for every line that cannot be read; none when it is usable
};

// Reads the batch file. A file named outside the batch's folder (absolute, "..", or a link
// that leads out) is an error of its line, as is a line without a file or a code, or a
// substituir other than sim or nao.
Lote leLote(const QString &caminhoDoLote);

enum class Situacao {
    Recebido,    // exigibilidades written
    NadaNovo,    // a whole reception that brought nothing new (every exigibilidade already there)
    Recusado,    // refused: nothing of the file written
};

struct ResultadoDoLote {
    LinhaDoLote linha;
    Situacao situacao = Situacao::Recusado;
    QString codigo, nome, sha256;   // as the reception confirmed them
    qint64 exigibilidades = 0, documentos = 0;
    QString mensagem;    // the refusal's messages, or what happened to the receipt
    QString recibo;      // the receipt's PDF, when one was written
};

struct OpcoesDoLote {
    int conexoes = 1;         // receptions at once, each on a connection of its own
    QString pastaRecibos;     // where each received file's receipt is written as PDF; none when empty
    // Called after each file (from the thread that received it), with how many are done.
    std::function<void(int feitos, int total)> progresso;
};

// Receives the batch's files, `opcoes.conexoes` at a time, each worker on a database it opens
// with `abre` (the SQLCipher engine takes one at a time: the caller asks for one connection).
// The results come in the batch's order.
QVector<ResultadoDoLote> recebeLote(const Lote &lote, const std::function<std::unique_ptr<store::Banco>()> &abre,
                                    const OpcoesDoLote &opcoes);

// The report: a header line and one line per file, ';'-separated, for a spreadsheet.
QString relatorioDoLote(const QVector<ResultadoDoLote> &resultados);

QString textoDaSituacao(Situacao s);   // "recebido", "nada novo", "recusado"

} // namespace troca
