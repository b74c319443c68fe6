/*
 * Gives the store its file work on POSIX: errno values become the program's erro:: codes, thrown
 * as ErroBanco or ErroDeArquivo with a short cause. Files are replaced or copied so a reader never
 * sees a half-written target: data is fsynced before rename, and the folder after. Working files
 * are marked with an open-file-description write lock on their first byte, and removeSobras
 * deletes only old, unlocked leftovers. ArquivoDeFora reads outside files opened without following
 * a final link and without blocking, refusing non-regular or hard-linked ones, and reads by
 * absolute offset. SaidaDeArquivo writes into a hidden temporary beside the target that confirma
 * moves into place, or that its destructor deletes.
 */
#include "Arquivos.h"

#include "Erros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <utility>
#include <vector>

namespace store {

namespace {

// Any errno not listed, EACCES, EPERM and EISDIR among them, falls to ErroAcessoCaminho.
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
    case EFBIG:
        return erro::DiscoCheio;
    case EIO:
        return erro::ErroEntradaSaida;
    case EEXIST:
        return erro::ArquivoJaExiste;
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

// The default errno is read at the call. A caller that makes another system call first, such as
// close, must save errno and pass it.
[[noreturn]] void falhaDoSistema(const QString &texto, int e = errno)
{
    throw ErroBanco(numeroDoErrno(e), QStringLiteral("%1: %2").arg(texto, QString::fromLocal8Bit(std::strerror(e))));
}

} // namespace

// Failures of open and fsync are ignored. It is also given folders, so that a rename inside them
// reaches the disk.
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

// The exact name wins. Otherwise the first file, hidden ones included, whose name differs only in
// case is used, e.g. PRV.MDB finds prv.mdb. With no match, the path with the given spelling is
// returned, which need not exist.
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

// Requires novo to be a regular file. novo is fsynced before the rename, so the name never points
// at data still in memory. The folder is fsynced after, so the rename itself survives a crash.
void substituiAtomicamente(const QString &novo, const QString &alvo)
{
    if (!QFileInfo(novo).isFile())
        throw ErroBanco(erro::ArquivoNaoEncontrado, QStringLiteral("Arquivo não encontrado: %1").arg(novo));
    // The file it replaces keeps its mode (a database made owner-only stays so).
    struct stat antigo {};
    // lstat does not follow a link at alvo. A link or an absent alvo leaves novo with its own
    // mode, and a failing chmod is ignored.
    if (::lstat(QFile::encodeName(alvo).constData(), &antigo) == 0 && S_ISREG(antigo.st_mode))
        ::chmod(QFile::encodeName(novo).constData(), antigo.st_mode & 07777);
    sincronizaArquivo(novo);
    if (std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(alvo).constData()) != 0)
        falhaDoSistema(QStringLiteral("Não foi possível substituir %1").arg(alvo));
    sincronizaArquivo(QFileInfo(alvo).absolutePath());
}

int numeroDoErroDeArquivo(int numeroErrno)
{
    return numeroDoErrno(numeroErrno);
}

// stat follows links. A missing target passes; a folder, or a file without the owner-write bit, is
// refused. Only that bit is checked, not the process's actual access.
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

// Same as exigeSubstituivel but through lstat, so a link itself, a device, a FIFO or a socket at
// the name are refused too.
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

// Probes by creating and deleting .pravel-prova. A file of that name already in the folder is
// truncated and then removed.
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

