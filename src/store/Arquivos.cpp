#include "Arquivos.h"

#include "Erros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store {

namespace {

int numeroDoErrno(int e)
{
    switch (e) {
    case ENOENT:
        return erro::ArquivoNaoEncontrado;
    case ENOTDIR:
        return erro::CaminhoNaoEncontrado;
    case EROFS:
        return erro::PermissaoNegada;   // the disk is write-protected
    case ENOSPC:
    case EDQUOT:
        return erro::DiscoCheio;
    case EIO:
        return erro::ErroEntradaSaida;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
        return erro::DiscoNaoPronto;
    case EACCES:
    case EPERM:
    case EISDIR:
    default:
        return erro::ErroAcessoCaminho;
    }
}

[[noreturn]] void falhaDoSistema(const QString &texto, int e = errno)
{
    throw ErroBanco(numeroDoErrno(e), QStringLiteral("%1: %2").arg(texto, QString::fromLocal8Bit(std::strerror(e))));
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
        falhaDoSistema(QStringLiteral("Não foi possível excluir %1").arg(caminho));
}

void substituiAtomicamente(const QString &novo, const QString &alvo)
{
    if (!QFileInfo(novo).isFile())
        throw ErroBanco(erro::ArquivoNaoEncontrado, QStringLiteral("Arquivo não encontrado: %1").arg(novo));
    sincronizaArquivo(novo);
    if (std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(alvo).constData()) != 0)
        falhaDoSistema(QStringLiteral("Não foi possível substituir %1").arg(alvo));
    sincronizaArquivo(QFileInfo(alvo).absolutePath());
}

int numeroDoErroDeArquivo(int numeroErrno)
{
    return numeroDoErrno(numeroErrno);
}

void exigeSubstituivel(const QString &alvo)
{
    struct stat st {};
    if (::stat(QFile::encodeName(alvo).constData(), &st) != 0)
        return;   // nothing there yet
    if (S_ISDIR(st.st_mode))
        falhaDoSistema(QStringLiteral("Há uma pasta com o nome %1").arg(alvo), EISDIR);
    if (!(st.st_mode & S_IWUSR))
        falhaDoSistema(QStringLiteral("Arquivo somente para leitura: %1").arg(alvo), EACCES);
}

void exigeSaidaComum(const QString &alvo)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(alvo).constData(), &st) != 0)
        return;   // nothing there yet
    if (S_ISLNK(st.st_mode))
        falhaDoSistema(QStringLiteral("%1 é um link simbólico").arg(alvo), EACCES);
    if (S_ISDIR(st.st_mode))
        falhaDoSistema(QStringLiteral("Há uma pasta com o nome %1").arg(alvo), EISDIR);
    if (!S_ISREG(st.st_mode))
        falhaDoSistema(QStringLiteral("%1 não é um arquivo comum").arg(alvo), EACCES);
    if (!(st.st_mode & S_IWUSR))
        falhaDoSistema(QStringLiteral("Arquivo somente para leitura: %1").arg(alvo), EACCES);
}

void exigeGravacaoNaPasta(const QString &pasta)
{
    const QString prova = QDir(pasta).filePath(QStringLiteral(".pravel-prova"));
    const QByteArray nome = QFile::encodeName(prova);
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        falhaDoSistema(QStringLiteral("Não foi possível gravar em %1").arg(pasta));
    ::close(fd);
    ::unlink(nome.constData());
}

void copiaArquivo(const QString &origem, const QString &destino)
{
    const int entrada = ::open(QFile::encodeName(origem).constData(), O_RDONLY | O_CLOEXEC);
    if (entrada < 0)
        falhaDoSistema(QStringLiteral("Não foi possível ler %1").arg(origem));
    const QByteArray nomeSaida = QFile::encodeName(destino);
    const int saida = ::open(nomeSaida.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (saida < 0) {
        const int e = errno;
        ::close(entrada);
        falhaDoSistema(QStringLiteral("Não foi possível gravar %1").arg(destino), e);
    }
    auto desiste = [&](const QString &texto) {
        const int e = errno;
        // A half-written file is removed; a device given as the destination is not.
        struct stat st {};
        const bool arquivoComum = ::fstat(saida, &st) == 0 && S_ISREG(st.st_mode);
        ::close(entrada);
        ::close(saida);
        if (arquivoComum)
            ::unlink(nomeSaida.constData());
        falhaDoSistema(texto, e);
    };
    std::vector<char> bloco(1 << 20);
    for (;;) {
        const ssize_t lidos = ::read(entrada, bloco.data(), bloco.size());
        if (lidos < 0) {
            if (errno == EINTR)
                continue;
            desiste(QStringLiteral("Não foi possível ler %1").arg(origem));
        }
        if (lidos == 0)
            break;
        for (ssize_t feitos = 0; feitos < lidos;) {
            const ssize_t n = ::write(saida, bloco.data() + feitos, size_t(lidos - feitos));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                desiste(QStringLiteral("Não foi possível gravar %1").arg(destino));
            }
            feitos += n;
        }
    }
    if (::fsync(saida) != 0)
        desiste(QStringLiteral("Não foi possível gravar %1").arg(destino));
    ::close(entrada);
    if (::close(saida) != 0)
        falhaDoSistema(QStringLiteral("Não foi possível gravar %1").arg(destino));
}

void copiaAtomica(const QString &origem, const QString &destino)
{
    if (!QFileInfo(QFileInfo(destino).absolutePath()).isDir())
        throw ErroBanco(erro::CaminhoNaoEncontrado, QStringLiteral("Pasta não encontrada: %1").arg(destino));
    exigeSaidaComum(destino);
    const QString novo = destino + QStringLiteral(".novo");
    ::unlink(QFile::encodeName(novo).constData());   // a leftover, or a link placed there: never written through
    copiaArquivo(origem, novo);
    try {
        substituiAtomicamente(novo, destino);
    } catch (...) {
        ::unlink(QFile::encodeName(novo).constData());
        throw;
    }
}

} // namespace store
