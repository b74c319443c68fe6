#pragma once
// The lock of a program folder. Every running copy of the program holds it shared; an
// operation that replaces PRV.MDB (compaction, restore) needs it alone and does not wait for
// it: while another copy runs, PRV.MDB is never renamed away under that copy's feet.
//
// The lock is an open-file-description lock on the file "Pravel.trava" beside PRV.MDB: it
// belongs to this object (two objects in one process stand for two copies), changes between
// shared and exclusive in one step, and goes with the process when it ends in any way.
#include <QString>

namespace store {

class TravaPasta {
public:
    explicit TravaPasta(const QString &pasta);
    ~TravaPasta();
    TravaPasta(const TravaPasta &) = delete;
    TravaPasta &operator=(const TravaPasta &) = delete;

    QString pasta() const { return pasta_; }
    // Takes (or goes back to) the shared lock, waiting up to `esperaMs` for a copy that holds
    // the folder alone (one that is compacting). False when it could not.
    bool compartilha(int esperaMs = 0);
    // Takes the lock alone without waiting; false (the lock stays as it was) while another
    // copy holds the folder.
    bool exclusiva();
    bool ehExclusiva() const { return estado_ == Estado::Exclusiva; }
    bool ehCompartilhada() const { return estado_ == Estado::Compartilhada; }
    // Whether another copy holds the folder now (this one keeps what it holds).
    bool outraCopia();
    void libera();

private:
    enum class Estado { Livre, Compartilhada, Exclusiva };
    bool trava(short tipo);

    QString pasta_;
    int fd_ = -1;
    Estado estado_ = Estado::Livre;
};

// Holds the lock alone for one operation, then gives back what was held before.
class Exclusividade {
public:
    explicit Exclusividade(TravaPasta &trava);
    ~Exclusividade();
    Exclusividade(const Exclusividade &) = delete;
    Exclusividade &operator=(const Exclusividade &) = delete;
    bool obtida() const { return obtida_; }

private:
    TravaPasta &trava_;
    bool obtida_ = false;
    bool jaEra_ = false;
    bool eraCompartilhada_ = false;
};

} // namespace store
