/*
 * Asks the operator each decision of a reception through the message service's input and message
 * boxes, and afterwards shows what became of it. recebePeloOperador runs recebe with a
 * DecisoesDoOperador as its decisions, so every question is asked while the reception runs, and
 * only then does mostraDesfecho pick one box by the outcome's type and category. The yes/no
 * questions return true only for Resposta::Sim.
 */
#include "Operador.h"

#include "common/Mensagens.h"

namespace troca {

using msg::Botoes;
using msg::Icone;
using msg::Resposta;

namespace {

const QString TituloRecebimento = QStringLiteral("Pravel-Recebimento");

} // namespace

std::optional<QString> DecisoesDoOperador::codigo(const QString &sugerido)
{
    // The box's optional answer is passed on unchanged; no answer reaches pedeCodigo as an empty
    // text, which refuses the code.
    return msg::InputBox(PerguntaCodigo, QString(), sugerido);
}

std::optional<QString> DecisoesDoOperador::nome(const QString &sugerido)
{
    return msg::InputBox(PerguntaNome, TituloNome, sugerido);
}

Decisoes::Substituicao DecisoesDoOperador::substituir(const ContratoRecebido &)
{
    // Any answer other than Sim or Cancelar becomes Nao, so the court's exigibilidade is kept as
    // it is.
    switch (msg::MsgBox(PerguntaSubstituir, Botoes::SimNaoCancelar, Icone::Pergunta, QStringLiteral("Recebimento"),
                        Resposta::Nao)) {
    case Resposta::Sim:
        return Substituicao::Sim;
    case Resposta::Cancelar:
        return Substituicao::Cancelar;
    default:
        return Substituicao::Nao;
    }
}

bool DecisoesDoOperador::substituirMaisAntigo(const QString &porque)
{
    // `porque` starts in lower case ("um arquivo mais antigo…"), so "Este é " joined to it reads
    // as one sentence.
    return msg::MsgBox(QStringLiteral("Este é ") + porque
                           + QStringLiteral("\n\nDeseja substituir os dados já recebidos mesmo assim?"),
                       Botoes::SimNao, Icone::Exclamacao, TituloMaisAntigo, Resposta::Nao)
           == Resposta::Sim;
}

void DecisoesDoOperador::assinante(const QString &quem)
{
    msg::MsgBox(quem, Botoes::Ok, Icone::Informacao, TituloAssinante);
}

bool DecisoesDoOperador::registrarAssinante(const QString &quem)
{
    // Anything but Sim makes confereAssinatura refuse the signer as not registered.
    return msg::MsgBox(quem + QStringLiteral("\n\nEste CNPJ não está registrado como assinante de nenhum "
                                             "Órgão/Entidade. Deseja registrá-lo como assinante do Órgão/Entidade "
                                             "cujo código será informado a seguir?"),
                       Botoes::SimNao, Icone::Pergunta, TituloAssinante, Resposta::Nao)
           == Resposta::Sim;
}

bool DecisoesDoOperador::imprimirRecibo()
{
    return msg::MsgBox(PerguntaRecibo, Botoes::SimNao, Icone::Pergunta, QStringLiteral("recebimento"), Resposta::Nao)
           == Resposta::Sim;
}

void mostraDesfecho(const ResultadoRecepcao &r, const std::function<void()> &bipe)
{
    const Desfecho &d = r.desfecho;
    using Categoria = Desfecho::Categoria;
    // Received or nothing new: no box here.
    switch (d.tipo) {
    case Desfecho::Tipo::Recebido:
    case Desfecho::Tipo::NadaNovo:
        return;
    case Desfecho::Tipo::Cancelado:
        msg::MsgBox(d.texto);
        return;
    case Desfecho::Tipo::NaoProcessado:
        // Another reception of the body, or the server: worth another try, no fault of the file.
        msg::MsgBox(d.texto, Botoes::Ok, d.categoria == Categoria::Nenhuma ? Icone::Exclamacao : Icone::Critico,
                    TituloRecebimento);
        return;
    case Desfecho::Tipo::Recusado:
        break;
    }
    // The beep comes only for a refusal, before its box, and only when a `bipe` was given.
    if ((d.categoria == Categoria::Assinatura || d.categoria == Categoria::Senha) && bipe)
        bipe();
    switch (d.categoria) {
    case Categoria::Arquivo:
        // A file's refusal carries the reception title only when it came with an error number;
        // otherwise the title is empty.
        msg::MsgBox(d.texto, Botoes::Ok, Icone::Critico, d.numero != 0 ? TituloRecebimento : QString());
        return;
    case Categoria::SemExigibilidades:
        msg::MsgBox(d.texto, Botoes::Ok, Icone::Critico, QStringLiteral("PRV-Recebimento"));
        return;
    case Categoria::SemDocumentos:
    case Categoria::Integridade:
        msg::MsgBox(d.texto, Botoes::Ok, Icone::Critico, QStringLiteral("PRAVEL-Recebimento"));
        return;
    case Categoria::Codigo:
    case Categoria::Nome:
        msg::MsgBox(d.texto, Botoes::Ok, Icone::Exclamacao, QStringLiteral("Aviso"));
        return;
    // Falha, Senha, Assinatura and any other category get the critical box with the reception
    // title.
    default:
        msg::MsgBox(d.texto, Botoes::Ok, Icone::Critico, TituloRecebimento);
        return;
    }
}

ResultadoRecepcao recebePeloOperador(store::Banco &principal, const QString &arquivo, impressao::Impressora &impressora,
                                     const Acompanhamento &acompanhamento, const std::function<void()> &bipe)
{
    DecisoesDoOperador operador;
    // The outcome is only read for the box; the result is returned as the reception gave it.
    ResultadoRecepcao r = recebe(principal, arquivo, impressora, operador, acompanhamento);
    mostraDesfecho(r, bipe);
    return r;
}

} // namespace troca
