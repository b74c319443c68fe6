// pravel-servidor: the court's intake of send files over the internet. It reads the court's
// Pravel.ini (the database, [Assinatura] and [Servidor]), receives the queue left by an earlier
// run, answers uploads with a protocol, and stops on SIGTERM or SIGINT once the files in hand
// are received.
#include "Fila.h"
#include "Servidor.h"

#include "exchange/Assinatura.h"
#include "reports/Pdf.h"
#include "store/Banco.h"
#include "store/BancoPrincipal.h"
#include "store/Configuracao.h"
#include "store/Erros.h"
#include "store/Esquema.h"
#include "store/Segredos.h"
#include "store/Trava.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Usage text, printed to stdout for --ajuda and to stderr after a command-line error. It is a raw
// literal, so its line breaks and alignment are printed exactly as written.
const char *const Ajuda = R"(Uso: pravel-servidor [--ajuda] [--versao]

Recebe pela internet os arquivos de envio (PrvEnvio.ZAR) assinados pelos Órgãos/Entidades,
responde a cada um com um número de protocolo e os recebe, na ordem de chegada, como o
recebimento do programa: uma transação por arquivo, o recibo em PDF.

Configuração (Pravel.ini da pasta do programa, ou de PRAVEL_HOME):
  [BancoDeDados]   o banco do DARVO: o arquivo PRV.MDB ou o PostgreSQL (Tipo, Conexao, Esquema)
  [Assinatura]     AutoridadesConfiaveis (obrigatória), ListasDeRevogacao: como no recebimento
  [Servidor]
    Endereco=127.0.0.1    endereço em que atende
    Porta=8080            porta (0: uma livre, dita ao iniciar)
    Certificado=, Chave=  certificado e chave do servidor (PEM): HTTPS direto. Sem eles, só
                          no próprio computador (127.0.0.1 ou ::1), atrás de um proxy reverso
                          com HTTPS (nginx, Apache) que repassa para http://127.0.0.1:PORTA
    Fila=Fila             pasta da fila (arquivos aguardando e recibos)
    Trabalhadores=2       recebimentos ao mesmo tempo no PostgreSQL (um no PRV.MDB)
    TamanhoMaximo=256M    maior arquivo aceito (bytes, ou com K, M, G)
    TempoLimite=60        segundos que uma conexão pode ficar em silêncio

Só são aceitos arquivos assinados por um certificado de uma autoridade confiável, válido, não
revogado, cujo CNPJ esteja registrado para um Órgão/Entidade (pravel-cli orgao assinante).

API (respostas em JSON):
  POST /api/envios                     multipart/form-data: arquivo, assinatura, substituir=sim
      202 {"protocolo", "sha256", "orgao", "situacao": "na fila"} e Location
      200 o mesmo arquivo (mesmo SHA-256) já enviado: o protocolo que ele tem
      400 campo faltando ou envio malformado   413 grande demais   415 não é multipart
      422 assinatura recusada, com o motivo em "erro"   503 banco fora do ar: envie de novo
  GET  /api/envios/PROTOCOLO           situação (na fila, recebido, recusado), contagens,
                                       avisos, motivo da recusa e "desfecho": {"tipo": recebido,
                                       nada novo ou recusado, "razao": mesmo conteudo, outro
                                       conteudo ou tribunal mais novo, "categoria", "tabela",
                                       "linha", "campo", "texto"}; "recibo_pendente": a causa,
                                       enquanto o recibo não pôde ser gravado
  GET  /api/envios/PROTOCOLO/recibo.pdf  o recibo, com o número do protocolo (503 enquanto pendente)
  GET  /saude                          servidor, banco e tamanho da fila
  GET  /                               página de envio para quem não tem o programa
  GET  /envios/PROTOCOLO               página do protocolo

Exemplos:
  curl -F arquivo=@PrvEnvio.ZAR -F assinatura=@PrvEnvio.ZAR.p7s https://darvo.exemplo/api/envios
  curl -F arquivo=@PrvEnvio.ZAR -F assinatura=@PrvEnvio.ZAR.p7s -F substituir=sim \
       https://darvo.exemplo/api/envios
  curl https://darvo.exemplo/api/envios/123
  curl -o recibo.pdf https://darvo.exemplo/api/envios/123/recibo.pdf
  curl https://darvo.exemplo/saude

Registro: uma linha por pedido na saída de erros (data, método, caminho, resposta, protocolo,
Órgão/Entidade, tempo), e uma por recibo que não pôde ser gravado (o servidor tenta de novo). SIGTERM ou SIGINT: para de aceitar conexões, termina os arquivos em
recebimento e sai; o que ficou na fila é recebido quando o servidor volta, uma vez só.

Saída: 0 parado por sinal; 2 configuração ou banco que não permitem atender.
)";

// Current UTC time in ISO 8601 form. It opens every log line written to stderr, so lines from
// different runs and machines compare without time-zone shifts.
QString agora()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

} // namespace

