/*
 * Signs a file with a PKCS#12 certificate, checks a detached CMS signature received beside a file,
 * and reads the signing settings from Pravel.ini. Certificado::carrega opens and vets the .pfx
 * (password, key match, validity, strength), and assina produces the DER signature.
 * verificaAssinatura first checks the bytes with an empty trust store, then the signer's purpose,
 * then its chain against the configured roots, the optional revocation lists and security level 2.
 * It returns an Assinante whose cadeia holds two fingerprints per chain certificate. EnvioDeFora
 * and verificaAssinaturaAoLado pair a received file with its signature file and apply the settings
 * to missing or uncheckable signatures. Senha holds a password in locked memory and keeps the
 * process non-dumpable while any Senha lives.
 */
#include "Assinatura.h"

#include "regras/Regras.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"
#include "store/Erros.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace troca {

namespace {

// Adapts an OpenSSL free function into a deleter, so each owning alias below frees its object with
// the matching call when it leaves scope.
template<typename T, void (*F)(T *)>
struct Libera {
    void operator()(T *p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Libera<BIO, BIO_free_all>>;
using Pkcs12 = std::unique_ptr<PKCS12, Libera<PKCS12, PKCS12_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Libera<CMS_ContentInfo, CMS_ContentInfo_free>>;
using Chave = std::unique_ptr<EVP_PKEY, Libera<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Libera<X509, X509_free>>;
using Loja = std::unique_ptr<X509_STORE, Libera<X509_STORE, X509_STORE_free>>;
using Contexto = std::unique_ptr<X509_STORE_CTX, Libera<X509_STORE_CTX, X509_STORE_CTX_free>>;
// A stack of certificates needs each element freed as well as the stack itself.
struct LiberaPilha {
    void operator()(STACK_OF(X509) *p) const { sk_X509_pop_free(p, X509_free); }
};
using Pilha = std::unique_ptr<STACK_OF(X509), LiberaPilha>;

// A .pfx or a .p7s is a few kilobytes; anything much larger is not one.
constexpr qint64 TamanhoMaximo = 1024 * 1024;

// ICP-Brasil's field of the CNPJ of a legal person, in the certificate's alternative names.
constexpr const char *OidCnpj = "2.16.76.1.3.3";

using Motivo = FalhaAssinatura::Motivo;

// Takes the earliest queued OpenSSL error and then clears the whole queue, so a later call does
// not report a stale one. An empty queue gives a generic text.
QString erroOpenSsl()
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0)
        return QStringLiteral("erro desconhecido");
    char texto[256];
    ERR_error_string_n(e, texto, sizeof texto);
    return QString::fromLatin1(texto);
}

// A missing or unparsable time gives an invalid QDateTime. struct tm counts years from 1900 and
// months from 0, hence the two offsets: tm_mon 0 becomes month 1.
QDateTime dataHoraDe(const ASN1_TIME *t)
{
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC);
}

// Day, month and year of the time in UTC. An invalid time gives an empty string.
QString dataBrasileira(const ASN1_TIME *t)
{
    return dataHoraDe(t).date().toString(QStringLiteral("dd/MM/yyyy"));
}

// A text of the certificate as it may be shown: no control character (a line break would
// forge a line of the receipt) and no direction or other format character (a right-to-left
// override would turn it around).
QString textoVisivel(const QString &texto)
{
    // By whole characters: a format character beyond the first plane (a tag) comes as a pair.
    QString r;
    // toUcs4 joins surrogate pairs into one code point, so a character outside the first plane is
    // judged whole. A lone half still comes through on its own and falls under Other_Surrogate.
    for (const char32_t c : QStringView(texto).toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:   // half of a pair, alone
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            continue;
        default:
            r += QStringView(QChar::fromUcs4(c));
        }
    }
    // Spaces at the ends are trimmed after filtering, so a name padded with a removed control
    // character and a space loses both.
    return r.trimmed();
}

// ASN1_STRING_to_UTF8 converts whatever string type the certificate uses and allocates the buffer,
// which is freed here. A negative length means the conversion failed and gives an empty string.
QString utf8De(const ASN1_STRING *s)
{
    unsigned char *utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0) {
        ERR_clear_error();
        return {};
    }
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(utf8), n);
    OPENSSL_free(utf8);
    return texto;
}

// Only the first common name of the subject is taken. A subject without one gives an empty name.
QString nomeComum(const X509 *c)
{
    const X509_NAME *sujeito = X509_get_subject_name(c);
    const int i = X509_NAME_get_index_by_NID(sujeito, NID_commonName, -1);
    if (i < 0)
        return {};
    return textoVisivel(utf8De(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeito, i))));
}

// RFC 2253 form without ASN1_STRFLGS_ESC_MSB, so bytes above 127 stay as UTF-8 instead of being
// escaped, and fromUtf8 then reads them. The memory BIO's data is not NUL-terminated, hence the
// explicit length.
QString nomeDistinto(const X509_NAME *n)
{
    Bio b(BIO_new(BIO_s_mem()));
    if (!b || X509_NAME_print_ex(b.get(), n, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char *p = nullptr;
    const long tamanho = BIO_get_mem_data(b.get(), &p);
    return textoVisivel(QString::fromUtf8(p, int(tamanho)));
}

// The 14 digits of the CNPJ field, or empty when the certificate has none, more than one, or
// one that is not a CNPJ (not 14 ASCII digits, check digits wrong).
QString cnpjDe(const X509 *c)
{
    // Errors left by a missing or malformed extension are cleared, and either case yields no CNPJ.
    auto *nomes = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(c, NID_subject_alt_name, nullptr, nullptr));
    ERR_clear_error();
    if (!nomes)
        return {};
    // The argument 1 makes OBJ_txt2obj accept only the dotted numeric form. The object is freed
    // after the loop.
    ASN1_OBJECT *oid = OBJ_txt2obj(OidCnpj, 1);
    QStringList achados;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME *g = sk_GENERAL_NAME_value(nomes, i);
        // Only otherName entries carrying the CNPJ OID count. Other alternative names, such as
        // e-mail addresses, are skipped.
        if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, oid) != 0)
            continue;
        const ASN1_TYPE *v = g->d.otherName->value;
        QByteArray bytes;
        // A value of any other ASN.1 type still adds an empty entry to achados. It therefore
        // counts toward the more-than-one rule and, when alone, fails the digit check.
        switch (v->type) {
        case V_ASN1_OCTET_STRING:
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_UTF8STRING:
        case V_ASN1_IA5STRING:
        case V_ASN1_VISIBLESTRING:
            bytes = QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(v->value.asn1_string)),
                               ASN1_STRING_length(v->value.asn1_string));
            break;
        default:
            break;
        }
        achados << QString::fromLatin1(bytes);
    }
    ASN1_OBJECT_free(oid);
    GENERAL_NAMES_free(nomes);
    // Two CNPJ fields make the certificate carry no CNPJ at all, rather than one of the two.
    if (achados.size() != 1)
        return {};
    const QString &cnpj = achados.first();
    // Fourteen ASCII digits are required before cnpjValido checks the check digits. A formatted
    // value, with dots and a slash, has more than 14 characters and is refused.
    const bool digitos = cnpj.size() == 14
                         && std::all_of(cnpj.begin(), cnpj.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    return digitos && cnpjValido(cnpj) ? cnpj : QString();
}

