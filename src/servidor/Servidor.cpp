/*
 * Runs the court's HTTP service on libmicrohttpd, one thread per connection, in front of the
 * queue. `configuracaoServidor` reads the [Servidor] section, `inicia` opens the socket, and
 * `atende` routes each request: the form, health, a protocol as JSON or as a page, and its receipt
 * PDF. An upload's multipart body is parsed piece by piece by `itera` into a provisional file
 * while being hashed. When the body ends, `concluiEnvio` checks it, verifies the signature, finds
 * the signer's body and hands the file to Fila::guarda, which records the protocol. Each request's
 * Pedido lives in libmicrohttpd's per-request pointer until `termina` deletes it, and all database
 * work goes through `comBanco`.
 */
#include "Servidor.h"

#include "Paginas.h"

#include "exchange/Assinatura.h"
#include "exchange/Envio.h"
#include "exchange/Recepcao.h"
#include "regras/Regras.h"
#include "store/Arquivos.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Erros.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>

#include <openssl/evp.h>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servidor {

namespace {

// The signature's file is small (a certificate chain and a few hundred bytes); the fields
// besides the two files are a word.
constexpr qint64 MaiorAssinatura = 1024 * 1024;
// Only the substituir field uses this limit; its accepted values are a few letters.
constexpr qint64 MaiorCampo = 64;
// What a multipart body adds to its files: boundaries, the parts' headers, the small fields.
constexpr qint64 Folga = MaiorAssinatura + 64 * 1024;

// Group 1 takes anything up to the next slash, and numeroDoProtocolo then decides whether it is a
// number. "/api/envios/abc" is therefore a 400, not a 404.
const QRegularExpression RotaProtocolo(QStringLiteral("^/api/envios/([^/]+)$"));
const QRegularExpression RotaRecibo(QStringLiteral("^/api/envios/([^/]+)/recibo\\.pdf$"));
const QRegularExpression RotaPagina(QStringLiteral("^/envios/([^/]+)$"));

// Ten digits with leading zeros: body 42 becomes 0000000042, in the JSON and in the log.
QString codigoComZeros(qint64 c)
{
    return QStringLiteral("%1").arg(c, 10, 10, QLatin1Char('0'));
}

// A protocol number as a path gives it: digits only, within the engines' integers.
std::optional<qint64> numeroDoProtocolo(const QString &t)
{
    // At most 18 digits, so the value always fits a qint64, whose largest value has 19. Zero,
    // written "0" or "000", is no protocol.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,18}$"));
    if (!digitos.match(t).hasMatch())
        return std::nullopt;
    const qint64 n = t.toLongLong();
    return n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

// Fields that mean nothing for a situation are left out. The stored desfecho text is parsed back
// into an object, and text that does not parse gives an empty one.
QJsonObject comoJson(const Protocolo &p, bool temRecibo)
{
    QJsonObject o{{QStringLiteral("protocolo"), p.numero},
                  {QStringLiteral("sha256"), p.sha256},
                  {QStringLiteral("orgao"), codigoComZeros(p.codigoOrgao)},
                  {QStringLiteral("situacao"), p.situacao},
                  {QStringLiteral("enviado_em"), p.chegouEm}};
    if (!p.concluidoEm.isEmpty())
        o.insert(QStringLiteral("concluido_em"), p.concluidoEm);
    if (p.situacao == Recebido) {
        o.insert(QStringLiteral("exigibilidades"), p.exigibilidades);
        o.insert(QStringLiteral("documentos"), p.documentos);
    }
    // Always present, as an empty array when there are no warnings.
    o.insert(QStringLiteral("avisos"), QJsonArray::fromStringList(p.avisos));
    if (!p.motivo.isEmpty())
        o.insert(p.situacao == Recusado ? QStringLiteral("motivo") : QStringLiteral("observacao"), p.motivo);
    // What became of it, as the reception said it; and a receipt still owed.
    if (!p.desfecho.isEmpty())
        o.insert(QStringLiteral("desfecho"), QJsonDocument::fromJson(p.desfecho.toUtf8()).object());
    if (!p.reciboPendente.isEmpty())
        o.insert(QStringLiteral("recibo_pendente"), p.reciboPendente);
    if (temRecibo)
        o.insert(QStringLiteral("recibo"), QStringLiteral("/api/envios/%1/recibo.pdf").arg(p.numero));
    return o;
}

// Takes a count of up to 12 digits and an optional unit in any case, with spaces around. The k, m
// and g units are all binary. Example: "256M" gives 256 × 1048576 = 268435456, "10kb" gives 10240,
// and "5000" gives 5000 bytes.
qint64 tamanhoEmBytes(const QString &texto, bool *ok)
{
    static const QRegularExpression forma(QStringLiteral("^\\s*([0-9]{1,12})\\s*(|k|kib|kb|m|mib|mb|g|gib|gb)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = forma.match(texto);
    *ok = m.hasMatch();
    if (!*ok)
        return 0;
    const QString u = m.captured(2).toLower();
    const qint64 fator = u.startsWith(u'k') ? 1024 : u.startsWith(u'm') ? 1024 * 1024 : u.startsWith(u'g') ? 1024LL * 1024 * 1024 : 1;
    return m.captured(1).toLongLong() * fator;
}

} // namespace

// Starts from ConfiguracaoServidor's defaults and overrides only keys that are present and
// non-empty. The first problem found is kept in `erro` while the rest of the section is still
// read, so inicia can refuse with that message.
ConfiguracaoServidor configuracaoServidor()
{
    const QString pasta = store::pastaPrograma();
    const QSettings ini(store::localizaArquivo(pasta, QStringLiteral("Pravel.ini")), QSettings::IniFormat);
    ConfiguracaoServidor c;
    // Keys read whatever their letter case, as the other sections are.
    QHash<QString, QString> valores;
    // Keys are compared after the nine characters of "Servidor/", lower-cased. A value that
    // QSettings split at commas into a list is joined back, so a comma survives in it.
    for (const QString &k : ini.allKeys())
        if (k.startsWith(QLatin1String("Servidor/"), Qt::CaseInsensitive)) {
            const QVariant v = ini.value(k);
            valores.insert(k.mid(9).toLower(),
                           v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString().trimmed());
        }
    // Keeps only the first message.
    auto erro = [&](const QString &chave, const QString &porque) {
        if (c.erro.isEmpty())
            c.erro = QStringLiteral("A configuração %1, na seção [Servidor] de Pravel.ini, %2").arg(chave, porque);
    };
    // Relative paths are taken from the program's folder. Empty stays empty, so an absent key is
    // still seen as absent.
    auto caminho = [&](const QString &v) { return v.isEmpty() ? v : QDir(pasta).absoluteFilePath(v); };
    if (valores.contains(QStringLiteral("endereco")) && !valores.value(QStringLiteral("endereco")).isEmpty())
        c.endereco = valores.value(QStringLiteral("endereco"));
    if (QHostAddress(c.endereco).isNull())
        erro(QStringLiteral("Endereco"), QStringLiteral("não é um endereço IP (\"%1\").").arg(c.endereco));
    // An empty value keeps the default. A value that is not a number or is out of range records
    // the error and also keeps the default.
    auto inteiro = [&](const char *chave, int minimo, int maximo, int &alvo) {
        const QString v = valores.value(QString::fromLatin1(chave).toLower());
        if (v.isEmpty())
            return;
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < minimo || n > maximo)
            erro(QString::fromLatin1(chave), QStringLiteral("deve ser um número de %1 a %2, e não \"%3\".")
                                                 .arg(minimo)
                                                 .arg(maximo)
                                                 .arg(v));
        else
            alvo = n;
    };
    // Porta 0 is allowed: the system picks a free port, and inicia returns the one actually bound.
    inteiro("Porta", 0, 65535, c.porta);
    inteiro("Trabalhadores", 1, 64, c.trabalhadores);
    inteiro("TempoLimite", 5, 3600, c.tempoLimite);
    // A size below troca::TamanhoMinimoEnvio is refused like one that does not parse.
    if (const QString t = valores.value(QStringLiteral("tamanhomaximo")); !t.isEmpty()) {
        bool ok = false;
        const qint64 n = tamanhoEmBytes(t, &ok);
        if (!ok || n < troca::TamanhoMinimoEnvio)
            erro(QStringLiteral("TamanhoMaximo"),
                 QStringLiteral("deve ser um tamanho como 256M (MiB) ou um número de bytes, de pelo menos %1, e não \"%2\".")
                     .arg(troca::TamanhoMinimoEnvio)
                     .arg(t));
        else
            c.tamanhoMaximo = n;
    }
    c.certificado = caminho(valores.value(QStringLiteral("certificado")));
    c.chave = caminho(valores.value(QStringLiteral("chave")));
    c.fila = caminho(valores.value(QStringLiteral("fila")));
    if (c.fila.isEmpty())
        c.fila = QDir(pasta).absoluteFilePath(QStringLiteral("Fila"));
    // Certificate and key go together; one without the other is an error that names the missing
    // key.
    if (c.certificado.isEmpty() != c.chave.isEmpty())
        erro(c.certificado.isEmpty() ? QStringLiteral("Certificado") : QStringLiteral("Chave"),
             QStringLiteral("falta: o TLS precisa do certificado e da chave (arquivos PEM)."));
    // Without TLS, only behind a reverse proxy on the same machine: a body's files never cross a
    // network in the clear.
    if (c.certificado.isEmpty() && c.erro.isEmpty() && !QHostAddress(c.endereco).isLoopback())
        erro(QStringLiteral("Endereco"),
             QStringLiteral("é %1, e sem Certificado e Chave o servidor só atende no próprio computador (127.0.0.1 ou "
                            "::1), atrás de um proxy reverso com HTTPS.")
                 .arg(c.endereco));
    return c;
}

// One request: where it goes, and for an upload, what has arrived of it.
struct Servidor::Pedido {
    // Started on the first call, it gives the log the request's elapsed seconds.
    QElapsedTimer relogio;
    QString metodo, caminho;
    bool envio = false;      // an upload (the API's or the page's)
    bool pagina = false;     // answered as a page rather than JSON
    bool respondido = false;
    qint64 recebidos = 0;    // bytes of the body so far
    // Parses the multipart body, calling itera for each piece of each field; null for requests
    // with no body to parse.
    MHD_PostProcessor *pp = nullptr;
    // The send file, written as it arrives into the queue's entrance.
    QString provisorio;
    // Open from the first piece of the arquivo field until the file is handed to the queue; -1
    // while no file part has arrived.
    int fd = -1;
    // SHA-256 of the same bytes written to `fd`, finished in concluiEnvio.
    EVP_MD_CTX *sha = nullptr;
    qint64 tamanho = 0;
    // Counts the file parts opened, so that a second arquivo field is refused.
    int partesArquivo = 0;
    QByteArray assinatura, substituir;
    QString recusa;          // why the upload cannot be taken (answered once the body is read)
    // 0 while nothing is refused.
    int statusRecusa = 0;

    // Runs from termina at the end of each request, so an upload's parser, descriptor, hash and
    // provisional files do not outlive it.
    ~Pedido()
    {
        if (pp)
            MHD_destroy_post_processor(pp);
        descarta();
        if (sha)
            EVP_MD_CTX_free(sha);
    }
    // What was written of an upload not put in the queue goes before its answer does: the
    // sender told "no" finds nothing of it kept.
    void descarta()
    {
        // Both the file and its ".p7s" name are removed. Once the queue takes the file,
        // concluiEnvio clears `provisorio`, and nothing here touches it.
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!provisorio.isEmpty()) {
            QFile::remove(provisorio);
            QFile::remove(provisorio + QStringLiteral(".p7s"));
            provisorio.clear();
        }
    }
    // The first refusal wins: a later failure does not replace the cause already recorded, such as
    // the parser stopping because itera said no.
    void recusaCom(int status, const QString &texto)
    {
        if (statusRecusa == 0) {
            statusRecusa = status;
            recusa = texto;
        }
    }
};

namespace {

MHD_Result itera(void *cls, MHD_ValueKind, const char *chave, const char *, const char *, const char *, const char *dados,
                 uint64_t, size_t tamanho);

// A text of the request as the log may hold it: one line, whatever the sender put in it.
QString naLinha(const QString &t)
{
    // Cut to 200 characters, with control characters, line and paragraph separators and format
    // characters replaced by '?', so one request stays on one log line.
    QString r = t.left(200);
    for (QChar &c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph || c.category() == QChar::Other_Format)
            c = u'?';
    return r;
}

// Status 0 marks a connection cut without an answer.
void registra(const Servidor::Pedido &p, int status, const QString &detalhe)
{
    // One line per request on standard error: the service's log.
    std::fprintf(stderr, "%s %s %s %d%s%s %.3fs\n", qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)),
                 qPrintable(naLinha(p.metodo)), qPrintable(naLinha(p.caminho)), status, detalhe.isEmpty() ? "" : " ",
                 qPrintable(naLinha(detalhe)), p.relogio.elapsed() / 1000.0);
}