// Copies in 1 MiB blocks, retrying on EINTR and resuming partial writes until each block is
// written.
void copiaArquivo(const QString &origem, const QString &destino)
{
    const int entrada = ::open(QFile::encodeName(origem).constData(), O_RDONLY | O_CLOEXEC);
    if (entrada < 0)
        falhaDoSistema(QStringLiteral("Não foi possível ler %1").arg(origem));
    const QByteArray nomeSaida = QFile::encodeName(destino);
    // A link at the destination is refused, never written through.
    const int saida = ::open(nomeSaida.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (saida < 0) {
        // errno is saved before close, which could overwrite it.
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
    // fsync before close, so a failure of the delayed writes is reported instead of lost; a
    // failing close is reported as well.
    if (::fsync(saida) != 0)
        desiste(QStringLiteral("Não foi possível gravar %1").arg(destino));
    ::close(entrada);
    if (::close(saida) != 0)
        falhaDoSistema(QStringLiteral("Não foi possível gravar %1").arg(destino));
}

// Unlike copiaArquivo, the source is read as an ArquivoDeFora (no final link, no hard link,
// regular file only). The data goes to a temporary that becomes destino only in confirma. On any
// throw, SaidaDeArquivo's destructor deletes the temporary.
void copiaAtomica(const QString &origem, const QString &destino)
{
    if (!QFileInfo(QFileInfo(destino).absolutePath()).isDir())
        throw ErroBanco(erro::CaminhoNaoEncontrado, QStringLiteral("Pasta não encontrada: %1").arg(destino));
    SaidaDeArquivo saida(destino);
    ArquivoDeFora::abre(origem).copiaPara(saida.descritor(), destino);
    saida.confirma();
}

// ---------------------------------------------------------------- working files

namespace {

// F_OFD_SETLK never waits: it returns false at once if another holder has the byte. An OFD lock
// belongs to the open file description, so a second open of the same file, even in this process,
// conflicts with it.
bool travaDeEscrita(int fd)
{
    // The first byte only: the database engine locks bytes a gigabyte in, and the two kinds
    // of lock see each other.
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

} // namespace

// The result is ignored. The mark lasts as long as that open file description stays open.
void marcaEmUso(int descritor)
{
    travaDeEscrita(descritor);
}

// filtro is a QDir name pattern. O_NONBLOCK keeps a FIFO from hanging the open, and O_NOFOLLOW
// makes a link fail and be skipped, as does any file that cannot be opened read-write.
void removeSobras(const QString &pasta, const QString &filtro)
{
    const QDir dir(pasta);
    const auto nomes = dir.entryList({filtro}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : nomes) {
        const QByteArray caminho = QFile::encodeName(dir.filePath(n));
        const int fd = ::open(caminho.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Unmarked, so no copy is using it: taken away while this lock holds it. One written in
        // the last minute may be a copy just made and not yet marked: it waits for a later run.
        const bool antigo = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime < ::time(nullptr) - 60;
        // mesmoArquivo confirms the name still leads to the file that was opened and locked, so a
        // file swapped under the name meanwhile is not the one unlinked. Closing releases the
        // lock.
        if (antigo && travaDeEscrita(fd) && mesmoArquivo(fd, dir.filePath(n)))
            ::unlink(caminho.constData());
        ::close(fd);
    }
}

// Same file means same device and inode. lstat is used, so a link at the name never matches an
// open regular file.
bool mesmoArquivo(int descritor, const QString &caminho)
{
    struct stat aberto {}, nomeado {};
    return ::fstat(descritor, &aberto) == 0 && ::lstat(QFile::encodeName(caminho).constData(), &nomeado) == 0
           && aberto.st_dev == nomeado.st_dev && aberto.st_ino == nomeado.st_ino;
}

// ---------------------------------------------------------------- outside files

QString causaDoErro(int e)
{
    // Short Portuguese causes for messages; any other errno gets the system text in the local
    // encoding.
    switch (e) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("disco cheio");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão");
    case EISDIR:
        return QStringLiteral("é uma pasta");
    case EROFS:
        return QStringLiteral("disco protegido contra gravação");
    case ELOOP:
        return QStringLiteral("é um link simbólico");
    case ENOENT:
        return QStringLiteral("não encontrado");
    case ENOTDIR:
        return QStringLiteral("pasta não encontrada");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    case EEXIST:
        return QStringLiteral("já existe um arquivo com esse nome");
    default:
        return QString::fromLocal8Bit(std::strerror(e));
    }
}

namespace {

[[noreturn]] void naoEhComum(const QString &caminho)
{
    throw ErroBanco(erro::NomeArquivoInvalido, QStringLiteral("Não é um arquivo comum: %1").arg(caminho));
}

// The descriptor `fd` (just opened, without waiting) as an outside file, or closed and refused.
ArquivoDeFora
aceita(int fd, const QString &caminho, const std::function<ArquivoDeFora(int, qint64)> &cria)
{
    // The caller hands over fd, so each refusal here closes it before throwing.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        naoEhComum(caminho);
    }
    // Example: a file with two hard links has st_nlink 2 and is refused, since the other name may
    // be outside the expected folder.
    if (st.st_nlink != 1) {
        // Another name of the same file may lie anywhere on the disk.
        ::close(fd);
        throw ErroBanco(erro::NomeArquivoInvalido,
                        QStringLiteral("Não é um arquivo comum: %1 (tem outro nome no disco, um link físico)").arg(caminho));
    }
    // Opened without waiting (a FIFO would wait for a writer); read as any file from now on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The size is taken once, at opening; later reads go to end of file and do not consult it.
    return cria(fd, qint64(st.st_size));
}

// ELOOP comes from O_NOFOLLOW on a final link, and ENXIO or ENODEV from a socket or device. All of
// them are reported as "not a regular file".
[[noreturn]] void falhaAoAbrir(const QString &caminho, int e)
{
    if (e == ELOOP || e == ENXIO || e == ENODEV)
        naoEhComum(caminho);
    throw ErroBanco(e == ENOENT ? erro::ArquivoNaoEncontrado : numeroDoErrno(e),
                    QStringLiteral("Não foi possível ler %1: %2").arg(caminho, causaDoErro(e)));
}

// O_NOFOLLOW covers only the last component. O_NOCTTY keeps a terminal opened by mistake from
// becoming the controlling terminal.
constexpr int AberturaDeFora = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

} // namespace

ArquivoDeFora::ArquivoDeFora(int fd, QString caminho, qint64 tamanho)
    : fd_(fd), caminho_(std::move(caminho)), tamanho_(tamanho)
{
}

// The moved-from object keeps -1, so its destructor closes nothing.
ArquivoDeFora::ArquivoDeFora(ArquivoDeFora &&o) noexcept
    : fd_(std::exchange(o.fd_, -1)), caminho_(std::move(o.caminho_)), tamanho_(o.tamanho_)
{
}

// The duplicate shares the file position with the original. That does no harm, because every read
// here uses pread at an explicit offset.
ArquivoDeFora ArquivoDeFora::duplica() const
{
    const int outro = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (outro < 0)
        falhaDoSistema(QStringLiteral("Não foi possível reabrir %1").arg(caminho_));
    return ArquivoDeFora(outro, caminho_, tamanho_);
}

ArquivoDeFora &ArquivoDeFora::operator=(ArquivoDeFora &&o) noexcept
{
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
        caminho_ = std::move(o.caminho_);
        tamanho_ = o.tamanho_;
    }
    return *this;
}

ArquivoDeFora::~ArquivoDeFora()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ArquivoDeFora ArquivoDeFora::abre(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), AberturaDeFora);
    if (fd < 0)
        falhaAoAbrir(caminho, errno);
    return aceita(fd, caminho, [&](int f, qint64 t) { return ArquivoDeFora(f, caminho, t); });
}

