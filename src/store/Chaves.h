#pragma once
// New keys are the current maximum plus one (1 when there is none yet).
#include <QString>
#include <QVariantList>

namespace store {

class Banco;

enum class Chave {
    CodigoOrgao,        // Orgao, whole table
    NumeroLancamento,   // Contrato, whole table (all bodies)
    NumeroItem,         // ItensContrato; pass NumeroLancamento and CodigoOrgao to scope it
};

// Without `escopo` the whole table is searched; for NumeroItem `escopo` holds
// {NumeroLancamento, CodigoOrgao}.
qint64 proximaChave(Banco &banco, Chave chave, const QVariantList &escopo = {});

} // namespace store
