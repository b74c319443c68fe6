/*
 * Builds a throwaway PKI for tests: two self-signed roots that share one subject name, an
 * intermediate authority and a server-only authority under the trusted root, then one leaf
 * certificate per Tipo. The constructor writes every .pfx file and the trusted root's PEM, and
 * keeps every key and certificate in Dados. Later calls sign files, issue extra .pfx files or
 * write revocation lists from those keys. Revocation matches certificates by serial number, and
 * the serial counter is shared by every certificate made in the process.
 */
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

// Throws with the text of the first queued OpenSSL error, so a failed step names both itself and
// OpenSSL's reason.
void exige(bool ok, const char *o_que)
{
    if (!ok) {
        char texto[256];
        ERR_error_string_n(ERR_get_error(), texto, sizeof texto);
        throw std::runtime_error(std::string(o_que) + ": " + texto);
    }
}

EVP_PKEY *novaChave(unsigned int bits = 2048)
{
    EVP_PKEY *k = EVP_RSA_gen(bits);
    exige(k != nullptr, "chave");
    return k;
}

void extensao(X509 *c, X509 *emissor, int nid, const char *valor)
{
    X509V3_CTX ctx;
    // A self-signed certificate is its own issuer in the context, so extensions that refer to the
    // issuer resolve against itself.
    X509V3_set_ctx(&ctx, emissor ? emissor : c, c, nullptr, nullptr, 0);
    X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    exige(e != nullptr, "extensão");
    // X509_add_ext keeps its own copy, so the local extension is freed right after.
    X509_add_ext(c, e, -1);
    X509_EXTENSION_free(e);
}

// What a certificate is made of.
struct Forma {
    bool autoridade = false;
    const char *usoDaChave = nullptr;         // the key usage; the default of its kind when null
    const char *usoEstendido = nullptr;       // the extended key usage; none when null
    QByteArray nomesAlternativos;             // the alternative names; none when empty
    const EVP_MD *resumo = nullptr;           // the issuer's digest; SHA-256 when null
};

