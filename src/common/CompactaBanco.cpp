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
    // A server keeps and compacts its own files: the connection is only closed.
    if (Module1::BancoPrincipal && Module1::BancoPrincipal->motor() != store::Banco::Motor::SQLCipher) {
        Module1::BancoPrincipal.reset();
        return;
    }
    const QString principal = store::arquivoPrograma(QStringLiteral("PRV.MDB"));
    const QString copia = store::arquivoPrograma(QStringLiteral("PRV_.MDB"));
    auto &banco = Module1::BancoPrincipal;
    const bool aberto = banco && banco->aberto();

    // Only a copy that holds the folder alone rewrites PRV.MDB. While another copy runs, the
    // database is closed and stays as it is, as a file "opened exclusively by another user"
    // (3356) is passed over.
    const store::Exclusividade sozinho(Module1::trava());

    // The open connection writes the compacted copy itself, so that the file's key is not
    // derived a second time; then it is closed. Only a copy written by this run ever takes
    // the place of PRV.MDB: a PRV_.MDB left by an interrupted run is removed first.
    bool compactado = false;
    auto compacta = [&](store::Banco &origem) {
        if (store::existeArquivo(copia))
            store::removeArquivo(copia);
        origem.compactaPara(copia);
        compactado = true;
    };
    if (aberto) {
        const bool semFalha = !sozinho.obtida() || passo([&] { compacta(*banco); });
        // Closed in any case, as when the steps run in the order close-then-compact.
        if (!passo([&] { banco->fechar(); }) || !semFalha)
            return;
    } else {
        if (!passo([] { Module1::banco().fechar(); }))
            return;
        if (!sozinho.obtida() || !store::existeArquivo(principal))
            return;
        if (!passo([&] {
                auto origem = store::Banco::abrir(principal, store::senhaBanco());
                compacta(*origem);
                origem->fechar();
            }))
            return;
    }
    if (compactado)
        passo([&] { store::substituiAtomicamente(copia, principal); });
}
