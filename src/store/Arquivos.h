#pragma once
// File operations on the program's files, failing with the system's numbers. One table says
// which: a missing file 53, a missing folder 76, a full disk 61, an I/O error 57, a device
// gone or not ready 71, a write-protected disk 70, and no access (a folder in the way, a
// read-only file, permissions) 75. A database file is only ever replaced by renaming a
// finished file over it.
#include <QIODevice>
#include <QString>

#include <memory>

namespace store {

bool existeArquivo(const QString &caminho);
// Flushes a file (or a folder's entries) to the disk.
void sincronizaArquivo(const QString &caminho);
// Path of `nome` inside `pasta`, matching an existing file's name without regard to case;
// when none matches, `pasta` + "/" + `nome`.
QString localizaArquivo(const QString &pasta, const QString &nome);
void removeArquivo(const QString &caminho);
// Flushes `novo` and renames it over `alvo` in one step: after a crash either the old or the
// new file is whole under the name `alvo`.
void substituiAtomicamente(const QString &novo, const QString &alvo);
// Copies `origem` to `destino` through SaidaDeArquivo (a new file beside it, put in place at
// the end where it was checked).
void copiaAtomica(const QString &origem, const QString &destino);
// Copies `origem` to `destino` (created or truncated; a link there is refused) and flushes it.
void copiaArquivo(const QString &origem, const QString &destino);
// 75 when `alvo` cannot be replaced: a folder of that name, or a file marked read-only.
void exigeSubstituivel(const QString &alvo);
// 75 when `alvo` is there and is no regular file to replace: a symbolic link (whatever it
// points to), a folder, a device, a FIFO or a socket; or a file marked read-only. For what the
// program writes for the user (PDF, HTML, receipt, send file, backup): an output never
// replaces anything but a file of its own kind.
void exigeSaidaComum(const QString &alvo);
// Raises the folder's error (75, 70, 61, 71…) when a file cannot be written in it.
void exigeGravacaoNaPasta(const QString &pasta);
// The system's number for an errno value.
int numeroDoErroDeArquivo(int numeroErrno);
// The cause of a file's failure in the user's words ("disco cheio", "sem permissão", "é uma
// pasta"…), whatever the machine's language.
QString causaDoErro(int numeroErrno);

// A working file in use is marked by a lock on its open descriptor (it goes with the
// descriptor, however the program ends); removeSobras removes the files of `pasta` that match
// `filtro` ("PrvEnvio-*.rec"), that no running copy marks and that were last written over a
// minute ago: the leftovers of a copy killed midway.
void marcaEmUso(int descritor);
void removeSobras(const QString &pasta, const QString &filtro);
// Whether `caminho` names the very file open as `descritor` (no link followed).
bool mesmoArquivo(int descritor, const QString &caminho);

// A file from outside (a text file to import, a send file and its signature, a batch and the
// files it names), opened once for reading: a link is never followed (neither the name itself
// nor, beneath a folder, any name on the way), and only a regular file with one name is taken.
// Whatever is done with it afterwards (hash, signature, copy, reading) reads this descriptor,
// never the name again. Failures raise 53 (not there), 52 (not a regular file, a link or a
// file with another name) or the system's number.
class ArquivoDeFora {
public:
    static ArquivoDeFora abre(const QString &caminho);
    // `relativo` beneath the folder open as `pasta` (named `nomePasta` in messages): an absolute
    // name, a ".." or a link anywhere on the way is refused.
    static ArquivoDeFora abreNaPasta(int pasta, const QString &nomePasta, const QString &relativo);
    ArquivoDeFora(ArquivoDeFora &&outro) noexcept;
    ArquivoDeFora &operator=(ArquivoDeFora &&outro) noexcept;
    ~ArquivoDeFora();

    // The same open file under a second descriptor (read from the start, as this one): what a
    // new attempt reads, never the name again. ErroBanco when the system has no descriptor left.
    ArquivoDeFora duplica() const;