// pasta is the caller's folder descriptor and is never closed here. relativo must be relative,
// non-empty and without a ".." component, e.g. "a/./b.zar" opens a, then b.zar under it, while
// "a/../b.zar" is refused.
ArquivoDeFora ArquivoDeFora::abreNaPasta(int pasta, const QString &nomePasta, const QString &relativo)
{
    const QString caminho = QDir(nomePasta).filePath(relativo);
    const QStringList partes = relativo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (relativo.startsWith(QLatin1Char('/')) || partes.isEmpty() || partes.contains(QStringLiteral("..")))
        throw ErroBanco(erro::NomeArquivoInvalido, QStringLiteral("%1 não está na pasta %2.").arg(relativo, nomePasta));
    // Each folder on the way opened beneath the one before, none of them a link.
    int atual = pasta;
    // Closes only descriptors opened in this loop, never the caller's pasta.
    auto fecha = [&] {
        if (atual != pasta)
            ::close(atual);
    };
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
        if (partes[i] == QLatin1String("."))
            continue;
        const int proxima = ::openat(atual, QFile::encodeName(partes[i]).constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is saved before fecha, whose close could change it.
        const int e = errno;
        fecha();
        if (proxima < 0)
            falhaAoAbrir(caminho, e == ENOTDIR ? ELOOP : e);
        atual = proxima;
    }
    const int fd = ::openat(atual, QFile::encodeName(partes.last()).constData(), AberturaDeFora);
    const int e = errno;
    fecha();
    if (fd < 0)
        falhaAoAbrir(caminho, e);
    return aceita(fd, caminho, [&](int f, qint64 t) { return ArquivoDeFora(f, caminho, t); });
}

