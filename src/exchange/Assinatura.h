#pragma once
// The digital signature of a send file. A body signs its "PrvEnvio.ZAR" with its certificate
// (a PKCS#12 ".pfx" file and its password) and delivers "PrvEnvio.ZAR.p7s" beside it: a CMS
// detached signature in DER, SHA-256, carrying the signer's certificate and its chain. The
// court checks it against the exact bytes received, against the authorities it trusts and
// against the certificate's validity, before it writes anything. The send file keeps its
// format: a court that does not look for the signature receives it as before.
// The cryptography is OpenSSL's (CMS, PKCS#12, X.509); nothing of it is written here.
#include "store/Arquivos.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace troca {

// The signature's file beside a send file: its name followed by this.
inline const QString ExtensaoAssinatura = QStringLiteral(".p7s");

// Who signed: the certificate's subject common name and, when the certificate carries
// ICP-Brasil's CNPJ field (OID 2.16.76.1.3.3), the CNPJ's 14 digits.
struct Assinante {
    QString nome;
    QString cnpj;
    // "NOME - CNPJ 12.345.678/0001-95", or only the name without a CNPJ.
    QString descricao() const;
};

// Why a certificate cannot sign, or why a signature is refused; `texto` is the message for
// the user, in Portuguese.
class FalhaAssinatura : public std::runtime_error {
public:
    enum class Motivo {
        CertificadoIlegivel,   // no such file, not a .pfx
        SenhaIncorreta,
        SemChavePrivada,
        CertificadoVencido,    // expired or not yet valid
        AssinaturaIlegivel,    // the .p7s is not a signature
        ArquivoAlterado,       // the signature does not match the bytes received
        AutoridadeDesconhecida,
        CertificadoRecusado,   // any other fault of the signer's chain
        SemAssinatura,         // the court requires one and there is none
        OutroAssinante,        // signed by another CNPJ than the one recorded for the body
    };
    FalhaAssinatura(Motivo motivo, const QString &texto);
    Motivo motivo() const { return motivo_; }
    QString texto() const { return texto_; }

private:
    Motivo motivo_;
    QString texto_;
};

// A body's certificate with its private key, read from a .pfx file. The password is used
// only while the file is read, and its bytes are wiped then.
class Certificado {
public:
    // Reads `pfx` with `senha`; refuses a wrong password, a file without a private key and a
    // certificate that is not valid today (FalhaAssinatura).
    static Certificado carrega(const QString &pfx, QByteArray senha);
    ~Certificado();
    Certificado(Certificado &&) noexcept;
    Certificado &operator=(Certificado &&) noexcept;

    Assinante assinante() const;
    // The detached signature (DER) of the bytes of `arquivo`, read as a stream.
    QByteArray assina(const QString &arquivo) const;

private:
    struct Dados;
    explicit Certificado(std::unique_ptr<Dados> d);
    std::unique_ptr<Dados> d_;
};

// Checks `assinatura` (the .p7s bytes) over the bytes of `arquivo`: the signature itself, the
// signer's chain up to a certificate of `pastaAutoridades` (PEM files) and the signer's
// validity today. Gives the signer, or raises FalhaAssinatura with the reason.
Assinante verificaAssinatura(const QString &arquivo, const QByteArray &assinatura, const QString &pastaAutoridades);

// The signature's file beside `arquivo` ("PrvEnvio.ZAR.p7s" in any letter case); empty when
// there is none.
QString arquivoDeAssinatura(const QString &arquivo);

// The same, over the bytes of the file open as `descritor`, from its start.
Assinante verificaAssinatura(int descritor, const QByteArray &assinatura, const QString &pastaAutoridades);

// A send file from outside and the signature beside it, each opened once: the reception reads
// nothing of them by name again.
struct EnvioDeFora {
    store::ArquivoDeFora arquivo;
    QString nomeAssinatura;   // the signature beside it ("<nome>.p7s", any letter case); empty when none
    std::optional<store::ArquivoDeFora> assinatura;   // opened; none when missing or no regular file
    // The file as the user names it, or beneath a batch's folder (no link on the way).
    static EnvioDeFora abre(const QString &caminho);
    static EnvioDeFora abreNaPasta(const store::PastaDeFora &pasta, const QString &relativo);
};

struct ConfiguracaoAssinatura;
// The court's check of a received file: the signature beside `envio`, over the bytes of its
// private copy open as `copia` (made from the file's own descriptor). The signer when signed;
// nothing when unsigned and the court does not require signatures; FalhaAssinatura otherwise
// (and for a signature file that is a link, a folder or too large).
std::optional<Assinante> verificaAssinaturaAoLado(const EnvioDeFora &envio, int copia,
                                                  const ConfiguracaoAssinatura &configuracao);

// The settings of signatures in Pravel.ini ([Assinatura]); paths relative to the program's folder.
struct ConfiguracaoAssinatura {
    QString certificado;            // Certificado: the body's .pfx (empty: sends are not signed)
    QString autoridadesConfiaveis;  // AutoridadesConfiaveis: the court's folder of trusted PEM files
    bool exigirAssinatura = false;  // ExigirAssinatura: the court refuses unsigned files unless it is
                                    // empty or a plain no (nao, não, n, 0, false, no, falso, off)
};
ConfiguracaoAssinatura configuracaoAssinatura();

} // namespace troca
