// pravel-cli protocolo N [--para URL] [--aguardar SEGUNDOS] [--recibo ARQUIVO.pdf]
#include "Protocolo.h"

#include "Comando.h"
#include "Terminal.h"

#include "store/Arquivos.h"
#include "store/Erros.h"

namespace cli {

// Empty text means no waiting, so segundos stays 0 and the result is true. Otherwise the text must
// parse as an int from 0 to 86400 (24 × 3600). For example, "90000", "-1" or "abc" print the
// message and return false.
bool segundosDeEspera(const QString &texto, int &segundos)
{
    segundos = 0;
    if (texto.isEmpty())
        return true;
    bool ok = false;
    segundos = texto.toInt(&ok);
    if (!ok || segundos < 0 || segundos > 24 * 3600) {
        erros() << "--aguardar: informe de 0 a 86400 segundos.\n";
        return false;
    }
    return true;
}

// Builds the exit status from the situation alone. FalhaInternet thrown by aguarda is not caught
// here and reaches the caller, while the same failure during the receipt download becomes status
// 3.
int acompanha(troca::ClienteTribunal &tribunal, troca::SituacaoDoEnvio s, int aguardar, const QString &recibo)
{
    // Waiting happens only for a queued file, and the refreshed situation replaces s for every
    // step below. A received or refused file is reported as first fetched.
    if (aguardar > 0 && s.situacao == QLatin1String("na fila"))
        s = tribunal.aguarda(s.protocolo, aguardar);
    // The first line of fatos is skipped, and the remaining lines go to standard output one per
    // line.
    for (const QString &l : s.fatos().mid(1))
        saida() << l << '\n';
    // What went wrong, and what to do, is said on standard error; the rest of the outcome
    // belongs with the counts.
    const bool naoEntregue = s.situacao == QLatin1String("recusado") || s.dadosNaoTomados();
    // A refusal, or a reception in which the court did not take the data, sends the outcome lines
    // to standard error and exits 1. Any other outcome sends them to standard output.
    for (const QString &l : s.desfechoEmPalavras(troca::Leitor::LinhaDeComando))
        (naoEntregue ? erros() : saida()) << l << '\n';
    if (naoEntregue)
        return 1;
    // A file still queued, even after a wait, exits 0 with a hint to query again later. No receipt
    // is attempted.
    if (s.situacao == QLatin1String("na fila")) {
        erros() << "O arquivo está na fila do DARVO; consulte mais tarde com pravel-cli protocolo " << s.protocolo
                << ".\n";
        return 0;
    }
    // The court writes the receipt later by itself; asking for it now would only wait.
    if (!s.reciboPendente.isEmpty()) {
        (recibo.isEmpty() ? saida() : erros()) << s.reciboEmPalavras(troca::Leitor::LinhaDeComando) << '\n';
        return recibo.isEmpty() ? 0 : 3;
    }
    if (!s.temRecibo || recibo.isEmpty())
        return 0;
    try {
        // The receipt is fetched before the output file is opened, so a download failure leaves
        // nothing on disk. confirma runs only after the whole PDF has been written.
        const QByteArray pdf = tribunal.recibo(s.protocolo);
        store::SaidaDeArquivo f(recibo);
        f.grava(pdf);
        f.confirma();
        saida() << "Recibo: " << recibo << '\n';
    } catch (const store::ErroDeArquivo &e) {
        erros() << "O recibo não foi gravado em " << recibo << ": " << e.causa() << '\n';
        return 3;
    } catch (const troca::FalhaInternet &e) {
        erros() << "O recibo não foi obtido: " << e.texto() << '\n';
        return 3;
    }
    return 0;
}

namespace {

class ComandoProtocolo : public Comando {
public:
    QString nome() const override { return QStringLiteral("protocolo"); }
    QString argumentos() const override { return QStringLiteral("NUMERO"); }
    QString resumo() const override
    {
        return QStringLiteral("consulta no DARVO, pela internet, a situação de um arquivo enviado e o seu recibo");
    }
    QString descricao() const override
    {
        return QStringLiteral("Pergunta ao pravel-servidor do DARVO (--para, ou Endereco na seção [Tribunal] de "
                              "Pravel.ini) a situação do protocolo: na fila, recebido ou recusado, com as contagens, "
                              "os avisos e o motivo da recusa. Com --aguardar, espera o recebimento; com --recibo, "
                              "grava o recibo de um arquivo recebido. Saída: 0 mostrado, 1 recusado, ou recebido sem "
                              "os dados do arquivo porque o DARVO ficou com os que tinha, 2 uso errado, protocolo "
                              "inexistente ou DARVO inalcançável, 3 recibo não gravado (ainda não pronto no DARVO, não "
                              "obtido ou não gravado).");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("para"), QStringLiteral("o endereço do DARVO (https://…)"), QStringLiteral("URL")},
                {QStringLiteral("aguardar"), QStringLiteral("espera o recebimento até estes segundos"),
                 QStringLiteral("SEGUNDOS")},
                {QStringLiteral("recibo"), QStringLiteral("grava o recibo do arquivo recebido neste arquivo"),
                 QStringLiteral("ARQUIVO.pdf")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        if (argumentos.size() != 1)
            return UsoIncompleto;
        // toLongLong accepts a leading '+', so that case is refused explicitly. "0", negative
        // values and non-numbers also exit 2.
        bool ok = false;
        const qint64 numero = argumentos.first().toLongLong(&ok);
        if (!ok || numero < 1 || argumentos.first().startsWith(u'+')) {
            erros() << "Número de protocolo inválido: " << argumentos.first() << '\n';
            return 2;
        }
        int aguardar = 0;
        if (!segundosDeEspera(linha.value(QStringLiteral("aguardar")), aguardar))
            return 2;
        const troca::ConfiguracaoTribunal c = troca::configuracaoTribunal();
        // A --para given on the command line overrides the configured Endereco. An empty --para
        // falls into the same error as a missing configuration.
        const QString para = linha.isSet(QStringLiteral("para")) ? linha.value(QStringLiteral("para")) : c.endereco;
        if (para.isEmpty()) {
            erros() << "Informe o endereço do DARVO com --para ou em Endereco, na seção [Tribunal] de Pravel.ini.\n";
            return 2;
        }
        try {
            // Constructing the client, the query and any wait inside acompanha can throw
            // FalhaInternet. Each such failure is reported on standard error with exit 2.
            troca::ClienteTribunal tribunal(para, c.autoridade);
            troca::SituacaoDoEnvio s = tribunal.consulta(numero);
            // The protocol is printed before acompanha runs, so it appears whatever the outcome.
            saida() << "Protocolo: " << s.protocolo << '\n';
            return acompanha(tribunal, s, aguardar, linha.value(QStringLiteral("recibo")));
        } catch (const troca::FalhaInternet &e) {
            erros() << e.texto() << '\n';
            return 2;
        }
    }
};

} // namespace

std::unique_ptr<Comando> comandoProtocolo()
{
    return std::make_unique<ComandoProtocolo>();
}

} // namespace cli
