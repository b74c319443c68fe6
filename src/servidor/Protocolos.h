#pragma once
// The protocols of the files a court receives over the internet, kept in its main database
// (table Protocolo): one per file (its SHA-256) and body (the signer's), numbered in the order
// the files arrived.
// A file is "na fila" from the moment its signature is accepted until a worker receives it
// ("recebido", marked in the reception's own transaction) or refuses it ("recusado").
#include <QString>
#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <optional>

namespace store {
class Banco;
}
namespace troca {
struct ResultadoRecepcao;
}

namespace servidor {

inline const QString NaFila = QStringLiteral("na fila");
inline const QString Recebido = QStringLiteral("recebido");
inline const QString Recusado = QStringLiteral("recusado");

struct Protocolo {
    qint64 numero = 0;
    QString sha256;          // of the send file, lower-case hexadecimal
    qint64 codigoOrgao = 0;  // the body recorded for the signer's CNPJ
    QString cnpj;            // the signer's
    bool substituir = false; // the body asked that exigibilidades already received be replaced
    QString situacao;        // NaFila, Recebido or Recusado
    QString chegouEm, concluidoEm;   // ISO 8601, UTC
    qint64 exigibilidades = 0, documentos = 0;
    QStringList avisos;      // the file's odd values, received as they are ("Aviso: …")
    QString motivo;          // why it was refused; or, received with nothing new, that it brought nothing
    QString desfecho;        // what became of it, as JSON (troca::desfechoEmJson); empty while in the queue
    QString reciboPendente;  // received, its receipt not yet written: why; empty otherwise
};

// Records a file accepted for the queue and gives its protocol; the same file (SHA-256) of the
// same body already recorded gives the protocol it has, with `novo` false, unless that protocol
// is concluded and the body now asks to replace what it holds (`substituir`, which the first
// sending did not ask): then the same protocol goes back to the queue (`novo` true).
struct Registrado {
    Protocolo protocolo;
    bool novo = false;
};
Registrado registra(store::Banco &banco, const QString &sha256, qint64 codigoOrgao, const QString &cnpj,
                    bool substituir);

std::optional<Protocolo> protocolo(store::Banco &banco, qint64 numero);
std::optional<Protocolo> protocoloDoArquivo(store::Banco &banco, const QString &sha256, qint64 codigoOrgao);
// The protocols still to be received, in the order they arrived.
QVector<Protocolo> naFila(store::Banco &banco);
qint64 quantosNaFila(store::Banco &banco);

// Marks protocol `numero` received with what the reception wrote: called inside the reception's
// transaction, so that the file is received and its protocol says so, or neither. ErroBanco when
// the protocol is no longer in the queue (another server received it): the reception is undone.
void marcaRecebido(store::Banco &banco, qint64 numero, const troca::ResultadoRecepcao &r);
// Marks protocol `numero` refused, with why (one line) and the reception's outcome.
void marcaRecusado(store::Banco &banco, qint64 numero, const troca::ResultadoRecepcao &r);

// The receipts owed: a received file's receipt whose PDF could not be written is kept (its
// pages) in the reception's own transaction, and let go once its PDF is written; until then the
// protocol says "recibo pendente", with why.
struct ReciboPendente {
    qint64 protocolo = 0;
    QString causa;
    QByteArray documento;   // impressao::emBytes
};
void guardaReciboPendente(store::Banco &banco, qint64 protocolo, const QByteArray &documento, const QString &causa);
// Every receipt owed, or only protocol `protocolo`'s (when not 0).
QVector<ReciboPendente> recibosPendentes(store::Banco &banco, qint64 protocolo = 0);
void reciboEscrito(store::Banco &banco, qint64 protocolo);
void reciboNaoEscrito(store::Banco &banco, qint64 protocolo, const QString &causa);

} // namespace servidor
