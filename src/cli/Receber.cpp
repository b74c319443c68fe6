// pravel-cli receber ARQUIVO.ZAR --codigo C [--nome NOME] [--substituir sim|nao] [--recibo SAIDA.pdf]
// pravel-cli receber --lote LOTE.csv [--relatorio SAIDA.csv] [--recibos PASTA] [--paralelo N]
#include "Receber.h"

#include "store/Erros.h"

#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "exchange/SemOperador.h"
#include "reports/Impressora.h"
#include "reports/Pdf.h"

namespace cli {

namespace {

// Receives one file with every decision fixed in advance from the options, then prints the
// outcome. The exit status is 0 on success, 1 for a refusal or nothing new, 2 when the file was
// not processed, and 3 when the receipt failed.
int receber(const QString &arquivo, const QString &codigo, const QString &nome, const QString &substituir,
            const QString &recibo)
{
    BancoDaPasta b;
    troca::DecisoesFixas decisoes;
    decisoes.codigoDado = codigo;
    decisoes.nomeDado = nome;
    // The --substituir value maps onto two flags. "nao" clears both, "sim" sets only
    // substituirDado, and "antigo" sets both.
    decisoes.substituirDado = substituir != QLatin1String("nao");
    decisoes.substituirMaisAntigoDado = substituir == QLatin1String("antigo");
    // Reception is told whether a receipt was requested. Without --recibo the printer gets no
    // output set.
    decisoes.reciboDado = !recibo.isEmpty();
    impressao::Impressora impressora;
    if (!recibo.isEmpty())
        impressora.defineSaida(std::make_unique<impressao::SaidaPdf>(recibo));
    const auto r = troca::recebe(*b.banco, arquivo, impressora, decisoes);
    const troca::Desfecho &d = r.desfecho;
    // Only Recebido goes on to the report below. NadaNovo and every other outcome print on
    // standard error and return early.
    switch (d.tipo) {
    case troca::Desfecho::Tipo::Recebido:
        break;
    case troca::Desfecho::Tipo::NadaNovo:
        // Nothing written, as for a refusal; the reason says whether the court has that data.
        erros() << "Nenhum Contrato foi recebido.\n" << d.texto << '\n';
        return 1;
    default:
        erros() << d.texto.trimmed() << '\n';
        // The detail is added only when the main text does not already contain it, so it is never
        // printed twice.
        if (!d.detalhe.isEmpty() && !d.texto.contains(d.detalhe))
            erros() << d.detalhe << '\n';
        // Not processed (the server lost midway, the body held by another reception): nothing
        // written and nothing wrong with the file, as a server that cannot be reached at the start.
        return d.passageiro() ? 2 : 1;
    }
    saida() << "Órgão/Entidade: " << r.codigo << " - " << r.nome << '\n';
    // One line is printed per received exigibilidade, with "(substituída)" when it replaced
    // earlier data.
    for (const auto &c : r.recebidos)
        saida() << "Exigibilidade " << c.numeroLancamento << ": semestre " << c.semestre << ", exercício "
                << c.exercicio << ", " << c.fonteRecurso << ", contrato " << c.numeroContrato << ", "
                << c.documentos << " documentos" << (c.substituiu ? " (substituída)" : "") << '\n';
    for (const QString &a : r.avisos)
        saida() << a << '\n';
    saida() << "SHA-256 do arquivo recebido: " << r.sha256 << '\n';
    // The signer's proof lines are printed only when the file had a signer.
    if (r.assinante)
        for (const QString &l : r.assinante->linhasDaProva())
            saida() << l << '\n';
    if (r.recibo.estado == troca::SituacaoDoRecibo::Estado::Falhou) {
        // The data is received; only the receipt is missing, and the file cannot be sent again
        // to print it: a code of its own.
        erros() << "O recibo não foi gravado em " << recibo << ": " << r.recibo.causa << '\n';
        return 3;
    }
    // The receipt path is announced only when one was requested and its writing did not fail, a
    // case already returned above.
    if (!recibo.isEmpty())
        saida() << "Recibo: " << recibo << '\n';
    return 0;
}

// The "receber" command runs either one file with --codigo or a CSV batch with --lote. The options
// given choose the mode.
class Receber : public Comando {
public:
    QString nome() const override { return QStringLiteral("receber"); }
    QString argumentos() const override { return QStringLiteral("ARQUIVO.ZAR"); }
    QString resumo() const override { return QStringLiteral("recebe no DARVO um arquivo PrvEnvio.ZAR, ou um lote deles"); }
    QString descricao() const override
    {
        return QStringLiteral("receber ARQUIVO.ZAR --codigo C: recebe o arquivo no DARVO, sem perguntas.\n"
                              "receber --lote LOTE.csv: recebe de uma vez os arquivos listados num CSV "
                              "(arquivo;codigo;nome;substituir, os caminhos relativos à pasta do CSV), cada um na sua "
                              "transação; --paralelo N recebe N de cada vez no PostgreSQL.\n"
                              "Sai com 1 quando um arquivo é recusado ou não traz nada novo (a mensagem diz por quê), com 2 quando o servidor do banco não responde "
                              "ou o órgão está em recebimento noutra estação (nada gravado), com 3 quando o arquivo foi recebido mas o recibo ou o relatório não foi "
                              "gravado, e com 4 quando um arquivo do lote não foi processado por falta do banco (o "
                              "servidor fora do ar depois de novas tentativas, ou o órgão em recebimento noutra estação): "
                              "rode o lote de novo.");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("codigo"), QStringLiteral("código do órgão no DARVO"), QStringLiteral("C")},
                {QStringLiteral("nome"), QStringLiteral("nome do órgão (padrão: o nome do arquivo)"), QStringLiteral("NOME")},
                {QStringLiteral("substituir"),
                 QStringLiteral("substituir exigibilidades já recebidas (sim|nao); antigo: também por um arquivo "
                                "assinado antes dos dados que o DARVO tem"),
                 QStringLiteral("sim|nao|antigo"), QStringLiteral("nao")},
                {QStringLiteral("recibo"), QStringLiteral("grava o recibo neste PDF"), QStringLiteral("SAIDA.pdf")},
                {QStringLiteral("lote"),
                 QStringLiteral("recebe os arquivos listados neste CSV (arquivo;codigo;nome;substituir)"),
                 QStringLiteral("LOTE.csv")},
                {QStringLiteral("relatorio"), QStringLiteral("--lote: grava o relatório (uma linha por arquivo) neste CSV"),
                 QStringLiteral("SAIDA.csv")},
                {QStringLiteral("recibos"), QStringLiteral("--lote: grava o recibo de cada arquivo em PDF nesta pasta"),
                 QStringLiteral("PASTA")},
                {QStringLiteral("paralelo"), QStringLiteral("--lote: arquivos recebidos ao mesmo tempo (PostgreSQL)"),
                 QStringLiteral("N")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        // These are shorthands for reading an option's value and asking whether it was given.
        auto valor = [&](const char *nome) { return linha.value(QLatin1String(nome)); };
        auto dado = [&](const char *nome) { return linha.isSet(QLatin1String(nome)); };
        // Batch mode requires --lote, no positional argument and neither --codigo nor --recibo.
        // Every other combination goes through the single-file checks below. The batch options are
        // passed on as text, empty when absent.
        if (argumentos.isEmpty() && dado("lote") && !dado("codigo") && !dado("recibo"))
            return receberLote(valor("lote"), valor("relatorio"), valor("recibos"), valor("paralelo"));
        const QString substituir = valor("substituir");
        // --substituir defaults to "nao", so it causes a usage error only when given a value other
        // than "sim", "nao" or "antigo". The file and --codigo are required.
        if (argumentos.size() != 1 || !dado("codigo")
            || (substituir != QLatin1String("sim") && substituir != QLatin1String("nao")
                && substituir != QLatin1String("antigo")))
            return UsoIncompleto;
        return receber(argumentos[0], valor("codigo"), valor("nome"), substituir, valor("recibo"));
    }
};

} // namespace

std::unique_ptr<Comando> comandoReceber()
{
    return std::make_unique<Receber>();
}

} // namespace cli
