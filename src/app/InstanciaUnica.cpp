#include "InstanciaUnica.h"

#include "store/Configuracao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>

#include <memory>

namespace instancia {

namespace {
std::unique_ptr<QLockFile> &trava()
{
    static std::unique_ptr<QLockFile> t;
    return t;
}
} // namespace

QString caminhoTrava()
{
    const QByteArray pasta = QDir(store::pastaPrograma()).canonicalPath().toUtf8();
    const QByteArray h = QCryptographicHash::hash(pasta, QCryptographicHash::Sha1).toHex().left(16);
    return QDir::temp().filePath(QStringLiteral("pravel-%1.lock").arg(QString::fromLatin1(h)));
}

bool outraCopiaEmExecucao()
{
    const QString caminho = caminhoTrava();
    if (trava() && trava()->fileName() == caminho)
        return false;
    auto t = std::make_unique<QLockFile>(caminho);
    t->setStaleLockTime(0);
    if (!t->tryLock(0))
        return t->error() == QLockFile::LockFailedError;
    trava() = std::move(t);
    return false;
}

void libera()
{
    trava().reset();
}

} // namespace instancia
