#include "CopiaSeguranca.h"

#include "common/Module1.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"

#include <QDir>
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
    store::copiaAtomica(store::arquivoPrograma(QStringLiteral("PRV.MDB")), QDir(pasta).filePath(QStringLiteral("Prv.Bkp")));
}

void restaura(const QString &pasta)
{
    exigePasta(pasta);
    const QString copia = arquivoDaCopia(pasta);
    if (!store::existeArquivo(copia))
        throw store::ErroBanco(store::erro::ArquivoNaoEncontrado, QStringLiteral("Arquivo não encontrado: %1").arg(copia));
    store::verificaBancoPrincipal(copia, store::senhaBanco());
    store::copiaAtomica(copia, store::arquivoPrograma(QStringLiteral("PRV.MDB")));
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