// SHA-256 of the whole DER certificate: 32 bytes, which toHex writes as 64 lower-case hexadecimal
// characters. A failed digest gives an empty string.
QString impressaoDe(const X509 *c)
{
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (X509_digest(c, EVP_sha256(), resumo, &tamanho) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(resumo), int(tamanho)).toHex());
}

// SHA-256 of the certificate's signed content (its TBSCertificate, as DER): the same for every
// encoding of the authority's signature over it, which an ECDSA signature allows two of.
QString impressaoDoConteudoDe(X509 *c)
{
    // i2d_re_X509_tbs re-encodes the TBS part into a newly allocated DER buffer, which is freed
    // after hashing. A non-positive length gives an empty string.
    unsigned char *der = nullptr;
    const int n = i2d_re_X509_tbs(c, &der);
    if (n <= 0) {
        ERR_clear_error();
        return {};
    }
    const QByteArray resumo = QCryptographicHash::hash(QByteArrayView(der, n), QCryptographicHash::Sha256);
    OPENSSL_free(der);
    return QString::fromLatin1(resumo.toHex());
}

// Hexadecimal of the serial number, as BN_bn2hex writes it in upper case. A failed conversion
// gives an empty string.
QString serieDe(const X509 *c)
{
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(c), nullptr);
    if (!bn)
        return {};
    char *hex = BN_bn2hex(bn);
    const QString serie = QString::fromLatin1(hex);
    OPENSSL_free(hex);
    BN_free(bn);
    return serie;
}

// Fills the fields a certificate alone gives. assinadoEm, conferidoEm and cadeia are left for
// verificaAssinatura to set.
Assinante assinanteDe(const X509 *c)
{
    Assinante a;
    a.nome = nomeComum(c);
    a.cnpj = cnpjDe(c);
    a.serie = serieDe(c);
    a.emissor = nomeDistinto(X509_get_issuer_name(c));
    a.impressao = impressaoDe(c);
    a.validoDesde = dataHoraDe(X509_get0_notBefore(c));
    a.validoAte = dataHoraDe(X509_get0_notAfter(c));
    return a;
}

// The security a key and a certificate's own signature give, in bits: RSA of 2048 bits gives
// 112, SHA-1 less than 80. The court and the body both ask for 112 (OpenSSL's level 2).
constexpr int BitsMinimos = 112;

// X509_get_signature_info reports the security bits of the algorithm that signed the certificate.
// When it cannot tell, the result is false and the certificate counts as weak.
bool assinaturaForte(const X509 *c)
{
    int bits = 0;
    return X509_get_signature_info(const_cast<X509 *>(c), nullptr, nullptr, &bits, nullptr) == 1
           && bits >= BitsMinimos;
}

// True when the certificate is issued by, and verifies as, itself, as a root does. carrega exempts
// such certificates from the chain's strength check.
bool autoassinado(const X509 *c)
{
    return X509_check_issued(const_cast<X509 *>(c), const_cast<X509 *>(c)) == X509_V_OK;
}

// Certificates exported by older tools are encrypted with algorithms OpenSSL 3 keeps in its
// legacy provider, loaded only when such a file is met.
void carregaProvedorLegado()
{
    // The function-local static runs the load once per process, even with several threads. A
    // failed load is remembered as well and not retried.
    static const bool carregado = OSSL_PROVIDER_try_load(nullptr, "legacy", 1) != nullptr;
    Q_UNUSED(carregado);
}

// Reads a small regular file whole; false when it is missing, no regular file, or too large.
bool lePequeno(const QString &caminho, QByteArray &bytes)
{
    // A symbolic link is refused without being followed, and the size is checked before the file
    // is opened.
    const QFileInfo info(caminho);
    if (info.isSymLink() || !info.isFile() || info.size() > TamanhoMaximo)
        return false;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit is requested so that a file that grew after the size check is still
    // caught: reading 1048577 bytes means too large.
    bytes = f.read(TamanhoMaximo + 1);
    return bytes.size() <= TamanhoMaximo;
}

// The regular files of `pasta`, in the order of their names, each read once (no link followed).
template<typename F>
void percorrePasta(const QString &pasta, F &&f)
{
    // An unset folder yields no files, so the caller sees nothing configured.
    if (pasta.isEmpty())
        return;
    const QDir dir(pasta);
    // Files are taken in name order, and each is read up to sixteen times TamanhoMaximo (16 MiB).
    // A file that fails to open or read that way is skipped and the walk goes on.
    for (const QString &nome : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        try {
            const store::ArquivoDeFora arquivo = store::ArquivoDeFora::abre(dir.filePath(nome));
            f(nome, arquivo.leTudo(TamanhoMaximo * 16));
        } catch (const store::ErroBanco &) {
            // A link, a second name, a file too large: not one of the court's files.
        }
    }
}

// Every certificate of the PEM files of `pasta`. Empty when the folder is not set, missing,
// or holds none.
Loja autoridades(const QString &pasta, int &quantas)
{
    // quantas counts only the certificates the store accepted, so a folder with no PEM
    // certificates gives 0 and the callers treat it as no authority installed.
    Loja loja(X509_STORE_new());
    quantas = 0;
    percorrePasta(pasta, [&](const QString &, const QByteArray &pem) {
        Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
        // A PEM file may hold several certificates. Each is added and then freed here, since
        // X509_STORE_add_cert takes its own reference.
        while (X509 *c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
            if (X509_STORE_add_cert(loja.get(), c) == 1)
                ++quantas;
            X509_free(c);
        }
        ERR_clear_error();   // the end of the file, or a file that is not PEM
    });
    return loja;
}

using Lista = std::unique_ptr<X509_CRL, Libera<X509_CRL, X509_CRL_free>>;

// The revocation lists of the court's folder (PEM or DER), each with its file's name for the
// messages.
struct ListasDeRevogacao {
    // Owns each parsed list together with the name of the file it came from. The store gets the
    // lists by pointer, so these must outlive the chain check.
    std::vector<std::pair<Lista, QString>> listas;
    QString nomeDe(const X509_CRL *l) const
    {
        // The list OpenSSL reports may be this very object or an equal one. An equal one matches
        // by issuer (X509_CRL_cmp) and the same last-update time. No match gives an empty name,
        // and the messages then name the authority instead.
        for (const auto &[lista, nome] : listas)
            if (lista.get() == l || (l && X509_CRL_cmp(lista.get(), l) == 0
                                     && ASN1_TIME_compare(X509_CRL_get0_lastUpdate(lista.get()),
                                                          X509_CRL_get0_lastUpdate(l)) == 0))
                return nome;
        return {};
    }
};

ListasDeRevogacao listasDaPasta(const QString &pasta)
{
    ListasDeRevogacao r;
    percorrePasta(pasta, [&](const QString &nome, const QByteArray &bytes) {
        Bio bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
        bool achou = false;
        // Every PEM list in the file is kept, and its ownership passes to Lista at once.
        while (X509_CRL *l = PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr)) {
            r.listas.emplace_back(Lista(l), nome);
            achou = true;
        }
        ERR_clear_error();
        // Only a file with no PEM list is tried as a single DER list, so a PEM file is never read
        // twice.
        if (!achou) {
            const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
            if (X509_CRL *l = d2i_X509_CRL(nullptr, &p, long(bytes.size())))
                r.listas.emplace_back(Lista(l), nome);
            ERR_clear_error();
        }
    });
    return r;
}