MHD_Result responde(void *conexao, Servidor::Pedido &p, int status, const QByteArray &corpo, const char *tipo,
                    const QString &detalhe = QString(), const QByteArray &local = QByteArray())
{
    // `respondido` makes atende drop any body still arriving. MUST_COPY lets `corpo` go out of
    // scope as soon as the response is queued.
    p.respondido = true;
    p.descarta();
    MHD_Response *r = MHD_create_response_from_buffer(size_t(corpo.size()), const_cast<char *>(corpo.constData()),
                                                      MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, tipo);
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (!local.isEmpty())
        MHD_add_response_header(r, MHD_HTTP_HEADER_LOCATION, local.constData());
    // The queued response is held by libmicrohttpd until sent, so this handle can be destroyed
    // right away.
    const MHD_Result ok = MHD_queue_response(static_cast<MHD_Connection *>(conexao), unsigned(status), r);
    MHD_destroy_response(r);
    registra(p, status, detalhe);
    return ok;
}

MHD_Result respondeJson(void *conexao, Servidor::Pedido &p, int status, const QJsonObject &o,
                        const QString &detalhe = QString(), const QByteArray &local = QByteArray())
{
    return responde(conexao, p, status, QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n',
                    "application/json; charset=utf-8", detalhe, local);
}