// Exit status is 2 for a bad command line, configuration or database. It is 0 for --ajuda,
// --versao, or a stop by signal after the queue has been stopped.
int main(int argc, char **argv)
{
    store::apagaMemoriaDaCriptografia();
    // The receipts are PDF, drawn with fonts an off-screen GUI application gives.
    impressao::preparaPdfSemTela("pravel-servidor");
    // The GUI application object is built only after preparaPdfSemTela, as the receipt fonts need.
    QGuiApplication aplicacao(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravel-servidor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PRAVEL_VERSAO));
    QCommandLineParser linha;
    const QCommandLineOption ajuda(QStringList{QStringLiteral("ajuda"), QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versao(QStringList{QStringLiteral("versao"), QStringLiteral("version")});
    linha.addOption(ajuda);
    linha.addOption(versao);
    // Any positional argument is refused just like an unknown option: the parser error is printed,
    // then the usage text, and the exit status is 2.
    if (!linha.parse(QCoreApplication::arguments()) || !linha.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n%s", qPrintable(linha.errorText()), Ajuda);
        return 2;
    }
    if (linha.isSet(ajuda)) {
        std::fputs(Ajuda, stdout);
        return 0;
    }
    if (linha.isSet(versao)) {
        std::printf("pravel-servidor %s\n", PRAVEL_VERSAO);
        return 0;
    }

    // The signals that stop the service are taken by the main thread alone, which waits for them.
    sigset_t sinais;
    // The signals are blocked here, before any other thread exists, so the queue and server
    // threads created later inherit the mask. sigwait below is then their only receiver. SIGHUP is
    // in the set too, so it also ends the wait and stops the service like SIGTERM.
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    // A write to a connection the client has closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    const servidor::ConfiguracaoServidor configuracao = servidor::configuracaoServidor();
    if (!configuracao.erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(configuracao.erro));
        return 2;
    }
    const troca::ConfiguracaoAssinatura assinatura = troca::configuracaoAssinatura();
    if (!assinatura.erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(assinatura.erro));
        return 2;
    }
    // Even a [Assinatura] section read without error is refused here when it names no trusted
    // authorities.
    if (assinatura.autoridadesConfiaveis.isEmpty()) {
        std::fprintf(stderr, "O servidor só recebe arquivos assinados: indique em AutoridadesConfiaveis, na seção "
                             "[Assinatura] de Pravel.ini, a pasta das autoridades em que o DARVO confia.\n");
        return 2;
    }
    store::Banco::defineNomeDaSessao(QStringLiteral("pravel-servidor"));
    // The folder lock is declared outside the try blocks, so it is held for the whole service
    // until main returns.
    store::TravaPasta trava(store::pastaPrograma());
    // Starts as Trabalhadores from [Servidor]. With the SQLCipher engine it is forced to 1, e.g.
    // Trabalhadores=4 on PRV.MDB gives a startup line reading "1 trabalhador".
    int trabalhadores = configuracao.trabalhadores;
    try {
        trava.compartilha(10000);
        // This connection only proves the database opens and, for SQLCipher, ensures the schema.
        // It ends with this try block; the queue and the server open their own through abre.
        auto banco = store::abreBancoPrincipal();
        if (const QString aviso = store::avisoDaConexao(store::configuracaoDoBanco()); !aviso.isEmpty())
            std::fprintf(stderr, "%s %s\n", qPrintable(agora()), qPrintable(aviso));
        if (banco->motor() == store::Banco::Motor::SQLCipher) {
            store::garanteEsquema(*banco);
            // The file takes one writer at a time.
            trabalhadores = 1;
        }
    } catch (const store::ErroBanco &e) {
        std::fprintf(stderr, "Não foi possível abrir o banco de dados do DARVO: %s\n", qPrintable(e.texto()));
        return 2;
    }
    // Each connection waits for the file's other writer rather than failing at once.
    const servidor::Fila::AbreBanco abre = [] {
        auto b = store::abreBancoPrincipal();
        if (b->motor() == store::Banco::Motor::SQLCipher)
            b->executaScript(QStringLiteral("PRAGMA busy_timeout = 60000;"));
        return b;
    };
    try {
        // Built inside the try so that a FalhaServidor or ErroBanco from the queue or the server
        // exits with status 2.
        servidor::Fila fila(configuracao.fila, abre, trabalhadores);
        // The callback is assigned before inicia so that no finished protocol goes unlogged. The
        // reason is cut to 200 characters, and the Órgão code is zero-padded to ten digits, e.g.
        // 42 becomes 0000000042.
        fila.concluido = [](const servidor::Protocolo &p, double segundos) {
            std::fprintf(stderr, "%s fila protocolo=%lld orgao=%010lld situacao=%s%s%s %.3fs\n", qPrintable(agora()),
                         p.numero, p.codigoOrgao, qPrintable(p.situacao), p.motivo.isEmpty() ? "" : " motivo=",
                         qPrintable(p.motivo.left(200)), segundos);
        };
        // The queue starts before the server accepts anything, so the first upload already has
        // workers to take it.
        fila.inicia();
        servidor::Servidor http(configuracao, fila, abre);
        // Returns the port actually bound, which differs from the configuration when Porta=0.
        const int porta = http.inicia();
        const bool v6 = configuracao.endereco.contains(u':');
        std::fprintf(stderr, "%s pravel-servidor %s atendendo em %s://%s%s%s:%d/ (%d trabalhador%s, fila em %s)\n",
                     qPrintable(agora()), PRAVEL_VERSAO, configuracao.certificado.isEmpty() ? "http" : "https",
                     v6 ? "[" : "", qPrintable(configuracao.endereco), v6 ? "]" : "", porta, trabalhadores,
                     trabalhadores == 1 ? "" : "es", qPrintable(QDir::toNativeSeparators(fila.pasta())));
        int sinal = 0;
        // Blocks the main thread until SIGTERM, SIGINT or SIGHUP arrives, and reports which one.
        sigwait(&sinais, &sinal);
        std::fprintf(stderr, "%s pravel-servidor: sinal %d, encerrando depois dos arquivos em recebimento\n",
                     qPrintable(agora()), sinal);
        // The server stops first so no new upload can join the queue while the queue is being
        // stopped.
        http.para();
        fila.para();
    } catch (const servidor::FalhaServidor &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.texto()));
        return 2;
    } catch (const store::ErroBanco &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.texto()));
        return 2;
    }
    std::fprintf(stderr, "%s pravel-servidor: parado\n", qPrintable(agora()));
    return 0;
}
