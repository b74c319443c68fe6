#pragma once
// Receptions no operator watches: a batch's lines (pravel-cli receber --lote), the intake's
// protocols (pravel-servidor) and the single `pravel-cli receber`. Their decisions are given
// beforehand; a passing failure (the server lost, the body held elsewhere) is tried again by one
// rule; and an outcome is said on one line, the same for a report, a log and a protocol.
#include "Recepcao.h"

#include <QJsonObject>

#include <chrono>
#include <functional>
#include <memory>

namespace troca {

// Decisions given beforehand: the court's code and the body's name (empty: the file's), whether
// exigibilidades the court holds are replaced, whether even by a file signed before the court's
// data, and whether the receipt is printed. A first signer is never recorded without an
// operator (`pravel-cli orgao assinante` records it beforehand).
class DecisoesFixas : public Decisoes {
public:
    QString codigoDado, nomeDado;
    bool substituirDado = false, substituirMaisAntigoDado = false, reciboDado = false;

    std::optional<QString> codigo(const QString &) override { return codigoDado; }
    std::optional<QString> nome(const QString &sugerido) override
    {
        return nomeDado.isEmpty() ? sugerido : nomeDado;
    }
    Substituicao substituir(const ContratoRecebido &) override
    {
        return substituirDado ? Substituicao::Sim : Substituicao::Nao;
    }
    bool substituirMaisAntigo(const QString &) override { return substituirMaisAntigoDado; }
    bool registrarAssinante(const QString &) override { return false; }
    bool imprimirRecibo() override { return reciboDado; }
};

// What became of a reception, on one line: why it was refused, not processed or brought nothing
// new; for a file received, its warnings and what happened to its receipt. Empty for a file
// received whole with nothing to tell.
QString linhaDoDesfecho(const ResultadoRecepcao &r);

// The outcome as a program reads it (the intake's protocols): {"tipo": "recebido" | "nada novo" |
// "recusado" | "não processado" | "cancelado", "razao": "mesmo conteudo" | "tribunal mais novo" |
// "outro conteudo", "categoria": …, "tabela", "linha", "campo", "texto"}, each only where it applies.
QJsonObject desfechoEmJson(const Desfecho &d);

struct TentativasSemOperador {
    int novas = 3;   // new attempts after a connection lost midway
    // The pause before the first; each next one doubles (2, 4 and 8 seconds by default: a server
    // restarting is back within them).
    std::chrono::milliseconds pausa{2000};
};

// One reception no operator watches, on `banco`. A connection lost midway is tried again on a
// new one from `abre`, the file opened again by `arquivo`, after each pause; when the server stays
// away the last outcome (not processed) is given and `banco` is left empty. Each attempt begins
// its receipt anew on `impressora` (a receipt begun by a failed attempt is discarded).
ResultadoRecepcao recebeSemOperador(std::unique_ptr<store::Banco> &banco,
                                    const std::function<std::unique_ptr<store::Banco>()> &abre,
                                    const std::function<EnvioDeFora()> &arquivo, impressao::Impressora &impressora,
                                    Decisoes &decisoes, const Acompanhamento &acompanhamento = {},
                                    const TentativasSemOperador &tentativas = {});

} // namespace troca