// A refusal, as JSON for the API and as a page for the form.
MHD_Result respondeErro(void *conexao, Servidor::Pedido &p, int status, const QString &texto)
{
    // A page request that was an upload gets the form again with the refusal above it, and any
    // other page request gets the error page. The API gets {"erro": text}. The log keeps 160
    // characters of the text.
    if (p.pagina) {
        const QByteArray corpo = p.envio ? paginaInicial(texto) : paginaDeErro(QStringLiteral("Página não encontrada"), texto);
        return responde(conexao, p, status, corpo, "text/html; charset=utf-8", texto.left(160));
    }
    return respondeJson(conexao, p, status, {{QStringLiteral("erro"), texto}}, texto.left(160));
}

} // namespace

Servidor::Servidor(ConfiguracaoServidor configuracao, Fila &fila, Fila::AbreBanco abre)
    : c_(std::move(configuracao)), fila_(fila), abre_(std::move(abre))
{
}

Servidor::~Servidor()
{
    para();
}

// All requests share one connection, opened on first use and guarded by a mutex, so requests on
// different connection threads take turns. On a ConexaoRecusada, the loop resets banco_ and a
// second attempt opens a new connection. Any error on that second attempt, or any other error on
// the first, reaches the caller.
template <typename F> auto Servidor::comBanco(F &&f)
{
    std::lock_guard<std::mutex> g(travaDoBanco_);
    for (int tentativa = 0;; ++tentativa) {
        try {
            if (!banco_)
                banco_ = abre_();
            return f(*banco_);
        } catch (const store::ErroBanco &e) {
            // A server that went away is reached again once; anything else is the answer.
            if (tentativa > 0 || e.numero() != store::erro::ConexaoRecusada)
                throw;
            banco_.reset();
        }
    }
}

