/*
 * Builds the HTML the server sends to a browser: the upload form, a protocol's page and a short
 * error page. Each public function assembles a body and passes it to `pagina`, which wraps it in
 * the head, the inline style and the title before it goes out as UTF-8 bytes. Text that comes from
 * a protocol row or an error message passes through `esc` before it enters the markup. Only fixed
 * strings, numbers and ids are inserted as they are.
 */
#include "Paginas.h"

#include <QDateTime>

namespace servidor {

namespace {

QString esc(const QString &t)
{
    return t.toHtmlEscaped();
}

// The title is escaped here, while `corpo` and `cabecalhoExtra` are taken as markup the callers
// have already built. The three-argument arg replaces all markers in one pass, so a "%1" that a
// body happens to contain is never replaced again.
QString pagina(const QString &titulo, const QString &corpo, const QString &cabecalhoExtra = QString())
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n%3"
                          "<title>%1 - Pravel</title>\n<style>\n"
                          "body{font-family:sans-serif;max-width:44em;margin:2em auto;padding:0 1em;line-height:1.5;"
                          "color:#1a1a1a;background:#fff}\n"
                          "h1{font-size:1.5em}label{display:block;margin-top:1em;font-weight:bold}\n"
                          "input[type=file]{display:block;margin-top:.3em}\n"
                          ".dica{font-weight:normal;color:#444}\n"
                          "button{margin-top:1.5em;font-size:1em;padding:.5em 1.5em}\n"
                          ".erro{border:2px solid #a00;padding:.5em 1em;color:#700}\n"
                          "dt{font-weight:bold}dd{margin:0 0 .5em 0}\n"
                          ":focus{outline:3px solid #1a5fb4;outline-offset:2px}\n"
                          "</style>\n</head>\n<body>\n<main>\n%2</main>\n</body>\n</html>\n")
        .arg(esc(titulo), corpo, cabecalhoExtra);
}

// Turns the stored ISO 8601 text into day/month/year form, converted to UTC and labelled so. An
// empty or unparseable text gives an empty string, which leaves that row's value blank.
QString dataHora(const QString &iso)
{
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
    return t.isValid() ? t.toUTC().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" (UTC)") : QString();
}

} // namespace

QByteArray paginaInicial(const QString &erro)
{
    QString corpo = QStringLiteral("<h1>Envio de arquivos ao DARVO</h1>\n");
    // The refusal goes above the form with role alert, so a screen reader announces it when the
    // page comes back after a failed upload.
    if (!erro.isEmpty())
        corpo += QStringLiteral("<div class=\"erro\" role=\"alert\"><p><strong>Arquivo não aceito.</strong></p><p>%1</p></div>\n")
                     .arg(esc(erro));
    // The form posts to /envios, and its field names arquivo, assinatura and substituir are the
    // ones the upload reader accepts. The checkbox sends "sim" only when ticked, and nothing
    // otherwise.
    corpo += QStringLiteral(
        "<p>Escolha o arquivo de envio gerado pelo Pravel (PrvEnvio.ZAR) e a sua assinatura digital "
        "(PrvEnvio.ZAR.p7s), feita com o certificado do Órgão/Entidade, e clique em Enviar. O DARVO responde com "
        "um número de protocolo e, depois do recebimento, com o recibo.</p>\n"
        "<form method=\"post\" action=\"/envios\" enctype=\"multipart/form-data\">\n"
        "<label for=\"arquivo\">Arquivo de envio <span class=\"dica\">(PrvEnvio.ZAR)</span></label>\n"
        "<input type=\"file\" id=\"arquivo\" name=\"arquivo\" required>\n"
        "<label for=\"assinatura\">Assinatura digital <span class=\"dica\">(PrvEnvio.ZAR.p7s)</span></label>\n"
        "<input type=\"file\" id=\"assinatura\" name=\"assinatura\" accept=\".p7s\" required>\n"
        "<label><input type=\"checkbox\" name=\"substituir\" value=\"sim\"> Substituir as exigibilidades já "
        "recebidas pelas deste arquivo</label>\n"
        "<button type=\"submit\">Enviar</button>\n</form>\n");
    return pagina(QStringLiteral("Envio de arquivos"), corpo).toUtf8();
}

