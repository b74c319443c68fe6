/*
 * Looks up and keeps the court's records on signers in the main database: one table pairs each
 * body's code with the CNPJ that signs its files, another lists blocked certificate fingerprints.
 * orgaoDoAssinante runs the reception's checks in a fixed order (blocking first, then the CNPJ,
 * then its single body) and throws a FalhaAssinatura built by the message helpers here. The
 * readers treat a database without AssinanteOrgao or CertificadoBloqueado as holding no records,
 * so it yields empty results rather than query errors.
 */
#include "Assinantes.h"

#include "regras/Regras.h"
#include "store/Banco.h"
#include "store/Esquema.h"

#include <QDateTime>

namespace troca {

namespace {

// An invalid time gives an empty string. A valid one is converted to UTC first, so the stored text
// is the same whatever the local time zone.
QString isoUtc(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}

} // namespace

// Pads in base 10 to a width of ten with leading zeros: code 42 becomes 0000000042, and a code of
// ten or more digits is left as it is.
QString codigoComZeros(qint64 codigo)
{
    return QStringLiteral("%1").arg(codigo, 10, 10, QLatin1Char('0'));
}

// A certificate of the signer's chain on the court's own list of refused ones: FalhaAssinatura.
void confereBloqueio(store::Banco &principal, const Assinante &a)
{
    // Without the table nothing is blocked and the check passes.
    if (!store::temTabela(principal, QStringLiteral("CertificadoBloqueado")))
        return;
    // The chain holds two fingerprints per certificate, the signer's first, so indexes 0 and 1
    // name the signer's own certificate and any later index one of its authorities. An empty
    // fingerprint is skipped rather than looked up.
    for (const QString &impressao : a.cadeia)
        if (!impressao.isEmpty()
            && !principal.consulta(QStringLiteral("SELECT 1 FROM CertificadoBloqueado WHERE Impressao = ?"), {impressao})
                    .vazio())
            throw FalhaAssinatura(FalhaAssinatura::Motivo::Revogado,
                                  QStringLiteral("Assinatura digital recusada: %1 está na lista de certificados "
                                                 "bloqueados do DARVO (impressão digital %2).")
                                      .arg(a.cadeia.indexOf(impressao) < 2
                                               ? QStringLiteral("o certificado do assinante")
                                               : QStringLiteral("um certificado da cadeia do assinante"),
                                           impressao));
}

FalhaAssinatura semCnpj(const Assinante &a)
{
    return FalhaAssinatura(FalhaAssinatura::Motivo::SemCnpj,
                           QStringLiteral("Assinatura digital recusada: o certificado de %1 não traz o CNPJ do "
                                          "Órgão/Entidade (sem CNPJ), e este DARVO só recebe arquivos assinados com "
                                          "o certificado do Órgão/Entidade.")
                               .arg(a.nome));
}

FalhaAssinatura variosOrgaos(const Assinante &a, const QVector<qint64> &codigos)
{
    QStringList lista;
    for (const qint64 c : codigos)
        lista << codigoComZeros(c);
    return FalhaAssinatura(FalhaAssinatura::Motivo::AssinanteNaoRegistrado,
                           QStringLiteral("Assinatura digital recusada: o CNPJ %1 está registrado para mais de um "
                                          "Órgão/Entidade (%2). Deixe-o em um só, com pravel-cli orgao assinante "
                                          "--codigo C --remover.")
                               .arg(formaCnpj(a.cnpj), lista.join(QStringLiteral(", "))));
}

FalhaAssinatura naoRegistrado(const Assinante &a)
{
    return FalhaAssinatura(FalhaAssinatura::Motivo::AssinanteNaoRegistrado,
                           QStringLiteral("Assinatura digital recusada: o CNPJ %1, do certificado de %2, não "
                                          "está registrado como assinante de nenhum Órgão/Entidade. Registre-o "
                                          "(%3) e receba o arquivo de novo.")
                               .arg(formaCnpj(a.cnpj), a.nome,
                                    QStringLiteral("pravel-cli orgao assinante --codigo C --cnpj %1").arg(formaCnpj(a.cnpj))));
}


// The blocked list is checked before the CNPJ, so a blocked certificate is refused as blocked even
// when it also lacks a CNPJ or is unregistered.
qint64 orgaoDoAssinante(store::Banco &principal, const Assinante &assinante)
{
    confereBloqueio(principal, assinante);
    if (assinante.cnpj.isEmpty())
        throw semCnpj(assinante);
    const QVector<qint64> codigos = orgaosDoAssinante(principal, assinante.cnpj);
    // Several bodies for one CNPJ are refused before the empty case, and the message lists every
    // code so the court can remove the extra ones.
    if (codigos.size() > 1)
        throw variosOrgaos(assinante, codigos);
    if (codigos.isEmpty())
        throw naoRegistrado(assinante);
    return codigos.first();
}

QString assinanteRegistrado(store::Banco &principal, qint64 codigo)
{
    // A database not yet brought to this version (another copy held it) has no signer recorded.
    if (!store::temTabela(principal, QStringLiteral("AssinanteOrgao")))
        return {};
    // The upsert in registraAssinante conflicts on CodigoOrgao, so at most one row answers. No row
    // gives an empty string.
    const auto r = principal.consulta(QStringLiteral("SELECT Cnpj FROM AssinanteOrgao WHERE CodigoOrgao = ?"), {codigo});
    return r.vazio() ? QString() : r.texto(0, QStringLiteral("Cnpj"));
}

QVector<qint64> orgaosDoAssinante(store::Banco &principal, const QString &cnpj)
{
    // Without the table no body is recorded, which orgaoDoAssinante turns into the not-registered
    // refusal.
    if (!store::temTabela(principal, QStringLiteral("AssinanteOrgao")))
        return {};
    // Sorted by code, so the list in variosOrgaos's message comes out in a stable order.
    return principal.inteiros(QStringLiteral("SELECT CodigoOrgao FROM AssinanteOrgao WHERE Cnpj = ? ORDER BY CodigoOrgao"),
                              {cnpj});
}

void registraAssinante(store::Banco &principal, qint64 codigo, const QString &cnpj)
{
    // Any other body already holding this CNPJ stops the call before anything is written.
    // Recording the same pair again passes.
    for (const qint64 outro : orgaosDoAssinante(principal, cnpj))
        if (outro != codigo)
            throw FalhaAssinatura(FalhaAssinatura::Motivo::AssinanteNaoRegistrado,
                                  QStringLiteral("O CNPJ %1 já está registrado como assinante do Órgão/Entidade %2: "
                                                 "um CNPJ assina os arquivos de um só Órgão/Entidade.")
                                      .arg(formaCnpj(cnpj), codigoComZeros(outro)));
    // An empty CNPJ deletes the body's row. Otherwise an upsert on CodigoOrgao replaces the body's
    // previous signer, so each body keeps one signer.
    if (cnpj.isEmpty())
        principal.executa(QStringLiteral("DELETE FROM AssinanteOrgao WHERE CodigoOrgao = ?"), {codigo});
    else
        principal.executa(QStringLiteral("INSERT INTO AssinanteOrgao (CodigoOrgao, Cnpj) VALUES (?, ?) "
                                         "ON CONFLICT (CodigoOrgao) DO UPDATE SET Cnpj = excluded.Cnpj"),
                          {codigo, cnpj});
}

void bloqueiaCertificado(store::Banco &principal, const QString &impressao, const QString &nome)
{
    // Blocking an already blocked fingerprint keeps the first row and its time. An empty name is
    // stored as NULL.
    principal.executa(QStringLiteral("INSERT INTO CertificadoBloqueado (Impressao, Nome, BloqueadoEm) VALUES (?, ?, ?) "
                                     "ON CONFLICT (Impressao) DO NOTHING"),
                      {impressao, nome.isEmpty() ? QVariant() : nome, isoUtc(QDateTime::currentDateTimeUtc())});
}

bool desbloqueiaCertificado(store::Banco &principal, const QString &impressao)
{
    // True only when a row was deleted, so an unknown fingerprint gives false.
    return principal.executa(QStringLiteral("DELETE FROM CertificadoBloqueado WHERE Impressao = ?"), {impressao}) > 0;
}

QVector<CertificadoBloqueado> certificadosBloqueados(store::Banco &principal)
{
    QVector<CertificadoBloqueado> r;
    // Ordered by blocking time, with the fingerprint breaking ties. The ISO UTC strings written by
    // isoUtc sort in time order as text.
    principal.percorre(QStringLiteral("SELECT Impressao, Nome, BloqueadoEm FROM CertificadoBloqueado ORDER BY BloqueadoEm, Impressao"),
                       {}, [&](const store::Registros &l) {
                           r.push_back({l.texto(0, QStringLiteral("Impressao")), l.texto(0, QStringLiteral("Nome")),
                                        l.texto(0, QStringLiteral("BloqueadoEm"))});
                       });
    return r;
}

} // namespace troca