// Always reads from offset 0. The size check comes before appending, so the result never exceeds
// maximo, e.g. maximo 100 and a 150-byte file throws on the first block.
QByteArray ArquivoDeFora::leTudo(qint64 maximo) const
{
    QByteArray dados;
    char bloco[65536];
    for (off_t pos = 0;;) {
        const ssize_t n = ::pread(fd_, bloco, sizeof bloco, pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            falhaDoSistema(QStringLiteral("Não foi possível ler %1").arg(caminho_));
        if (n == 0)
            return dados;
        if (dados.size() + n > maximo)
            throw ErroBanco(erro::NomeArquivoInvalido, QStringLiteral("%1 é grande demais.").arg(caminho_));
        dados.append(bloco, n);
        pos += n;
    }
}

// A destination of -1 makes copiaPara only hash.
QByteArray ArquivoDeFora::sha256() const
{
    return copiaPara(-1, QString());
}

// Returns the raw 32-byte SHA-256 of every byte read until end of file. Each block is hashed, then
// written in full to destino when destino is at least 0, with destino fsynced at the end. Reads
// use pread, so the descriptor's position is never moved.
QByteArray ArquivoDeFora::copiaPara(int destino, const QString &nomeDestino) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> bloco(1 << 20);
    for (off_t pos = 0;;) {
        const ssize_t lidos = ::pread(fd_, bloco.data(), bloco.size(), pos);
        if (lidos < 0 && errno == EINTR)
            continue;
        if (lidos < 0)
            falhaDoSistema(QStringLiteral("Não foi possível ler %1").arg(caminho_));
        if (lidos == 0)
            break;
        hash.addData(QByteArrayView(bloco.data(), lidos));
        for (ssize_t feitos = 0; destino >= 0 && feitos < lidos;) {
            const ssize_t n = ::write(destino, bloco.data() + feitos, size_t(lidos - feitos));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw ErroBanco(numeroDoErrno(errno),
                                QStringLiteral("Não foi possível gravar %1: %2").arg(nomeDestino, causaDoErro(errno)));
            feitos += n;
        }
        pos += lidos;
    }
    if (destino >= 0 && ::fsync(destino) != 0)
        throw ErroBanco(numeroDoErrno(errno),
                        QStringLiteral("Não foi possível gravar %1: %2").arg(nomeDestino, causaDoErro(errno)));
    return hash.result();
}

// Checks each growing prefix under fd_ without following links, e.g. "a/b/c" checks "a", "a/b",
// then "a/b/c". A missing component ends the walk with false.
bool PastaDeFora::temLink(const QString &relativo) const
{
    QString parcial;
    for (const QString &parte : relativo.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        parcial += (parcial.isEmpty() ? QString() : QStringLiteral("/")) + parte;
        struct stat st {};
        if (::fstatat(fd_, QFile::encodeName(parcial).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISLNK(st.st_mode))
            return true;
    }
    return false;
}

// Unlike files, the folder itself is opened following links.
PastaDeFora PastaDeFora::abre(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        falhaAoAbrir(caminho, errno);
    return PastaDeFora(fd, caminho);
}

PastaDeFora::PastaDeFora(PastaDeFora &&o) noexcept : fd_(std::exchange(o.fd_, -1)), caminho_(std::move(o.caminho_)) {}

// The descriptor held before is closed, then this object takes over the other's.
PastaDeFora &PastaDeFora::operator=(PastaDeFora &&o) noexcept
{
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
        caminho_ = std::move(o.caminho_);
    }
    return *this;
}