// Prefixes of the refusal messages: Invalida for a signature or chain that does not hold, Recusada
// for one that holds but is refused by the court's rules.
const QString Invalida = QStringLiteral("Assinatura digital inválida: ");
const QString Recusada = QStringLiteral("Assinatura digital recusada: ");

// An invalid time, such as that of a signature without a signing-time attribute, is written as not
// informed.
QString dataHoraBrasileira(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" (UTC)")
                       : QStringLiteral("não informada");
}

// Why the signer's certificate cannot sign a send file, or empty: an authority's certificate,
// one whose key usage leaves out signing, one made for another purpose (a web server, code).
QString finalidadeRecusada(X509 *c)
{
    // The flags are computed from the certificate's extensions. An invalid extension is refused
    // first, before any other flag is relied on.
    const uint32_t extensoes = X509_get_extension_flags(c);
    if (extensoes & EXFLAG_INVALID)
        return QStringLiteral("tem extensões inválidas");
    if (extensoes & EXFLAG_CA)
        return QStringLiteral("é o de uma autoridade certificadora, não o de um titular");
    // A certificate without a key-usage extension is refused too: signing must be stated, as
    // digital signature or non-repudiation.
    if (!(extensoes & EXFLAG_KUSAGE)
        || !(X509_get_key_usage(c) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)))
        return QStringLiteral("não é para assinatura digital (uso da chave)");
    // Extended key usage is checked only when present. S/MIME or TLS-client purposes pass; a
    // server purpose alone does not.
    if ((extensoes & EXFLAG_XKUSAGE) && !(X509_get_extended_key_usage(c) & (XKU_SMIME | XKU_SSL_CLIENT)))
        return QStringLiteral("é para outra finalidade (uso estendido da chave, como o de um servidor)");
    return {};
}

} // namespace

// The formatted CNPJ line, or the words sem CNPJ when the certificate carried none.
QString Assinante::linhaDoCnpj() const
{
    return cnpj.isEmpty() ? QStringLiteral("sem CNPJ") : QStringLiteral("CNPJ do certificado: ") + formaCnpj(cnpj);
}

QStringList Assinante::linhas() const
{
    return {QStringLiteral("Assinado por: ") + nome, linhaDoCnpj()};
}

// The receipt's lines: the two of linhas, then the certificate's details, its fingerprint and both
// times. Validity dates are printed as UTC days.
QStringList Assinante::linhasDaProva() const
{
    const auto data = [](const QDateTime &t) { return t.toUTC().date().toString(QStringLiteral("dd/MM/yyyy")); };
    return linhas()
           << QStringLiteral("Certificado: série %1, emitido por %2, válido de %3 a %4")
                  .arg(serie, emissor, data(validoDesde), data(validoAte))
           << QStringLiteral("Impressão digital do certificado (SHA-256): ") + impressao
           << QStringLiteral("Assinado em: ") + dataHoraBrasileira(assinadoEm)
           << QStringLiteral("Assinatura conferida em: ") + dataHoraBrasileira(conferidoEm);
}

// what() carries the text as UTF-8 through toStdString, while texto_ keeps the QString for
// display.
FalhaAssinatura::FalhaAssinatura(Motivo motivo, const QString &texto)
    : std::runtime_error(texto.toStdString()), motivo_(motivo), texto_(texto)
{
}

// Owns the key, the certificate and the .pfx's chain. Keeping it here means the OpenSSL types stay
// out of the header.
struct Certificado::Dados {
    Chave chave;
    Cert certificado;
    Pilha cadeia;
};

Certificado::Certificado(std::unique_ptr<Dados> d) : d_(std::move(d)) {}
// Defaulted here, where Dados is complete, so unique_ptr can destroy it.
Certificado::~Certificado() = default;
Certificado::Certificado(Certificado &&) noexcept = default;
Certificado &Certificado::operator=(Certificado &&) noexcept = default;

namespace {
// The passwords held now, and whether the process could dump before the first.
std::mutex travaDasSenhas;
// The number of live Senha objects, read and changed only under travaDasSenhas.
int senhasVivas = 0;
// The dumpable state found when the first Senha of a run was made, restored when the last one
// goes. It starts at 1.
int podiaDespejar = 1;
} // namespace

// Each Senha locks its own buffer into memory, so its bytes are not swapped to disk.
Senha::Senha()
{
    std::lock_guard<std::mutex> g(travaDasSenhas);
    // Only the first live password records the previous state and turns dumping off; later ones
    // find it already off.
    if (senhasVivas++ == 0) {
        podiaDespejar = ::prctl(PR_GET_DUMPABLE);
        ::prctl(PR_SET_DUMPABLE, 0);
    }
    ::mlock(dados_, sizeof dados_);
}

Senha::~Senha()
{
    // The bytes are wiped before being unlocked, so only the cleared buffer can ever be paged out.
    OPENSSL_cleanse(dados_, sizeof dados_);
    ::munlock(dados_, sizeof dados_);
    std::lock_guard<std::mutex> g(travaDasSenhas);
    // Dumping is restored only when the last password goes and the recorded state was positive. A
    // failed query (-1) leaves dumping off.
    if (--senhasVivas == 0 && podiaDespejar > 0)
        ::prctl(PR_SET_DUMPABLE, podiaDespejar);
}

void Senha::acrescenta(char c)
{
    // Characters beyond Maximo are dropped without notice.
    if (tamanho_ < Maximo)
        dados_[tamanho_++] = c;
}