namespace {

// The C callbacks that libmicrohttpd calls; `cls` is the Servidor given to MHD_start_daemon.
MHD_Result atendeC(void *cls, MHD_Connection *conexao, const char *url, const char *metodo, const char *,
                   const char *dados, size_t *tamanho, void **estado)
{
    return MHD_Result(static_cast<Servidor *>(cls)->atende(conexao, url, metodo, dados, tamanho, estado));
}

void terminaC(void *cls, MHD_Connection *, void **estado, MHD_RequestTerminationCode como)
{
    static_cast<Servidor *>(cls)->termina(estado, int(como));
}

// The library's own messages go to the same log with a time; a message longer than 511 bytes is
// cut.
void registraMhd(void *, const char *formato, va_list argumentos)
{
    char linha[512];
    std::vsnprintf(linha, sizeof linha, formato, argumentos);
    std::fprintf(stderr, "%s servidor: %s", qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), linha);
}

// At most 1 MiB is read, and a failure to read becomes FalhaServidor, which stops the start.
QByteArray lePem(const QString &caminho)
{
    try {
        return store::ArquivoDeFora::abre(caminho).leTudo(1024 * 1024);
    } catch (const store::ErroBanco &e) {
        throw FalhaServidor(QStringLiteral("Não foi possível ler %1: %2").arg(caminho, e.texto()));
    }
}

} // namespace

// A configuration error found by configuracaoServidor stops here, before any socket is opened.
// With a thread per connection, a connection's callbacks run on that connection's thread, and
// comBanco's mutex orders their database work.
int Servidor::inicia()
{
    if (!c_.erro.isEmpty())
        throw FalhaServidor(c_.erro);
    const QHostAddress endereco(c_.endereco);
    // Zeroed, then filled as IPv6 or IPv4 according to the address's protocol, with port and IPv4
    // address in network byte order.
    sockaddr_storage onde{};
    unsigned int opcoes = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_ERROR_LOG;
    if (endereco.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(&onde);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(quint16(c_.porta));
        const Q_IPV6ADDR ip = endereco.toIPv6Address();
        std::memcpy(&a6->sin6_addr, &ip, sizeof ip);
        opcoes |= MHD_USE_IPv6;
    } else {
        auto *a4 = reinterpret_cast<sockaddr_in *>(&onde);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(quint16(c_.porta));
        a4->sin_addr.s_addr = htonl(endereco.toIPv4Address());
    }
    // Without TLS, MHD_OPTION_END takes the place of the certificate option in the list below. The
    // list then ends there, and the PEM arguments after it are never read.
    const bool tls = !c_.certificado.isEmpty();
    if (tls) {
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES)
            throw FalhaServidor(QStringLiteral("Esta instalação da libmicrohttpd não tem TLS."));
        // Kept in members, so the pointers handed to libmicrohttpd stay valid while the Servidor
        // lives.
        certificadoPem_ = lePem(c_.certificado);
        chavePem_ = lePem(c_.chave);
        opcoes |= MHD_USE_TLS;
    }
    // Headers and a request line fit in 64 KiB; a connection silent for TempoLimite seconds is
    // closed, a slow sender too.
    daemon_ = MHD_start_daemon(
        opcoes, 0, nullptr, nullptr, &atendeC, this, MHD_OPTION_EXTERNAL_LOGGER, &registraMhd, nullptr,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr *>(&onde),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(64 * 1024), MHD_OPTION_CONNECTION_LIMIT, 256u,
        MHD_OPTION_CONNECTION_TIMEOUT, unsigned(c_.tempoLimite), MHD_OPTION_NOTIFY_COMPLETED, &terminaC, this,
        tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END,
        certificadoPem_.constData(), MHD_OPTION_HTTPS_MEM_KEY, chavePem_.constData(), MHD_OPTION_END);
    if (!daemon_)
        throw FalhaServidor(QStringLiteral("Não foi possível atender em %1, porta %2 (endereço em uso, sem permissão, "
                                           "ou certificado e chave que não se correspondem).")
                                .arg(c_.endereco)
                                .arg(c_.porta));
    // The bound port; it differs from c_.porta only when Porta is 0.
    const MHD_DaemonInfo *info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info ? int(info->port) : c_.porta;
}

void Servidor::para()
{
    // Also called by the destructor. daemon_ is cleared, so a second call does nothing.
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
}

// Registered as the completion callback. Deleting the Pedido runs its destructor, which closes and
// removes what an upload left.
void Servidor::termina(void **estado, int)
{
    // Whatever the end (answered, dropped by the client, cut by the timeout), an upload not put
    // in the queue leaves nothing behind.
    delete static_cast<Pedido *>(*estado);
    *estado = nullptr;
}

