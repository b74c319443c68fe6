#pragma once
// The court's queue of files received over the internet. An upload whose signature the court
// accepts is put in the queue's folder under its SHA-256 (written whole, flushed, then renamed)
// before its protocol is recorded; workers take the protocols "na fila" in the order they
// arrived, each on its own connection, and receive each file with the reception the window
// uses (one transaction, the lock per body), its receipt written as PDF beside the queue.
// Started again after any stop, even a kill, the queue receives what was left in it, once.
#include "Protocolos.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace store {
class Banco;
}
namespace impressao {
struct Documento;
}

namespace servidor {

class Fila {
public:
    using AbreBanco = std::function<std::unique_ptr<store::Banco>()>;
    // `pasta` holds the queue: "entrada" (uploads being written), "arquivos" (the files
    // waiting, named by their SHA-256) and "recibos" (the receipts, by protocol). Made with
    // modes 0700 when missing.
    Fila(const QString &pasta, AbreBanco abre, int trabalhadores);
    ~Fila();
    Fila(const Fila &) = delete;
    Fila &operator=(const Fila &) = delete;

    // Clears what a stop left half done (uploads not finished, files whose protocol was never
    // recorded or is already concluded) and starts the workers.
    void inicia();
    // Lets the workers finish the file in hand, then stops them.
    void para();
    // A new protocol is in the queue.
    void avisa();

    QString pasta() const { return pasta_; }
    QString pastaEntrada() const;
    // Where the file of SHA-256 `sha256` sent by body `codigoOrgao` waits (and its signature,
    // with ".p7s" after it).
    QString arquivo(const QString &sha256, qint64 codigoOrgao) const;
    QString recibo(qint64 protocolo) const;
    // Puts an upload written whole in `provisorio` (and its signature in `assinatura`) in the
    // queue under its SHA-256 and body: flushed, renamed, and the folder flushed; then runs
    // `registra` (which records its protocol). A worker never removes a file between the two.
    // ErroBanco when the disk refuses.
    template <typename F>
    auto guarda(const QString &provisorio, const QByteArray &assinatura, const QString &sha256, qint64 codigoOrgao,
                F &&registra)
    {
        std::lock_guard<std::mutex> g(travaDosArquivos_);
        poeNaFila(provisorio, assinatura, arquivo(sha256, codigoOrgao));
        return registra();
    }

    // Called by a worker after each file (protocol, situation, seconds): the service's log.
    std::function<void(const Protocolo &p, double segundos)> concluido;

private:
    void poeNaFila(const QString &provisorio, const QByteArray &assinatura, const QString &destino);
    // Removes a concluded protocol's files, unless it went back to the queue meanwhile.
    void tiraDaFila(store::Banco &banco, const Protocolo &p);
    void trabalha(int indice);
    std::optional<Protocolo> proximo(store::Banco &banco);
    void arruma(store::Banco &banco);
    // Writes protocol `protocolo`'s receipt as PDF; empty when written, else why not.
    QString gravaRecibo(const impressao::Documento &documento, qint64 protocolo) const;
    // The service's log line of a receipt owed.
    void reciboPendente(qint64 protocolo, const QString &causa) const;
    // Writes the PDF of the receipts still owed, each let go once written; one that fails stays
    // owed, with why, and is logged when its cause changes.
    void escreveRecibos(store::Banco &banco);

    QString pasta_;
    AbreBanco abre_;
    int trabalhadores_;
    std::mutex trava_;
    std::mutex travaDosArquivos_;      // the queue's files put in or taken out
    int travaDaPasta_ = -1;            // this process's hold on the queue's folder
    std::condition_variable sinal_;
    bool parar_ = false;
    std::set<qint64> emMaos_;          // protocols being received
    std::set<qint64> orgaosEmMaos_;    // and their bodies: a body's files go one after the other, in order
    std::set<qint64> semArquivo_;      // protocols whose file is not in this queue: left for whoever holds it
    std::vector<std::thread> threads_;
};

} // namespace servidor
