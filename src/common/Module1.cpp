#include "Module1.h"

#include "store/BancoPrincipal.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"

namespace Module1 {

store::Banco &banco()
{
    if (!BancoPrincipal)
        throw store::ErroBanco(store::erro::ObjetoNaoDefinido, QStringLiteral("Banco de dados não aberto."));
    if (!BancoPrincipal->aberto())
        throw store::ErroBanco(store::erro::ObjetoInvalido, QStringLiteral("Banco de dados fechado."));
    return *BancoPrincipal;
}

void abreBancoPrincipal()
{
    BancoPrincipal = store::abreBancoPrincipal();
    if (BancoPrincipal->motor() != store::Banco::Motor::SQLCipher)
        return;   // a server's tables are brought up to date by pravel-cli banco migrar
    try {
        store::garanteEsquema(*BancoPrincipal);
        store::garanteIndices(*BancoPrincipal);
    } catch (const store::ErroBanco &e) {
        // Another copy writing meanwhile: the lists work without the indexes (only slower) and
        // the tables without their CHECKs (every door checks its rows), and the next start
        // brings them. Nothing was changed (each step is one transaction). Any other failure (a
        // damaged file, values the rules refuse) is the opening's own failure.
        if (e.numero() != store::erro::BancoEmUso) {
            BancoPrincipal.reset();
            throw;
        }
    }
}

store::TravaPasta &trava()
{
    const QString pasta = store::pastaPrograma();
    if (!Trava || Trava->pasta() != pasta) {
        Trava = std::make_unique<store::TravaPasta>(pasta);
        Trava->compartilha();
    }
    return *Trava;
}

void reinicia()
{
    OrgaoCorrente = {};
    ExigibilidadeCorrente = {};
    FlagDataPublicacao.clear();
    NomeOrgaoRecebido.clear();
    BancoPrincipal.reset();
    Trava.reset();
}

} // namespace Module1