    int descritor() const { return fd_; }
    const QString &caminho() const { return caminho_; }
    qint64 tamanho() const { return tamanho_; }
    // Its bytes from the start; 52 when there are more than `maximo`.
    QByteArray leTudo(qint64 maximo) const;
    // The SHA-256 of its bytes.
    QByteArray sha256() const;
    // Copies its bytes from the start into the file open as `destino` (named `nomeDestino`),
    // flushed to the disk; returns their SHA-256.
    QByteArray copiaPara(int destino, const QString &nomeDestino) const;

private:
    ArquivoDeFora(int fd, QString caminho, qint64 tamanho);
    int fd_ = -1;
    QString caminho_;
    qint64 tamanho_ = 0;
};

// A folder from outside (a batch's), opened once: its files are opened beneath it, whatever
// is renamed or linked in its place meanwhile.
class PastaDeFora {
public:
    static PastaDeFora abre(const QString &caminho);
    PastaDeFora(PastaDeFora &&outra) noexcept;
    PastaDeFora &operator=(PastaDeFora &&outra) noexcept;
    ~PastaDeFora();
    // The same open file under a second descriptor (read from the start, as this one): what a
    // new attempt reads, never the name again. ErroBanco when the system has no descriptor left.
    ArquivoDeFora duplica() const;

    int descritor() const { return fd_; }
    const QString &caminho() const { return caminho_; }
    ArquivoDeFora abreArquivo(const QString &relativo) const
    {
        return ArquivoDeFora::abreNaPasta(fd_, caminho_, relativo);
    }
    // Whether a name on the way to `relativo` is a link now (said early; the opening refuses
    // one all the same).
    bool temLink(const QString &relativo) const;

private:
    PastaDeFora(int fd, QString caminho) : fd_(fd), caminho_(std::move(caminho)) {}
    int fd_ = -1;
    QString caminho_;
};

// An output of the program (a PDF, a CSV, an HTML page, a send file, a receipt, a report, a
// compacted database): written into a new file beside its final name, then put under that name
// in one step. A folder, a link, a device or a read-only file at the name is refused when the
// output starts and again when it is put in place; the mode of the file it replaces is kept
// (0600 stays 0600); a failure raises its number with its cause in the user's words, and
// nothing is left behind. Failures raise ErroDeArquivo.
class SaidaDeArquivo {
public:
    enum class Substituir { Sim, Nunca };   // Nunca: an existing file of that name is kept (58)
    explicit SaidaDeArquivo(const QString &destino, Substituir substituir = Substituir::Sim);
    ~SaidaDeArquivo();   // removes the new file unless confirmed
    SaidaDeArquivo(const SaidaDeArquivo &) = delete;
    SaidaDeArquivo &operator=(const SaidaDeArquivo &) = delete;

    const QString &destino() const { return destino_; }
    // The new file's name (beside the destination) and descriptor, open for writing.
    const QString &provisorio() const { return provisorio_; }
    int descritor() const { return fd_; }
    // Writes `dados` whole at the current position.
    void grava(const QByteArray &dados);
    // The new file as a device for a writer that takes one (open for writing). A write that
    // fails there fails confirma() with its cause.
    QIODevice *dispositivo();
    // Raises the failure of a write through dispositivo(), if there was one (a writer that
    // reports only that it failed is told why).
    void confereEscrita();
    // Empties the new file, to write it again from the start.
    void recomeca();
    // Flushes the new file and puts it under the final name.
    void confirma();

private:
    class Dispositivo;
    [[noreturn]] void falha(const QString &oQue, int numeroErrno);
    std::unique_ptr<Dispositivo> dispositivo_;
    QString destino_, provisorio_;
    QByteArray nome_, nomeProvisorio_;   // within the folder
    int pasta_ = -1, fd_ = -1;
    Substituir substituir_;
    bool confirmado_ = false;
};

} // namespace store
