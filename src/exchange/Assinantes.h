#pragma once
// The court's records about who signs the bodies' files: the CNPJ recorded as each body's
// signer, and the court's own list of refused certificates. The reception and the intake over
// the internet check a signer against them; `pravel-cli orgao assinante` and `pravel-cli
// assinatura` keep them.
#include "Assinatura.h"

#include <QString>
#include <QVector>

namespace store {
class Banco;
}

namespace troca {

// The CNPJ the court recorded as the signer of body `codigo`'s files; empty when none. A file of
// that body is then received only when signed by that CNPJ.
QString assinanteRegistrado(store::Banco &principal, qint64 codigo);
// Records (or, with an empty `cnpj`, forgets) the signer of body `codigo`'s files. A CNPJ is
// the signer of one body only: recorded for another code, it is refused (FalhaAssinatura).
void registraAssinante(store::Banco &principal, qint64 codigo, const QString &cnpj);
// The codes of the bodies recorded for `cnpj` (one, when the court keeps its records right).
QVector<qint64> orgaosDoAssinante(store::Banco &principal, const QString &cnpj);

// The court's checks of its own records for a signer whose signature is already checked, as a
// file received over the internet needs them before it is taken: no certificate of its chain
// is blocked by the court, and its CNPJ is recorded for exactly one body, whose code is given.
// FalhaAssinatura otherwise, with the reception's words.
qint64 orgaoDoAssinante(store::Banco &principal, const Assinante &assinante);

// A certificate of the signer's chain on the court's own list of refused ones: FalhaAssinatura.
void confereBloqueio(store::Banco &principal, const Assinante &assinante);
// The refusals of a signer by the court's records, in the reception's words.
FalhaAssinatura semCnpj(const Assinante &assinante);
FalhaAssinatura variosOrgaos(const Assinante &assinante, const QVector<qint64> &codigos);
FalhaAssinatura naoRegistrado(const Assinante &assinante);

// The court's own list of refused certificates, by their SHA-256 (lower-case hexadecimal):
// a file signed by one of them, or by a certificate they issued, is refused.
void bloqueiaCertificado(store::Banco &principal, const QString &impressao, const QString &nome);
bool desbloqueiaCertificado(store::Banco &principal, const QString &impressao);
struct CertificadoBloqueado {
    QString impressao, nome, bloqueadoEm;
};
QVector<CertificadoBloqueado> certificadosBloqueados(store::Banco &principal);

// A body's code as the court writes it: ten digits.
QString codigoComZeros(qint64 codigo);

} // namespace troca