// Called several times per request. The first call comes with *estado empty: the Pedido is made
// and the route chosen. For an upload, each later call brings a chunk of the body in `dados` and
// *tamanho. A last call with *tamanho 0 concludes the upload.
int Servidor::atende(void *conexao, const char *url, const char *metodo, const char *dados, size_t *tamanho,
                     void **estado)
{
    auto *con = static_cast<MHD_Connection *>(conexao);
    if (!*estado) {
        auto *p = new Pedido;
        p->relogio.start();
        p->metodo = QString::fromLatin1(metodo);
        p->caminho = QString::fromUtf8(url);
        *estado = p;
        // HEAD is answered as GET.
        const bool post = p->metodo == QLatin1String("POST");
        const bool get = p->metodo == QLatin1String("GET") || p->metodo == QLatin1String("HEAD");
        // Anything outside /api/ except /saude comes from a browser, so its errors come back as
        // HTML.
        p->pagina = !p->caminho.startsWith(QLatin1String("/api/")) && p->caminho != QLatin1String("/saude");
        if (p->caminho == QLatin1String("/api/envios") || p->caminho == QLatin1String("/envios")) {
            if (!post)
                return respondeErro(con, *p, MHD_HTTP_METHOD_NOT_ALLOWED, QStringLiteral("Envie os arquivos com POST."));
            p->envio = true;
            // A declared length is checked before any byte is read. Example: with TamanhoMaximo
            // 256M the limit is 268435456 + 1048576 + 65536 = 269549568 bytes, and a larger
            // Content-Length gets 413 at once.
            const char *comprimento = MHD_lookup_connection_value(con, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            if (comprimento) {
                bool ok = false;
                const qint64 n = QByteArray(comprimento).trimmed().toLongLong(&ok);
                if (ok && n > c_.tamanhoMaximo + Folga)
                    return respondeErro(con, *p, MHD_HTTP_CONTENT_TOO_LARGE,
                                        QStringLiteral("O envio tem %1 bytes, mais que o máximo que o DARVO aceita (%2 bytes "
                                                       "no arquivo).")
                                            .arg(n)
                                            .arg(c_.tamanhoMaximo));
            }
            const char *tipo = MHD_lookup_connection_value(con, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
            if (!tipo || !QByteArray(tipo).trimmed().toLower().startsWith("multipart/form-data"))
                return respondeErro(con, *p, MHD_HTTP_UNSUPPORTED_MEDIA_TYPE,
                                    QStringLiteral("Envie como multipart/form-data, com os campos arquivo e assinatura."));
            // A random 64-bit number in 16 hex digits names the provisional file. itera creates it
            // with O_EXCL, so two uploads never share one.
            p->provisorio = fila_.pastaEntrada() + QStringLiteral("/envio-%1")
                                                       .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
            // 64 KiB is the parser's buffer. It returns null when it cannot read the body's type.
            p->pp = MHD_create_post_processor(con, 64 * 1024, &itera, p);
            if (!p->pp)
                return respondeErro(con, *p, MHD_HTTP_BAD_REQUEST,
                                    QStringLiteral("O envio multipart/form-data não tem um separador (boundary) legível."));
            // Returning without a response lets libmicrohttpd deliver the body in the following
            // calls.
            return MHD_YES;
        }
        if (!get)
            return respondeErro(con, *p, MHD_HTTP_METHOD_NOT_ALLOWED, QStringLiteral("Método não aceito."));
        if (p->caminho == QLatin1String("/"))
            return responde(con, *p, MHD_HTTP_OK, paginaInicial(), "text/html; charset=utf-8");
        if (p->caminho == QLatin1String("/saude")) {
            respondeSaude(con, *p);
            return MHD_YES;
        }
        QRegularExpressionMatch m;
        // `m` keeps whichever pattern matched, the receipt's tried first. The route is then told
        // apart by the path's end.
        if ((m = RotaRecibo.match(p->caminho)).hasMatch() || (m = RotaProtocolo.match(p->caminho)).hasMatch()
            || (m = RotaPagina.match(p->caminho)).hasMatch()) {
            const auto numero = numeroDoProtocolo(m.captured(1));
            if (!numero)
                return respondeErro(con, *p, MHD_HTTP_BAD_REQUEST,
                                    QStringLiteral("\"%1\" não é um número de protocolo.").arg(m.captured(1).left(40)));
            if (p->caminho.endsWith(QLatin1String("/recibo.pdf")))
                respondeRecibo(con, *p, *numero);
            else
                respondeProtocolo(con, *p, *numero, p->pagina);
            return MHD_YES;
        }
        return respondeErro(con, *p, MHD_HTTP_NOT_FOUND, QStringLiteral("Endereço desconhecido."));
    }
    auto *p = static_cast<Pedido *>(*estado);
    // Setting *tamanho to 0 tells libmicrohttpd the chunk was consumed. Once the request is
    // answered, the rest of the body is taken and dropped.
    if (*tamanho > 0) {
        const size_t n = *tamanho;
        *tamanho = 0;
        if (p->respondido)
            return MHD_YES;
        // A body sent without its length (chunked) is cut where it passes the limit.
        p->recebidos += qint64(n);
        // MHD_NO closes the connection without an answer; termina still runs and removes what was
        // written.
        if (p->recebidos > c_.tamanhoMaximo + Folga) {
            registra(*p, 0, QStringLiteral("cortado: passou de %1 bytes").arg(c_.tamanhoMaximo + Folga));
            return MHD_NO;
        }
        // After a refusal, the rest of the body is read but not parsed, and the refusal is
        // answered once the body ends.
        if (p->statusRecusa == 0 && MHD_post_process(p->pp, dados, n) != MHD_YES)
            p->recusaCom(MHD_HTTP_BAD_REQUEST, QStringLiteral("O envio multipart/form-data está malformado."));
        return MHD_YES;
    }
    // The last call, with no data: as far as the connection goes, the body is complete.
    if (!p->respondido)
        concluiEnvio(conexao, *p);
    return MHD_YES;
}

namespace {

// Called by the parser for each piece of a field's value; `deslocamento` is the piece's offset
// inside that value. Returning MHD_NO stops the parser and makes MHD_post_process fail, and
// recusaCom keeps the cause recorded here.
MHD_Result itera(void *cls, MHD_ValueKind, const char *chave, const char *, const char *, const char *, const char *dados,
                 uint64_t deslocamento, size_t tamanho)
{
    auto *p = static_cast<Servidor::Pedido *>(cls);
    if (p->statusRecusa != 0)
        return MHD_NO;
    const QByteArray nome(chave ? chave : "");
    if (nome == "arquivo") {
        // The first piece of the first arquivo part creates the file and starts the hash. A later
        // part starting at offset 0 while the file already has bytes is a second arquivo field.
        if (deslocamento == 0 && p->fd < 0) {
            if (++p->partesArquivo > 1) {
                p->recusaCom(MHD_HTTP_BAD_REQUEST, QStringLiteral("O campo arquivo veio mais de uma vez."));
                return MHD_NO;
            }
            // Written as it arrives into the queue's entrance, under a name of its own.
            const QByteArray caminho = QFile::encodeName(p->provisorio);
            // O_EXCL never opens an existing name and O_NOFOLLOW never follows a link. Mode 0600
            // keeps the file to the service's user.
            p->fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (p->fd < 0) {
                p->recusaCom(MHD_HTTP_INTERNAL_SERVER_ERROR,
                             QStringLiteral("O servidor não conseguiu gravar o arquivo: %1").arg(store::causaDoErro(errno)));
                return MHD_NO;
            }
            p->sha = EVP_MD_CTX_new();
            EVP_DigestInit_ex(p->sha, EVP_sha256(), nullptr);
        } else if (deslocamento == 0 && p->tamanho > 0) {
            p->recusaCom(MHD_HTTP_BAD_REQUEST, QStringLiteral("O campo arquivo veio mais de uma vez."));
            return MHD_NO;
        }
        // A write may take only part of a piece. The loop goes on from where it stopped, retries
        // after EINTR, and treats 0 as a failure, answered with 507.
        for (size_t feito = 0; feito < tamanho;) {
            const ssize_t w = ::write(p->fd, dados + feito, tamanho - feito);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                p->recusaCom(MHD_HTTP_INSUFFICIENT_STORAGE,
                             QStringLiteral("O servidor não conseguiu gravar o arquivo: %1").arg(store::causaDoErro(errno)));
                return MHD_NO;
            }
            feito += size_t(w);
        }
        // The hash covers exactly the bytes written, so the SHA-256 names the file as it is on
        // disk.
        EVP_DigestUpdate(p->sha, dados, tamanho);
        p->tamanho += qint64(tamanho);
        return MHD_YES;
    }
    // Accumulates a small field across its pieces in memory. A field that starts again at offset 0
    // with bytes already kept is a repeated field. Example: an assinatura whose pieces add up to
    // more than 1048576 bytes is refused with 422.
    auto pequeno = [&](QByteArray &alvo, qint64 maximo, const char *campo) {
        if (deslocamento == 0 && !alvo.isEmpty()) {
            p->recusaCom(MHD_HTTP_BAD_REQUEST, QStringLiteral("O campo %1 veio mais de uma vez.").arg(QLatin1String(campo)));
            return MHD_NO;
        }
        if (alvo.size() + qint64(tamanho) > maximo) {
            p->recusaCom(MHD_HTTP_UNPROCESSABLE_CONTENT,
                         QStringLiteral("O campo %1 tem mais de %2 bytes.").arg(QLatin1String(campo)).arg(maximo));
            return MHD_NO;
        }
        alvo.append(dados, qsizetype(tamanho));
        return MHD_YES;
    };
    if (nome == "assinatura")
        return pequeno(p->assinatura, MaiorAssinatura, "assinatura");
    if (nome == "substituir")
        return pequeno(p->substituir, MaiorCampo, "substituir");
    // Other fields are not the court's business.
    return MHD_YES;
}

} // namespace

// Runs once the body has ended. The checks go in order: the parser's verdict, a refusal recorded
// while reading, the file's presence, the substituir value, the size, then the signature and the
// database. Each failure answers and returns, and responde discards the provisional file.
void Servidor::concluiEnvio(void *conexao, Pedido &p)
{
    // Destroying the parser reports whether the multipart body ended well-formed. `pp` is cleared
    // so the destructor does not destroy it again.
    const bool completo = MHD_destroy_post_processor(p.pp) == MHD_YES;
    p.pp = nullptr;
    if (p.statusRecusa != 0) {
        respondeErro(conexao, p, p.statusRecusa, p.recusa);
        return;
    }
    if (!completo) {
        respondeErro(conexao, p, MHD_HTTP_BAD_REQUEST,
                     QStringLiteral("O envio chegou incompleto: o multipart/form-data não termina."));
        return;
    }
    if (p.fd < 0) {
        respondeErro(conexao, p, MHD_HTTP_BAD_REQUEST,
                     QStringLiteral("Falta o campo arquivo, com o arquivo de envio (PrvEnvio.ZAR)."));
        return;
    }
    // Accepted values are empty, "sim", "nao" or "não", in any case and with spaces around; only
    // "sim" asks for replacement.
    const QString substituir = QString::fromUtf8(p.substituir).trimmed().toLower();
    if (!substituir.isEmpty() && substituir != QLatin1String("sim") && substituir != QLatin1String("nao")
        && substituir != QStringLiteral("não")) {
        respondeErro(conexao, p, MHD_HTTP_BAD_REQUEST,
                     QStringLiteral("O campo substituir deve ser sim ou nao, e não \"%1\".")
                         .arg(semCaracteresDeControle(substituir.left(MaiorCampo))));
        return;
    }
    // Both bounds are inclusive. Above the maximum is 413; below the minimum is 422.
    if (p.tamanho < troca::TamanhoMinimoEnvio || p.tamanho > c_.tamanhoMaximo) {
        respondeErro(conexao, p, p.tamanho > c_.tamanhoMaximo ? MHD_HTTP_CONTENT_TOO_LARGE : MHD_HTTP_UNPROCESSABLE_CONTENT,
                     p.tamanho > c_.tamanhoMaximo
                         ? QStringLiteral("O arquivo tem %1 bytes, mais que o máximo que o DARVO aceita (%2).")
                               .arg(p.tamanho)
                               .arg(c_.tamanhoMaximo)
                         : QStringLiteral("O arquivo enviado não é um arquivo de envio do Pravel (PrvEnvio.ZAR): tem "
                                          "só %1 bytes.")
                               .arg(p.tamanho));
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(p.sha, digest, &n);
    // toHex gives lower-case hexadecimal, the form the sha256 column holds.
    const QString sha256 = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(n)).toHex());
    // The log shows only the first 16 hex digits.
    QString detalhe = QStringLiteral("sha256=") + sha256.left(16);
    try {
        // Over the internet the signature is the only proof of the sender: none, no file.
        if (p.assinatura.isEmpty())
            throw troca::FalhaAssinatura(troca::FalhaAssinatura::Motivo::SemAssinatura,
                                         QStringLiteral("Arquivo sem assinatura digital: o DARVO só recebe pela internet "
                                                        "arquivos assinados com o certificado do Órgão/Entidade "
                                                        "(PrvEnvio.ZAR.p7s no campo assinatura)."));
        const troca::ConfiguracaoAssinatura configuracao = troca::configuracaoAssinatura();
        troca::exigeConfiguracaoLegivel(configuracao);
        // Checked over the very bytes received, from the descriptor they were written to.
        const troca::Assinante assinante = troca::verificaAssinatura(p.fd, p.assinatura, configuracao);
        const qint64 codigo = comBanco([&](store::Banco &b) { return troca::orgaoDoAssinante(b, assinante); });
        detalhe += QStringLiteral(" orgao=") + codigoComZeros(codigo);
        // The same file again (a sender that lost the answer and sent again): its first protocol;
        // unless it now asks to replace what the first sending found, which goes to the queue again.
        const bool substitui = substituir == QLatin1String("sim");
        // A file sent twice without replacement gets its protocol back with 200. Sent again with
        // "sim" after being received or refused, and not replaced before, it goes on to be queued
        // again. Sent with "sim" while still waiting, it gets the waiting protocol back.
        if (const auto existente = comBanco([&](store::Banco &b) { return protocoloDoArquivo(b, sha256, codigo); });
            existente && !(substitui && !existente->substituir && existente->situacao != NaFila)) {
            respondeJsonOuPagina(conexao, p, MHD_HTTP_OK, *existente, detalhe);
            return;
        }
        // The bytes reach the disk before the queue renames the file. A failure is reported as
        // ErroBanco and so answered 503.
        if (::fsync(p.fd) != 0)
            throw store::ErroBanco(store::erro::ErroEntradaSaida, store::causaDoErro(errno));
        ::close(p.fd);
        p.fd = -1;
        // `registra` runs under the queue's file lock, after the rename. `provisorio` is cleared
        // before the database is touched, so no refusal that follows removes a file now in the
        // queue.
        const Registrado r = fila_.guarda(p.provisorio, p.assinatura, sha256, codigo, [&] {
            p.provisorio.clear();   // the queue's now
            return comBanco([&](store::Banco &b) { return registra(b, sha256, codigo, assinante.cnpj, substitui); });
        });
        // Workers are woken only for a new or re-queued protocol. A new one is answered 202, one
        // already known 200.
        if (r.novo)
            fila_.avisa();
        respondeJsonOuPagina(conexao, p, r.novo ? MHD_HTTP_ACCEPTED : MHD_HTTP_OK, r.protocolo, detalhe);
    } catch (const troca::FalhaAssinatura &e) {
        // A refused signature is 422; a database or disk failure is 503, and the sender is asked
        // to try later.
        respondeErro(conexao, p, MHD_HTTP_UNPROCESSABLE_CONTENT, e.texto());
    } catch (const store::ErroBanco &e) {
        respondeErro(conexao, p, MHD_HTTP_SERVICE_UNAVAILABLE,
                     QStringLiteral("O DARVO não conseguiu registrar o arquivo agora (%1). Envie de novo mais tarde.")
                         .arg(e.texto()));
    }
}