void Senha::tomaDe(const QString &texto)
{
    // UTF-8 by hand, character by character: no converted copy of the whole is ever made.
    const QChar *p = texto.constData();
    const qsizetype fim = texto.size();
    for (qsizetype i = 0; i < fim; ++i) {
        // A high surrogate followed by a low one is joined into one code point. A lone surrogate
        // is encoded as three bytes, like any other value below 0x10000.
        char32_t u = p[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < fim && QChar::isLowSurrogate(p[i + 1].unicode()))
            u = QChar::surrogateToUcs4(char16_t(u), p[++i].unicode());
        char utf8[4];
        int n = 0;
        // Standard UTF-8 by range: é (U+00E9) gives the two bytes C3 A9, and a code point above
        // U+FFFF gives four.
        if (u < 0x80) {
            utf8[n++] = char(u);
        } else if (u < 0x800) {
            utf8[n++] = char(0xC0 | (u >> 6));
            utf8[n++] = char(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            utf8[n++] = char(0xE0 | (u >> 12));
            utf8[n++] = char(0x80 | ((u >> 6) & 0x3F));
            utf8[n++] = char(0x80 | (u & 0x3F));
        } else {
            utf8[n++] = char(0xF0 | (u >> 18));
            utf8[n++] = char(0x80 | ((u >> 12) & 0x3F));
            utf8[n++] = char(0x80 | ((u >> 6) & 0x3F));
            utf8[n++] = char(0x80 | (u & 0x3F));
        }
        // The code point is zeroed, and the byte buffer is cleansed below, so no copy of the
        // character stays on the stack.
        u = 0;
        // A character that does not fit is not split: the password stops before it, and the rest
        // of the text is dropped.
        if (tamanho_ + n > Maximo)
            break;
        for (int k = 0; k < n; ++k)
            dados_[tamanho_++] = utf8[k];
        OPENSSL_cleanse(utf8, sizeof utf8);
    }
    // Written over where it lies, without detaching: the field's own copy shares these bytes.
    if (!texto.isEmpty())
        OPENSSL_cleanse(const_cast<QChar *>(texto.constData()), size_t(texto.size()) * sizeof(QChar));
}

bool Senha::tomaDoAmbiente(const char *nome)
{
    // An unset variable gives false and leaves the password empty. A set but empty one gives true.
    char *valor = ::getenv(nome);
    if (!valor)
        return false;
    for (char *c = valor; *c; ++c)
        acrescenta(*c);
    // The value is wiped where the environment holds it before the variable is removed.
    OPENSSL_cleanse(valor, std::strlen(valor));
    ::unsetenv(nome);
    return true;
}

Certificado Certificado::carrega(const QString &pfx, const Senha &senha)
{
    // Native separators are used only in the messages.
    const QString nome = QDir::toNativeSeparators(pfx);
    QByteArray bytes;
    // Missing, linked, non-regular or over-1-MiB files all get the same unreadable-file refusal.
    if (!lePequeno(pfx, bytes))
        throw FalhaAssinatura(Motivo::CertificadoIlegivel,
                              QStringLiteral("Não foi possível ler o certificado digital %1: o arquivo não existe ou "
                                             "não é um arquivo .pfx.")
                                  .arg(nome));
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    Pkcs12 p12(d2i_PKCS12(nullptr, &p, long(bytes.size())));
    if (!p12) {
        ERR_clear_error();
        throw FalhaAssinatura(Motivo::CertificadoIlegivel,
                              QStringLiteral("O arquivo %1 não é um certificado digital .pfx (PKCS#12).").arg(nome));
    }
    const char *passe = senha.dados();
    // The MAC is checked first so that a wrong password is told apart from a damaged file. A file
    // without a MAC goes straight to parsing.
    if (PKCS12_mac_present(p12.get())) {
        bool confere = PKCS12_verify_mac(p12.get(), passe, senha.tamanho()) == 1;
        // Only for an empty password is a null password also tried. If it matches, parsing uses
        // null too.
        if (!confere && senha.tamanho() == 0) {
            // An empty password may be stored as none at all.
            confere = PKCS12_verify_mac(p12.get(), nullptr, 0) == 1;
            if (confere)
                passe = nullptr;
        }
        ERR_clear_error();
        if (!confere)
            throw FalhaAssinatura(Motivo::SenhaIncorreta, QStringLiteral("A senha do certificado digital não confere."));
    }
    EVP_PKEY *chave = nullptr;
    X509 *certificado = nullptr;
    STACK_OF(X509) *cadeia = nullptr;
    // A first failure may come from a cipher kept in the legacy provider, so that provider is
    // loaded and the parse is tried once more. Only the second failure is reported.
    if (PKCS12_parse(p12.get(), passe, &chave, &certificado, &cadeia) != 1) {
        ERR_clear_error();
        carregaProvedorLegado();
        if (PKCS12_parse(p12.get(), passe, &chave, &certificado, &cadeia) != 1)
            throw FalhaAssinatura(Motivo::CertificadoIlegivel,
                                  QStringLiteral("Não foi possível abrir o certificado digital %1: %2")
                                      .arg(nome, erroOpenSsl()));
    }
    auto d = std::make_unique<Dados>();
    d->chave.reset(chave);
    d->certificado.reset(certificado);
    // A file without extra certificates gets an empty stack, so later loops and CMS_sign always
    // have one.
    d->cadeia.reset(cadeia ? cadeia : sk_X509_new_null());
    // Without its key, the file's certificate comes out among the chain's.
    if (d->chave && !d->certificado)
        throw FalhaAssinatura(Motivo::CertificadoIlegivel,
                              QStringLiteral("O arquivo %1 não contém um certificado digital.").arg(nome));
    // A missing key, or one that does not match the certificate's public key, is refused.
    if (!d->chave || X509_check_private_key(d->certificado.get(), d->chave.get()) != 1) {
        ERR_clear_error();
        throw FalhaAssinatura(Motivo::SemChavePrivada,
                              QStringLiteral("O arquivo %1 não contém a chave privada do certificado digital: "
                                             "exporte o certificado de novo, com a chave privada.")
                                  .arg(nome));
    }
    const ASN1_TIME *ate = X509_get0_notAfter(d->certificado.get());
    const ASN1_TIME *desde = X509_get0_notBefore(d->certificado.get());
    // X509_cmp_current_time gives -1 for a time at or before now, 1 for a later one and 0 on
    // error. An unreadable end or start date is therefore refused as expired or not yet valid.
    if (X509_cmp_current_time(ate) <= 0)
        throw FalhaAssinatura(Motivo::CertificadoVencido,
                              QStringLiteral("O certificado digital venceu em %1: renove-o antes de enviar.")
                                  .arg(dataBrasileira(ate)));
    if (X509_cmp_current_time(desde) >= 0)
        throw FalhaAssinatura(Motivo::CertificadoVencido,
                              QStringLiteral("O certificado digital só é válido a partir de %1.")
                                  .arg(dataBrasileira(desde)));
    // A court refuses a weak key or a certificate signed with MD5 or SHA-1: the body hears it
    // now, before it delivers a file signed with it.
    if (EVP_PKEY_get_security_bits(d->chave.get()) < BitsMinimos || !assinaturaForte(d->certificado.get()))
        throw FalhaAssinatura(Motivo::CertificadoFraco,
                              QStringLiteral("O certificado digital usa uma chave ou um algoritmo fraco (RSA de menos "
                                             "de 2048 bits, MD5 ou SHA-1), que o DARVO recusa: peça um certificado "
                                             "novo à autoridade certificadora."));
    // Every chain certificate except a self-signed root must also be strongly signed.
    for (int i = 0; i < sk_X509_num(d->cadeia.get()); ++i) {
        X509 *c = sk_X509_value(d->cadeia.get(), i);
        if (!autoassinado(c) && !assinaturaForte(c))
            throw FalhaAssinatura(Motivo::CertificadoFraco,
                                  QStringLiteral("O certificado %1, da cadeia do certificado digital, foi assinado "
                                                 "com um algoritmo fraco (MD5 ou SHA-1), que o DARVO recusa.")
                                      .arg(nomeComum(c)));
    }
    return Certificado(std::move(d));
}

Assinante Certificado::assinante() const
{
    return assinanteDe(d_->certificado.get());
}

QByteArray Certificado::assina(const QString &arquivo) const
{
    // The data is streamed from the file into CMS_final rather than read whole.
    Bio dados(BIO_new_file(QFile::encodeName(arquivo).constData(), "rb"));
    if (!dados) {
        ERR_clear_error();
        throw FalhaAssinatura(Motivo::CertificadoIlegivel,
                              QStringLiteral("Não foi possível ler o arquivo a assinar: %1")
                                  .arg(QDir::toNativeSeparators(arquivo)));
    }
    // The signer's certificate and the chain of the .pfx go in the signature, so that the court
    // needs only its root authorities.
    const unsigned int modo = CMS_DETACHED | CMS_BINARY;
    // CMS_PARTIAL leaves the structure open, so the signer can be added with SHA-256 before
    // CMS_final reads the data. The .pfx chain goes in as the extra certificates. CMS_DETACHED
    // keeps the data out of the signature, and CMS_BINARY signs the bytes unchanged, without text
    // line-ending conversion.
    Cms cms(CMS_sign(nullptr, nullptr, d_->cadeia.get(), nullptr, modo | CMS_PARTIAL));
    Bio saida(BIO_new(BIO_s_mem()));
    if (!cms || !CMS_add1_signer(cms.get(), d_->certificado.get(), d_->chave.get(), EVP_sha256(), CMS_BINARY)
        || CMS_final(cms.get(), dados.get(), nullptr, modo) != 1 || i2d_CMS_bio(saida.get(), cms.get()) != 1)
        throw FalhaAssinatura(Motivo::CertificadoIlegivel,
                              QStringLiteral("Não foi possível assinar o arquivo: %1").arg(erroOpenSsl()));
    // The memory BIO holds the DER signature, which is copied into the QByteArray before the BIO
    // is freed.
    char *inicio = nullptr;
    const long tamanho = BIO_get_mem_data(saida.get(), &inicio);
    return QByteArray(inicio, int(tamanho));
}

Assinante verificaAssinatura(const QString &arquivo, const QByteArray &assinatura,
                             const ConfiguracaoAssinatura &configuracao)
{
    // The descriptor overload does the work, and the QFile stays open until it returns.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw FalhaAssinatura(Motivo::ArquivoAlterado, Invalida + QStringLiteral("o arquivo recebido não pôde ser lido."));
    return verificaAssinatura(f.handle(), assinatura, configuracao);
}

namespace {

// The signing time among the signer's signed attributes; invalid when there is none.
QDateTime horaDaAssinatura(CMS_SignerInfo *si)
{
    // Only the first signing-time attribute is read. A value of another type gives an invalid
    // time, as a missing attribute does.
    const int i = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1);
    if (i < 0)
        return {};
    const ASN1_TYPE *t = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(si, i), 0);
    if (!t || (t->type != V_ASN1_UTCTIME && t->type != V_ASN1_GENERALIZEDTIME))
        return {};
    return dataHoraDe(t->value.asn1_string);
}

