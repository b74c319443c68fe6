#include "Gravacao.h"

#include "LeitorTexto.h"
#include "Verificacao.h"

#include "common/Regras.h"
#include "store/Banco.h"
#include "store/Linhas.h"

#include <QFileInfo>

namespace importacao {

namespace {

constexpr int TipoIncompativel = 3464;   // a value the engine cannot convert

QString campo(const QString &l, int de, int ate)
{
    return coluna(l, de, ate).trimmed().toString();
}

// A date of the file in the store's form (ISO text); an empty or unreadable one is null.
QVariant data(const QString &texto)
{
    if (!dataDeTexto(texto).isValid())
        return QVariant(QMetaType(QMetaType::QString));
    // "dd/mm/yyyy" rearranged: no date formatting on every line.
    return QString(texto.mid(6, 4) + QLatin1Char('-') + texto.mid(3, 2) + QLatin1Char('-') + texto.left(2));
}

// The amount of columns 153–166 in centavos, by the rule the check applied.
qint64 centavos(const QString &l)
{
    const std::optional<qint64> valor = valorDoDocumento(coluna(l, 153, 166));
    if (!valor)
        throw store::ErroBanco(TipoIncompativel, QStringLiteral("Valor do documento não convertido: %1")
                                                     .arg(coluna(l, 153, 166).toString()));
    return *valor;
}

// The text of a justification file the check accepted, read once, never past its limit.
QString justificativa(const QString &caminho)
{
    LeitorTexto leitor(caminho);
    if (leitor.tamanho() > MaiorArquivoJustificativa)
        throw store::ErroBanco(store::erro::ValorRecusado,
                               QStringLiteral("O arquivo da justificativa passa do limite: %1").arg(caminho));
    QString texto;
    QString linha;
    while (leitor.proxima(linha))
        texto += linha + QStringLiteral("\r\n");
    return texto;
}

} // namespace

QString ErroGravacao::mensagem() const
{
    return QStringLiteral(" Erro inesperado na importação:") + QString::number(numero)
        + QStringLiteral(".Alguma informação não foi consistida pelo programa,linha") + QString::number(linha);
}

Gravados grava(store::Banco &banco, const QString &caminho, const std::function<bool(qint64, qint64)> &progresso,
               std::optional<Codificacao> codificacao, const QByteArray &resumo)
{
    LeitorTexto leitor(caminho, codificacao);
    // Only checked bytes are written: with the check's hash, the bytes read here must be the
    // same (compared before the end of the transaction); without it, each line is checked as
    // it is written. Either way a file changed after its check is never written unchecked.
    Verificador verificador(QFileInfo(caminho).absolutePath());
    const bool verificaCadaLinha = resumo.isEmpty();
    Gravados g;
    qint64 n = 0;
    try {
        store::Transacao transacao(banco);
        store::EscritorLinhas escritor(banco, store::EscritorLinhas::NumeracaoItens::TabelaInteira);
        QString l;
        while (leitor.proxima(l)) {
            ++n;
            if (const auto f = verificaCadaLinha ? verificador.linha(l) : std::nullopt)
                throw ErroGravacao{store::erro::ValorRecusado, n, comQuebrasDeLinha(f->mensagens.last().texto)};
            const QChar tipo = l.isEmpty() ? QChar() : l.at(0);
            if (tipo == QLatin1Char('1')) {
                g.ultimoOrgao = escritor.orgao(campo(l, 12, 71), campo(l, 2, 11));
                ++g.orgaos;
            } else if (tipo == QLatin1Char('2')) {
                g.ultimoLancamento = escritor.contrato(g.ultimoOrgao, campo(l, 21, 50), campo(l, 2, 2),
                                                       campo(l, 3, 6), campo(l, 7, 20).toUpper());
                ++g.contratos;
            } else if (tipo == QLatin1Char('3')) {
                store::Documento d;
                d.numeroLancamento = g.ultimoLancamento;
                d.codigoOrgao = g.ultimoOrgao;
                d.tipoProcesso = campo(l, 2, 10);
                d.numeroProcesso = campo(l, 11, 40);
                d.fornecedor = LimpaTexto(campo(l, 41, 100));
                d.cnpjCpf = campo(l, 101, 114);
                d.tipoDocumento = campo(l, 115, 126);
                d.numeroDocumento = LimpaTexto(campo(l, 127, 142));
                d.dataDocumento = data(campo(l, 143, 152));
                d.valorDocumento = centavos(l);
                d.dataVencimento = data(campo(l, 167, 176));
                d.dataPagamento = data(campo(l, 177, 186));
                d.pagamento = campo(l, 187, 189);
                d.numeroParcela = campo(l, 190, 198);
                d.parcelaUnica = campo(l, 199, 205);
                d.ordenador = campo(l, 206, 235);
                const QString indicador = campo(l, 236, 238);
                if (indicador == QLatin1String("NAO")) {
                    d.flagDataPublicacaoJustificativa = QString();
                    d.textoJustificativa = QString();
                } else {
                    d.flagDataPublicacaoJustificativa = indicador;
                    d.dataPublicacaoJustificativa = data(campo(l, 239, 248));
                    // Looked up again by the check's rule: a file changed meanwhile is refused, never read.
                    QString problema;
                    const QString arquivo = verificador.arquivoDaJustificativa(campo(l, 249, 260), &problema);
                    if (arquivo.isEmpty())
                        throw ErroGravacao{store::erro::ValorRecusado, n, comQuebrasDeLinha(problema)};
                    d.textoJustificativa = justificativa(arquivo);
                }
                g.ultimoItem = escritor.documento(d);
                ++g.documentos;
            }
            if (progresso && (n & 1023) == 0 && !progresso(leitor.bytesLidos(), leitor.tamanho()))
                throw ErroGravacao{0, n, QStringLiteral("Importação cancelada.")};
        }
        if (!resumo.isEmpty() && leitor.resumo() != resumo)
            throw ErroGravacao{store::erro::ValorRecusado, n,
                               QStringLiteral("O arquivo foi alterado depois da verificação: verifique-o de novo.")};
        transacao.confirmar();
    } catch (const store::ErroBanco &e) {
        throw ErroGravacao{e.numero(), n, e.texto()};
    }
    return g;
}

} // namespace importacao
