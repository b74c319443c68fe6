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
    auto &banco = Module1::BancoPrincipal;
    const bool aberto = banco && banco->aberto();

    // The open connection writes the compacted copy itself, so that the file's key is not
    // derived a second time; then it is closed.
    auto compacta = [&](store::Banco &origem) {
        if (store::existeArquivo(copia))
            store::removeArquivo(copia);
        origem.compactaPara(copia);
    };
    if (aberto) {
        const bool compactado = passo([&] { compacta(*banco); });
        // Closed in any case, as when the steps run in the order close-then-compact.
        if (!passo([&] { banco->fechar(); }) || !compactado)
            return;
    } else {
        if (!passo([] { Module1::banco().fechar(); }))
            return;
        if (!passo([&] {
                auto origem = store::Banco::abrir(principal, store::senhaBanco());
                compacta(*origem);
                origem->fechar();
            }))
            return;
    }
    passo([&] { store::substituiAtomicamente(copia, principal); });
}
