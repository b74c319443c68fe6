#pragma once
// A body's exigibilidades as the register window, the import and the court's reception find
// them: by their number, or by what they are (regras::chaveDaExigibilidade); and the deletion
// of one with everything that hangs on it.
#include <QHash>
#include <QString>

#include <optional>
#include <set>

namespace store {

class Banco;

struct ExigibilidadeGuardada {
    qint64 numeroLancamento = 0;
    QString semestre, exercicio, fonteRecurso, numeroContrato;
};

// A body's exigibilidades read once (one query), looked up by what they are.
class ExigibilidadesDoOrgao {
public:
    ExigibilidadesDoOrgao(Banco &banco, qint64 codigoOrgao);

    // Whether the body has exigibilidade `numeroLancamento` (under this key).
    bool temNumero(qint64 numeroLancamento) const;
    std::optional<ExigibilidadeGuardada> doNumero(qint64 numeroLancamento) const;
    // The one with the same identity (regras::chaveDaExigibilidade): the lowest NumeroLancamento
    // among equals, never `exceto` (the row being altered); 0 for none. Rows stored before this
    // rule may be equal to one another: the first of them is the one found.
    qint64 procura(const QString &semestre, const QString &exercicio, const QString &fonte, const QString &numero,
                   qint64 exceto = 0) const;
    // A row just written (a new one, or new values under a number already here).
    void guarda(const ExigibilidadeGuardada &e);
    // A row just deleted.
    void esquece(qint64 numeroLancamento);

private:
    QHash<qint64, ExigibilidadeGuardada> porNumero_;
    // Per identity, every number that has it.
    QHash<QString, std::set<qint64>> porChave_;
};

// Deletes exigibilidade `numero` of body `codigo` with its documents and, where the database
// keeps them (a court's), the proof of the signed file that brought it, inside the caller's
// transaction. Returns the number of documents deleted.
qint64 apagaExigibilidade(Banco &banco, qint64 codigo, qint64 numero);

} // namespace store