// An upload from the form gets a 303 to the protocol's page with a short body. The API gets the
// protocol as JSON, with Location pointing at /api/envios/N. The receipt link is never included
// here.
void Servidor::respondeJsonOuPagina(void *conexao, Pedido &p, int status, const Protocolo &protocolo,
                                    const QString &detalhe)
{
    const QString registro = QStringLiteral("protocolo=%1 %2 situacao=%3").arg(protocolo.numero).arg(detalhe, protocolo.situacao);
    const QByteArray local = QStringLiteral("/api/envios/%1").arg(protocolo.numero).toUtf8();
    if (p.pagina) {
        // The form goes on to the protocol's page (and a reload never sends the files again).
        const QByteArray pagina = QStringLiteral("/envios/%1").arg(protocolo.numero).toUtf8();
        responde(conexao, p, MHD_HTTP_SEE_OTHER, paginaDeErro(QStringLiteral("Arquivo aceito"),
                                                               QStringLiteral("Protocolo %1.").arg(protocolo.numero)),
                 "text/html; charset=utf-8", registro, pagina);
        return;
    }
    respondeJson(conexao, p, status, comoJson(protocolo, false), registro, local);
}

// A receipt is offered only when the file was received, no receipt is owed, and the PDF exists at
// fila_.recibo's path.
void Servidor::respondeProtocolo(void *conexao, Pedido &p, qint64 numero, bool pagina)
{
    std::optional<Protocolo> protocolo;
    try {
        protocolo = comBanco([&](store::Banco &b) { return servidor::protocolo(b, numero); });
    } catch (const store::ErroBanco &e) {
        respondeErro(conexao, p, MHD_HTTP_SERVICE_UNAVAILABLE,
                     QStringLiteral("O DARVO não conseguiu consultar o protocolo agora (%1).").arg(e.texto()));
        return;
    }
    if (!protocolo) {
        respondeErro(conexao, p, MHD_HTTP_NOT_FOUND, QStringLiteral("Não há protocolo %1.").arg(numero));
        return;
    }
    const bool temRecibo = protocolo->situacao == Recebido && protocolo->reciboPendente.isEmpty()
                           && QFileInfo(fila_.recibo(numero)).isFile();
    const QString registro = QStringLiteral("protocolo=%1 orgao=%2 situacao=%3")
                                 .arg(numero)
                                 .arg(codigoComZeros(protocolo->codigoOrgao), protocolo->situacao);
    if (pagina)
        responde(conexao, p, MHD_HTTP_OK, paginaDoProtocolo(*protocolo, temRecibo), "text/html; charset=utf-8", registro);
    else
        respondeJson(conexao, p, MHD_HTTP_OK, comoJson(*protocolo, temRecibo), registro);
}

