#include "CompactaBanco.h"

#include "Mensagens.h"
#include "Module1.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"

#include <functional>

namespace {

bool passaPorCima(int numero)
{
    switch (numero) {
    case store::erro::ObjetoNaoDefinido:
    case store::erro::ObjetoInvalido:
    case store::erro::BancoNaoEncontrado:
    case store::erro::ArquivoNaoEncontrado:
    case store::erro::BancoExclusivo:
        return true;
    default:
        return false;
    }
}

// Runs one step; false when it failed with a number that ends the compaction.
bool passo(const std::function<void()> &f)
{
    try {
        f();
    } catch (const store::ErroBanco &e) {
        if (passaPorCima(e.numero()))
            return true;
        msg::MsgBox(QString::number(e.numero()) + QStringLiteral(" - Erro ao Finalizar"));
        return false;
    }
    return true;
}

} // namespace

void CompactaBanco()
{
    const QString principal = store::arquivoPrograma(QStringLiteral("PRV.MDB"));
    const QString copia = store::arquivoPrograma(QStringLiteral("PRV_.MDB"));

    if (!passo([] { Module1::banco().fechar(); }))
        return;
    if (!passo([&] {
            if (store::existeArquivo(copia))
                store::removeArquivo(copia);
            auto origem = store::Banco::abrir(principal, store::senhaBanco());
            origem->compactaPara(copia);
            origem->fechar();
        }))
        return;
    passo([&] { store::substituiAtomicamente(copia, principal); });
}
