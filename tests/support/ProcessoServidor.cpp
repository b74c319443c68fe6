/*
 * Runs the server program as a child process with PRAVEL_HOME set to the test folder. inicia,
 * termina and registro each append what it writes on standard error to erro_. inicia must run
 * first: mata, registro and memoriaDePico check that a process exists, but termina does not.
 */
#include "ProcessoServidor.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <signal.h>

namespace teste {

int ProcessoServidor::inicia()
{
    p_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PRAVEL_HOME"), pasta_);
    p_->setProcessEnvironment(env);
    p_->setProcessChannelMode(QProcess::SeparateChannels);
    p_->start(programa_, {});
    static const QRegularExpression atendendo(QStringLiteral("atendendo em https?://[^ ]+:([0-9]+)/"));
    QDeadlineTimer prazo(30000);
    while (!prazo.hasExpired()) {
        p_->waitForReadyRead(100);
        erro_ += p_->readAllStandardError();
        const auto m = atendendo.match(QString::fromUtf8(erro_));
        if (m.hasMatch())
            return porta_ = m.captured(1).toInt();
        // A process that exited without printing the line ends the wait at once, and 0 is
        // returned.
        if (p_->state() == QProcess::NotRunning)
            break;
    }
    return 0;
}

void ProcessoServidor::mata()
{
    if (p_ && p_->state() != QProcess::NotRunning) {
        ::kill(pid_t(p_->processId()), SIGKILL);
        p_->waitForFinished(10000);
    }
}

int ProcessoServidor::termina()
{
    ::kill(pid_t(p_->processId()), SIGTERM);
    if (!p_->waitForFinished(60000))
        return -1;
    erro_ += p_->readAllStandardError();
    return p_->exitCode();
}

QString ProcessoServidor::registro()
{
    if (p_) {
        if (p_->state() != QProcess::NotRunning)
            while (p_->waitForReadyRead(200))
                erro_ += p_->readAllStandardError();
        erro_ += p_->readAllStandardError();
    }
    return QString::fromUtf8(erro_);
}

qint64 ProcessoServidor::memoriaDePico() const
{
    if (!p_ || p_->state() == QProcess::NotRunning)
        return 0;
    QFile f(QStringLiteral("/proc/%1/status").arg(p_->processId()));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace teste
