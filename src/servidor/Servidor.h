#pragma once
// pravel-servidor's HTTP side: the court's intake of send files over the internet (libmicrohttpd).
// An upload is read as a stream into the queue's folder, never whole in memory; its signature
// is checked over the bytes received with the court's rules before anything is kept, and its
// protocol answered at once. The same routes serve the JSON API, the page for a body without
// the program, the receipts and the health check.
#include "Fila.h"

#include <QString>

#include <memory>
#include <mutex>
#include <stdexcept>

struct MHD_Daemon;

namespace servidor {

// [Servidor] of the court's Pravel.ini.
struct ConfiguracaoServidor {
    QString endereco = QStringLiteral("127.0.0.1");   // Endereco: the address listened on
    int porta = 8080;                                   // Porta (0: any free port, said on start)
    QString certificado, chave;   // Certificado, Chave: PEM files; TLS when both are given
    QString fila;                 // Fila: the queue's folder (default: "Fila" in the program's folder)
    int trabalhadores = 2;        // Trabalhadores: receptions at once (one on the SQLCipher file)
    qint64 tamanhoMaximo = 256LL * 1024 * 1024;   // TamanhoMaximo: the largest send file taken
    int tempoLimite = 60;         // TempoLimite: seconds a connection may stay silent
    QString erro;                 // a setting that cannot be read, in the user's words
};
ConfiguracaoServidor configuracaoServidor();

class FalhaServidor : public std::runtime_error {
public:
    explicit FalhaServidor(const QString &texto) : std::runtime_error(texto.toStdString()), texto_(texto) {}
    QString texto() const { return texto_; }

private:
    QString texto_;
};

class Servidor {
public:
    // `abre` gives the connection the intake uses for the court's records (the signer's body,
    // the protocols); it is opened again after a failure.
    Servidor(ConfiguracaoServidor configuracao, Fila &fila, Fila::AbreBanco abre);
    ~Servidor();
    Servidor(const Servidor &) = delete;
    Servidor &operator=(const Servidor &) = delete;

    // Starts listening (FalhaServidor when it cannot); the port actually bound.
    int inicia();
    // Stops taking connections; uploads in the middle are dropped (their senders send again).
    void para();

    struct Pedido;   // one request, from its first line to its answer

    // Internal: the libmicrohttpd callbacks' work.
    int atende(void *conexao, const char *url, const char *metodo, const char *dados, size_t *tamanho, void **estado);
    void termina(void **estado, int como);

private:
    void concluiEnvio(void *conexao, Pedido &p);
    void respondeJsonOuPagina(void *conexao, Pedido &p, int status, const Protocolo &protocolo, const QString &detalhe);
    void respondeProtocolo(void *conexao, Pedido &p, qint64 numero, bool pagina);
    void respondeRecibo(void *conexao, Pedido &p, qint64 numero);
    void respondeSaude(void *conexao, Pedido &p);
    // Runs `f` on the intake's connection, opened again once if it failed.
    template <typename F> auto comBanco(F &&f);

    ConfiguracaoServidor c_;
    Fila &fila_;
    Fila::AbreBanco abre_;
    std::mutex travaDoBanco_;
    std::unique_ptr<store::Banco> banco_;
    MHD_Daemon *daemon_ = nullptr;
    QByteArray certificadoPem_, chavePem_;
};

} // namespace servidor
