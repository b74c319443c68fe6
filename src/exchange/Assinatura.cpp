#include "Assinatura.h"

#include "regras/Regras.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"
#include "store/Erros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

#include <ctime>

#include <unistd.h>

namespace troca {

namespace {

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
struct LiberaPilha {
    void operator()(STACK_OF(X509) *p) const { sk_X509_pop_free(p, X509_free); }
};
using Pilha = std::unique_ptr<STACK_OF(X509), LiberaPilha>;

// A .pfx or a .p7s is a few kilobytes; anything much larger is not one.
constexpr qint64 TamanhoMaximo = 1024 * 1024;

// ICP-Brasil's field of the CNPJ of a legal person, in the certificate's alternative names.
constexpr const char *OidCnpj = "2.16.76.1.3.3";

using Motivo = FalhaAssinatura::Motivo;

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

QDate dataDe(const ASN1_TIME *t)
{
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

QString dataBrasileira(const ASN1_TIME *t)
{
    return dataDe(t).toString(QStringLiteral("dd/MM/yyyy"));
}

QString nomeComum(const X509 *c)
{
    const X509_NAME *sujeito = X509_get_subject_name(c);
    const int i = X509_NAME_get_index_by_NID(sujeito, NID_commonName, -1);
    if (i < 0)
        return {};
    unsigned char *utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeito, i)));
    if (n < 0)
        return {};
    const QString nome = QString::fromUtf8(reinterpret_cast<const char *>(utf8), n);
    OPENSSL_free(utf8);
    return nome;
}

// The 14 digits of the CNPJ field, or empty when the certificate has none.
QString cnpjDe(const X509 *c)
{
    auto *nomes = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(c, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes)
        return {};
    ASN1_OBJECT *oid = OBJ_txt2obj(OidCnpj, 1);
    QString cnpj;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && cnpj.isEmpty(); ++i) {
        const GENERAL_NAME *g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, oid) != 0)
            continue;
        const ASN1_TYPE *v = g->d.otherName->value;
        switch (v->type) {
        case V_ASN1_OCTET_STRING:
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_UTF8STRING:
        case V_ASN1_IA5STRING:
        case V_ASN1_VISIBLESTRING: {
            const ASN1_STRING *s = v->value.asn1_string;
            QString digitos;
            for (int k = 0; k < ASN1_STRING_length(s); ++k) {
                const char ch = char(ASN1_STRING_get0_data(s)[k]);
                if (ch >= '0' && ch <= '9')
                    digitos += QLatin1Char(ch);
            }
            if (digitos.size() == 14)
                cnpj = digitos;
            break;
        }
        default:
            break;
        }
    }
    ASN1_OBJECT_free(oid);
    GENERAL_NAMES_free(nomes);
    return cnpj;
}

Assinante assinanteDe(const X509 *c)
{
    return {nomeComum(c), cnpjDe(c)};
}

// Certificates exported by older tools are encrypted with algorithms OpenSSL 3 keeps in its
// legacy provider, loaded only when such a file is met.
void carregaProvedorLegado()
{
    static const bool carregado = OSSL_PROVIDER_try_load(nullptr, "legacy", 1) != nullptr;
    Q_UNUSED(carregado);
}

// Reads a small regular file whole; false when it is missing, no regular file, or too large.
bool lePequeno(const QString &caminho, QByteArray &bytes)
{
    const QFileInfo info(caminho);
    if (info.isSymLink() || !info.isFile() || info.size() > TamanhoMaximo)
        return false;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.read(TamanhoMaximo + 1);
    return bytes.size() <= TamanhoMaximo;
}

// Every certificate of the PEM files of `pasta`. Empty when the folder is not set, missing,
// or holds none.
Loja autoridades(const QString &pasta, int &quantas)
{
    Loja loja(X509_STORE_new());
    quantas = 0;
    if (pasta.isEmpty())
        return loja;
    const QDir dir(pasta);
    for (const QString &nome : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        QFile f(dir.filePath(nome));
        if (f.size() > TamanhoMaximo * 16 || !f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray pem = f.readAll();
        Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
        while (X509 *c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
            if (X509_STORE_add_cert(loja.get(), c) == 1)
                ++quantas;
            X509_free(c);
        }
        ERR_clear_error();   // the end of the file, or a file that is not PEM
    }
    return loja;
}

const QString Invalida = QStringLiteral("Assinatura digital inválida: ");

} // namespace

