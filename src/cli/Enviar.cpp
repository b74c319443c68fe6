// pravel-cli enviar --exigibilidade N [--exigibilidade N ...] [--orgao C] --pasta PASTA
//                   [--certificado ARQUIVO.pfx]
//                   [--para URL [--substituir] [--aguardar SEGUNDOS] [--recibo ARQUIVO.pdf]]
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Protocolo.h"
#include "Terminal.h"

#include "exchange/Assinatura.h"
#include "exchange/Envio.h"
#include "exchange/Internet.h"
#include "store/Arquivos.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <optional>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

// The terminal as it was before the prompt, put back by a signal that ends the program while
// echo is off (Ctrl-C, Ctrl-\, a hang-up), before the signal does what it does.
termios terminalAntes{}, terminalSemEco{};
volatile sig_atomic_t ecoDesligado = 0;

void restauraEco(int sinal)
{
    if (ecoDesligado)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalAntes);
    ::signal(sinal, SIG_DFL);
    ::raise(sinal);
}

// Ctrl-Z at the prompt: the shell gets its terminal back as it was, and the prompt its
// silence when the program is brought back.
void suspende(int)
{
    const int erroAntes = errno;
    if (ecoDesligado)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalAntes);
    ::raise(SIGSTOP);
    if (ecoDesligado)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalSemEco);
    errno = erroAntes;
}

// The certificate's password: PRAVEL_SENHA_CERTIFICADO (taken out of the environment once
// read), or else asked on the terminal without echo. False when neither is there. It is never
// printed, and lives only in `senha`.
bool senhaDoCertificado(troca::Senha &senha)
{
    if (senha.tomaDoAmbiente("PRAVEL_SENHA_CERTIFICADO"))
        return true;
    if (!::isatty(STDIN_FILENO))
        return false;
    // Echo off and the signals that end or stop the program taken first: the prompt shows only
    // when what is typed will not.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &terminalAntes) == 0;
    struct sigaction acao{}, antes[5]{};
    const int sinais[5] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP};
    if (terminal) {
        sigemptyset(&acao.sa_mask);
        for (int i = 0; i < 5; ++i) {
            acao.sa_handler = sinais[i] == SIGTSTP ? suspende : restauraEco;
            acao.sa_flags = sinais[i] == SIGTSTP ? SA_RESTART : 0;
            ::sigaction(sinais[i], &acao, &antes[i]);
        }
        terminalSemEco = terminalAntes;
        terminalSemEco.c_lflag &= ~tcflag_t(ECHO);
        ecoDesligado = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalSemEco);
    }
    erros() << "Senha do certificado digital: " << Qt::flush;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        senha.acrescenta(c);
    c = 0;
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalAntes);
        ecoDesligado = 0;
        for (int i = 0; i < 5; ++i)
            ::sigaction(sinais[i], &antes[i], nullptr);
    }
    erros() << '\n' << Qt::flush;
    return true;
}

// The files just written, uploaded to the court: the protocol, then, when asked to wait, the
// situation and the receipt. `substituir`: what the court holds of these exigibilidades gives
// way to the file's.
int enviaPelaInternet(const troca::ResultadoEnvio &r, const QString &para, bool substituir, const QString &aguardarTexto,
                      const QString &recibo)
{
    int aguardar = 0;
    if (!segundosDeEspera(aguardarTexto, aguardar))
        return 2;
    try {
        troca::ClienteTribunal tribunal(para, troca::configuracaoTribunal().autoridade);
        const bool terminal = ::isatty(STDERR_FILENO);
        const troca::SituacaoDoEnvio s = tribunal.envia(r.arquivo, r.assinatura, substituir, [&](qint64 feito, qint64 total) {
            if (terminal && total > 0)
                erros() << "\rEnviando: " << (feito * 100 / total) << "%" << Qt::flush;
        });
        if (terminal)
            erros() << '\n';
        saida() << "Protocolo: " << s.protocolo << '\n' << Qt::flush;
        // The receipt beside the file, unless another place was given.
        return acompanha(tribunal, s, aguardar,
                         recibo.isEmpty() ? QFileInfo(r.arquivo).absoluteDir().filePath(QStringLiteral("recibo-%1.pdf").arg(s.protocolo))
                                          : recibo);
    } catch (const troca::FalhaInternet &e) {
        erros() << (e.recusado() ? "O DARVO recusou o arquivo: " : "O arquivo não foi entregue: ") << e.texto() << '\n';
        return e.recusado() ? 1 : 2;
    }
}

