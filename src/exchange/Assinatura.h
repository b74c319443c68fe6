#pragma once
// The digital signature of a send file. A body signs its "PrvEnvio.ZAR" with its certificate
// (a PKCS#12 ".pfx" file and its password) and delivers "PrvEnvio.ZAR.p7s" beside it: a CMS
// detached signature in DER, SHA-256, carrying the signer's certificate and its chain. The
// court checks it against the exact bytes received, against the authorities it trusts and
// against the certificate's validity, before it writes anything. The send file keeps its
// format: a court that does not look for the signature receives it as before.
// The cryptography is OpenSSL's (CMS, PKCS#12, X.509); nothing of it is written here.
#include "store/Arquivos.h"
#include "store/Banco.h"
#include "store/Segredos.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace troca {

// The signature's file beside a send file: its name followed by this.
inline const QString ExtensaoAssinatura = QStringLiteral(".p7s");

// Who signed, and the proof of it the court keeps. The texts come from the certificate, with
// control and direction characters taken out: a name never forges a line of the receipt.
struct Assinante {
    QString nome;        // the subject's common name
    // The 14 digits of ICP-Brasil's CNPJ field (OID 2.16.76.1.3.3, among the alternative
    // names), when the certificate has exactly one such field of 14 digits whose check digits
    // are right; empty otherwise ("sem CNPJ"). Never read from the name.
    QString cnpj;
    QString serie;       // the certificate's serial number, in hexadecimal
    QString emissor;     // the issuer's distinguished name, on one line
    QString impressao;   // SHA-256 of the certificate (DER), in lower-case hexadecimal
    QDateTime validoDesde, validoAte;   // the certificate's validity (UTC)
    QDateTime assinadoEm;    // the signing time among the signed attributes (UTC); invalid when none
    QDateTime conferidoEm;   // when the court checked the signature (UTC)
    // For every certificate of the checked chain, the signer's first: its fingerprint and the
    // SHA-256 of its signed content (impressaoDoConteudo).
    QStringList cadeia;

    // "CNPJ do certificado: 12.345.678/0001-95", or "sem CNPJ".
    QString linhaDoCnpj() const;
    // The signer as the sender sees it: the name, then the CNPJ line.
    QStringList linhas() const;
    // The signer with the proof, as the receipt and `receber` print it: the lines above, the
    // certificate's serial, issuer, validity and fingerprint, and both times.
    QStringList linhasDaProva() const;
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
        CertificadoFraco,      // a key or a signature algorithm below the security level
        FinalidadeErrada,      // an authority's certificate, or one not made for signing
        Revogado,              // on an authority's revocation list, or blocked by the court
        ListaDeRevogacao,      // a revocation list missing, past its next update, or unreadable
        SemCnpj,               // the court binds files to bodies and the certificate has no CNPJ
        AssinanteNaoRegistrado,// no body, or more than one, recorded for the signer's CNPJ
        MaisAntigo,            // signed before the data the court holds
        Configuracao,          // a setting of [Assinatura] that cannot be read
    };
    FalhaAssinatura(Motivo motivo, const QString &texto);
    Motivo motivo() const { return motivo_; }
    QString texto() const { return texto_; }

private:
    Motivo motivo_;
    QString texto_;
};

// A certificate's password, held in one buffer of its own that is never copied and is wiped
// when it goes, whatever the path out. While any is held the process makes no core dump (and
// no other process of the user may read its memory).
class Senha {
public:
    static constexpr int Maximo = 1023;   // bytes; a longer password is cut, never reallocated
    Senha();
    ~Senha();
    Senha(const Senha &) = delete;
    Senha &operator=(const Senha &) = delete;

    void acrescenta(char c);
    // The text typed in a window, as UTF-8; the text's own characters are wiped in place
    // (every copy sharing them with it: the field the user typed in, too).
    void tomaDe(const QString &texto);
    // The environment variable `nome`, its bytes wiped in the environment and the variable
    // removed. False when it is not set.
    bool tomaDoAmbiente(const char *nome);
    const char *dados() const { return dados_; }   // NUL-terminated
    int tamanho() const { return tamanho_; }

private:
    store::GuardaSegredo guarda_;   // what OpenSSL frees meanwhile is wiped
    char dados_[Maximo + 1] = {};
    int tamanho_ = 0;
};