// The refusal for the chain's check that failed with `e` at `qual`.
// The first failure of a chain's check, kept as OpenSSL reports it: which certificate, and the
// revocation list in use then (gone once the check returns).
struct FalhaDaCadeia {
    // X509_V_OK means nothing has been recorded yet.
    int erro = X509_V_OK;
    // This pointer and the next point into the context's data and are valid only while the context
    // lives.
    X509 *certificado = nullptr;
    const X509_CRL *lista = nullptr;
};

// Verify callback. On the first failure it stores the error, certificate and list from the
// context, and it ignores later failures. Returning ok unchanged keeps OpenSSL's own decision, so
// that first failure ends the check.
int guardaFalha(int ok, X509_STORE_CTX *contexto)
{
    auto *f = static_cast<FalhaDaCadeia *>(X509_STORE_CTX_get_app_data(contexto));
    if (!ok && f && f->erro == X509_V_OK) {
        f->erro = X509_STORE_CTX_get_error(contexto);
        f->certificado = X509_STORE_CTX_get_current_cert(contexto);
        f->lista = X509_STORE_CTX_get0_current_crl(contexto);
    }
    return ok;
}

[[noreturn]] void recusaCadeia(const FalhaDaCadeia &falha, X509_STORE_CTX *contexto, X509 *assinante,
                               const ListasDeRevogacao &listas)
{
    // Falls back to the context's final error and current certificate when the callback recorded
    // nothing.
    const int e = falha.erro != X509_V_OK ? falha.erro : X509_STORE_CTX_get_error(contexto);
    X509 *qual = falha.certificado ? falha.certificado : X509_STORE_CTX_get_current_cert(contexto);
    ERR_clear_error();
    // With no certificate in question, the signer's own is named.
    if (!qual)
        qual = assinante;
    // X509_cmp compares content, so the signer's certificate is recognized even as a different
    // object in the chain.
    const QString deQuem = X509_cmp(qual, assinante) == 0
                               ? QStringLiteral("o certificado do assinante")
                               : QStringLiteral("o certificado %1, da cadeia do assinante,").arg(nomeComum(qual));
    const X509_CRL *lista = falha.lista;
    const QString nomeDaLista = lista ? listas.nomeDe(lista) : QString();
    const QString emissor = nomeDistinto(X509_get_issuer_name(qual));   // the authority of `qual`
    switch (e) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        throw FalhaAssinatura(Motivo::CertificadoVencido,
                              Invalida + deQuem + QStringLiteral(" venceu em %1.").arg(dataBrasileira(X509_get0_notAfter(qual))));
    case X509_V_ERR_CERT_NOT_YET_VALID:
        throw FalhaAssinatura(Motivo::CertificadoVencido,
                              Invalida + deQuem + QStringLiteral(" só é válido a partir de %1.")
                                  .arg(dataBrasileira(X509_get0_notBefore(qual))));
    // Every case where no trusted root signs the chain, a self-signed end certificate included,
    // gets the same unknown-authority refusal.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:   // named as a trusted authority, not signed by it
        throw FalhaAssinatura(Motivo::AutoridadeDesconhecida,
                              Invalida + QStringLiteral("o certificado foi emitido por uma autoridade "
                                                        "certificadora desconhecida (não está entre as "
                                                        "autoridades confiáveis do DARVO)."));
    // These come from the security level 2 set on the check.
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
    case X509_V_ERR_CA_MD_TOO_WEAK:
        throw FalhaAssinatura(Motivo::CertificadoFraco,
                              Recusada + deQuem + QStringLiteral(" usa uma chave ou um algoritmo fraco (RSA de menos "
                                                                 "de 2048 bits, MD5 ou SHA-1)."));
    case X509_V_ERR_CERT_REVOKED:
        throw FalhaAssinatura(Motivo::Revogado,
                              Recusada + deQuem + QStringLiteral(" foi revogado pela autoridade certificadora%1.")
                                  .arg(nomeDaLista.isEmpty() ? QString()
                                                             : QStringLiteral(" (lista de revogação %1)").arg(nomeDaLista)));
    // The list is named by its file when found, or else by its authority. The expiry shown is the
    // list's next-update time.
    case X509_V_ERR_CRL_HAS_EXPIRED:
        throw FalhaAssinatura(Motivo::ListaDeRevogacao,
                              Recusada + QStringLiteral("a lista de revogação %1 venceu em %2: atualize a pasta das "
                                                        "listas de revogação (ListasDeRevogacao, na seção [Assinatura] "
                                                        "de Pravel.ini) com a lista atual da autoridade.")
                                  .arg(nomeDaLista.isEmpty() ? emissor : nomeDaLista,
                                       lista ? dataBrasileira(X509_CRL_get0_nextUpdate(lista)) : QString()));
    case X509_V_ERR_UNABLE_TO_GET_CRL:
        throw FalhaAssinatura(Motivo::ListaDeRevogacao,
                              Recusada + QStringLiteral("não há, na pasta das listas de revogação (ListasDeRevogacao, "
                                                        "na seção [Assinatura] de Pravel.ini), a lista da autoridade "
                                                        "%1.")
                                  .arg(emissor));
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE:
    case X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD:
    case X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD:
        throw FalhaAssinatura(Motivo::ListaDeRevogacao,
                              Recusada + QStringLiteral("a lista de revogação %1 não pôde ser usada (%2).")
                                  .arg(nomeDaLista.isEmpty() ? emissor : nomeDaLista,
                                       QString::fromLatin1(X509_verify_cert_error_string(e))));
    // Any other error keeps OpenSSL's own text in the message.
    default:
        throw FalhaAssinatura(Motivo::CertificadoRecusado,
                              Invalida + deQuem + QStringLiteral(" não foi aceito (%1).")
                                  .arg(QString::fromLatin1(X509_verify_cert_error_string(e))));
    }
}

} // namespace

