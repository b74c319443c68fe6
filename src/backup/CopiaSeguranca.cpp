#include "CopiaSeguranca.h"

#include "common/Module1.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"
#include "store/Trava.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace copia {

QString arquivoDaCopia(const QString &pasta)
{
    return store::localizaArquivo(pasta, QStringLiteral("Prv.Bkp"));
}

namespace {
void exigePasta(const QString &pasta)
{
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        throw store::ErroBanco(store::erro::CaminhoNaoEncontrado, QStringLiteral("Pasta não encontrada: %1").arg(pasta));
}
} // namespace

void grava(const QString &pasta)
{
    exigePasta(pasta);
    const QString destino = arquivoDaCopia(pasta);
    store::exigeSaidaComum(destino);
    store::exigeGravacaoNaPasta(pasta);
    const QString novo = QDir(pasta).filePath(QStringLiteral("Prv.Bkp.novo"));
    if (QFileInfo::exists(novo))
        store::removeArquivo(novo);
    // A snapshot read in one transaction: another running copy may go on writing meanwhile.
    auto origem = store::Banco::abrir(store::arquivoPrograma(QStringLiteral("PRV.MDB")), store::senhaBanco());
    origem->compactaPara(novo);
    origem->fechar();
    try {
        store::substituiAtomicamente(novo, destino);
    } catch (...) {
        QFile::remove(novo);
        throw;
    }
}

void restaura(const QString &pasta)
{
    // PRV.MDB is replaced only while no other copy has it open.
    const store::Exclusividade sozinho(Module1::trava());
    if (!sozinho.obtida())
        throw store::ErroBanco(store::erro::BancoExclusivo, QStringLiteral("Outra cópia do Pravel está aberta."));
    exigePasta(pasta);
    const QString copia = arquivoDaCopia(pasta);
    if (!store::existeArquivo(copia))
        throw store::ErroBanco(store::erro::ArquivoNaoEncontrado, QStringLiteral("Arquivo não encontrado: %1").arg(copia));
    // The bytes checked are the bytes put in place: the backup is copied beside PRV.MDB, the
    // copy is checked, and that copy is renamed.
    const QString principal = store::arquivoPrograma(QStringLiteral("PRV.MDB"));
    const QString novo = QDir(store::pastaPrograma()).filePath(QStringLiteral("PRV.MDB.restaura"));
    store::exigeSubstituivel(principal);
    store::copiaArquivo(copia, novo);
    try {
        store::verificaBancoPrincipal(novo, store::senhaBanco());
        store::substituiAtomicamente(novo, principal);
    } catch (...) {
        QFile::remove(novo);
        throw;
    }
}

bool reabreBancoPrincipal()
{
    if (!store::existeArquivo(store::arquivoPrograma(QStringLiteral("PRV.MDB"))))
        return false;
    if (!Module1::BancoPrincipal || !Module1::BancoPrincipal->aberto())
        Module1::abreBancoPrincipal();
    return true;
}

} // namespace copia
