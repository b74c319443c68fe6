#pragma once
// The reception as the court's operator runs it at the window: each decision asked in a
// message or input box, and the outcome told in one, through the message service (the window's
// boxes; the tests' recorded answers).
#include "Recepcao.h"

#include <functional>

namespace troca {

class DecisoesDoOperador : public Decisoes {
public:
    std::optional<QString> codigo(const QString &sugerido) override;
    std::optional<QString> nome(const QString &sugerido) override;
    Substituicao substituir(const ContratoRecebido &c) override;
    bool substituirMaisAntigo(const QString &porque) override;
    void assinante(const QString &quem) override;
    bool registrarAssinante(const QString &quem) override;
    bool imprimirRecibo() override;
};

// Tells the operator what became of a reception, as the window words it: nothing when the file
// was received or brought nothing new (the receipt says so); the refusal, the cancel or the
// failure otherwise. `bipe` sounds before a refused signature or password.
void mostraDesfecho(const ResultadoRecepcao &r, const std::function<void()> &bipe = {});

// A reception at the window: asked of the operator, and its outcome told.
ResultadoRecepcao recebePeloOperador(store::Banco &principal, const QString &arquivo, impressao::Impressora &impressora,
                                     const Acompanhamento &acompanhamento = {}, const std::function<void()> &bipe = {});

} // namespace troca