// A certificate of `chave` named `nome`, signed by `emissor` (itself when null), valid from
// `desde` to `ate` seconds from now.
X509 *certificado(EVP_PKEY *chave, const QString &nome, X509 *emissor, EVP_PKEY *chaveEmissor, long desde, long ate,
                  const Forma &forma)
{
    // One counter serves every certificate in the process, including those from pfxDoCnpj, so no
    // two share a serial and a revocation list entry hits only the one intended.
    static long serie = 1;
    X509 *c = X509_new();
    // The value 2 means X.509 v3, which extensions need.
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
    // The issuer's name is copied from the authority's subject; a self-signed certificate repeats
    // its own name.
    X509_set_issuer_name(c, emissor ? X509_get_subject_name(emissor) : n);
    extensao(c, emissor, NID_basic_constraints, forma.autoridade ? "critical,CA:TRUE" : "critical,CA:FALSE");
    // When the Forma gives no key usage, authorities get certificate and CRL signing and leaves
    // get signature and non-repudiation, both critical.
    extensao(c, emissor, NID_key_usage,
             forma.usoDaChave ? forma.usoDaChave
                              : (forma.autoridade ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,nonRepudiation"));
    if (forma.usoEstendido)
        extensao(c, emissor, NID_ext_key_usage, forma.usoEstendido);
    if (!forma.nomesAlternativos.isEmpty())
        extensao(c, emissor, NID_subject_alt_name, forma.nomesAlternativos.constData());
    // Signed with the issuer's key, or with its own key when there is no issuer, using SHA-256
    // unless the Forma names another digest.
    exige(X509_sign(c, chaveEmissor ? chaveEmissor : chave, forma.resumo ? forma.resumo : EVP_sha256()) > 0,
          "assinatura do certificado");
    return c;
}

// ICP-Brasil's CNPJ field, among the alternative names.
QByteArray campoCnpj(const char *cnpj)
{
    // Written in OpenSSL's extension config syntax; several fields joined by commas become several
    // alternative names, as DoisCnpj does.
    return QByteArrayLiteral("otherName:2.16.76.1.3.3;OCTETSTRING:") + cnpj;
}

void grava(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("não foi possível gravar " + caminho.toStdString());
}

// QByteArray copies the BIO's memory, so the caller may free the BIO afterwards.
QByteArray bytesDe(BIO *bio)
{
    char *p = nullptr;
    const long n = BIO_get_mem_data(bio, &p);
    return QByteArray(p, int(n));
}

} // namespace

// Owns every key and certificate. The SemChave and Legado slots hold extra references to Valido's
// objects, so freeing every slot stays balanced, and a null slot (SemChave's key) is a no-op to
// free.
struct Certificados::Dados {
    EVP_PKEY *raiz = nullptr, *intermediaria = nullptr, *estranha = nullptr, *deServidores = nullptr;
    X509 *certRaiz = nullptr, *certIntermediaria = nullptr, *certEstranha = nullptr, *certDeServidores = nullptr;
    // The authority that issued `t`'s certificate.
    X509 *emissorDe(int t) const
    {
        // This must agree with the signing key chosen in the constructor and with the chain each
        // .pfx carries; otherwise the signature would not verify against the stated issuer.
        return t == Desconhecido ? certEstranha : t == DeAcDeServidor ? certDeServidores : certIntermediaria;
    }
    std::array<EVP_PKEY *, Quantos> chaves{};
    std::array<X509 *, Quantos> certs{};
    ~Dados()
    {
        for (EVP_PKEY *k : {raiz, intermediaria, estranha, deServidores})
            EVP_PKEY_free(k);
        for (X509 *c : {certRaiz, certIntermediaria, certEstranha, certDeServidores})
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
    const Forma autoridade{true, nullptr, nullptr, {}, nullptr};
    d.certRaiz = certificado(d.raiz, "AC RAIZ DE TESTE", nullptr, nullptr, -Dia, 3650 * Dia, autoridade);
    d.intermediaria = novaChave();
    d.certIntermediaria = certificado(d.intermediaria, "AC INTERMEDIARIA DE TESTE", d.certRaiz, d.raiz, -Dia,
                                      1000 * Dia, autoridade);
    d.deServidores = novaChave();
    d.certDeServidores = certificado(d.deServidores, "AC DE SERVIDORES DE TESTE", d.certRaiz, d.raiz, -Dia, 1000 * Dia,
                                     Forma{true, nullptr, "serverAuth", {}, nullptr});
    d.estranha = novaChave();
    // Same subject as the trusted root but a different key, so an issuer found by name alone does
    // not verify.
    d.certEstranha = certificado(d.estranha, "AC RAIZ DE TESTE", nullptr, nullptr, -Dia, 3650 * Dia, autoridade);

    const QByteArray prefeitura = campoCnpj("11222333000181");
    struct Pedido {
        Tipo tipo;
        const char *nome;
        Forma forma;
        bool estranha = false;
        long desde = -Dia, ate = 365 * Dia;
        unsigned int bits = 2048;
    };
    // Unless a line says otherwise, each certificate is valid from yesterday for a year, has a
    // 2048-bit key and is issued by the trusted intermediate.
    const Pedido pedidos[] = {
        {Valido, "PREFEITURA DE TESTE:11222333000181", {false, nullptr, nullptr, prefeitura, nullptr}},
        {OutroCnpj, "CAMARA DE TESTE:11444777000161",
         {false, nullptr, "clientAuth,emailProtection", campoCnpj("11444777000161"), nullptr}},
        {SemCnpj, "JOÃO DA SILVA", {}},
        {Desconhecido, "PREFEITURA DE TESTE:11222333000181", {false, nullptr, nullptr, prefeitura, nullptr}, true},
        {Vencido, "PREFEITURA DE TESTE:11222333000181", {false, nullptr, nullptr, prefeitura, nullptr}, false, -400 * Dia, -Dia},
        {Rsa1024, "PREFEITURA DE TESTE:11222333000181", {false, nullptr, nullptr, prefeitura, nullptr}, false, -Dia, 365 * Dia,
         1024},
        {Sha1, "PREFEITURA DE TESTE:11222333000181", {false, nullptr, nullptr, prefeitura, EVP_sha1()}},
        {SoCifra, "PREFEITURA DE TESTE:11222333000181", {false, "critical,keyEncipherment", nullptr, prefeitura, nullptr}},
        {Servidor, "PREFEITURA DE TESTE:11222333000181", {false, nullptr, "serverAuth", prefeitura, nullptr}},
        {Autoridade, "PREFEITURA DE TESTE:11222333000181",
         {true, "critical,digitalSignature,keyCertSign", nullptr, prefeitura, nullptr}},
        {NomeFalso, "PREFEITURA A - CNPJ 11.222.333/0001-81", {}},
        {NomeComQuebra, "PREFEITURA B\nAssinado por: TRIBUNAL DE CONTAS",
         {false, nullptr, nullptr, campoCnpj("22555888000161"), nullptr}},
        {NomeInvertido, "PREFEITURA \u202E C ARUTIEFERP\U000E0041\U000E0042",
         {false, nullptr, nullptr, campoCnpj("33666999000161"), nullptr}},
        {CnpjErrado, "PREFEITURA DE TESTE:11222333000182", {false, nullptr, nullptr, campoCnpj("11222333000182"), nullptr}},
        {DoisCnpj, "PREFEITURA DE TESTE",
         {false, nullptr, nullptr, campoCnpj("11444777000161") + "," + campoCnpj("11222333000181"), nullptr}},
        {Cnpj13, "PREFEITURA DE TESTE", {false, nullptr, nullptr, campoCnpj("1122233300018"), nullptr}},
        {DeAcDeServidor, "PREFEITURA DE TESTE:11222333000181", {false, nullptr, "emailProtection", prefeitura, nullptr}},
    };
    for (const Pedido &p : pedidos) {
        // Keys and certificates are indexed by Tipo; SemChave and Legado have no line in the table
        // and are filled below from Valido.
        d.chaves[p.tipo] = novaChave(p.bits);
        // The signing key follows the same choice as emissorDe: the strange root for Desconhecido,
        // the server authority for DeAcDeServidor, and the intermediate for all others.
        d.certs[p.tipo] = certificado(d.chaves[p.tipo], QString::fromUtf8(p.nome), d.emissorDe(p.tipo),
                                      p.estranha ? d.estranha
                                                 : (p.tipo == DeAcDeServidor ? d.deServidores : d.intermediaria),
                                      p.desde, p.ate, p.forma);
    }
    for (Tipo t : {SemChave, Legado}) {
        X509_up_ref(d.certs[Valido]);
        d.certs[t] = d.certs[Valido];
    }
    // Legado gets Valido's key but SemChave does not, so SemChave's slot stays null.
    EVP_PKEY_up_ref(d.chaves[Valido]);
    d.chaves[Legado] = d.chaves[Valido];
    // RC2 lives in OpenSSL 3's legacy provider (the default one stays available).
    OSSL_PROVIDER_try_load(nullptr, "legacy", 1);

    // Every Tipo gets a file. SemChave gets neither a key nor a chain. Legado names triple-DES for
    // the key and 40-bit RC2 for the certificates, which needs the legacy provider loaded above.
    // Zeros leave OpenSSL's defaults.
    for (int t = 0; t < Quantos; ++t) {
        // The chain travels in the .pfx, as an authority delivers it.
        STACK_OF(X509) *cadeia = sk_X509_new_null();
        sk_X509_push(cadeia, d.emissorDe(t));
        const bool legado = t == Legado;
        PKCS12 *p12 = PKCS12_create(Senha.constData(), "teste", t == SemChave ? nullptr : d.chaves[t], d.certs[t],
                                    t == SemChave ? nullptr : cadeia,
                                    legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0,
                                    legado ? NID_pbe_WithSHA1And40BitRC2_CBC : 0, 0, legado ? 1 : 0, 0);
        // Frees only the stack; the certificates in it remain owned by Dados.
        sk_X509_free(cadeia);
        exige(p12 != nullptr, "pfx");
        BIO *b = BIO_new(BIO_s_mem());
        i2d_PKCS12_bio(b, p12);
        grava(pfx(Tipo(t)), bytesDe(b));
        BIO_free(b);
        PKCS12_free(p12);
    }
    // The confiaveis folder is created before the root's PEM is written into it.
    QDir(pasta_).mkpath(QStringLiteral("confiaveis"));
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, d.certRaiz);
    grava(QDir(confiaveis()).filePath(QStringLiteral("ac-raiz-de-teste.pem")), bytesDe(b));
    BIO_free(b);
}

Certificados::~Certificados() = default;

QString Certificados::pfx(Tipo t) const
{
    static const char *const nomes[] = {"valido",      "outro-cnpj",  "sem-cnpj",        "desconhecido", "vencido",
                                        "sem-chave",   "legado",      "rsa1024",         "sha1",         "so-cifra",
                                        "servidor",    "autoridade",  "nome-falso",      "nome-com-quebra",
                                        "nome-invertido", "cnpj-errado", "dois-cnpj",    "cnpj13",
                                        "de-ac-de-servidor"};
    // Checks only that the count matches Quantos; the order of these names must still follow the
    // enum.
    static_assert(sizeof nomes / sizeof *nomes == Quantos);
    return QDir(pasta_).filePath(QString::fromLatin1(nomes[t]) + QStringLiteral(".pfx"));
}

QString Certificados::confiaveis() const
{
    return QDir(pasta_).filePath(QStringLiteral("confiaveis"));
}

QByteArray Certificados::assinaDireto(Tipo t, const QString &arquivo, long horaDaAssinatura) const
{
    BIO *dados = BIO_new_file(QFile::encodeName(arquivo).constData(), "rb");
    STACK_OF(X509) *cadeia = sk_X509_new_null();
    sk_X509_push(cadeia, d_->emissorDe(t));
    const unsigned int modo = CMS_DETACHED | CMS_BINARY;
    // CMS_PARTIAL defers finishing, so the signer and any signing time can be added before
    // CMS_final hashes the file. The chain carries only the signer's issuer.
    CMS_ContentInfo *cms = CMS_sign(nullptr, nullptr, cadeia, nullptr, modo | CMS_PARTIAL);
    sk_X509_free(cadeia);
    exige(cms != nullptr, "assinatura");
    CMS_SignerInfo *si = CMS_add1_signer(cms, d_->certs[t], d_->chaves[t], EVP_sha256(),
                                         CMS_BINARY | (horaDaAssinatura == SemHora ? CMS_NOATTR : 0));
    exige(si != nullptr, "assinante");
    // Zero leaves the attributes to OpenSSL; any other value sets an explicit signing time, so
    // -3600 records one hour before now.
    if (horaDaAssinatura != 0 && horaDaAssinatura != SemHora) {
        ASN1_TIME *hora = X509_gmtime_adj(nullptr, horaDaAssinatura);
        exige(CMS_signed_add1_attr_by_NID(si, NID_pkcs9_signingTime, hora->type, hora, -1) == 1, "hora");
        ASN1_TIME_free(hora);
    }
    exige(CMS_final(cms, dados, nullptr, modo) == 1, "assinatura");
    BIO_free(dados);
    BIO *b = BIO_new(BIO_s_mem());
    i2d_CMS_bio(b, cms);
    const QByteArray r = bytesDe(b);
    BIO_free(b);
    CMS_ContentInfo_free(cms);
    return r;
}

QString Certificados::cnpjCom(const QString &base)
{
    QString c = base;
    // Two passes of the mod-11 check digit, with weights 2 to 9 repeating from the rightmost
    // digit. For base 112223330001 the first sum is 102 and 102 % 11 = 3, which gives digit 8. The
    // second pass over the 13 digits sums to 120 and 120 % 11 = 10, which gives 1. The result is
    // 11222333000181.
    for (int passo = 0; passo < 2; ++passo) {
        const int n = int(c.size());
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += c.at(n - 1 - i).digitValue() * (2 + i % 8);
        const int resto = soma % 11;
        // A remainder of 0 or 1 yields the digit 0.
        c += QString::number(resto < 2 ? 0 : 11 - resto);
    }
    return c;
}

QString Certificados::pfxDoCnpj(const QString &cnpj, const QString &nome) const
{
    // Each call makes a fresh key. The file is named after the CNPJ, so calling again with the
    // same CNPJ overwrites it.
    EVP_PKEY *chave = novaChave();
    const QByteArray campo = campoCnpj(cnpj.toLatin1().constData());
    X509 *cert = certificado(chave, nome + QLatin1Char(':') + cnpj, d_->certIntermediaria, d_->intermediaria, -Dia,
                             365 * Dia, Forma{false, nullptr, nullptr, campo, nullptr});
    STACK_OF(X509) *cadeia = sk_X509_new_null();
    sk_X509_push(cadeia, d_->certIntermediaria);
    PKCS12 *p12 = PKCS12_create(Senha.constData(), "teste", chave, cert, cadeia, 0, 0, 0, 0, 0);
    sk_X509_free(cadeia);
    exige(p12 != nullptr, "pfx");
    BIO *b = BIO_new(BIO_s_mem());
    i2d_PKCS12_bio(b, p12);
    const QString caminho = QDir(pasta_).filePath(QStringLiteral("cnpj-%1.pfx").arg(cnpj));
    grava(caminho, bytesDe(b));
    BIO_free(b);
    PKCS12_free(p12);
    // Nothing keeps this key or certificate, so both are freed once written; the issuer stays in
    // Dados.
    X509_free(cert);
    EVP_PKEY_free(chave);
    return caminho;
}

QByteArray Certificados::certificadoDer(Tipo t) const
{
    BIO *b = BIO_new(BIO_s_mem());
    i2d_X509_bio(b, d_->certs[t]);
    const QByteArray r = bytesDe(b);
    BIO_free(b);
    return r;
}

QString Certificados::listas() const
{
    return QDir(pasta_).filePath(QStringLiteral("listas"));
}

void Certificados::escreveListas(std::initializer_list<Tipo> revogados, long proximaAtualizacao, bool soDaRaiz) const
{
    // The folder is emptied first, so lists from an earlier call, such as the intermediate's when
    // soDaRaiz is now set, do not linger.
    QDir(listas()).removeRecursively();
    QDir(pasta_).mkpath(QStringLiteral("listas"));
    auto lista = [&](X509 *emissor, EVP_PKEY *chave, const std::vector<X509 *> &revogar) {
        X509_CRL *l = X509_CRL_new();
        X509_CRL_set_version(l, 1);
        X509_CRL_set_issuer_name(l, X509_get_subject_name(emissor));
        // The last update is normally one hour ago. For a past next update it is one day before
        // that, so it still comes first: with -3600, the last update is now minus 90000 seconds
        // and the next is now minus 3600.
        ASN1_TIME *agora = X509_gmtime_adj(nullptr, proximaAtualizacao < 0 ? proximaAtualizacao - Dia : -3600);
        ASN1_TIME *proxima = X509_gmtime_adj(nullptr, proximaAtualizacao);
        X509_CRL_set1_lastUpdate(l, agora);
        X509_CRL_set1_nextUpdate(l, proxima);
        for (X509 *c : revogar) {
            X509_REVOKED *r = X509_REVOKED_new();
            // Entries are matched by serial only, so listing a certificate from another issuer,
            // such as Desconhecido, puts its serial on the intermediate's list all the same.
            X509_REVOKED_set_serialNumber(r, X509_get_serialNumber(c));
            X509_REVOKED_set_revocationDate(r, agora);
            X509_CRL_add0_revoked(l, r);
        }
        ASN1_TIME_free(agora);
        ASN1_TIME_free(proxima);
        // Orders the entries by serial before signing, since the signature covers their order.
        X509_CRL_sort(l);
        exige(X509_CRL_sign(l, chave, EVP_sha256()) > 0, "lista de revogação");
        return l;
    };
    std::vector<X509 *> daIntermediaria;
    for (Tipo t : revogados)
        daIntermediaria.push_back(d_->certs[t]);
    // The root's list always revokes nothing; every requested revocation goes on the
    // intermediate's list.
    X509_CRL *raiz = lista(d_->certRaiz, d_->raiz, {});
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509_CRL(b, raiz);
    grava(QDir(listas()).filePath(QStringLiteral("ac-raiz.crl")), bytesDe(b));
    BIO_free(b);
    X509_CRL_free(raiz);
    if (soDaRaiz)
        return;
    X509_CRL *intermediaria = lista(d_->certIntermediaria, d_->intermediaria, daIntermediaria);
    b = BIO_new(BIO_s_mem());
    i2d_X509_CRL_bio(b, intermediaria);
    grava(QDir(listas()).filePath(QStringLiteral("ac-intermediaria.crl")), bytesDe(b));
    BIO_free(b);
    X509_CRL_free(intermediaria);
}

} // namespace teste
