#include "Arquivos.h"

#include "Erros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace store {

namespace {

int numeroDoErrno(int e)
{
    switch (e) {
    case ENOENT:
        return erro::ArquivoNaoEncontrado;
    case ENOTDIR:
        return erro::CaminhoNaoEncontrado;
    case EACCES:
    case EPERM:
    case EROFS:
        return erro::PermissaoNegada;
    case ENOSPC:
    case EDQUOT:
        return erro::DiscoCheio;
    case EIO:
        return erro::ErroEntradaSaida;
    default:
        return erro::ErroAcessoCaminho;
    }
}

} // namespace

void sincronizaArquivo(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool existeArquivo(const QString &caminho)
{
    return QFileInfo(caminho).isFile();
}

QString localizaArquivo(const QString &pasta, const QString &nome)
{
    const QDir dir(pasta);
    if (dir.exists(nome))
        return dir.filePath(nome);
    const auto nomes = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &n : nomes)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return dir.filePath(nome);
}

void removeArquivo(const QString &caminho)
{
    if (::unlink(QFile::encodeName(caminho).constData()) != 0)
        throw ErroBanco(numeroDoErrno(errno), QStringLiteral("Não foi possível excluir %1").arg(caminho));
}

void substituiAtomicamente(const QString &novo, const QString &alvo)
{
    if (!QFileInfo(novo).isFile())
        throw ErroBanco(erro::ArquivoNaoEncontrado, QStringLiteral("Arquivo não encontrado: %1").arg(novo));
    sincronizaArquivo(novo);
    if (std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(alvo).constData()) != 0)
        throw ErroBanco(numeroDoErrno(errno), QStringLiteral("Não foi possível substituir %1").arg(alvo));
    sincronizaArquivo(QFileInfo(alvo).absolutePath());
}

void copiaAtomica(const QString &origem, const QString &destino)
{
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        throw ErroBanco(entrada.exists() ? erro::PermissaoNegada : erro::ArquivoNaoEncontrado,
                        QStringLiteral("Não foi possível ler %1").arg(origem));
    if (!QFileInfo(QFileInfo(destino).absolutePath()).isDir())
        throw ErroBanco(erro::CaminhoNaoEncontrado, QStringLiteral("Pasta não encontrada: %1").arg(destino));
    QSaveFile saida(destino);
    saida.setDirectWriteFallback(false);
    if (!saida.open(QIODevice::WriteOnly))
        throw ErroBanco(erro::PermissaoNegada, QStringLiteral("Não foi possível gravar %1").arg(destino));
    QByteArray bloco;
    while (!(bloco = entrada.read(1 << 20)).isEmpty()) {
        if (saida.write(bloco) != bloco.size()) {
            saida.cancelWriting();
            throw ErroBanco(erro::DiscoCheio, QStringLiteral("Não foi possível gravar %1").arg(destino));
        }
    }
    if (entrada.error() != QFileDevice::NoError) {
        saida.cancelWriting();
        throw ErroBanco(erro::ErroEntradaSaida, QStringLiteral("Não foi possível ler %1").arg(origem));
    }
    if (!saida.commit())
        throw ErroBanco(saida.error() == QFileDevice::ResourceError ? erro::DiscoCheio : erro::PermissaoNegada,
                        QStringLiteral("Não foi possível gravar %1").arg(destino));
    sincronizaArquivo(QFileInfo(destino).absolutePath());
}

} // namespace store
