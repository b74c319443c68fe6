#pragma once
// The court's reception of a send file: the file is copied, checked as a Pravel send file,
// and its exigibilidades and payment documents are written into the court's main database
// in one transaction, under the code the operator gives the body; a delivery receipt is
// printed as it goes. Questions and messages go through the message service, so that the
// window asks the operator and the command line answers from its options.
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

// The questions of the reception, which the command line answers.
extern const QString PerguntaCodigo;
extern const QString PerguntaNome;
extern const QString TituloNome;
extern const QString PerguntaSubstituir;
extern const QString PerguntaRecibo;
// The titles of the reception's words about the signature: the signer shown before anything
// is asked, the recording of a first signer's CNPJ, and the replacement of newer data by a
// file signed before it. The command line recognises them by these.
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

struct ResultadoRecepcao {
    QString codigo;      // the body's code, ten digits; empty when none was accepted
    QString nome;        // the body's name as confirmed
    QString sha256;      // of the received file, in hexadecimal
    std::optional<Assinante> assinante;   // who signed the file, when it came with a valid signature
    QVector<ContratoRecebido> recebidos;   // empty unless the transaction was committed
    bool cancelado = false;
    bool concluido = false;   // the reception ran to its end (with or without exigibilidades)
    // The printer's failure that cancelled the receipt (the data is received all the same);
    // empty when the receipt was handed over or not asked for.
    QString falhaDoRecibo;
    // Why the file was refused, in the user's words (the window shows it under the refusal, the
    // command line prints it): where a value the rules refuse is, a broken key, a damaged page.
    QString motivoDaRecusa;
    // The file's odd values (received as they are): "Aviso: …" lines, as on the receipt.
    QStringList avisos;
    // The number of the database's or the file system's failure that ended the reception (0: none):
    // a database locked or a server gone is worth another try, a damaged file is not.
    int numeroDaFalha = 0;
};

struct Acompanhamento {
    std::function<void(const QString &legenda)> legenda;   // the panel's caption
    std::function<void(qint64 documentos)> documentos;      // documents written so far
    std::function<void()> bipe;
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

// Receives `arquivo` into `principal`, printing the receipt on `impressora`. Every failure
// is shown through the message service and ends the reception with nothing of the file's
// exigibilidades written.
ResultadoRecepcao recebe(store::Banco &principal, const QString &arquivo, impressao::Impressora &impressora,
                         const Acompanhamento &acompanhamento = {});
// The same for a file already opened (a batch's line, opened beneath the batch's folder).
ResultadoRecepcao recebe(store::Banco &principal, EnvioDeFora envio, impressao::Impressora &impressora,
                         const Acompanhamento &acompanhamento = {});

// The CNPJ the court recorded as the signer of body `codigo`'s files; empty when none. A file of
// that body is then received only when signed by that CNPJ.
QString assinanteRegistrado(store::Banco &principal, qint64 codigo);
// Records (or, with an empty `cnpj`, forgets) the signer of body `codigo`'s files. A CNPJ is
// the signer of one body only: recorded for another code, it is refused (FalhaAssinatura).
void registraAssinante(store::Banco &principal, qint64 codigo, const QString &cnpj);
// The codes of the bodies recorded for `cnpj` (one, when the court keeps its records right).
QVector<qint64> orgaosDoAssinante(store::Banco &principal, const QString &cnpj);

// The court's checks of its own records for a signer whose signature is already checked, as a
// file received over the internet needs them before it is taken: no certificate of its chain
// is blocked by the court, and its CNPJ is recorded for exactly one body, whose code is given.
// FalhaAssinatura otherwise, with the reception's words.
qint64 orgaoDoAssinante(store::Banco &principal, const Assinante &assinante);

// The court's own list of refused certificates, by their SHA-256 (lower-case hexadecimal):
// a file signed by one of them, or by a certificate they issued, is refused.
void bloqueiaCertificado(store::Banco &principal, const QString &impressao, const QString &nome);
bool desbloqueiaCertificado(store::Banco &principal, const QString &impressao);
struct CertificadoBloqueado {
    QString impressao, nome, bloqueadoEm;
};
QVector<CertificadoBloqueado> certificadosBloqueados(store::Banco &principal);

// Whether two exigibilidades are the same at the court: same semester, fiscal year, source of
// funds (as the receipt prints it) and contract number; numbers made only of digits compare
// without their zeros in front. An exigibilidade the court holds under the sender's own key
// (NumeroLancamento) is also the same: sent again, perhaps with its values corrected.
bool mesmaExigibilidade(const ContratoRecebido &a, const ContratoRecebido &b);

} // namespace troca
