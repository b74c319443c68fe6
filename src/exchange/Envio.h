#pragma once
// The send file a public body delivers to the audit court: the chosen exigibilidades with
// their bodies and every payment document, written into a fresh copy of the empty send
// database, compacted, and copied as "PrvEnvio.ZAR" into a folder. The court reads it with
// the same code (Recepcao.h). No widgets: the window and the command line share it.
#include "Assinatura.h"

#include <QString>
#include <QVector>

namespace store {
class Banco;
}

namespace troca {

// Files of the program's folder (names matched without regard to case) and of the exchange.
inline const QString ModeloEnvio = QStringLiteral("PrvEnvio_.MDB");
inline const QString TrabalhoEnvio = QStringLiteral("PrvEnvio.MDB");
inline const QString ArquivoEnvio = QStringLiteral("PrvEnvio.ZAR");
// The court refuses smaller files: every send file, even an empty one, is larger.
constexpr qint64 TamanhoMinimoEnvio = 115000;

struct ChaveExigibilidade {
    qint64 numeroLancamento = 0;
    qint64 codigoOrgao = 0;
    bool operator==(const ChaveExigibilidade &) const = default;
};

// One exigibilidade that can be sent (it has at least one payment document), as listed.
struct EntradaEnvio {
    ChaveExigibilidade chave;
    QString nomeOrgao, semestre, exercicio, fonteRecurso, numeroContrato;
};

// The source of funds as the send list shows it: "Vinculado" or "Não Vinculado ".
QString fonteNaLista(const QString &fonteRecurso);

// The exigibilidades with payment documents, in the Brazilian order of their bodies' names.
QVector<EntradaEnvio> entradasParaEnvio(store::Banco &principal);

struct ResultadoEnvio {
    QString arquivo;            // the file written in the chosen folder
    int orgaos = 0, exigibilidades = 0;
    qint64 documentos = 0;
    int erroCompactacao = 0;    // a failure of the compaction not passed over (0: none)
    QString assinatura;         // the signature written beside the file; empty when not signed
    Assinante assinante;
};

// Writes the send file of `escolhidas` (in that order) into `pastaDestino`, replacing an
// earlier one only once the new one is whole. Each body is written once, with a null
// "Unidade Gestora" as empty text; FonteRecurso is cut to 14 characters; every other value is
// copied as stored. Failures raise store::ErroBanco with the system's numbers; nothing is then
// written in `pastaDestino`. A failed compaction does not stop the send: its number is
// returned and the file is delivered uncompacted.
// With `certificado`, the finished file is signed and "PrvEnvio.ZAR.p7s" written beside it:
// both files are put in place together, or neither (FalhaAssinatura when the signature cannot
// be made). Without it, a signature left by an earlier send is removed, since it no longer
// matches the file.
ResultadoEnvio gravaEnvio(store::Banco &principal, const QVector<ChaveExigibilidade> &escolhidas,
                          const QString &pastaDestino, const Certificado *certificado = nullptr);

// The message of a failed send, by error number; `unidadeDestino` is the destination's drive.
QString mensagemDaFalhaEnvio(int numero, const QString &unidadeDestino);

// Whether the program's folder holds the empty send database delivered with the program.
bool modeloEnvioPresente();
bool trabalhoEnvioPresente();

} // namespace troca
