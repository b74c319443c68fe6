/*
 * Finds the next free key of a table by asking the database for the largest key in use and adding
 * one. Only NumeroItem uses the scope, as the two bound parameters of its query; the other keys
 * ignore it.
 */
#include "Chaves.h"

#include "Banco.h"

namespace store {

qint64 proximaChave(Banco &banco, Chave chave, const QVariantList &escopo)
{
    QString sql;
    switch (chave) {
    case Chave::CodigoOrgao:
        sql = QStringLiteral("SELECT max(CodigoOrgao) AS Ultimo FROM Orgao");
        break;
    case Chave::NumeroLancamento:
        sql = QStringLiteral("SELECT max(NumeroLancamento) AS Ultimo FROM Contrato");
        break;
    case Chave::NumeroItem:
        sql = escopo.isEmpty()
            ? QStringLiteral("SELECT max(NumeroItem) AS Ultimo FROM ItensContrato")
            : QStringLiteral("SELECT max(NumeroItem) AS Ultimo FROM ItensContrato "
                             "WHERE NumeroLancamento = ? AND CodigoOrgao = ?");
        break;
    }
    const auto r = banco.consulta(sql, chave == Chave::NumeroItem ? escopo : QVariantList{});
    // On an empty table, or a scope with no items, max() gives NULL and the first key is 1. For
    // example, items 1 to 7 under one exigibilidade give 8.
    if (r.vazio() || r.nulo(0, QStringLiteral("Ultimo")))
        return 1;
    return r.inteiro(0, QStringLiteral("Ultimo")) + 1;
}

} // namespace store
