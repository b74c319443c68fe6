/*
 * Keeps the folder lock as an open-file-description lock over all of Pravel.trava, with estado_
 * recording what this object holds. trava() is the one non-waiting request: compartilha repeats it
 * every 50 ms until its deadline, exclusiva tries once, and outraCopia probes with an exclusive
 * request and then restores. Exclusividade records the state when built and returns to it when
 * destroyed.
 */
#include "Trava.h"

#include "Arquivos.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace store {

TravaPasta::TravaPasta(const QString &pasta) : pasta_(pasta)
{
    const QString arquivo = localizaArquivo(pasta, QStringLiteral("Pravel.trava"));
    // When the open fails fd_ stays -1 and every request then returns false.
    fd_ = ::open(QFile::encodeName(arquivo).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

TravaPasta::~TravaPasta()
{
    if (fd_ >= 0)
        ::close(fd_);   // the lock goes with its file description
}

bool TravaPasta::trava(short tipo)
{
    if (fd_ < 0)
        return false;
    struct flock f {};
    f.l_type = tipo;
    f.l_whence = SEEK_SET;
    f.l_start = 0;
    // A length of zero covers the file to its end, whatever its size.
    f.l_len = 0;
    int r;
    do
        r = ::fcntl(fd_, F_OFD_SETLK, &f);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool TravaPasta::compartilha(int esperaMs)
{
    // With esperaMs 0 the deadline has already passed, so there is exactly one try.
    const QDeadlineTimer prazo(esperaMs);
    for (;;) {
        if (trava(F_RDLCK)) {
            estado_ = Estado::Compartilhada;
            return true;
        }
        if (prazo.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

bool TravaPasta::exclusiva()
{
    if (!trava(F_WRLCK))
        return false;
    estado_ = Estado::Exclusiva;
    return true;
}

bool TravaPasta::outraCopia()
{
    if (estado_ == Estado::Exclusiva)
        return false;
    const Estado antes = estado_;
    // A refused request leaves the held lock unchanged, so nothing needs restoring then.
    if (!trava(F_WRLCK))
        return true;
    // Nobody else: back to what this copy held.
    if (antes == Estado::Compartilhada)
        trava(F_RDLCK);
    else
        trava(F_UNLCK);
    return false;
}

void TravaPasta::libera()
{
    trava(F_UNLCK);
    estado_ = Estado::Livre;
}

Exclusividade::Exclusividade(TravaPasta &trava) : trava_(trava)
{
    jaEra_ = trava_.ehExclusiva();
    eraCompartilhada_ = trava_.ehCompartilhada();
    // When already exclusive nothing is taken, and the destructor then gives nothing back.
    obtida_ = jaEra_ || trava_.exclusiva();
}

Exclusividade::~Exclusividade()
{
    if (!obtida_ || jaEra_)
        return;
    if (eraCompartilhada_)
        trava_.compartilha();
    else
        trava_.libera();
}

} // namespace store