Assinante verificaAssinatura(int descritor, const QByteArray &assinatura, const ConfiguracaoAssinatura &configuracao)
{
    // The whole .p7s is parsed as DER, so a PEM or other form fails here.
    const auto *p = reinterpret_cast<const unsigned char *>(assinatura.constData());
    Cms cms(d2i_CMS_ContentInfo(nullptr, &p, long(assinatura.size())));
    const QString ilegivel =
        Invalida + QStringLiteral("o arquivo da assinatura (.p7s) está danificado ou não é uma assinatura CMS.");
    // Only a detached signed-data structure is accepted. A signature that embeds its own content
    // is refused as unreadable.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1) {
        ERR_clear_error();
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel, ilegivel);
    }
    STACK_OF(CMS_SignerInfo) *informacoes = CMS_get0_SignerInfos(cms.get());
    // Exactly one SignerInfo is required, so zero signers and two signers are both refused.
    if (sk_CMS_SignerInfo_num(informacoes) != 1)
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("a assinatura deve ter um, e só um, assinante."));
    CMS_SignerInfo *informacao = sk_CMS_SignerInfo_value(informacoes, 0);
    X509_ALGOR *resumo = nullptr;
    CMS_SignerInfo_get0_algs(informacao, nullptr, nullptr, &resumo, nullptr);
    // The digest must be SHA-256, 384 or 512. An unknown or absent algorithm gives NID_undef and
    // is refused.
    const int nid = resumo ? OBJ_obj2nid(resumo->algorithm) : NID_undef;
    if (nid != NID_sha256 && nid != NID_sha384 && nid != NID_sha512)
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("o resumo da assinatura não é SHA-256 (nem SHA-384 ou SHA-512)."));

    // First the signature over the bytes, with the certificate it carries; then that
    // certificate's chain, purpose, strength and revocation, apart, to tell the reasons apart.
    Bio dados(::lseek(descritor, 0, SEEK_SET) == 0 ? BIO_new_fd(descritor, BIO_NOCLOSE) : nullptr);
    // An empty store: with CMS_NO_SIGNER_CERT_VERIFY, CMS_verify checks only that the carried
    // certificate signed these bytes, and the chain is judged further down with its own reasons.
    Loja nenhuma(X509_STORE_new());
    // The descriptor was rewound to its start, and BIO_NOCLOSE leaves it open for the caller. A
    // failed seek counts as unreadable.
    if (!dados)
        throw FalhaAssinatura(Motivo::ArquivoAlterado, Invalida + QStringLiteral("o arquivo recebido não pôde ser lido."));
    if (CMS_verify(cms.get(), nullptr, nenhuma.get(), dados.get(), nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY)
        != 1) {
        // The reason is read before the queue is cleared. A missing signer certificate is a
        // malformed signature; any other failure means the bytes do not match.
        const int razao = ERR_GET_REASON(ERR_peek_error());
        ERR_clear_error();
        if (razao == CMS_R_SIGNER_CERTIFICATE_NOT_FOUND)
            throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                                  Invalida + QStringLiteral("a assinatura não traz o certificado do assinante."));
        throw FalhaAssinatura(Motivo::ArquivoAlterado,
                              Invalida + QStringLiteral("o arquivo foi alterado depois de assinado."));
    }
    // CMS_get0_signers returns a new stack of the cms's own certificates. Only the stack is freed,
    // so assinante stays owned by cms and valid while cms lives.
    STACK_OF(X509) *assinantes = CMS_get0_signers(cms.get());
    X509 *assinante = sk_X509_num(assinantes) == 1 ? sk_X509_value(assinantes, 0) : nullptr;
    sk_X509_free(assinantes);
    if (!assinante)
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("a assinatura não traz o certificado do assinante."));

    int quantas = 0;
    // The trusted roots are read from their folder on each call. Finding none refuses every
    // signature.
    Loja confiaveis = autoridades(configuracao.autoridadesConfiaveis, quantas);
    if (quantas == 0)
        throw FalhaAssinatura(Motivo::AutoridadeDesconhecida,
                              Invalida + QStringLiteral("nenhuma autoridade certificadora confiável está instalada "
                                                        "(AutoridadesConfiaveis, na seção [Assinatura] de Pravel.ini)."));
    // Purpose is judged before the chain, so a certificate meant for another use is refused for
    // that and not for a chain error.
    if (const QString porque = finalidadeRecusada(assinante); !porque.isEmpty())
        throw FalhaAssinatura(Motivo::FinalidadeErrada, Recusada + QStringLiteral("o certificado de %1 %2.")
                                                                       .arg(nomeComum(assinante), porque));
    ListasDeRevogacao listas;
    unsigned long bandeiras = 0;
    // Without a revocation folder no CRL checking is done. With one, CRL_CHECK_ALL applies it to
    // every chain certificate, not only the signer's.
    if (!configuracao.listasDeRevogacao.isEmpty()) {
        // Every certificate of the chain against its authority's list: a list missing or past
        // its next update refuses the file.
        listas = listasDaPasta(configuracao.listasDeRevogacao);
        for (const auto &l : listas.listas)
            X509_STORE_add_crl(confiaveis.get(), l.first.get());
        bandeiras |= X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
    }
    // The certificates carried in the signature serve only as untrusted intermediates; the chain
    // must still end at a root from the folder.
    Pilha intermediarios(CMS_get1_certs(cms.get()));
    Contexto contexto(X509_STORE_CTX_new());
    if (!contexto
        || X509_STORE_CTX_init(contexto.get(), confiaveis.get(), assinante, intermediarios.get()) != 1)
        throw FalhaAssinatura(Motivo::CertificadoRecusado, Invalida + erroOpenSsl());
    // The flags and level 2 apply to this context only.
    X509_VERIFY_PARAM *parametros = X509_STORE_CTX_get0_param(contexto.get());
    X509_VERIFY_PARAM_set_flags(parametros, bandeiras);
    // Level 2: keys of 112 bits or more (RSA 2048), no certificate signed with MD5 or SHA-1.
    X509_VERIFY_PARAM_set_auth_level(parametros, 2);
    FalhaDaCadeia falha;
    // The callback finds falha through the context's app data, so falha must outlive
    // X509_verify_cert.
    X509_STORE_CTX_set_app_data(contexto.get(), &falha);
    X509_STORE_CTX_set_verify_cb(contexto.get(), guardaFalha);
    if (X509_verify_cert(contexto.get()) != 1)
        recusaCadeia(falha, contexto.get(), assinante, listas);

    Assinante a = assinanteDe(assinante);
    a.assinadoEm = horaDaAssinatura(informacao);
    // conferidoEm is the reference for the future-date check below, which allows up to one day
    // ahead. Checked at 10:00, a signing time of 10:00 the next day passes and 10:01 is refused. A
    // missing signing time is not checked.
    a.conferidoEm = QDateTime::currentDateTimeUtc();
    // The built chain runs from the signer, at index 0, up to the root.
    STACK_OF(X509) *cadeia = X509_STORE_CTX_get0_chain(contexto.get());
    for (int i = 0; i < sk_X509_num(cadeia); ++i) {
        X509 *c = sk_X509_value(cadeia, i);
        // Two fingerprints per certificate, of the whole certificate and of its signed content, so
        // cadeia has twice as many entries as the chain. A three-certificate chain gives six, with
        // the signer's at 0 and 1.
        a.cadeia << impressaoDe(c) << impressaoDoConteudoDe(c);
        // An authority of the chain kept to another purpose (a web servers' authority) issues
        // no signer of send files.
        const uint32_t extensoes = X509_get_extension_flags(c);
        // The signer, at index 0, was already judged by finalidadeRecusada. An authority passes
        // with S/MIME, client or any-purpose in its extended usage, or with no extended usage
        // stated.
        if (i > 0 && (extensoes & EXFLAG_XKUSAGE)
            && !(X509_get_extended_key_usage(c) & (XKU_SMIME | XKU_SSL_CLIENT | XKU_ANYEKU)))
            throw FalhaAssinatura(Motivo::FinalidadeErrada,
                                  Recusada + QStringLiteral("o certificado %1, da cadeia do assinante, é de uma "
                                                            "autoridade para outra finalidade (uso estendido da "
                                                            "chave, como o de servidores).")
                                      .arg(nomeComum(c)));
    }
    // A signing time well after now is no time at all: it would make every later file older.
    if (a.assinadoEm.isValid() && a.assinadoEm > a.conferidoEm.addDays(1))
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("a data da assinatura (%1) está no futuro.")
                                  .arg(dataHoraBrasileira(a.assinadoEm)));
    return a;
}

