/*
 * Talks to the court's server over HTTP. It reads the court's address and authority from
 * Pravel.ini and builds a ClienteTribunal on a checked base URL. Every request goes through pede,
 * which retries passing failures with doubling pauses and turns the others into FalhaInternet.
 * envia, consulta, aguarda and recibo each name an endpoint under the base and give pede a lambda
 * that starts the request; daResposta turns the JSON answer into a SituacaoDoEnvio, whose methods
 * put it into sentences. Every wait runs a local event loop, so these calls block their caller
 * while Qt events keep running.
 */
#include "Internet.h"

#include "store/Arquivos.h"
#include "store/Configuracao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace troca {

namespace {

// Two minutes without any transfer on one request (setTransferTimeout) end it with an error that
// passageira counts as worth another try.
constexpr int EsperaPorPedidoMs = 120 * 1000;

// Waits without freezing Qt: the local loop keeps handling events, including other queued signals,
// until the timer quits it.
void pausa(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

SituacaoDoEnvio daResposta(const QByteArray &corpo)
{
    // A body that is not a JSON object gives an empty object; every field then reads as zero or
    // empty, and the check at the end throws.
    const QJsonObject o = QJsonDocument::fromJson(corpo).object();
    SituacaoDoEnvio s;
    // JSON numbers arrive as double; a protocol sent as a string reads as 0 and is refused by the
    // final check.
    s.protocolo = qint64(o.value(QStringLiteral("protocolo")).toDouble());
    s.sha256 = o.value(QStringLiteral("sha256")).toString();
    s.orgao = o.value(QStringLiteral("orgao")).toString();
    s.situacao = o.value(QStringLiteral("situacao")).toString();
    s.exigibilidades = qint64(o.value(QStringLiteral("exigibilidades")).toDouble());
    s.documentos = qint64(o.value(QStringLiteral("documentos")).toDouble());
    for (const QJsonValue &a : o.value(QStringLiteral("avisos")).toArray())
        s.avisos << a.toString();
    s.motivo = o.value(QStringLiteral("motivo")).toString();
    if (s.motivo.isEmpty())
        s.motivo = o.value(QStringLiteral("observacao")).toString();
    // Only the key's presence counts, whatever its value.
    s.temRecibo = o.contains(QStringLiteral("recibo"));
    const QJsonObject d = o.value(QStringLiteral("desfecho")).toObject();
    auto texto = [&d](const char *chave) { return d.value(QLatin1String(chave)).toString(); };
    s.desfecho.tipo = texto("tipo");
    s.desfecho.razao = texto("razao");
    s.desfecho.categoria = texto("categoria");
    s.desfecho.texto = texto("texto");
    s.desfecho.tabela = texto("tabela");
    s.desfecho.campo = texto("campo");
    const QJsonValue linha = d.value(QStringLiteral("linha"));
    // The line may come as a number or as text: "12" and 12 both give 12. Other text gives 0,
    // which desfechoEmPalavras leaves out.
    s.desfecho.linha = linha.isString() ? linha.toString().toLongLong() : qint64(linha.toDouble());
    const QJsonValue pendente = o.value(QStringLiteral("recibo_pendente"));
    // A court that says the receipt is pending without saying why still means it.
    if (pendente.isString() || pendente.toBool()) {
        s.reciboPendente = pendente.toString().trimmed();
        // A boolean true has no text, so it gets the stock cause; false or an absent key leaves
        // reciboPendente empty.
        if (s.reciboPendente.isEmpty())
            s.reciboPendente = QStringLiteral("o DARVO não disse a causa");
    }
    // Thrown as not recusado: the court answered, but not with a protocol, so sending again later
    // may work.
    if (s.protocolo <= 0 || s.situacao.isEmpty())
        throw FalhaInternet(QStringLiteral("O DARVO deu uma resposta que não é a de um protocolo."), false);
    return s;
}

// A failure worth another try: the network, or a court that is busy or restarting.
bool passageira(QNetworkReply::NetworkError e, int status)
{
    // Server errors are retried except 501, 505 and 507; for example, 502 or 503 during a restart
    // is retried, but 501 is not.
    if (status >= 500)
        return status != 501 && status != 505 && status != 507;
    // Any other HTTP answer is final, including 4xx and the 3xx that the manual redirect policy
    // leaves unfollowed.
    if (status > 0)
        return false;
    // No status means no HTTP answer arrived. Only the network errors listed here are retried; TLS
    // and protocol errors are not.
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

} // namespace

ConfiguracaoTribunal configuracaoTribunal()
{
    // The ini is located through store::localizaArquivo from the program's folder. A relative
    // Autoridade is resolved against that same folder, so "ca.pem" names a file beside the
    // program.
    const QString pasta = store::pastaPrograma();
    const QSettings ini(store::localizaArquivo(pasta, QStringLiteral("Pravel.ini")), QSettings::IniFormat);
    ConfiguracaoTribunal c;
    // Keys are compared without regard to case, so [tribunal] endereco also counts; if two
    // spellings are present, the one iterated last wins.
    for (const QString &k : ini.allKeys()) {
        const QVariant v = ini.value(k);
        // QSettings reads an unquoted value containing commas as a list; joining it with ',' gives
        // back the text as written.
        const QString t = (v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString()).trimmed();
        // Endereco is taken even when empty, which means no sending over the internet. An empty
        // Autoridade is ignored, so the system's authorities stay in use.
        if (k.compare(QStringLiteral("Tribunal/Endereco"), Qt::CaseInsensitive) == 0)
            c.endereco = t;
        else if (k.compare(QStringLiteral("Tribunal/Autoridade"), Qt::CaseInsensitive) == 0 && !t.isEmpty())
            c.autoridade = QDir(pasta).absoluteFilePath(t);
    }
    return c;
}

namespace {

const QString NadaNovo = QStringLiteral("nada novo");
const QString OutroConteudo = QStringLiteral("outro conteudo");
const QString TribunalMaisNovo = QStringLiteral("tribunal mais novo");

} // namespace

bool SituacaoDoEnvio::dadosNaoTomados() const
{
    // True for "outro conteudo" and "tribunal mais novo"; "mesmo conteudo" is not included,
    // because the court already holds the same data.
    return desfecho.tipo == NadaNovo && (desfecho.razao == OutroConteudo || desfecho.razao == TribunalMaisNovo);
}

bool SituacaoDoEnvio::pedeSubstituicao() const
{
    return desfecho.tipo == NadaNovo && desfecho.razao == OutroConteudo;
}

QStringList SituacaoDoEnvio::fatos() const
{
    // The counts are listed only once the file is "recebido"; the court's warnings always come
    // last.
    QStringList l{QStringLiteral("Protocolo: %1").arg(protocolo), QStringLiteral("Situação: %1").arg(situacao)};
    if (!orgao.isEmpty())
        l << QStringLiteral("Órgão/Entidade: %1").arg(orgao);
    if (situacao == QLatin1String("recebido"))
        l << QStringLiteral("Exigibilidades: %1").arg(exigibilidades) << QStringLiteral("Documentos: %1").arg(documentos);
    return l + avisos;
}

QStringList SituacaoDoEnvio::desfechoEmPalavras(Leitor leitor) const
{
    const bool janela = leitor == Leitor::Janela;
    QStringList l;
    // The court's sentence is the one of its outcome; an older court gives only the plain one.
    const QString frase = desfecho.texto.isEmpty() ? motivo : desfecho.texto;
    // A refusal shows the court's sentence and where it found the fault, joined into one line such
    // as "No arquivo: tabela X, linha 12, campo Y"; a line of 0 is left out.
    if (desfecho.tipo == QLatin1String("recusado")) {
        if (!frase.isEmpty())
            l << QStringLiteral("Motivo: ") + frase;
        QStringList onde;
        if (!desfecho.tabela.isEmpty())
            onde << QStringLiteral("tabela %1").arg(desfecho.tabela);
        if (desfecho.linha > 0)
            onde << QStringLiteral("linha %1").arg(desfecho.linha);
        if (!desfecho.campo.isEmpty())
            onde << QStringLiteral("campo %1").arg(desfecho.campo);
        if (!onde.isEmpty())
            l << QStringLiteral("No arquivo: ") + onde.join(QStringLiteral(", "));
        return l;
    }
    // For "mesmo conteudo" only the observation is shown. The other two reasons also tell how to
    // ask for the replacement, in the words of the window or of the command line.
    if (desfecho.tipo == NadaNovo) {
        if (!frase.isEmpty())
            l << QStringLiteral("Observação: ") + frase;
        if (desfecho.razao == OutroConteudo)
            l << (janela ? QStringLiteral("O DARVO já tem estas exigibilidades com outro conteúdo e não as substituiu: "
                                          "envie de novo e confirme a substituição quando o Pravel perguntar.")
                         : QStringLiteral("O DARVO já tem estas exigibilidades com outro conteúdo e não as substituiu: "
                                          "envie de novo pedindo a substituição (--substituir)."));
        else if (desfecho.razao == TribunalMaisNovo)
            // Sending again writes and signs the file anew, after what the court holds: asking
            // for the replacement then takes the place of the court's.
            l << (janela ? QStringLiteral("O DARVO tem destas exigibilidades dados assinados depois deste arquivo e "
                                          "ficou com eles. Se os dados deste arquivo são os corretos, envie de novo e "
                                          "confirme a substituição quando o Pravel perguntar.")
                         : QStringLiteral("O DARVO tem destas exigibilidades dados assinados depois deste arquivo e "
                                          "ficou com eles. Se os dados deste arquivo são os corretos, envie de novo "
                                          "pedindo a substituição (--substituir)."));
        return l;
    }
    // With no known outcome (an older court, or a file still queued or plainly received), the
    // plain motivo is shown, labelled by the situation.
    if (!motivo.isEmpty())
        l << (situacao == QLatin1String("recusado") ? QStringLiteral("Motivo: ") : QStringLiteral("Observação: ")) + motivo;
    return l;
}

QString SituacaoDoEnvio::reciboEmPalavras(Leitor leitor) const
{
    if (reciboPendente.isEmpty())
        return QString();
    if (leitor == Leitor::Janela)
        return QStringLiteral("O recibo ainda não está pronto (%1): o DARVO o grava mais tarde. Guarde o número do "
                              "protocolo.")
            .arg(reciboPendente);
    // The command line is also told how to fetch the receipt later by its protocol number.
    return QStringLiteral("O recibo ainda não está pronto (%1): o DARVO o grava mais tarde; obtenha-o com "
                          "pravel-cli protocolo %2 --recibo ARQUIVO.pdf.")
        .arg(reciboPendente, QString::number(protocolo));
}

QStringList SituacaoDoEnvio::linhas(Leitor leitor) const
{
    // Order of the text: the facts first, then the outcome, then the pending receipt if there is
    // one.
    QStringList l = fatos() + desfechoEmPalavras(leitor);
    if (const QString r = reciboEmPalavras(leitor); !r.isEmpty())
        l << r;
    return l;
}

ClienteTribunal::ClienteTribunal(const QString &endereco, const QString &autoridade) : autoridade_(autoridade)
{
    // StrictMode rejects malformed text instead of guessing a URL from it.
    QUrl url(endereco.trimmed(), QUrl::StrictMode);
    const bool local = !QHostAddress(url.host()).isNull() ? QHostAddress(url.host()).isLoopback()
                                                          : url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    // Thrown as recusado, because trying again with the same address cannot succeed.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || !(url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && local)))
        throw FalhaInternet(QStringLiteral("O endereço do DARVO deve começar por https:// (http:// só para este "
                                           "computador), e não \"%1\".")
                                .arg(endereco),
                            true);
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    url.setQuery(QString());
    url.setFragment(QString());
    base_ = url;
}

void ClienteTribunal::defineTentativas(int tentativas, int primeiraPausaMs)
{
    // Ensures at least one try and no negative pause; for example, 0 tries becomes 1.
    tentativas_ = std::max(1, tentativas);
    pausaMs_ = std::max(0, primeiraPausaMs);
}

namespace {

struct Resposta {
    int status = 0;
    QByteArray corpo;
};

// One request made as many times as the network fails, the pause doubling between tries.
// `faz` starts the request on `rede`.
Resposta pede(const QString &autoridade, int tentativas, int pausaMs,
              const std::function<QNetworkReply *(QNetworkAccessManager &, QNetworkRequest)> &faz, const QUrl &url)
{
    // Built once for all tries. With Autoridade set, only the certificates in that file are
    // trusted, in place of the system's.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!autoridade.isEmpty()) {
        const QList<QSslCertificate> cas = QSslCertificate::fromPath(autoridade, QSsl::Pem);
        if (cas.isEmpty())
            throw FalhaInternet(QStringLiteral("O arquivo %1 (Autoridade, na seção [Tribunal] de Pravel.ini) não tem "
                                               "um certificado PEM.")
                                    .arg(QDir::toNativeSeparators(autoridade)),
                                true);
        tls.setCaCertificates(cas);
    }
    QString ultimaFalha;
    for (int tentativa = 1;; ++tentativa) {
        // A fresh manager for each try, declared before the reply so the reply is destroyed first
        // and never outlives it.
        QNetworkAccessManager rede;
        // This computer is reached directly: the system's proxy settings (and their discovery,
        // which may wait a minute for nothing) are for the court's address on the network.
        if (QHostAddress(url.host()).isLoopback() || url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            rede.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest pedido(url);
        pedido.setSslConfiguration(tls);
        pedido.setTransferTimeout(EsperaPorPedidoMs);
        // With manual redirects a 3xx answer comes back as it is and ends in FalhaInternet instead
        // of being followed.
        pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The unique_ptr deletes the reply at the end of each try, and with it anything parented
        // to it.
        std::unique_ptr<QNetworkReply> r(faz(rede, pedido));
        QEventLoop laco;
        QObject::connect(r.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
        // A reply that has already finished would not emit finished again, so the loop would never
        // be quit.
        if (!r->isFinished())
            laco.exec();
        Resposta resposta;
        resposta.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        resposta.corpo = r->readAll();
        if (r->error() == QNetworkReply::NoError && resposta.status >= 200 && resposta.status < 300)
            return resposta;
        // The court's own "erro" text is preferred; otherwise the HTTP status is reported, or Qt's
        // error text when no HTTP answer came.
        QString erro = QJsonDocument::fromJson(resposta.corpo).object().value(QStringLiteral("erro")).toString();
        if (erro.isEmpty())
            erro = resposta.status > 0 ? QStringLiteral("resposta %1 do DARVO").arg(resposta.status) : r->errorString();
        // A certificate failure is final and is never retried.
        if (r->error() == QNetworkReply::SslHandshakeFailedError)
            throw FalhaInternet(QStringLiteral("O certificado do DARVO não é confiável: %1").arg(r->errorString()), false);
        if (!passageira(r->error(), resposta.status))
            throw FalhaInternet(erro, resposta.status >= 400 && resposta.status < 500);
        ultimaFalha = erro;
        if (tentativa >= tentativas)
            throw FalhaInternet(QStringLiteral("O DARVO não respondeu depois de %1 tentativas: %2").arg(tentativas).arg(ultimaFalha),
                                false);
        // The pause doubles on each try and stops growing at 32 times the first. With 1000 ms and
        // 6 tries the pauses are 1, 2, 4, 8 and 16 s, and the sixth failure throws instead of
        // pausing.
        pausa(pausaMs << std::min(tentativa - 1, 5));
    }
}

} // namespace

SituacaoDoEnvio ClienteTribunal::envia(const QString &arquivo, const QString &assinatura, bool substituir,
                                       const std::function<void(qint64, qint64)> &progresso)
{
    const QUrl url = base_.resolved(QUrl(QStringLiteral("api/envios")));
    const Resposta r = pede(
        autoridade_, tentativas_, pausaMs_,
        [&](QNetworkAccessManager &rede, QNetworkRequest pedido) {
            // Each try reads the files again from their start.
            auto *partes = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            // Each file is parented to partes, so it is freed together with the multipart.
            auto parteDeArquivo = [&](const char *campo, const QString &caminho) {
                auto *f = new QFile(caminho, partes);
                // An unreadable local file is thrown out of pede at once as recusado, without a
                // retry.
                if (!f->open(QIODevice::ReadOnly))
                    throw FalhaInternet(QStringLiteral("Não foi possível ler %1: %2").arg(caminho, f->errorString()), true);
                QHttpPart p;
                p.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
                p.setHeader(QNetworkRequest::ContentDispositionHeader,
                            QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                .arg(QLatin1String(campo), QFileInfo(caminho).fileName()));
                p.setBodyDevice(f);
                partes->append(p);
            };
            try {
                parteDeArquivo("arquivo", arquivo);
                parteDeArquivo("assinatura", assinatura);
            } catch (...) {
                // Until it is posted nothing else owns partes, so it is freed here before the
                // error passes on.
                delete partes;
                throw;
            }
            QHttpPart s;
            s.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"substituir\""));
            // The replacement request travels as the text field substituir, with the value "sim"
            // or "nao".
            s.setBody(substituir ? "sim" : "nao");
            partes->append(s);
            QNetworkReply *reply = rede.post(pedido, partes);
            // Parented to the reply, so the body stays alive for the whole upload and is deleted
            // with the reply.
            partes->setParent(reply);
            // Told from the event loop, never from inside the network's own signal: a window that
            // paints its progress there (and so runs events) would stall the upload.
            if (progresso)
                QObject::connect(
                    reply, &QNetworkReply::uploadProgress, reply,
                    [progresso](qint64 feito, qint64 total) { progresso(feito, total); }, Qt::QueuedConnection);
            return reply;
        },
        url);
    // Even a 2xx answer must hold a protocol and a situation, or daResposta throws.
    return daResposta(r.corpo);
}

SituacaoDoEnvio ClienteTribunal::consulta(qint64 protocolo)
{
    // A GET on api/envios/<protocolo>, with the same retries and the same parsing as envia.
    const QUrl url = base_.resolved(QUrl(QStringLiteral("api/envios/%1").arg(protocolo)));
    return daResposta(pede(autoridade_, tentativas_, pausaMs_,
                           [](QNetworkAccessManager &rede, QNetworkRequest pedido) { return rede.get(pedido); }, url)
                          .corpo);
}

SituacaoDoEnvio ClienteTribunal::aguarda(qint64 protocolo, int segundos, int intervaloMs,
                                         const std::function<bool()> &continua)
{
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        // Asks at least once, even when segundos is 0.
        SituacaoDoEnvio s = consulta(protocolo);
        if (s.situacao != QLatin1String("na fila") || relogio.elapsed() >= qint64(segundos) * 1000)
            return s;
        if (continua && !continua())
            return s;
        // Waits the interval, or until just past the deadline if that comes sooner. With segundos
        // 5 and 4600 ms gone, it waits 401 ms, so the last question falls after the deadline and
        // its answer is returned.
        pausa(int(std::min<qint64>(intervaloMs, qint64(segundos) * 1000 - relogio.elapsed() + 1)));
    }
}

QByteArray ClienteTribunal::recibo(qint64 protocolo)
{
    const QUrl url = base_.resolved(QUrl(QStringLiteral("api/envios/%1/recibo.pdf").arg(protocolo)));
    const QByteArray pdf = pede(autoridade_, tentativas_, pausaMs_,
                                [](QNetworkAccessManager &rede, QNetworkRequest pedido) { return rede.get(pedido); }, url)
                               .corpo;
    // Any 2xx body that does not begin with the PDF signature is refused, an empty body included.
    if (!pdf.startsWith("%PDF"))
        throw FalhaInternet(QStringLiteral("O DARVO não devolveu um recibo em PDF."), false);
    return pdf;
}

} // namespace troca