QString Assinante::descricao() const
{
    return cnpj.isEmpty() ? nome : nome + QStringLiteral(" - CNPJ ") + formaCnpj(cnpj);
}

FalhaAssinatura::FalhaAssinatura(Motivo motivo, const QString &texto)
    : std::runtime_error(texto.toStdString()), motivo_(motivo), texto_(texto)
{
}

struct Certificado::Dados {
    Chave chave;
    Cert certificado;
    Pilha cadeia;
};

Certificado::Certificado(std::unique_ptr<Dados> d) : d_(std::move(d)) {}
Certificado::~Certificado() = default;
Certificado::Certificado(Certificado &&) noexcept = default;
Certificado &Certificado::operator=(Certificado &&) noexcept = default;

Certificado Certificado::carrega(const QString &pfx, QByteArray senha)
{
    // The password's bytes are wiped however this ends.
    struct Apaga {
        QByteArray &s;
        ~Apaga()
        {
            if (!s.isEmpty())
                OPENSSL_cleanse(s.data(), size_t(s.size()));
        }
    } apaga{senha};
    const QString nome = QDir::toNativeSeparators(pfx);
    QByteArray bytes;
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
    const char *passe = senha.constData();   // QByteArray's data ends with a NUL
    if (PKCS12_mac_present(p12.get())) {
        bool confere = PKCS12_verify_mac(p12.get(), passe, int(senha.size())) == 1;
        if (!confere && senha.isEmpty()) {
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
    d->cadeia.reset(cadeia ? cadeia : sk_X509_new_null());
    // Without its key, the file's certificate comes out among the chain's.
    if (d->chave && !d->certificado)
        throw FalhaAssinatura(Motivo::CertificadoIlegivel,
                              QStringLiteral("O arquivo %1 não contém um certificado digital.").arg(nome));
    if (!d->chave || X509_check_private_key(d->certificado.get(), d->chave.get()) != 1) {
        ERR_clear_error();
        throw FalhaAssinatura(Motivo::SemChavePrivada,
                              QStringLiteral("O arquivo %1 não contém a chave privada do certificado digital: "
                                             "exporte o certificado de novo, com a chave privada.")
                                  .arg(nome));
    }
    const ASN1_TIME *ate = X509_get0_notAfter(d->certificado.get());
    const ASN1_TIME *desde = X509_get0_notBefore(d->certificado.get());
    if (X509_cmp_current_time(ate) <= 0)
        throw FalhaAssinatura(Motivo::CertificadoVencido,
                              QStringLiteral("O certificado digital venceu em %1: renove-o antes de enviar.")
                                  .arg(dataBrasileira(ate)));
    if (X509_cmp_current_time(desde) >= 0)
        throw FalhaAssinatura(Motivo::CertificadoVencido,
                              QStringLiteral("O certificado digital só é válido a partir de %1.")
                                  .arg(dataBrasileira(desde)));
    return Certificado(std::move(d));
}

Assinante Certificado::assinante() const
{
    return assinanteDe(d_->certificado.get());
}

QByteArray Certificado::assina(const QString &arquivo) const
{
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
    Cms cms(CMS_sign(nullptr, nullptr, d_->cadeia.get(), nullptr, modo | CMS_PARTIAL));
    Bio saida(BIO_new(BIO_s_mem()));
    if (!cms || !CMS_add1_signer(cms.get(), d_->certificado.get(), d_->chave.get(), EVP_sha256(), CMS_BINARY)
        || CMS_final(cms.get(), dados.get(), nullptr, modo) != 1 || i2d_CMS_bio(saida.get(), cms.get()) != 1)
        throw FalhaAssinatura(Motivo::CertificadoIlegivel,
                              QStringLiteral("Não foi possível assinar o arquivo: %1").arg(erroOpenSsl()));
    char *inicio = nullptr;
    const long tamanho = BIO_get_mem_data(saida.get(), &inicio);
    return QByteArray(inicio, int(tamanho));
}

Assinante verificaAssinatura(const QString &arquivo, const QByteArray &assinatura, const QString &pastaAutoridades)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw FalhaAssinatura(Motivo::ArquivoAlterado, Invalida + QStringLiteral("o arquivo recebido não pôde ser lido."));
    return verificaAssinatura(f.handle(), assinatura, pastaAutoridades);
}

Assinante verificaAssinatura(int descritor, const QByteArray &assinatura, const QString &pastaAutoridades)
{
    const auto *p = reinterpret_cast<const unsigned char *>(assinatura.constData());
    Cms cms(d2i_CMS_ContentInfo(nullptr, &p, long(assinatura.size())));
    const QString ilegivel =
        Invalida + QStringLiteral("o arquivo da assinatura (.p7s) está danificado ou não é uma assinatura CMS.");
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1) {
        ERR_clear_error();
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel, ilegivel);
    }
    STACK_OF(CMS_SignerInfo) *informacoes = CMS_get0_SignerInfos(cms.get());
    if (sk_CMS_SignerInfo_num(informacoes) != 1)
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("a assinatura deve ter um, e só um, assinante."));
    X509_ALGOR *resumo = nullptr;
    CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(informacoes, 0), nullptr, nullptr, &resumo, nullptr);
    const int nid = resumo ? OBJ_obj2nid(resumo->algorithm) : NID_undef;
    if (nid != NID_sha256 && nid != NID_sha384 && nid != NID_sha512)
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("o resumo da assinatura não é SHA-256 (nem SHA-384 ou SHA-512)."));

    // First the signature over the bytes, with the certificate it carries; then that
    // certificate's chain and validity, apart, to tell the reasons apart.
    Bio dados(::lseek(descritor, 0, SEEK_SET) == 0 ? BIO_new_fd(descritor, BIO_NOCLOSE) : nullptr);
    Loja nenhuma(X509_STORE_new());
    if (!dados)
        throw FalhaAssinatura(Motivo::ArquivoAlterado, Invalida + QStringLiteral("o arquivo recebido não pôde ser lido."));
    if (CMS_verify(cms.get(), nullptr, nenhuma.get(), dados.get(), nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY)
        != 1) {
        const int razao = ERR_GET_REASON(ERR_peek_error());
        ERR_clear_error();
        if (razao == CMS_R_SIGNER_CERTIFICATE_NOT_FOUND)
            throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                                  Invalida + QStringLiteral("a assinatura não traz o certificado do assinante."));
        throw FalhaAssinatura(Motivo::ArquivoAlterado,
                              Invalida + QStringLiteral("o arquivo foi alterado depois de assinado."));
    }
    STACK_OF(X509) *assinantes = CMS_get0_signers(cms.get());
    X509 *assinante = sk_X509_num(assinantes) == 1 ? sk_X509_value(assinantes, 0) : nullptr;
    sk_X509_free(assinantes);
    if (!assinante)
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("a assinatura não traz o certificado do assinante."));

    int quantas = 0;
    Loja confiaveis = autoridades(pastaAutoridades, quantas);
    if (quantas == 0)
        throw FalhaAssinatura(Motivo::AutoridadeDesconhecida,
                              Invalida + QStringLiteral("nenhuma autoridade certificadora confiável está instalada "
                                                        "(AutoridadesConfiaveis, na seção [Assinatura] de Pravel.ini)."));
    Pilha intermediarios(CMS_get1_certs(cms.get()));
    Contexto contexto(X509_STORE_CTX_new());
    if (!contexto
        || X509_STORE_CTX_init(contexto.get(), confiaveis.get(), assinante, intermediarios.get()) != 1)
        throw FalhaAssinatura(Motivo::CertificadoRecusado, Invalida + erroOpenSsl());
    if (X509_verify_cert(contexto.get()) != 1) {
        const int e = X509_STORE_CTX_get_error(contexto.get());
        const X509 *qual = X509_STORE_CTX_get_current_cert(contexto.get());
        ERR_clear_error();
        const QString deQuem = (!qual || X509_cmp(qual, assinante) == 0)
                                   ? QStringLiteral("o certificado do assinante")
                                   : QStringLiteral("o certificado %1, da cadeia do assinante,").arg(nomeComum(qual));
        switch (e) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            throw FalhaAssinatura(Motivo::CertificadoVencido,
                                  Invalida + deQuem + QStringLiteral(" venceu em %1.")
                                      .arg(dataBrasileira(X509_get0_notAfter(qual ? qual : assinante))));
        case X509_V_ERR_CERT_NOT_YET_VALID:
            throw FalhaAssinatura(Motivo::CertificadoVencido,
                                  Invalida + deQuem + QStringLiteral(" só é válido a partir de %1.")
                                      .arg(dataBrasileira(X509_get0_notBefore(qual ? qual : assinante))));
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
        default:
            throw FalhaAssinatura(Motivo::CertificadoRecusado,
                                  Invalida + deQuem + QStringLiteral(" não foi aceito (%1).")
                                      .arg(QString::fromLatin1(X509_verify_cert_error_string(e))));
        }
    }
    return assinanteDe(assinante);
}