// Looks for the file's name plus ExtensaoAssinatura in the same folder through
// store::localizaArquivo. A path that exists, or is a link even to nothing, is returned, so the
// caller tries it and reports an unreadable signature rather than treating the file as unsigned.
QString arquivoDeAssinatura(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    const QString caminho = store::localizaArquivo(info.absolutePath(), info.fileName() + ExtensaoAssinatura);
    const QFileInfo assinatura(caminho);
    return assinatura.exists() || assinatura.isSymLink() ? caminho : QString();
}

EnvioDeFora EnvioDeFora::abre(const QString &caminho)
{
    // A failure to open the data file is not caught here. The signature is opened only when a name
    // was found, and if that open fails, assinatura stays empty while nomeAssinatura remains set.
    EnvioDeFora e{store::ArquivoDeFora::abre(caminho), arquivoDeAssinatura(caminho), std::nullopt, std::nullopt};
    if (!e.nomeAssinatura.isEmpty()) {
        try {
            e.assinatura = store::ArquivoDeFora::abre(e.nomeAssinatura);
        } catch (const store::ErroBanco &) {
            // A link, a folder, a file with another name: said as an unreadable signature.
        }
    }
    return e;
}

EnvioDeFora EnvioDeFora::duplica() const
{
    // Duplicates the open handles rather than reopening by name. The name and chave are copied,
    // and the signature handle is duplicated only when one is open.
    EnvioDeFora e{arquivo.duplica(), nomeAssinatura, std::nullopt, chave};
    if (assinatura)
        e.assinatura = assinatura->duplica();
    return e;
}

EnvioDeFora EnvioDeFora::abreNaPasta(const store::PastaDeFora &pasta, const QString &relativo)
{
    // Both files are opened through the folder object. The signature is reached by the data file's
    // folder, relative to the folder object, plus the signature's file name.
    EnvioDeFora e{pasta.abreArquivo(relativo), {}, std::nullopt, std::nullopt};
    const QString nome = arquivoDeAssinatura(QDir(pasta.caminho()).filePath(relativo));
    if (!nome.isEmpty()) {
        e.nomeAssinatura = nome;
        const QString pastaDoArquivo = QFileInfo(relativo).path();
        // A file at the top of the folder has the path ".", which gives no prefix. So relativo
        // x.txt leads to just the signature's name, and a/x.txt to a/ followed by it.
        const QString relativoAssinatura = (pastaDoArquivo == QLatin1String(".") ? QString() : pastaDoArquivo + QLatin1Char('/'))
                                           + QFileInfo(nome).fileName();
        try {
            e.assinatura = pasta.abreArquivo(relativoAssinatura);
        } catch (const store::ErroBanco &) {
        }
    }
    return e;
}

AssinaturaConferida verificaAssinaturaAoLado(const EnvioDeFora &envio, int copia,
                                             const ConfiguracaoAssinatura &configuracao)
{
    // A settings error is raised before anything else, even for an unsigned file.
    exigeConfiguracaoLegivel(configuracao);
    const QString nomeDoArquivo = QFileInfo(envio.arquivo.caminho()).fileName();
    // When no signature lies beside the file, the file is refused if signatures are required.
    // Otherwise an empty result is returned and the file is taken as unsigned.
    if (envio.nomeAssinatura.isEmpty()) {
        if (configuracao.exigirAssinatura)
            throw FalhaAssinatura(Motivo::SemAssinatura,
                                  QStringLiteral("Este DARVO só recebe arquivos assinados: não há assinatura digital "
                                                 "(%1%2) ao lado do arquivo.")
                                      .arg(nomeDoArquivo, ExtensaoAssinatura));
        return {};
    }
    int quantas = 0;
    // The roots are loaded here only to be counted; verificaAssinatura loads them again.
    autoridades(configuracao.autoridadesConfiaveis, quantas);
    const QString semAutoridades = QStringLiteral("nenhuma autoridade certificadora confiável está instalada "
                                                  "(AutoridadesConfiaveis, na seção [Assinatura] de Pravel.ini)");
    if (quantas == 0) {
        // The signature cannot be checked here: a court that requires signatures refuses the
        // file whatever it carries; one that does not takes it as it takes an unsigned file.
        if (configuracao.exigirAssinatura)
            throw FalhaAssinatura(Motivo::AutoridadeDesconhecida,
                                  QStringLiteral("Este DARVO só recebe arquivos assinados, mas %1: instale as "
                                                 "autoridades confiáveis antes de receber.")
                                      .arg(semAutoridades));
        AssinaturaConferida c;
        c.aviso = QStringLiteral("a assinatura digital (%1) não foi conferida e o arquivo foi recebido como não "
                                 "assinado: %2.")
                      .arg(QFileInfo(envio.nomeAssinatura).fileName(), semAutoridades);
        return c;
    }
    AssinaturaConferida c;
    // A signature file that did not open, or cannot be read within TamanhoMaximo, is refused
    // whatever exigirAssinatura says.
    bool legivel = envio.assinatura.has_value();
    if (legivel) {
        try {
            c.assinatura = envio.assinatura->leTudo(TamanhoMaximo);
        } catch (const store::ErroBanco &) {
            legivel = false;
        }
    }
    if (!legivel)
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("%1 não é um arquivo de assinatura legível.")
                                  .arg(QFileInfo(envio.nomeAssinatura).fileName()));
    // copia is a descriptor of the received file, which verificaAssinatura reads from its start.
    c.assinante = verificaAssinatura(copia, c.assinatura, configuracao);
    return c;
}

