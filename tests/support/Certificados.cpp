#include "Certificados.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace teste {

namespace {

constexpr long Dia = 24 * 60 * 60;

void exige(bool ok, const char *o_que)
{
    if (!ok) {
        char texto[256];
        ERR_error_string_n(ERR_get_error(), texto, sizeof texto);
        throw std::runtime_error(std::string(o_que) + ": " + texto);
    }
}

EVP_PKEY *novaChave()
{
    EVP_PKEY *k = EVP_RSA_gen(2048);
    exige(k != nullptr, "chave");
    return k;
}

void extensao(X509 *c, X509 *emissor, int nid, const char *valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emissor ? emissor : c, c, nullptr, nullptr, 0);
    X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    exige(e != nullptr, "extensão");
    X509_add_ext(c, e, -1);
    X509_EXTENSION_free(e);
}

// A certificate of `chave` named `nome`, signed by `emissor` (itself when null), valid from
// `desde` to `ate` seconds from now.
X509 *certificado(EVP_PKEY *chave, const QString &nome, X509 *emissor, EVP_PKEY *chaveEmissor, long desde, long ate,
                  bool autoridade, const char *cnpj)
{
    static long serie = 1;
    X509 *c = X509_new();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serie++);
    X509_gmtime_adj(X509_getm_notBefore(c), desde);
    X509_gmtime_adj(X509_getm_notAfter(c), ate);
    X509_set_pubkey(c, chave);
    X509_NAME *n = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(n, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(n, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("ICP-Teste"), -1, -1, 0);
    const QByteArray cn = nome.toUtf8();
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1,
                               -1, 0);
    X509_set_issuer_name(c, emissor ? X509_get_subject_name(emissor) : n);
    extensao(c, emissor, NID_basic_constraints, autoridade ? "critical,CA:TRUE" : "critical,CA:FALSE");
    extensao(c, emissor, NID_key_usage,
             autoridade ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,nonRepudiation");
    if (cnpj) {
        // ICP-Brasil's CNPJ field, among the alternative names.
        const QByteArray san = QByteArrayLiteral("otherName:2.16.76.1.3.3;OCTETSTRING:") + cnpj;
        extensao(c, emissor, NID_subject_alt_name, san.constData());
    }
    exige(X509_sign(c, chaveEmissor ? chaveEmissor : chave, EVP_sha256()) > 0, "assinatura do certificado");
    return c;
}

void grava(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("não foi possível gravar " + caminho.toStdString());
}

QByteArray bytesDe(BIO *bio)
{
    char *p = nullptr;
    const long n = BIO_get_mem_data(bio, &p);
    return QByteArray(p, int(n));
}

} // namespace

struct Certificados::Dados {
    EVP_PKEY *raiz = nullptr, *intermediaria = nullptr, *estranha = nullptr;
    X509 *certRaiz = nullptr, *certIntermediaria = nullptr, *certEstranha = nullptr;
    std::array<EVP_PKEY *, Quantos> chaves{};
    std::array<X509 *, Quantos> certs{};
    ~Dados()
    {
        for (EVP_PKEY *k : {raiz, intermediaria, estranha})
            EVP_PKEY_free(k);
        for (X509 *c : {certRaiz, certIntermediaria, certEstranha})
            X509_free(c);
        for (EVP_PKEY *k : chaves)
            EVP_PKEY_free(k);
        for (X509 *c : certs)
            X509_free(c);
    }
};

