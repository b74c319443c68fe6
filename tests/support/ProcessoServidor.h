#pragma once
// pravel-servidor in a program folder, started, stopped or killed by a test, its log kept.
#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

namespace teste {

class ProcessoServidor {
public:
    ProcessoServidor(const QString &programa, const QString &pasta) : programa_(programa), pasta_(pasta) {}
    ~ProcessoServidor() { mata(); }

    // Started with PRAVEL_HOME set to the folder; the port it took (0 when it did not start:
    // its log says why).
    int inicia();
    void mata();   // SIGKILL
    // SIGTERM; the exit code (-1 when it did not stop within a minute).
    int termina();
    // Everything it wrote on standard error so far.
    QString registro();
    // The most memory it held (VmHWM), in KiB; 0 when it is not running.
    qint64 memoriaDePico() const;
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(porta_); }
    int porta() const { return porta_; }

private:
    QString programa_, pasta_;
    std::unique_ptr<QProcess> p_;
    QByteArray erro_;
    int porta_ = 0;
};

} // namespace teste