QByteArray paginaDoProtocolo(const Protocolo &p, bool temRecibo)
{
    const bool naFila = p.situacao == NaFila;
    QString corpo = QStringLiteral("<h1>Protocolo %1</h1>\n<dl>\n").arg(p.numero);
    // Appends one term and value pair, both escaped; the optional id marks the value for anyone
    // reading the page by program.
    auto item = [&](const QString &nome, const QString &valor, const QString &id = QString()) {
        corpo += QStringLiteral("<dt>%1</dt><dd%3>%2</dd>\n")
                     .arg(esc(nome), esc(valor), id.isEmpty() ? QString() : QStringLiteral(" id=\"%1\"").arg(id));
    };
    item(QStringLiteral("Situação"), p.situacao, QStringLiteral("situacao"));
    // Body codes are padded to ten digits, as in the JSON: 42 shows as 0000000042.
    item(QStringLiteral("Órgão/Entidade"), QStringLiteral("%1").arg(p.codigoOrgao, 10, 10, QLatin1Char('0')));
    item(QStringLiteral("Enviado em"), dataHora(p.chegouEm));
    if (!p.concluidoEm.isEmpty())
        item(QStringLiteral("Concluído em"), dataHora(p.concluidoEm));
    // The counts are shown only for a received file.
    if (p.situacao == Recebido) {
        item(QStringLiteral("Exigibilidades recebidas"), QString::number(p.exigibilidades));
        item(QStringLiteral("Documentos recebidos"), QString::number(p.documentos));
    }
    // The same column is labelled by situation: the reason for a refusal, or, for a file received
    // with nothing new, a remark saying so.
    if (!p.motivo.isEmpty())
        item(p.situacao == Recusado ? QStringLiteral("Motivo da recusa") : QStringLiteral("Observação"), p.motivo,
             QStringLiteral("motivo"));
    item(QStringLiteral("Impressão digital do arquivo (SHA-256)"), p.sha256);
    corpo += QStringLiteral("</dl>\n");
    if (!p.avisos.isEmpty()) {
        corpo += QStringLiteral("<h2>Avisos</h2>\n<ul>\n");
        for (const QString &a : p.avisos)
            corpo += QStringLiteral("<li>%1</li>\n").arg(esc(a));
        corpo += QStringLiteral("</ul>\n");
    }
    // Together with the refresh header below, this keeps the page reloading itself until a worker
    // concludes the protocol.
    if (naFila)
        corpo += QStringLiteral("<p role=\"status\">O arquivo está na fila para ser recebido. Esta página se atualiza "
                                "sozinha; guarde o número do protocolo.</p>\n");
    if (!p.reciboPendente.isEmpty())
        corpo += QStringLiteral("<p id=\"recibo-pendente\" role=\"status\">Recibo pendente: o arquivo foi recebido, e o "
                                "recibo ainda não pôde ser gravado (%1). O DARVO o grava assim que puder.</p>\n")
                     .arg(esc(p.reciboPendente));
    if (temRecibo)
        corpo += QStringLiteral("<p><a id=\"recibo\" href=\"/api/envios/%1/recibo.pdf\">Abrir o recibo (PDF)</a></p>\n")
                     .arg(p.numero);
    corpo += QStringLiteral("<p><a href=\"/\">Enviar outro arquivo</a></p>\n");
    // The five-second refresh header is added only while the file is in the queue, so a concluded
    // protocol's page stops reloading.
    return pagina(QStringLiteral("Protocolo %1").arg(p.numero), corpo,
                  naFila ? QStringLiteral("<meta http-equiv=\"refresh\" content=\"5\">\n") : QString())
        .toUtf8();
}

// Used for errors, and also as the short body of the redirect that follows an accepted upload.
QByteArray paginaDeErro(const QString &titulo, const QString &texto)
{
    return pagina(titulo, QStringLiteral("<h1>%1</h1>\n<p>%2</p>\n<p><a href=\"/\">Voltar ao envio de arquivos</a></p>\n")
                              .arg(esc(titulo), esc(texto)))
        .toUtf8();
}

} // namespace servidor
