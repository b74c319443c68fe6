/*
 * Runs a minimal HTTP responder on a worker thread. The constructor starts atende and waits until
 * it has tried to bind a loopback port. atende accepts one connection at a time, reads a whole
 * request with le and asks the test's callback for the answer. It then records the request and
 * replies with Connection: close. The record is shared with the test's thread under trava. The
 * destructor raises parar, which atende checks between its 50 ms waits, and then joins the thread.
 */
#include "TribunalFalso.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace teste {

struct TribunalFalso::Dados {
    Responde responde;
    std::thread trabalho;
    // Polled by atende between waits; set only by the destructor.
    std::atomic<bool> parar{false};
    // Fulfilled once porta is final, whether or not listening worked, so the constructor's wait
    // always ends.
    std::promise<void> pronto;
    quint16 porta = 0;
    mutable std::mutex trava;
    std::vector<Pedido> pedidos;

    // One request read whole: its line, its headers up to the blank line, and as many bytes of
    // body as Content-Length says. False when the client gave up first.
    static bool le(QTcpSocket &s, Pedido &p)
    {
        QByteArray dados;
        QDeadlineTimer prazo(10000);
        qsizetype fimCabecalho = -1;
        qint64 tamanho = -1;
        while (!prazo.hasExpired()) {
            // The header is parsed once, on the first pass that finds the blank line; tamanho
            // stays -1 until then, and 0 when no Content-Length appears.
            if (fimCabecalho < 0 && (fimCabecalho = dados.indexOf("\r\n\r\n")) >= 0) {
                const QList<QByteArray> linhas = dados.left(fimCabecalho).split('\n');
                const QList<QByteArray> inicio = linhas.value(0).trimmed().split(' ');
                p.metodo = inicio.value(0);
                p.caminho = inicio.value(1);
                tamanho = 0;
                for (const QByteArray &l : linhas.mid(1))
                    if (l.toLower().startsWith("content-length:"))
                        tamanho = l.mid(15).trimmed().toLongLong();
            }
            // Example: a blank line found at offset 100 with Content-Length 20 needs 124 bytes in
            // dados before the body is cut.
            if (fimCabecalho >= 0 && dados.size() >= fimCabecalho + 4 + tamanho) {
                p.corpo = dados.mid(fimCabecalho + 4, tamanho);
                return true;
            }
            // Bytes already buffered are still read after the peer closes, so a request sent whole
            // before closing completes.
            if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
                return false;
            if (s.bytesAvailable() > 0 || s.waitForReadyRead(100))
                dados += s.readAll();
        }
        return false;
    }

    void atende()
    {
        QTcpServer servidor;
        // Not listening, the port stays 0 and every request of the test fails to connect.
        if (servidor.listen(QHostAddress::LocalHost))
            porta = servidor.serverPort();
        pronto.set_value();
        if (!servidor.isListening())
            return;
        while (!parar) {
            if (!servidor.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> s(servidor.nextPendingConnection());
            Pedido p;
            // A request that timed out or was abandoned is neither answered nor recorded; the
            // socket is dropped.
            if (!le(*s, p))
                continue;
            int anteriores = 0;
            {
                std::lock_guard<std::mutex> g(trava);
                anteriores = int(pedidos.size());
            }
            // The callback runs outside the lock, so it may call pedidos() itself; the count is
            // taken before recording, so the first request sees 0.
            const Resposta r = responde(p, anteriores);
            {
                std::lock_guard<std::mutex> g(trava);
                pedidos.push_back(p);
            }
            // The body's length is sent so the client knows where it ends, and the reason phrase
            // is fixed whatever the status.
            s->write("HTTP/1.1 " + QByteArray::number(r.status) + " Resposta\r\nContent-Type: " + r.tipo
                     + "\r\nContent-Length: " + QByteArray::number(r.corpo.size()) + "\r\nConnection: close\r\n\r\n"
                     + r.corpo);
            s->waitForBytesWritten(5000);
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(2000);
        }
    }
};

TribunalFalso::TribunalFalso(Responde responde) : d_(std::make_unique<Dados>())
{
    d_->responde = std::move(responde);
    std::future<void> pronto = d_->pronto.get_future();
    d_->trabalho = std::thread([this] { d_->atende(); });
    // Waiting here makes url() valid as soon as the constructor returns.
    pronto.wait();
}

TribunalFalso::~TribunalFalso()
{
    d_->parar = true;
    d_->trabalho.join();
}

QString TribunalFalso::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d_->porta);
}

std::vector<TribunalFalso::Pedido> TribunalFalso::pedidos() const
{
    std::lock_guard<std::mutex> g(d_->trava);
    return d_->pedidos;
}

QStringList TribunalFalso::rotas() const
{
    QStringList r;
    for (const Pedido &p : pedidos())
        r << QString::fromLatin1(p.metodo + ' ' + p.caminho);
    return r;
}

QByteArray TribunalFalso::Pedido::campo(const QByteArray &nome) const
{
    // Finds the text name="nome" in the body. It then takes the bytes between the next blank line
    // and the following CRLF and dashes. A last part with no boundary after it runs to the end of
    // the body.
    const qsizetype nomeado = corpo.indexOf("name=\"" + nome + "\"");
    if (nomeado < 0)
        return QByteArray();
    const qsizetype inicio = corpo.indexOf("\r\n\r\n", nomeado);
    if (inicio < 0)
        return QByteArray();
    const qsizetype fim = corpo.indexOf("\r\n--", inicio + 4);
    return corpo.mid(inicio + 4, fim < 0 ? -1 : fim - inicio - 4);
}

} // namespace teste