int enviar(const QStringList &numeros, const QString &orgao, const QString &pasta, QString certificado,
           const QString &para, bool substituir, const QString &aguardar, const QString &recibo)
{
    BancoDaPasta b;
    qint64 codigoOrgao = 0;
    if (const int r = orgaoInformado(*b.banco, orgao, codigoOrgao))
        return r;
    QVector<troca::ChaveExigibilidade> chaves;
    for (const QString &n : numeros) {
        qint64 numero = 0, codigo = 0;
        if (const int r = achaExigibilidade(*b.banco, n, orgao, numero, codigo,
                                            " não tem documentos de pagamento e não pode ser enviada."))
            return r;
        chaves.push_back({numero, codigo});
    }
    // The body's certificate: the option's, or the one Pravel.ini names for the send window.
    if (certificado.isEmpty())
        certificado = troca::configuracaoAssinatura().certificado;
    // Over the internet the signature is what proves the sender: no certificate, nothing sent.
    if (!para.isEmpty() && certificado.isEmpty()) {
        erros() << "O envio pela internet precisa do arquivo assinado: informe --certificado ou Certificado, na seção "
                   "[Assinatura] de Pravel.ini.\n";
        return 2;
    }
    std::optional<troca::Certificado> assinador;
    troca::ResultadoEnvio r;
    try {
        if (!certificado.isEmpty()) {
            troca::Senha senha;
            if (!senhaDoCertificado(senha)) {
                erros() << "Informe a senha do certificado digital na variável de ambiente PRAVEL_SENHA_CERTIFICADO.\n";
                return 2;
            }
            assinador = troca::Certificado::carrega(QFileInfo(certificado).absoluteFilePath(), senha);
        }
        r = troca::gravaEnvio(*b.banco, chaves, pasta, assinador ? &*assinador : nullptr);
    } catch (const troca::FalhaAssinatura &e) {
        erros() << e.texto() << '\n';
        return 1;
    } catch (const store::ErroBanco &e) {
        erros() << troca::mensagemDaFalhaEnvio(e.numero(), QStorageInfo(pasta).rootPath()) << '\n';
        return 1;
    }
    if (r.erroCompactacao)
        erros() << r.erroCompactacao << " - Erro ao Finalizar\n";
    saida() << "Arquivo gravado com sucesso.\n"
            << "Arquivo: " << r.arquivo << "\nÓrgãos: " << r.orgaos << "\nExigibilidades: " << r.exigibilidades
            << "\nDocumentos: " << r.documentos << '\n';
    if (!r.assinatura.isEmpty()) {
        saida() << "Assinatura: " << r.assinatura << '\n';
        for (const QString &l : r.assinante.linhas())
            saida() << l << '\n';
    }
    if (!para.isEmpty())
        return enviaPelaInternet(r, para, substituir, aguardar, recibo);
    return 0;
}

class Enviar : public Comando {
public:
    QString nome() const override { return QStringLiteral("enviar"); }
    QString resumo() const override { return QStringLiteral("grava PrvEnvio.ZAR para o DARVO, assinado ou não"); }
    QString descricao() const override
    {
        return QStringLiteral("Grava PrvEnvio.ZAR com as exigibilidades na pasta. Com --certificado, assina o "
                              "arquivo com o certificado digital do órgão e grava PrvEnvio.ZAR.p7s ao lado; a senha "
                              "do certificado vem da variável PRAVEL_SENHA_CERTIFICADO ou é pedida no terminal. Com "
                              "--para, envia o arquivo assinado ao pravel-servidor do DARVO e mostra o protocolo; com "
                              "--substituir, pede que o DARVO troque pelas do arquivo as exigibilidades que já tem com "
                              "outro conteúdo; com --aguardar, espera o recebimento e grava o recibo. Falhas da rede "
                              "são tentadas de novo. Saída: 0 entregue (recebido, na fila, ou os mesmos dados que o "
                              "DARVO já tinha); 1 recusado, ou recebido sem os dados do arquivo porque o DARVO ficou "
                              "com os que tinha (o motivo e o que fazer na saída de erros); 2 uso errado ou DARVO "
                              "inalcançável; 3 recebido sem o recibo gravado (ainda não pronto no DARVO, não obtido ou "
                              "não gravado: obtenha-o depois com pravel-cli protocolo).");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("exigibilidade"), QStringLiteral("número da exigibilidade (pode repetir)"),
                 QStringLiteral("N")},
                {QStringLiteral("orgao"), QStringLiteral("código do órgão"), QStringLiteral("C")},
                {QStringLiteral("pasta"), QStringLiteral("pasta onde gravar PrvEnvio.ZAR"), QStringLiteral("PASTA")},
                {QStringLiteral("certificado"), QStringLiteral("assina o arquivo com este certificado digital (.pfx)"),
                 QStringLiteral("ARQUIVO.pfx")},
                {QStringLiteral("para"),
                 QStringLiteral("envia os arquivos ao DARVO pela internet, neste endereço (https://…, o de Endereco "
                                "na seção [Tribunal] de Pravel.ini)"),
                 QStringLiteral("URL")},
                {QStringLiteral("substituir"),
                 QStringLiteral("com --para, pede ao DARVO que substitua as exigibilidades que já tem com outro "
                                "conteúdo pelas do arquivo")},
                {QStringLiteral("aguardar"), QStringLiteral("com --para, espera o recebimento até estes segundos e grava o recibo"),
                 QStringLiteral("SEGUNDOS")},
                {QStringLiteral("recibo"), QStringLiteral("com --para, onde gravar o recibo (padrão: recibo-PROTOCOLO.pdf na pasta)"),
                 QStringLiteral("ARQUIVO.pdf")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        if (!argumentos.isEmpty() || !linha.isSet(QStringLiteral("exigibilidade")) || !linha.isSet(QStringLiteral("pasta")))
            return UsoIncompleto;
        if ((linha.isSet(QStringLiteral("aguardar")) || linha.isSet(QStringLiteral("recibo"))
             || linha.isSet(QStringLiteral("substituir")))
            && !linha.isSet(QStringLiteral("para")))
            return UsoIncompleto;
        return enviar(linha.values(QStringLiteral("exigibilidade")), linha.value(QStringLiteral("orgao")),
                      linha.value(QStringLiteral("pasta")), linha.value(QStringLiteral("certificado")),
                      linha.value(QStringLiteral("para")), linha.isSet(QStringLiteral("substituir")),
                      linha.value(QStringLiteral("aguardar")),
                      linha.value(QStringLiteral("recibo")));
    }
};

} // namespace

std::unique_ptr<Comando> comandoEnviar()
{
    return std::make_unique<Enviar>();
}

} // namespace cli
