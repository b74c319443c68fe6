#pragma once
// Certificates made at test time with OpenSSL, never real keys: a court's trusted root with an
// intermediate authority, the certificates a body may hold, and one authority nobody trusts.
#include <QByteArray>
#include <QString>

#include <memory>

namespace teste {

class Certificados {
public:
    // The .pfx files written in the folder given, all with the password Senha.
    enum Tipo {
        Valido,          // "PREFEITURA DE TESTE", CNPJ 11.222.333/0001-81, from the trusted root
        OutroCnpj,       // "CAMARA DE TESTE", CNPJ 11.444.777/0001-61, extended key usage for client
                         // authentication and e-mail protection, from the trusted root
        SemCnpj,         // "JOAO DA SILVA", no CNPJ field, from the trusted root
        Desconhecido,    // CNPJ 11.222.333/0001-81 again, from an authority the court does not trust
        Vencido,         // CNPJ 11.222.333/0001-81, from the trusted root, expired yesterday
        SemChave,        // the valid certificate without its private key
        Legado,          // the valid certificate and key, encrypted as older tools export them (RC2, 3DES)
        // Certificates a court must refuse, all from the trusted root:
        Rsa1024,         // CNPJ 11.222.333/0001-81 with an RSA key of 1024 bits
        Sha1,            // CNPJ 11.222.333/0001-81, the certificate signed with SHA-1
        SoCifra,         // CNPJ 11.222.333/0001-81, key usage keyEncipherment only
        Servidor,        // CNPJ 11.222.333/0001-81, extended key usage serverAuth only
        Autoridade,      // CNPJ 11.222.333/0001-81 on an authority's certificate (CA:TRUE)
        // Names and fields that try to pass for another, from the trusted root:
        NomeFalso,       // CN "PREFEITURA A - CNPJ 11.222.333/0001-81", no CNPJ field
        NomeComQuebra,   // CN with a line break and a forged "Assinado por:" line, CNPJ 22.555.888/0001-61
        NomeInvertido,   // CN with a right-to-left override and a tag character, CNPJ 33.666.999/0001-61
        CnpjErrado,      // a CNPJ field whose check digits are wrong (11222333000182)
        DoisCnpj,        // two CNPJ fields (11.444.777/0001-61, then 11.222.333/0001-81)
        Cnpj13,          // a CNPJ field of 13 digits
        DeAcDeServidor,  // CNPJ 11.222.333/0001-81, issued by an intermediate authority for web servers only
        Quantos
    };
    static constexpr long SemHora = -1000000000L;
    static inline const QByteArray Senha = QByteArrayLiteral("s3nh@-do-CERTIFICADO");

    explicit Certificados(const QString &pasta);
    ~Certificados();

    QString pfx(Tipo t) const;
    // The folder holding the trusted root (PEM), as a court installs it.
    QString confiaveis() const;
    // A detached signature of `arquivo` made by `t`'s key with OpenSSL alone, without the
    // program's checks (an expired certificate signs all the same). `horaDaAssinatura`, when
    // not zero, is the signing time written among the signed attributes, in seconds from now;
    // SemHora signs with no signed attributes at all (no signing time).
    QByteArray assinaDireto(Tipo t, const QString &arquivo, long horaDaAssinatura = 0) const;
    // A valid certificate like Valido's (same issuer) for another body: CNPJ `cnpj` (14 digits
    // with their check digits) and name `nome`, its .pfx written beside the others (password
    // Senha). Its path.
    QString pfxDoCnpj(const QString &cnpj, const QString &nome) const;
    // The 14 digits of a CNPJ made of `base` (12 digits), with its check digits.
    static QString cnpjCom(const QString &base);

    // The certificate of `t` (DER), as a court receives it to block it.
    QByteArray certificadoDer(Tipo t) const;

    // The authorities' revocation lists, as a court keeps them in its folder (listas()): the
    // root's (PEM) and the intermediate authority's (DER), revoking the certificates of
    // `revogados`. `proximaAtualizacao` is the lists' next update, in seconds from now (a
    // negative one is a list past it). `soDaRaiz` leaves the intermediate's list out.
    void escreveListas(std::initializer_list<Tipo> revogados, long proximaAtualizacao = 7 * 24 * 3600,
                       bool soDaRaiz = false) const;
    QString listas() const;

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
    QString pasta_;
};

} // namespace teste
