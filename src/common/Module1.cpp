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
        // Another copy writing meanwhile: the lists work without the indexes (only slower), the
        // tables keep the CHECKs of their version (an odd value a door now lets in is refused by
        // them until then), and the next start brings them. Nothing was changed (each step is one transaction). Any other failure (a
        // damaged file) is the opening's own failure; a value never is (garanteEsquema puts aside
        // what it cannot read).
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
