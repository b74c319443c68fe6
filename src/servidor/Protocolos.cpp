/*
 * Reads and writes the Protocolo and ReciboPendente tables through store::Banco, always with bound
 * values. `registra` creates or reuses one protocol per file and body. `marcaRecebido` and
 * `marcaRecusado` take a protocol out of the queue only while it is still "na fila", and the
 * receipt functions keep, update and delete the receipts owed. Every read selects the same column
 * list and builds a Protocolo with `daLinha`, so a protocol read anywhere carries its owed
 * receipt's cause.
 */
#include "Protocolos.h"

#include "exchange/SemOperador.h"
#include "store/Banco.h"

#include <QDateTime>
#include <QJsonDocument>

namespace servidor {

namespace {

// The last column is a correlated subquery: each row's owed-receipt cause, NULL when there is
// none. One query therefore fills the whole Protocolo.
const QString Colunas = QStringLiteral("Numero, Sha256, CodigoOrgao, Cnpj, Substituir, Situacao, ChegouEm, ConcluidoEm, "
                                       "Exigibilidades, Documentos, Avisos, Motivo, Desfecho, "
                                       "(SELECT Causa FROM ReciboPendente WHERE ReciboPendente.Protocolo = Numero) "
                                       "AS ReciboPendente");

// Stored as compact JSON text in Desfecho; the API parses it back into an object.
QString desfechoEmTexto(const troca::ResultadoRecepcao &r)
{
    return QString::fromUtf8(QJsonDocument(troca::desfechoEmJson(r.desfecho)).toJson(QJsonDocument::Compact));
}

// ChegouEm and ConcluidoEm hold this text, and the page and the JSON read it back.
QString agora()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

Protocolo daLinha(const store::Registros &r, int i)
{
    Protocolo p;
    p.numero = r.inteiro(i, QStringLiteral("Numero"));
    p.sha256 = r.texto(i, QStringLiteral("Sha256"));
    p.codigoOrgao = r.inteiro(i, QStringLiteral("CodigoOrgao"));
    p.cnpj = r.texto(i, QStringLiteral("Cnpj"));
    p.substituir = r.inteiro(i, QStringLiteral("Substituir")) != 0;
    p.situacao = r.texto(i, QStringLiteral("Situacao"));
    p.chegouEm = r.texto(i, QStringLiteral("ChegouEm"));
    p.concluidoEm = r.texto(i, QStringLiteral("ConcluidoEm"));
    p.exigibilidades = r.inteiro(i, QStringLiteral("Exigibilidades"));
    p.documentos = r.inteiro(i, QStringLiteral("Documentos"));
    // Warnings are stored joined by newlines. An empty column must give an empty list, since
    // splitting an empty string would give one empty warning.
    const QString avisos = r.texto(i, QStringLiteral("Avisos"));
    if (!avisos.isEmpty())
        p.avisos = avisos.split(QLatin1Char('\n'));
    p.motivo = r.texto(i, QStringLiteral("Motivo"));
    p.desfecho = r.texto(i, QStringLiteral("Desfecho"));
    // A receipt is owed only for a file received (one sent again to be replaced owes its own).
    if (p.situacao == Recebido)
        p.reciboPendente = r.texto(i, QStringLiteral("ReciboPendente"));
    return p;
}

// Only the first row is read. `onde` is always a fixed condition from this file, and the values
// are bound.
std::optional<Protocolo> um(store::Banco &banco, const QString &onde, const QVariantList &valores)
{
    const auto r = banco.consulta(QStringLiteral("SELECT %1 FROM Protocolo WHERE %2").arg(Colunas, onde), valores);
    if (r.vazio())
        return std::nullopt;
    return daLinha(r, 0);
}

} // namespace

// With ON CONFLICT DO NOTHING, RETURNING gives a row only when the insert happened. An empty
// result means the pair (SHA-256, body) already had a protocol.
Registrado registra(store::Banco &banco, const QString &sha256, qint64 codigoOrgao, const QString &cnpj, bool substituir)
{
    // Two uploads of the same file at once: one row, and the second is given it.
    const auto novo = banco.consulta(QStringLiteral("INSERT INTO Protocolo (Sha256, CodigoOrgao, Cnpj, Substituir, "
                                                    "Situacao, ChegouEm) VALUES (?, ?, ?, ?, ?, ?) "
                                                    "ON CONFLICT (Sha256, CodigoOrgao) DO NOTHING RETURNING Numero"),
                                     {sha256, codigoOrgao, cnpj, substituir ? 1 : 0, NaFila, agora()});
    Registrado r;
    r.novo = !novo.vazio();
    // Sent again to replace what the first sending brought (or found already there): the same
    // protocol, received again with the replacement asked. A retry of the same request (the
    // same answer to substituir) never comes here.
    if (!r.novo && substituir) {
        // Substituir = 0 lets a protocol go back to the queue at most once, and Situacao <> na
        // fila leaves a waiting one alone. Example: a file is sent without replacement and
        // received, then sent with "sim"; the row is reset and `novo` is true. Sent a third time
        // with "sim", Substituir is already 1, no row changes, and the existing protocol comes
        // back with `novo` false.
        r.novo = banco.executa(QStringLiteral("UPDATE Protocolo SET Substituir = 1, Situacao = ?, ConcluidoEm = NULL, "
                                              "Exigibilidades = NULL, Documentos = NULL, Avisos = NULL, Motivo = NULL, Desfecho = NULL "
                                              "WHERE Sha256 = ? AND CodigoOrgao = ? AND Substituir = 0 AND Situacao <> ?"),
                               {NaFila, sha256, codigoOrgao, NaFila})
                 > 0;
        // The receipt still owed for what the first sending brought is the new reception's now.
        if (r.novo)
            banco.executa(QStringLiteral("DELETE FROM ReciboPendente WHERE Protocolo IN (SELECT Numero FROM Protocolo "
                                         "WHERE Sha256 = ? AND CodigoOrgao = ?)"),
                          {sha256, codigoOrgao});
    }
    // Read back in every case, so the caller gets the row as it now stands, number and situation
    // included.
    const auto p = protocoloDoArquivo(banco, sha256, codigoOrgao);
    if (!p)
        throw store::ErroBanco(store::erro::ErroReservado, QStringLiteral("O protocolo do arquivo não foi gravado."));
    r.protocolo = *p;
    return r;
}

std::optional<Protocolo> protocolo(store::Banco &banco, qint64 numero)
{
    return um(banco, QStringLiteral("Numero = ?"), {numero});
}

std::optional<Protocolo> protocoloDoArquivo(store::Banco &banco, const QString &sha256, qint64 codigoOrgao)
{
    return um(banco, QStringLiteral("Sha256 = ? AND CodigoOrgao = ?"), {sha256, codigoOrgao});
}

// Ordered by Numero, which follows the order the files arrived.
QVector<Protocolo> naFila(store::Banco &banco)
{
    const auto r = banco.consulta(
        QStringLiteral("SELECT %1 FROM Protocolo WHERE Situacao = ? ORDER BY Numero").arg(Colunas), {NaFila});
    QVector<Protocolo> fila;
    for (int i = 0; i < r.quantidade(); ++i)
        fila << daLinha(r, i);
    return fila;
}

qint64 quantosNaFila(store::Banco &banco)
{
    // An empty result gives 0 through value(0).
    return banco.inteiros(QStringLiteral("SELECT count(*) FROM Protocolo WHERE Situacao = ?"), {NaFila}).value(0);
}

void marcaRecebido(store::Banco &banco, qint64 numero, const troca::ResultadoRecepcao &r)
{
    // Exigibilidades is the number of entries received; documents are summed over those entries.
    qint64 documentos = 0;
    for (const auto &c : r.recebidos)
        documentos += c.documentos;
    // Received with nothing new: why (the same data, newer data kept, other data not replaced).
    const QString motivo = r.recebidos.isEmpty() ? r.desfecho.texto : QString();
    // The situation guard lets the update touch one row only while the protocol waits, and any
    // other count throws. Because this runs inside the reception's transaction, the throw undoes
    // the reception too.
    if (banco.executa(QStringLiteral("UPDATE Protocolo SET Situacao = ?, ConcluidoEm = ?, Exigibilidades = ?, "
                                     "Documentos = ?, Avisos = ?, Motivo = ?, Desfecho = ? WHERE Numero = ? AND Situacao = ?"),
                      {Recebido, agora(), qint64(r.recebidos.size()), documentos,
                       r.avisos.isEmpty() ? QVariant() : QVariant(r.avisos.join(QLatin1Char('\n'))),
                       motivo.isEmpty() ? QVariant() : QVariant(motivo), desfechoEmTexto(r), numero, NaFila})
        != 1)
        throw store::ErroBanco(store::erro::BancoEmUso,
                               QStringLiteral("O protocolo %1 não está mais na fila: outro servidor o recebeu.").arg(numero));
}

void marcaRecusado(store::Banco &banco, qint64 numero, const troca::ResultadoRecepcao &r)
{
    // The same guard, but the changed row count is not checked: a protocol no longer waiting is
    // left as it is, without error.
    banco.executa(QStringLiteral("UPDATE Protocolo SET Situacao = ?, ConcluidoEm = ?, Motivo = ?, Desfecho = ? "
                                 "WHERE Numero = ? AND Situacao = ?"),
                  {Recusado, agora(), troca::linhaDoDesfecho(r), desfechoEmTexto(r), numero, NaFila});
}

void guardaReciboPendente(store::Banco &banco, qint64 protocolo, const QByteArray &documento, const QString &causa)
{
    // An upsert: a second failure for the same protocol replaces both the cause and the pages
    // kept.
    banco.executa(QStringLiteral("INSERT INTO ReciboPendente (Protocolo, Causa, Documento) VALUES (?, ?, ?) "
                                 "ON CONFLICT (Protocolo) DO UPDATE SET Causa = excluded.Causa, Documento = excluded.Documento"),
                  {protocolo, causa, documento});
}

QVector<ReciboPendente> recibosPendentes(store::Banco &banco, qint64 protocolo)
{
    QVector<ReciboPendente> r;
    // Protocol 0 selects every owed receipt in protocol order. Each row reaches the callback
    // alone, hence index 0.
    banco.percorre(protocolo == 0
                       ? QStringLiteral("SELECT Protocolo, Causa, Documento FROM ReciboPendente ORDER BY Protocolo")
                       : QStringLiteral("SELECT Protocolo, Causa, Documento FROM ReciboPendente WHERE Protocolo = ?"),
                   protocolo == 0 ? QVariantList{} : QVariantList{protocolo}, [&](const store::Registros &l) {
                       r.push_back({l.inteiro(0, QStringLiteral("Protocolo")), l.texto(0, QStringLiteral("Causa")),
                                    l.valor(0, QStringLiteral("Documento")).toByteArray()});
                   });
    return r;
}

// Deleting the row is what clears "recibo pendente" from the protocol, since its cause is read
// through the subquery.
void reciboEscrito(store::Banco &banco, qint64 protocolo)
{
    banco.executa(QStringLiteral("DELETE FROM ReciboPendente WHERE Protocolo = ?"), {protocolo});
}

void reciboNaoEscrito(store::Banco &banco, qint64 protocolo, const QString &causa)
{
    // Only the cause changes and the pages kept stay. A protocol with no owed receipt has no row,
    // so nothing changes for it.
    banco.executa(QStringLiteral("UPDATE ReciboPendente SET Causa = ? WHERE Protocolo = ?"), {causa, protocolo});
}

} // namespace servidor