QString arquivoDeAssinatura(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    const QString caminho = store::localizaArquivo(info.absolutePath(), info.fileName() + ExtensaoAssinatura);
    const QFileInfo assinatura(caminho);
    return assinatura.exists() || assinatura.isSymLink() ? caminho : QString();
}

EnvioDeFora EnvioDeFora::abre(const QString &caminho)
{
    EnvioDeFora e{store::ArquivoDeFora::abre(caminho), arquivoDeAssinatura(caminho), std::nullopt};
    if (!e.nomeAssinatura.isEmpty()) {
        try {
            e.assinatura = store::ArquivoDeFora::abre(e.nomeAssinatura);
        } catch (const store::ErroBanco &) {
            // A link, a folder, a file with another name: said as an unreadable signature.
        }
    }
    return e;
}

EnvioDeFora EnvioDeFora::abreNaPasta(const store::PastaDeFora &pasta, const QString &relativo)
{
    EnvioDeFora e{pasta.abreArquivo(relativo), {}, std::nullopt};
    const QString nome = arquivoDeAssinatura(QDir(pasta.caminho()).filePath(relativo));
    if (!nome.isEmpty()) {
        e.nomeAssinatura = nome;
        const QString pastaDoArquivo = QFileInfo(relativo).path();
        const QString relativoAssinatura = (pastaDoArquivo == QLatin1String(".") ? QString() : pastaDoArquivo + QLatin1Char('/'))
                                           + QFileInfo(nome).fileName();
        try {
            e.assinatura = pasta.abreArquivo(relativoAssinatura);
        } catch (const store::ErroBanco &) {
        }
    }
    return e;
}