Certificados::Certificados(const QString &pasta) : d_(std::make_unique<Dados>()), pasta_(pasta)
{
    Dados &d = *d_;
    d.raiz = novaChave();
    d.certRaiz = certificado(d.raiz, "AC RAIZ DE TESTE", nullptr, nullptr, -Dia, 3650 * Dia, true, nullptr);
    d.intermediaria = novaChave();
    d.certIntermediaria = certificado(d.intermediaria, "AC INTERMEDIARIA DE TESTE", d.certRaiz, d.raiz, -Dia,
                                      1000 * Dia, true, nullptr);
    d.estranha = novaChave();
    d.certEstranha = certificado(d.estranha, "AC RAIZ DE TESTE", nullptr, nullptr, -Dia, 3650 * Dia, true, nullptr);

    struct Pedido {
        Tipo tipo;
        const char *nome;
        const char *cnpj;
        bool estranha;
        long desde, ate;
    };
    const Pedido pedidos[] = {
        {Valido, "PREFEITURA DE TESTE:11222333000181", "11222333000181", false, -Dia, 365 * Dia},
        {OutroCnpj, "CAMARA DE TESTE:11444777000161", "11444777000161", false, -Dia, 365 * Dia},
        {SemCnpj, "JOÃO DA SILVA", nullptr, false, -Dia, 365 * Dia},
        {Desconhecido, "PREFEITURA DE TESTE:11222333000181", "11222333000181", true, -Dia, 365 * Dia},
        {Vencido, "PREFEITURA DE TESTE:11222333000181", "11222333000181", false, -400 * Dia, -Dia},
    };
    for (const Pedido &p : pedidos) {
        d.chaves[p.tipo] = novaChave();
        d.certs[p.tipo] = certificado(d.chaves[p.tipo], QString::fromUtf8(p.nome),
                                      p.estranha ? d.certEstranha : d.certIntermediaria,
                                      p.estranha ? d.estranha : d.intermediaria, p.desde, p.ate, false, p.cnpj);
    }
    for (Tipo t : {SemChave, Legado}) {
        X509_up_ref(d.certs[Valido]);
        d.certs[t] = d.certs[Valido];
    }
    EVP_PKEY_up_ref(d.chaves[Valido]);
    d.chaves[Legado] = d.chaves[Valido];
    // RC2 lives in OpenSSL 3's legacy provider (the default one stays available).
    OSSL_PROVIDER_try_load(nullptr, "legacy", 1);

    for (int t = 0; t < Quantos; ++t) {
        // The chain travels in the .pfx, as an authority delivers it.
        STACK_OF(X509) *cadeia = sk_X509_new_null();
        sk_X509_push(cadeia, t == Desconhecido ? d.certEstranha : d.certIntermediaria);
        const bool legado = t == Legado;
        PKCS12 *p12 = PKCS12_create(Senha.constData(), "teste", t == SemChave ? nullptr : d.chaves[t], d.certs[t],
                                    t == SemChave ? nullptr : cadeia,
                                    legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0,
                                    legado ? NID_pbe_WithSHA1And40BitRC2_CBC : 0, 0, legado ? 1 : 0, 0);
        sk_X509_free(cadeia);
        exige(p12 != nullptr, "pfx");
        BIO *b = BIO_new(BIO_s_mem());
        i2d_PKCS12_bio(b, p12);
        grava(pfx(Tipo(t)), bytesDe(b));
        BIO_free(b);
        PKCS12_free(p12);
    }
    QDir(pasta_).mkpath(QStringLiteral("confiaveis"));
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, d.certRaiz);
    grava(QDir(confiaveis()).filePath(QStringLiteral("ac-raiz-de-teste.pem")), bytesDe(b));
    BIO_free(b);
}

Certificados::~Certificados() = default;

QString Certificados::pfx(Tipo t) const
{
    static const char *const nomes[] = {"valido", "outro-cnpj", "sem-cnpj", "desconhecido", "vencido", "sem-chave",
                                        "legado"};
    return QDir(pasta_).filePath(QString::fromLatin1(nomes[t]) + QStringLiteral(".pfx"));
}

QString Certificados::confiaveis() const
{
    return QDir(pasta_).filePath(QStringLiteral("confiaveis"));
}

QByteArray Certificados::assinaDireto(Tipo t, const QString &arquivo) const
{
    BIO *dados = BIO_new_file(QFile::encodeName(arquivo).constData(), "rb");
    STACK_OF(X509) *cadeia = sk_X509_new_null();
    sk_X509_push(cadeia, t == Desconhecido ? d_->certEstranha : d_->certIntermediaria);
    CMS_ContentInfo *cms = CMS_sign(d_->certs[t], d_->chaves[t], cadeia, dados, CMS_DETACHED | CMS_BINARY);
    sk_X509_free(cadeia);
    BIO_free(dados);
    exige(cms != nullptr, "assinatura");
    BIO *b = BIO_new(BIO_s_mem());
    i2d_CMS_bio(b, cms);
    const QByteArray r = bytesDe(b);
    BIO_free(b);
    CMS_ContentInfo_free(cms);
    return r;
}

} // namespace teste