// Only a received protocol with no receipt owed is served. An owed receipt is a 503, to be asked
// again later; anything else, a missing PDF included, is a 404.
void Servidor::respondeRecibo(void *conexao, Pedido &p, qint64 numero)
{
    std::optional<Protocolo> protocolo;
    try {
        protocolo = comBanco([&](store::Banco &b) { return servidor::protocolo(b, numero); });
    } catch (const store::ErroBanco &e) {
        respondeErro(conexao, p, MHD_HTTP_SERVICE_UNAVAILABLE,
                     QStringLiteral("O DARVO não conseguiu consultar o protocolo agora (%1).").arg(e.texto()));
        return;
    }
    const bool recebido = protocolo && protocolo->situacao == Recebido;
    // Received, its receipt owed: said so, to be asked again later.
    if (recebido && !protocolo->reciboPendente.isEmpty()) {
        respondeErro(conexao, p, MHD_HTTP_SERVICE_UNAVAILABLE,
                     QStringLiteral("O arquivo do protocolo %1 foi recebido, e o seu recibo ainda não pôde ser gravado "
                                    "(%2). O DARVO o grava assim que puder: peça o recibo de novo mais tarde.")
                         .arg(numero)
                         .arg(protocolo->reciboPendente));
        return;
    }
    const QByteArray caminho = QFile::encodeName(fila_.recibo(numero));
    // Opened only for a received protocol, without following a link, and fstat must show a regular
    // file. Its size becomes the response's length.
    const int fd = recebido ? ::open(caminho.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        respondeErro(conexao, p, MHD_HTTP_NOT_FOUND,
                     QStringLiteral("O protocolo %1 não tem recibo: o arquivo ainda não foi recebido, foi recusado, ou "
                                    "não existe.")
                         .arg(numero));
        return;
    }
    // Set by hand, since responde is not used here. libmicrohttpd reads the PDF from `fd` and
    // closes it when the response is done.
    p.respondido = true;
    MHD_Response *r = MHD_create_response_from_fd64(uint64_t(st.st_size), fd);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "application/pdf");
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_DISPOSITION,
                            QStringLiteral("inline; filename=\"recibo-%1.pdf\"").arg(numero).toLatin1().constData());
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_queue_response(static_cast<MHD_Connection *>(conexao), MHD_HTTP_OK, r);
    MHD_destroy_response(r);
    registra(p, MHD_HTTP_OK, QStringLiteral("protocolo=%1 recibo").arg(numero));
}

// Answers 200 with the queue's count while the database responds; otherwise 503 with the
// database's error under "banco".
void Servidor::respondeSaude(void *conexao, Pedido &p)
{
    QJsonObject o{{QStringLiteral("servidor"), QStringLiteral("ok")}};
    int status = MHD_HTTP_OK;
    try {
        const qint64 fila = comBanco([](store::Banco &b) { return quantosNaFila(b); });
        o.insert(QStringLiteral("banco"), QStringLiteral("ok"));
        o.insert(QStringLiteral("fila"), fila);
    } catch (const store::ErroBanco &e) {
        o.insert(QStringLiteral("banco"), e.texto());
        status = MHD_HTTP_SERVICE_UNAVAILABLE;
    }
    respondeJson(conexao, p, status, o);
}

} // namespace servidor
