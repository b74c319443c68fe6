#pragma once
// A body's send file delivered over the internet: the signed "PrvEnvio.ZAR" and its ".p7s"
// uploaded to the court's pravel-servidor, which answers with a protocol, receives the file
// and gives the receipt back. Network failures are tried again with growing pauses: the
// court keeps one protocol per file (its SHA-256), so a second upload never makes a second
// reception. The court's certificate is checked against the system's authorities, or the one
// [Tribunal] Autoridade names; never passed over.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace troca {

// [Tribunal] of the body's Pravel.ini.
struct ConfiguracaoTribunal {
    QString endereco;     // Endereco: the court's address (https://…); empty: no sending over the internet
    QString autoridade;   // Autoridade: a PEM file of the authority that issued the court's certificate
};
ConfiguracaoTribunal configuracaoTribunal();

// How the court concluded a file. Courts before this answer say nothing of it: `tipo` is then
// empty, as it is while the file waits in the queue.
struct DesfechoDoEnvio {
    QString tipo;       // "recebido", "nada novo" or "recusado"
    QString razao;      // of "nada novo": "mesmo conteudo", "tribunal mais novo" or "outro conteudo"
    QString categoria;  // of "recusado": the kind of refusal, one word
    QString texto;      // the court's own sentence
    // Of "recusado", where the court found the fault in the file, when it says.
    QString tabela, campo;
    qint64 linha = 0;
};

// Who reads the situation: the command line names its options, the window its buttons.
enum class Leitor { LinhaDeComando, Janela };

// What the court says of a file sent.
struct SituacaoDoEnvio {
    qint64 protocolo = 0;
    QString sha256, orgao;
    QString situacao;     // "na fila", "recebido" or "recusado"
    qint64 exigibilidades = 0, documentos = 0;
    QStringList avisos;
    QString motivo;       // why it was refused (or, received, that it brought nothing new)
    bool temRecibo = false;
    DesfechoDoEnvio desfecho;
    // Received, but the court could not write the receipt yet (why); it writes it later by itself.
    QString reciboPendente;

    // Received with nothing taken from it because the court keeps what it already held: the
    // body's data did not reach the court.
    bool dadosNaoTomados() const;
    // ... and asking for the replacement is what takes them.
    bool pedeSubstituicao() const;
    // The protocol, the situation, the body, the counts and the court's warnings.
    QStringList fatos() const;
    // The court's sentence on the outcome (why it refused, or brought nothing) and what the body
    // does next; empty for a plain reception and while in the queue.
    QStringList desfechoEmPalavras(Leitor leitor) const;
    // That the receipt will come later; empty when it is not pending.
    QString reciboEmPalavras(Leitor leitor) const;
    // All of it, as the command line and the window show it.
    QStringList linhas(Leitor leitor = Leitor::LinhaDeComando) const;
};

class FalhaInternet : public std::runtime_error {
public:
    // `recusado`: the court answered and refused (a signature, a field); otherwise it could not
    // be reached or failed, and sending again later may work.
    FalhaInternet(const QString &texto, bool recusado)
        : std::runtime_error(texto.toStdString()), texto_(texto), recusado_(recusado)
    {
    }
    QString texto() const { return texto_; }
    bool recusado() const { return recusado_; }

private:
    QString texto_;
    bool recusado_;
};

class ClienteTribunal {
public:
    // `endereco`: https://…, or http:// only to this computer (a test, a proxy beside it).
    // FalhaInternet (recusado) for an address that is neither.
    ClienteTribunal(const QString &endereco, const QString &autoridade = QString());

    // Pauses between tries (the first; each next one doubles) and how many tries.
    void defineTentativas(int tentativas, int primeiraPausaMs);

    // Uploads the file and its signature; the situation the court gave it ("na fila", or what an
    // earlier upload of the same file became). `progresso` gets the bytes sent and the total.
    SituacaoDoEnvio envia(const QString &arquivo, const QString &assinatura, bool substituir,
                          const std::function<void(qint64 enviados, qint64 total)> &progresso = {});
    SituacaoDoEnvio consulta(qint64 protocolo);
    // Asks again every `intervaloMs` until the file is no longer in the queue, `segundos` pass,
    // or `continua` (asked between the questions) says no.
    SituacaoDoEnvio aguarda(qint64 protocolo, int segundos, int intervaloMs = 1000,
                            const std::function<bool()> &continua = {});
    QByteArray recibo(qint64 protocolo);

private:
    QUrl base_;
    QString autoridade_;
    int tentativas_ = 6;
    int pausaMs_ = 1000;
};

} // namespace troca
