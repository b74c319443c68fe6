#pragma once
// The court's reception of a send file: the file is copied, checked as a Pravel send file,
// and its exigibilidades and payment documents are written into the court's main database
// in one transaction, under the code the operator gives the body; a delivery receipt is
// printed as it goes. Its questions go to a Decisoes (the operator at the window, the command
// line's options, a batch's line, a protocol of the intake) and it answers with a Desfecho: it
// shows nothing itself.
#include "Assinantes.h"
#include "Assinatura.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace store {
class Banco;
}
namespace impressao {
class Impressora;
}

namespace troca {

// The words of the reception's questions and refusals that the operator's window shows.
extern const QString PerguntaCodigo;
extern const QString PerguntaNome;
extern const QString TituloNome;
extern const QString PerguntaSubstituir;
extern const QString PerguntaRecibo;
extern const QString TituloAssinante;
extern const QString TituloMaisAntigo;
// The refusal of a file that is not a send file of the program.
extern const QString ArquivoNaoEsperado;
// The longest body name the reception stores (the register's own limit).
constexpr int MaiorNomeOrgao = 255;
// The most warnings a receipt lists; beyond them it says how many more.
constexpr int MaisAvisosNoRecibo = 50;

struct ContratoRecebido {
    qint64 numeroLancamento = 0;
    QString semestre, exercicio, fonteRecurso, numeroContrato;
    qint64 documentos = 0;
    bool substituiu = false;   // it replaced an exigibilidade already in the database
};

// What whoever runs a reception decides for it: the operator at the window, the options of the
// command line, a batch's line or a protocol of the intake. The reception never shows anything;
// it asks these and answers with a Desfecho.
class Decisoes {
public:
    virtual ~Decisoes() = default;
    // The court's code for the body, as typed (the reception checks it); `sugerido` is the code
    // recorded for the file's signer, empty when none. None: the operator gave up.
    virtual std::optional<QString> codigo(const QString &sugerido) = 0;
    // The body's name, offered as `sugerido` (the file's, or the one the court knows it by).
    virtual std::optional<QString> nome(const QString &sugerido) = 0;
    enum class Substituicao { Sim, Nao, Cancelar };
    // The court already holds exigibilidade `c` of the file.
    virtual Substituicao substituir(const ContratoRecebido &c) = 0;
    // The file was signed before the data the court holds for an exigibilidade (`porque` says
    // when each was): replace it all the same?
    virtual bool substituirMaisAntigo(const QString &porque) = 0;
    // The file's signer, in lines (`quem`), before anything is asked.
    virtual void assinante(const QString &quem) { Q_UNUSED(quem); }
    // A signer whose CNPJ the court binds to no body yet: record it for the code asked next?
    virtual bool registrarAssinante(const QString &quem) = 0;
    // Received: print the receipt (true) or discard it.
    virtual bool imprimirRecibo() = 0;
};

// What became of a reception, in terms every caller can act on.
struct Desfecho {
    enum class Tipo {
        Recebido,        // exigibilidades written
        NadaNovo,        // the file's exigibilidades were all at the court already (see `razao`)
        Recusado,        // refused: nothing of the file written
        NaoProcessado,   // a passing failure (the server lost, the body held by another reception)
        Cancelado,       // the operator cancelled
    };
    enum class Razao {
        Nenhuma,
        MesmoConteudo,      // the court holds exactly this data
        TribunalMaisNovo,   // the court holds data signed after this file, and kept it
        OutroConteudo,      // the court holds other content, and replacement was not asked
    };
    enum class Categoria {
        Nenhuma,
        Arquivo,            // not a send file of the program: too small, other tables, a value
                            // the rules refuse (see `tabela`, `linha`, `campo`)
        SemExigibilidades,  // no exigibilidade in the file
        SemDocumentos,      // no payment document in the file
        Integridade,        // two bodies, or one exigibilidade twice
        Codigo,             // the court's code for the body given wrong
        Nome,               // the body's name given wrong
        Assinatura,         // the signature or the signer refused
        Senha,              // the file's password refused
        Falha,              // the database or the file system failed (see `numero`)
    };
    Tipo tipo = Tipo::Recusado;
    Razao razao = Razao::Nenhuma;
    Categoria categoria = Categoria::Nenhuma;
    // Where the refused value is, when there is one.
    QString tabela, campo;
    qint64 linha = 0;
    // In the user's words: why it was refused, not processed, or brought nothing new; and, where
    // the words alone do not say it, the failure's own description.
    QString texto, detalhe;
    // The database's or the file system's failure number behind it (0: none).
    int numero = 0;

    bool recebido() const { return tipo == Tipo::Recebido; }
    // Nothing written, and nothing wrong with the file: worth another try.
    bool passageiro() const { return tipo == Tipo::NaoProcessado; }
};

// The receipt of a reception.
struct SituacaoDoRecibo {
    enum class Estado {
        Nenhum,       // nothing was received, or the operator chose not to print it
        Entregue,     // handed whole to the printer or its file
        Falhou,       // the printer or its file failed: the data is received all the same
    };
    Estado estado = Estado::Nenhum;
    QString causa;   // Falhou: why, in the user's words
};

struct ResultadoRecepcao {
    Desfecho desfecho;
    SituacaoDoRecibo recibo;
    QString codigo;      // the body's code, ten digits; empty when none was accepted
    QString nome;        // the body's name as confirmed
    QString sha256;      // of the received file, in hexadecimal
    std::optional<Assinante> assinante;   // who signed the file, when it came with a valid signature
    QVector<ContratoRecebido> recebidos;   // empty unless the transaction was committed
    // The file's odd values (received as they are): "Aviso: …" lines, as on the receipt.
    QStringList avisos;
};

struct Acompanhamento {
    std::function<void(const QString &legenda)> legenda;   // the panel's caption
    std::function<void(qint64 documentos)> documentos;      // documents written so far
    // Called once the file's private copy is made, hashed and its signature checked, before
    // the copy is opened (a test steps in there; the windows have nothing to do).
    std::function<void(const QString &copia)> verificado;
    // Called inside the reception's transaction, just before it is committed, with what is being
    // received: the intake over the internet marks the file's protocol in that same transaction.
    std::function<void(const ResultadoRecepcao &)> confirmando;
    // Printed on the receipt after the file's fingerprint (the protocol of a file that came over
    // the internet).
    QStringList linhasDoRecibo;
    // The receipt finished before the transaction is committed, without asking (a file no
    // operator watches): when the reception is committed, its receipt is already whole.
    bool reciboAntesDeConfirmar = false;
};

// Receives `arquivo` into `principal`, printing the receipt on `impressora`, as `decisoes`
// decide. Every failure ends the reception with nothing of the file's exigibilidades written,
// and is told in the result's Desfecho; nothing is shown.
ResultadoRecepcao recebe(store::Banco &principal, const QString &arquivo, impressao::Impressora &impressora,
                         Decisoes &decisoes, const Acompanhamento &acompanhamento = {});
// The same for a file already opened (a batch's line, opened beneath the batch's folder).
ResultadoRecepcao recebe(store::Banco &principal, EnvioDeFora envio, impressao::Impressora &impressora,
                         Decisoes &decisoes, const Acompanhamento &acompanhamento = {});

} // namespace troca
