#pragma once
// A court that answers as the test tells it: an HTTP responder on the loopback, in a thread of
// its own, so that a pravel-cli the test waits for and a window's own event loop both reach it.
// One request per connection, closed by the answer. It checks the body's client (what it sends,
// how it reads the answers); the court itself is tested with pravel-servidor.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace teste {

class TribunalFalso {
public:
    struct Pedido {
        QByteArray metodo, caminho, corpo;
        // The value of a field of a multipart form (empty when there is none of that name).
        QByteArray campo(const QByteArray &nome) const;
    };
    struct Resposta {
        int status = 200;
        QByteArray corpo;
        QByteArray tipo = "application/json";
    };
    // `responde` answers each request, in the responder's thread; `anteriores` is how many came
    // before it.
    using Responde = std::function<Resposta(const Pedido &pedido, int anteriores)>;

    explicit TribunalFalso(Responde responde);
    ~TribunalFalso();
    TribunalFalso(const TribunalFalso &) = delete;
    TribunalFalso &operator=(const TribunalFalso &) = delete;

    QString url() const;
    // The requests answered so far, in order.
    std::vector<Pedido> pedidos() const;
    // Each request as "METODO caminho", in order.
    QStringList rotas() const;

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};

} // namespace teste
