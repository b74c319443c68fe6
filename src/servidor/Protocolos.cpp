#include "Protocolos.h"

#include "exchange/Recepcao.h"
#include "store/Banco.h"

#include <QDateTime>

namespace servidor {

namespace {

const QString Colunas = QStringLiteral("Numero, Sha256, CodigoOrgao, Cnpj, Substituir, Situacao, ChegouEm, ConcluidoEm, "
                                       "Exigibilidades, Documentos, Avisos, Motivo");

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
    const QString avisos = r.texto(i, QStringLiteral("Avisos"));
    if (!avisos.isEmpty())
        p.avisos = avisos.split(QLatin1Char('\n'));
    p.motivo = r.texto(i, QStringLiteral("Motivo"));
    return p;
}

std::optional<Protocolo> um(store::Banco &banco, const QString &onde, const QVariantList &valores)
{
    const auto r = banco.consulta(QStringLiteral("SELECT %1 FROM Protocolo WHERE %2").arg(Colunas, onde), valores);
    if (r.vazio())
        return std::nullopt;
    return daLinha(r, 0);
}

} // namespace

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
    if (!r.novo && substituir)
        r.novo = banco.executa(QStringLiteral("UPDATE Protocolo SET Substituir = 1, Situacao = ?, ConcluidoEm = NULL, "
                                              "Exigibilidades = NULL, Documentos = NULL, Avisos = NULL, Motivo = NULL "
                                              "WHERE Sha256 = ? AND CodigoOrgao = ? AND Substituir = 0 AND Situacao <> ?"),
                               {NaFila, sha256, codigoOrgao, NaFila})
                 > 0;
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
    return banco.inteiros(QStringLiteral("SELECT count(*) FROM Protocolo WHERE Situacao = ?"), {NaFila}).value(0);
}

void marcaRecebido(store::Banco &banco, qint64 numero, const troca::ResultadoRecepcao &r)
{
    qint64 documentos = 0;
    for (const auto &c : r.recebidos)
        documentos += c.documentos;
    const QString motivo = r.recebidos.isEmpty()
                               ? QStringLiteral("Nenhuma exigibilidade nova: as do arquivo já tinham sido recebidas.")
                               : QString();
    if (banco.executa(QStringLiteral("UPDATE Protocolo SET Situacao = ?, ConcluidoEm = ?, Exigibilidades = ?, "
                                     "Documentos = ?, Avisos = ?, Motivo = ? WHERE Numero = ? AND Situacao = ?"),
                      {Recebido, agora(), qint64(r.recebidos.size()), documentos,
                       r.avisos.isEmpty() ? QVariant() : QVariant(r.avisos.join(QLatin1Char('\n'))),
                       motivo.isEmpty() ? QVariant() : QVariant(motivo), numero, NaFila})
        != 1)
        throw store::ErroBanco(store::erro::BancoEmUso,
                               QStringLiteral("O protocolo %1 não está mais na fila: outro servidor o recebeu.").arg(numero));
}

void marcaRecusado(store::Banco &banco, qint64 numero, const QString &motivo)
{
    banco.executa(QStringLiteral("UPDATE Protocolo SET Situacao = ?, ConcluidoEm = ?, Motivo = ? WHERE Numero = ? "
                                 "AND Situacao = ?"),
                  {Recusado, agora(), motivo, numero, NaFila});
}

} // namespace servidor