namespace {

// How many times each key of section [Assinatura] is written in `ini`, whatever the letter
// case of the section and the key (QSettings keeps only the last of equal keys).
QHash<QString, int> vezesEscritas(const QString &ini)
{
    QHash<QString, int> vezes;
    QFile f(ini);
    if (!f.open(QIODevice::ReadOnly))
        return vezes;
    bool naSecao = false;
    // At most 1 MiB of the file is scanned, line by line. A line starting with a bracket switches
    // section, compared without letter case.
    for (const QByteArray &linhaBruta : f.read(1024 * 1024).split('\n')) {
        const QString linha = QString::fromUtf8(linhaBruta).trimmed();
        if (linha.startsWith(u'[')) {
            naSecao = linha.compare(QStringLiteral("[Assinatura]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype igual = linha.indexOf(u'=');
        // Comment lines and lines with no key before the = sign are not counted. Keys are lowered,
        // so Exigir and exigir count together.
        if (naSecao && igual > 0 && !linha.startsWith(u';') && !linha.startsWith(u'#'))
            ++vezes[linha.left(igual).trimmed().toLower()];
    }
    return vezes;
}

} // namespace

ConfiguracaoAssinatura configuracaoAssinatura()
{
    // Pravel.ini is found in the program's folder, and relative paths inside it are resolved
    // against that folder.
    const QString pasta = store::pastaPrograma();
    const QString arquivo = store::localizaArquivo(pasta, QStringLiteral("Pravel.ini"));
    const QSettings ini(arquivo, QSettings::IniFormat);
    ConfiguracaoAssinatura c;
    // A key is read whatever the letter case it is written in: a court that wrote
    // "exigirassinatura" asks for signatures all the same. A key written twice is an error:
    // which one was meant cannot be told.
    const QStringList todas = ini.allKeys();
    const QHash<QString, int> vezes = vezesEscritas(arquivo);
    // Returns the first matching key's value, or null when the key is absent. Duplicates are
    // caught two ways: QSettings keeps keys that differ in case apart, and vezesEscritas counts
    // repeated lines that QSettings merges. Only the first error found is kept in c.erro.
    auto valor = [&](const char *chave) -> QVariant {
        const QString nome = QLatin1String(chave);
        QStringList achadas;
        for (const QString &k : todas)
            if (k.compare(QStringLiteral("Assinatura/") + nome, Qt::CaseInsensitive) == 0)
                achadas << k;
        if ((achadas.size() > 1 || vezes.value(nome.toLower()) > 1) && c.erro.isEmpty())
            c.erro = QStringLiteral("A configuração %1 aparece mais de uma vez na seção [Assinatura] de Pravel.ini: "
                                    "deixe uma só.")
                         .arg(nome);
        if (achadas.isEmpty())
            return QVariant();
        // Written, but as nothing QSettings can read ("@Invalid()"): as written, for the error.
        const QVariant v = ini.value(achadas.first());
        return v.isValid() ? v : QVariant(QStringLiteral("@Invalid()"));
    };
    auto caminho = [&](const char *chave) {
        const QString v = valor(chave).toString().trimmed();
        // An empty value stays empty, meaning not set. A relative one becomes absolute against the
        // program's folder.
        return v.isEmpty() ? v : QDir(pasta).absoluteFilePath(v);
    };
    c.certificado = caminho("Certificado");
    c.autoridadesConfiaveis = caminho("AutoridadesConfiaveis");
    c.listasDeRevogacao = caminho("ListasDeRevogacao");
    // A safety setting is read as written or not at all: a word that is neither a yes nor a
    // no stops the reception with the setting named, never a guess either way.
    static const QStringList sim{QStringLiteral("sim"),  QStringLiteral("s"),   QStringLiteral("1"),
                                 QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on"),
                                 QStringLiteral("verdadeiro")};
    static const QStringList nao{QString(),           QStringLiteral("não"),  QStringLiteral("nao"),
                                 QStringLiteral("n"),  QStringLiteral("0"),    QStringLiteral("false"),
                                 QStringLiteral("no"), QStringLiteral("off"), QStringLiteral("falso")};
    const QVariant exigir = valor("ExigirAssinatura");
    // An absent key is null and reads as the empty string, which is a no. A value QSettings read
    // as a list (written with commas) or as invalid gets the text "," instead. Neither list holds
    // that text, so it becomes an error.
    const bool escrito = exigir.isNull() || exigir.typeId() == QMetaType::QString;   // not a list nor @Invalid()
    const QString texto = escrito ? exigir.toString().trimmed().toLower() : QStringLiteral(",");
    // " Sim " is trimmed and lowered to sim, giving true. "talvez" is in neither list, giving
    // false with an error that names it.
    c.exigirAssinatura = sim.contains(texto);
    if (!c.exigirAssinatura && !nao.contains(texto) && c.erro.isEmpty())
        c.erro = QStringLiteral("A configuração ExigirAssinatura, na seção [Assinatura] de Pravel.ini, tem o valor "
                                "\"%1\", que não é sim nem não: escreva sim ou não.")
                     .arg(textoVisivel(exigir.typeId() == QMetaType::QStringList ? exigir.toStringList().join(u',')
                                                                                 : exigir.toString()));
    return c;
}

void exigeConfiguracaoLegivel(const ConfiguracaoAssinatura &c)
{
    // Settings read with an error stop every use of them here.
    if (!c.erro.isEmpty())
        throw FalhaAssinatura(Motivo::Configuracao, c.erro);
}

namespace {
// PEM is tried first, then DER. Bytes that are neither give a null certificate.
Cert certificadoDe(const QByteArray &bytes)
{
    Bio bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    Cert c(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!c) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        c.reset(d2i_X509(nullptr, &p, long(bytes.size())));
    }
    ERR_clear_error();
    return c;
}
} // namespace

// The same fingerprint impressaoDe gives, taken from a certificate file's bytes. Unreadable bytes
// give an empty string.
QString impressaoDoCertificado(const QByteArray &bytes)
{
    const Cert c = certificadoDe(bytes);
    return c ? impressaoDe(c.get()) : QString();
}

// The signed-content fingerprint, which equals the second entry verificaAssinatura puts in cadeia
// for that certificate. Unreadable bytes give an empty string.
QString impressaoDoConteudo(const QByteArray &bytes)
{
    const Cert c = certificadoDe(bytes);
    return c ? impressaoDoConteudoDe(c.get()) : QString();
}

} // namespace troca
