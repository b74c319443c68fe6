/*
 * Keeps one body's exigibilidades in memory after a single read of Contrato, indexed two ways: by
 * NumeroLancamento, and by the identity key from regras::chaveDaExigibilidade, where each key maps
 * to an ordered set of numbers. guarda and esquece keep both indexes in step. The object never
 * rereads the database, so callers must report each row they write or delete. apagaExigibilidade
 * works on the database alone: it deletes the documents, then any signed proof, then the
 * exigibilidade row.
 */
#include "Exigibilidades.h"

#include "Banco.h"
#include "Esquema.h"

#include "regras/Exigibilidade.h"

namespace store {

namespace {

// The key is recomputed from the values held in porNumero_, so esquece finds the set the row was
// filed under even after the caller's values have changed.
QString chaveDe(const ExigibilidadeGuardada &e)
{
    return regras::chaveDaExigibilidade(e.semestre, e.exercicio, e.fonteRecurso, e.numeroContrato);
}

} // namespace

ExigibilidadesDoOrgao::ExigibilidadesDoOrgao(Banco &banco, qint64 codigoOrgao)
{
    banco.percorre(QStringLiteral("SELECT NumeroLancamento, Semestre, Exercicio, FonteRecurso, NumeroContrato "
                                  "FROM Contrato WHERE CodigoOrgao = ?"),
                   {codigoOrgao}, [this](const Registros &r) {
                       // The constructor fills both indexes through guarda, the same path later
                       // writes take.
                       guarda({r.inteiro(0, QStringLiteral("NumeroLancamento")), r.texto(0, QStringLiteral("Semestre")),
                               r.texto(0, QStringLiteral("Exercicio")), r.texto(0, QStringLiteral("FonteRecurso")),
                               r.texto(0, QStringLiteral("NumeroContrato"))});
                   });
}

bool ExigibilidadesDoOrgao::temNumero(qint64 numeroLancamento) const
{
    return porNumero_.contains(numeroLancamento);
}

std::optional<ExigibilidadeGuardada> ExigibilidadesDoOrgao::doNumero(qint64 numeroLancamento) const
{
    const auto e = porNumero_.constFind(numeroLancamento);
    return e == porNumero_.cend() ? std::nullopt : std::optional<ExigibilidadeGuardada>(*e);
}

qint64 ExigibilidadesDoOrgao::procura(const QString &semestre, const QString &exercicio, const QString &fonte,
                                      const QString &numero, qint64 exceto) const
{
    const auto iguais = porChave_.constFind(regras::chaveDaExigibilidade(semestre, exercicio, fonte, numero));
    if (iguais == porChave_.cend())
        return 0;
    // A std::set iterates in ascending order. With the set {4, 9}, exceto 4 returns 9, and exceto
    // 0 returns 4.
    for (const qint64 n : *iguais)   // in ascending order
        if (n != exceto)
            return n;
    return 0;
}

void ExigibilidadesDoOrgao::guarda(const ExigibilidadeGuardada &e)
{
    // Without this step, a row whose semestre changed would stay in its old key's set, and procura
    // would still find it under the old identity.
    esquece(e.numeroLancamento);   // its values before, when it was here
    porNumero_.insert(e.numeroLancamento, e);
    porChave_[chaveDe(e)].insert(e.numeroLancamento);
}

void ExigibilidadesDoOrgao::esquece(qint64 numeroLancamento)
{
    const auto e = porNumero_.constFind(numeroLancamento);
    if (e == porNumero_.cend())
        return;
    const auto iguais = porChave_.find(chaveDe(*e));
    if (iguais != porChave_.end()) {
        iguais->erase(numeroLancamento);
        // Empty sets are erased, so a key that no longer has any numbers takes the lookup's miss
        // path and returns 0.
        if (iguais->empty())
            porChave_.erase(iguais);
    }
    porNumero_.erase(e);
}

qint64 apagaExigibilidade(Banco &banco, qint64 codigo, qint64 numero)
{
    // The count returned comes only from this DELETE, not from the proof or Contrato deletions
    // below.
    const qint64 documentos = banco.executa(
        QStringLiteral("DELETE FROM ItensContrato WHERE NumeroLancamento = ? AND CodigoOrgao = ?"), {numero, codigo});
    // The proof would otherwise stand for a later exigibilidade given the same number, and hold
    // back the signed files that bring it.
    if (temTabela(banco, QStringLiteral("ExigibilidadeAssinada")))
        banco.executa(
            QStringLiteral("DELETE FROM ExigibilidadeAssinada WHERE NumeroLancamento = ? AND CodigoOrgao = ?"),
            {numero, codigo});
    banco.executa(QStringLiteral("DELETE FROM Contrato WHERE NumeroLancamento = ? AND CodigoOrgao = ?"),
                  {numero, codigo});
    return documentos;
}

} // namespace store