PastaDeFora::~PastaDeFora()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// ---------------------------------------------------------------- outputs

namespace {

// A device, a FIFO or a socket at an output's name (no errno says it).
constexpr int NaoEhComum = -1;

// 0 when the name is free or holds a regular file that may be replaced (its mode in `modo`);
// otherwise the errno that says why not.
int confereDestino(int pasta, const QByteArray &nome, mode_t &modo, bool &existe)
{
    // existe is cleared first so every early return leaves it right. modo is written only when a
    // regular, owner-writable file is found, e.g. a file with mode 0444 gives EACCES and leaves
    // modo alone.
    struct stat st {};
    existe = false;
    if (::fstatat(pasta, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    existe = true;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return NaoEhComum;
    if (!(st.st_mode & S_IWUSR))
        return EACCES;
    modo = st.st_mode & 07777;
    return 0;
}

// NaoEhComum is -1, which no errno takes, so it cannot be confused with a real cause.
QString causaDoDestino(int e)
{
    return e == NaoEhComum ? QStringLiteral("não é um arquivo comum") : causaDoErro(e);
}

} // namespace

// Writes straight to the descriptor, keeping the first failure's errno for confirma().
class SaidaDeArquivo::Dispositivo : public QIODevice {
public:
    // Opened unbuffered, so each QIODevice write reaches writeData and the shared descriptor at
    // once. The descriptor belongs to SaidaDeArquivo and is never closed here.
    explicit Dispositivo(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    // Keeps only the first failure's errno; later failures change only the error string.
    int erro = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *dados, qint64 tamanho) override
    {
        qint64 feitos = 0;
        while (feitos < tamanho) {
            const ssize_t n = ::write(fd_, dados + feitos, size_t(tamanho - feitos));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                if (erro == 0)
                    erro = errno;
                setErrorString(causaDoErro(errno));
                return -1;
            }
            feitos += n;
        }
        return feitos;
    }

private:
    int fd_;
};

// A write that failed through the device does not throw there; this turns its first errno into the
// exception.
void SaidaDeArquivo::confereEscrita()
{
    if (dispositivo_ && dispositivo_->erro != 0)
        falha(QStringLiteral("Não foi possível gravar %1").arg(destino_), dispositivo_->erro);
}

// Empties the temporary and rewinds it. The device writes through the same descriptor, so it
// starts over at offset 0 too.
void SaidaDeArquivo::recomeca()
{
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        falha(QStringLiteral("Não foi possível gravar %1").arg(destino_), errno);
}

// Created once, on first request. It shares fd_, and so the file position, with grava.
QIODevice *SaidaDeArquivo::dispositivo()
{
    if (!dispositivo_)
        dispositivo_ = std::make_unique<Dispositivo>(fd_);
    return dispositivo_.get();
}

// The target is checked before anything is written, so a refusal costs no temporary. A name ending
// in "/" is refused as a folder.
SaidaDeArquivo::SaidaDeArquivo(const QString &destino, Substituir substituir)
    : destino_(QFileInfo(destino).absoluteFilePath()), substituir_(substituir)
{
    if (destino.endsWith(QLatin1Char('/')))
        falha(QStringLiteral("Não foi possível gravar %1").arg(destino), EISDIR);
    const QFileInfo info(destino_);
    nome_ = QFile::encodeName(info.fileName());
    pasta_ = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta_ < 0)
        falha(QStringLiteral("Não foi possível gravar %1").arg(destino_), errno == ENOENT ? ENOTDIR : errno);
    mode_t modo = 0;
    bool existe = false;
    int recusa = confereDestino(pasta_, nome_, modo, existe);
    // With Substituir::Nunca, even a replaceable regular file at the name is a refusal.
    if (recusa == 0 && existe && substituir_ == Substituir::Nunca)
        recusa = EEXIST;
    if (recusa != 0) {
        ::close(pasta_);   // no destructor runs for a refused construction
        pasta_ = -1;
        falha(QStringLiteral("Não foi possível gravar %1").arg(destino_), recusa);
    }
    // A new file of its own beside it; a name someone placed there first is never written
    // through.
    for (int tentativa = 0; fd_ < 0; ++tentativa) {
        nomeProvisorio_ = '.' + nome_ + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".parcial";
        fd_ = ::openat(pasta_, nomeProvisorio_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || tentativa > 8)) {
            const int e = errno;
            ::close(pasta_);
            pasta_ = -1;
            falha(QStringLiteral("Não foi possível gravar %1").arg(destino_), e);
        }
    }
    provisorio_ = QDir(info.absolutePath()).filePath(QFile::decodeName(nomeProvisorio_));
}

