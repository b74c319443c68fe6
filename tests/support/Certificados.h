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
        OutroCnpj,       // "CAMARA DE TESTE", CNPJ 11.444.777/0001-61, from the trusted root
        SemCnpj,         // "JOAO DA SILVA", no CNPJ field, from the trusted root
        Desconhecido,    // CNPJ 11.222.333/0001-81 again, from an authority the court does not trust
        Vencido,         // CNPJ 11.222.333/0001-81, from the trusted root, expired yesterday
        SemChave,        // the valid certificate without its private key
        Legado,          // the valid certificate and key, encrypted as older tools export them (RC2, 3DES)
        Quantos
    };
    static inline const QByteArray Senha = QByteArrayLiteral("s3nh@-do-CERTIFICADO");

    explicit Certificados(const QString &pasta);
    ~Certificados();

    QString pfx(Tipo t) const;
    // The folder holding the trusted root (PEM), as a court installs it.
    QString confiaveis() const;
    // A detached signature of `arquivo` made by `t`'s key with OpenSSL alone, without the
    // program's checks (an expired certificate signs all the same).
    QByteArray assinaDireto(Tipo t, const QString &arquivo) const;

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
    QString pasta_;
};

} // namespace teste