// A body's certificate with its private key, read from a .pfx file. The password is used
// only while the file is read.
class Certificado {
public:
    // Reads `pfx` with `senha`; refuses a wrong password, a file without a private key, a
    // certificate that is not valid today, and a weak key or signature (FalhaAssinatura).
    static Certificado carrega(const QString &pfx, const Senha &senha);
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

struct ConfiguracaoAssinatura;

// Checks `assinatura` (the .p7s bytes) over the bytes of `arquivo`: the signature itself, the
// signer's chain up to a certificate of the trusted folder (PEM files), the signer's validity
// today, its purpose (no authority; digital signature or non-repudiation; an extended key
// usage, when there is one, for e-mail protection or client authentication), the strength of
// every key and signature of the chain (RSA of 2048 bits or more, no MD5 or SHA-1), and, when
// the court keeps a folder of revocation lists, every certificate of the chain against its
// authority's current list. Gives the signer with the proof, or raises FalhaAssinatura.
Assinante verificaAssinatura(const QString &arquivo, const QByteArray &assinatura,
                             const ConfiguracaoAssinatura &configuracao);

// The signature's file beside `arquivo` ("PrvEnvio.ZAR.p7s" in any letter case); empty when
// there is none.
QString arquivoDeAssinatura(const QString &arquivo);

// The same, over the bytes of the file open as `descritor`, from its start.
Assinante verificaAssinatura(int descritor, const QByteArray &assinatura, const ConfiguracaoAssinatura &configuracao);

// A send file from outside and the signature beside it, each opened once: the reception reads
// nothing of them by name again.
struct EnvioDeFora {
    store::ArquivoDeFora arquivo;
    QString nomeAssinatura;   // the signature beside it ("<nome>.p7s", any letter case); empty when none
    std::optional<store::ArquivoDeFora> assinatura;   // opened; none when missing or no regular file
    // The file's key, derived beforehand (a batch derives the next file's while it writes
    // this one); the reception uses it only when its copy has the same salt.
    std::optional<store::ChaveDerivada> chave;
    // The file as the user names it, or beneath a batch's folder (no link on the way).
    static EnvioDeFora abre(const QString &caminho);
    static EnvioDeFora abreNaPasta(const store::PastaDeFora &pasta, const QString &relativo);
    // The same files under second descriptors, for a new attempt at the same reception.
    EnvioDeFora duplica() const;
};

// What the court's check of a received file found.
struct AssinaturaConferida {
    std::optional<Assinante> assinante;   // the signer, when signed and checked
    QByteArray assinatura;                // the .p7s bytes checked
    QString aviso;   // a signed file taken as unsigned (no trusted authority installed), said why
};

// The court's check of a received file: the signature beside `envio`, over the bytes of its
// private copy open as `copia` (made from the file's own descriptor). A signed file is checked
// whole; an unsigned one passes only when the court does not require signatures. A court
// without trusted authorities refuses a signed file when it requires signatures, and otherwise
// takes it as unsigned, with a warning. FalhaAssinatura for every refusal (and for a signature
// file that is a link, a folder or too large).
AssinaturaConferida verificaAssinaturaAoLado(const EnvioDeFora &envio, int copia,
                                             const ConfiguracaoAssinatura &configuracao);

// The settings of signatures in Pravel.ini ([Assinatura]); paths relative to the program's folder.
struct ConfiguracaoAssinatura {
    QString certificado;            // Certificado: the body's .pfx (empty: sends are not signed)
    QString autoridadesConfiaveis;  // AutoridadesConfiaveis: the court's folder of trusted PEM files
    QString listasDeRevogacao;      // ListasDeRevogacao: the authorities' CRLs (DER or PEM); none when empty
    // ExigirAssinatura: the court receives only signed files, each from the body recorded for
    // the signer's CNPJ. Yes: sim, s, 1 (verdadeiro, true, yes, on); no: não, nao, n, 0 (falso,
    // false, no, off) or nothing.
    bool exigirAssinatura = false;
    // A setting that cannot be read (ExigirAssinatura not a yes or a no), in the user's words:
    // the court receives nothing until it is mended.
    QString erro;
};
ConfiguracaoAssinatura configuracaoAssinatura();
// Raises FalhaAssinatura (Configuracao) when `c` holds a setting that cannot be read.
void exigeConfiguracaoLegivel(const ConfiguracaoAssinatura &c);

// SHA-256 of the certificate in `bytes` (PEM or DER), in lower-case hexadecimal; empty when
// the bytes hold no certificate.
QString impressaoDoCertificado(const QByteArray &bytes);
// SHA-256 of the certificate's signed content (TBSCertificate, DER), in the same form: what
// every encoding of the certificate shares (an ECDSA authority's signature has two).
QString impressaoDoConteudo(const QByteArray &bytes);

} // namespace troca