std::optional<Assinante> verificaAssinaturaAoLado(const EnvioDeFora &envio, int copia,
                                                  const ConfiguracaoAssinatura &configuracao)
{
    if (envio.nomeAssinatura.isEmpty()) {
        if (configuracao.exigirAssinatura)
            throw FalhaAssinatura(Motivo::SemAssinatura,
                                  QStringLiteral("Este DARVO só recebe arquivos assinados: não há assinatura digital "
                                                 "(%1%2) ao lado do arquivo.")
                                      .arg(QFileInfo(envio.arquivo.caminho()).fileName(), ExtensaoAssinatura));
        return std::nullopt;
    }
    QByteArray assinatura;
    bool legivel = envio.assinatura.has_value();
    if (legivel) {
        try {
            assinatura = envio.assinatura->leTudo(TamanhoMaximo);
        } catch (const store::ErroBanco &) {
            legivel = false;
        }
    }
    if (!legivel)
        throw FalhaAssinatura(Motivo::AssinaturaIlegivel,
                              Invalida + QStringLiteral("%1 não é um arquivo de assinatura legível.")
                                  .arg(QFileInfo(envio.nomeAssinatura).fileName()));
    return verificaAssinatura(copia, assinatura, configuracao.autoridadesConfiaveis);
}

ConfiguracaoAssinatura configuracaoAssinatura()
{
    const QString pasta = store::pastaPrograma();
    const QSettings ini(store::localizaArquivo(pasta, QStringLiteral("Pravel.ini")), QSettings::IniFormat);
    auto caminho = [&](const char *chave) {
        const QString v = ini.value(QLatin1String(chave)).toString().trimmed();
        return v.isEmpty() ? v : QDir(pasta).absoluteFilePath(v);
    };
    ConfiguracaoAssinatura c;
    c.certificado = caminho("Assinatura/Certificado");
    c.autoridadesConfiaveis = caminho("Assinatura/AutoridadesConfiaveis");
    // Only a plain "no" (or nothing) lets unsigned files in: "true", "yes" or a slip of the
    // keyboard asks for signatures, as a safety setting should.
    static const QStringList nao{QString(),          QStringLiteral("nao"), QStringLiteral("não"),
                                 QStringLiteral("n"), QStringLiteral("0"),   QStringLiteral("false"),
                                 QStringLiteral("no"), QStringLiteral("falso"), QStringLiteral("off")};
    const QString exigir = ini.value(QStringLiteral("Assinatura/ExigirAssinatura")).toString().trimmed().toLower();
    c.exigirAssinatura = !nao.contains(exigir);
    return c;
}

} // namespace troca