// The temporary is deleted unless confirma finished. After confirma its name has already moved to
// the target.
SaidaDeArquivo::~SaidaDeArquivo()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!confirmado_ && pasta_ >= 0 && !nomeProvisorio_.isEmpty())
        ::unlinkat(pasta_, nomeProvisorio_.constData(), 0);
    if (pasta_ >= 0)
        ::close(pasta_);
}

// The exception carries both the full message and the short cause alone.
void SaidaDeArquivo::falha(const QString &oQue, int e)
{
    const int numero = e == NaoEhComum ? erro::ErroAcessoCaminho : numeroDoErrno(e);
    throw ErroDeArquivo(numero, QStringLiteral("%1: %2").arg(oQue, causaDoDestino(e)), causaDoDestino(e));
}

// Writes straight to the descriptor; failures of the device are caught later, in confirma.
void SaidaDeArquivo::grava(const QByteArray &dados)
{
    for (qsizetype feitos = 0; feitos < dados.size();) {
        const ssize_t n = ::write(fd_, dados.constData() + feitos, size_t(dados.size() - feitos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            falha(QStringLiteral("Não foi possível gravar %1").arg(destino_), errno);
        feitos += n;
    }
}

// Order matters: device errors, fsync of the data, re-check of the target, permission bits, close,
// and only then the rename.
void SaidaDeArquivo::confirma()
{
    const QString texto = QStringLiteral("Não foi possível gravar %1").arg(destino_);
    confereEscrita();
    if (::fsync(fd_) != 0)
        falha(texto, errno);
    mode_t modo = 0;
    bool existe = false;
    // The target is checked again because the name may have changed since the constructor.
    if (const int e = confereDestino(pasta_, nome_, modo, existe))
        falha(texto, e);
    if (existe && substituir_ == Substituir::Nunca)
        falha(texto, EEXIST);
    // A replaced file passes on its permission bits, e.g. 0600 stays 0600. A new name keeps the
    // 0666 of creation, less the umask.
    if (existe && ::fchmod(fd_, modo) != 0)
        falha(texto, errno);
    // fd_ is cleared even when close fails, so the destructor never closes it a second time.
    const int fechado = ::close(fd_);
    fd_ = -1;
    if (fechado != 0)
        falha(texto, errno);
    // Put in place in one step: where nothing was, nothing that appeared meanwhile is replaced.
    int r = existe ? -1 : ::renameat2(pasta_, nomeProvisorio_.constData(), pasta_, nome_.constData(), RENAME_NOREPLACE);
    if (!existe && r != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system or kernel without that step: a second name made where none may be (it
        // fails on anything there), then the first taken away.
        r = ::linkat(pasta_, nomeProvisorio_.constData(), pasta_, nome_.constData(), 0);
        if (r == 0)
            ::unlinkat(pasta_, nomeProvisorio_.constData(), 0);
        else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)   // no hard links there either
            r = ::renameat(pasta_, nomeProvisorio_.constData(), pasta_, nome_.constData());
    } else if (existe) {
        r = ::renameat(pasta_, nomeProvisorio_.constData(), pasta_, nome_.constData());
    }
    if (r != 0)
        falha(texto, errno);
    // Marked before the folder fsync, whose result is ignored.
    confirmado_ = true;
    ::fsync(pasta_);
}

} // namespace store
