#include "Gravacao.h"

#include "LeitorTexto.h"
#include "Verificacao.h"

#include "regras/Exigibilidade.h"
#include "regras/Regras.h"
#include "regras/RegrasValores.h"
#include "store/Banco.h"
#include "store/Esquema.h"
#include "store/Exigibilidades.h"
#include "store/Linhas.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <optional>
#include <unordered_map>

namespace importacao {

namespace {

constexpr int TipoIncompativel = 3464;   // a value the engine cannot convert
constexpr int CacheDaGravacao = 128 * 1024;   // KiB, while the file is written
// A document's line and its line end: what a file's size tells of its documents, before it is read.
constexpr qint64 BytesPorLinha = 240;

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
    const std::optional<qint64> valor = valorImportado(coluna(l, 153, 166));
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

// The fields of a type-2 line as the import stores them.
struct CamposExigibilidade {
    QString numero, semestre, exercicio, fonte;
    explicit CamposExigibilidade(const QString &l)
        : numero(campo(l, 21, 50)), semestre(campo(l, 2, 2)), exercicio(campo(l, 3, 6)),
          fonte(regras::normalizaFonte(campo(l, 7, 20)))
    {
    }
};

// The bodies and exigibilidades of the database that lines of the file name again.
class Correspondencia {
public:
    explicit Correspondencia(store::Banco &banco) : banco_(banco)
    {
        // Bodies are few: all are read once. Of two alike (left by imports before this rule)
        // the first registered is taken.
        banco.percorre(QStringLiteral("SELECT CodigoOrgao, NomeOrgao, UnidadeGestora FROM Orgao ORDER BY CodigoOrgao"),
                       {}, [&](const store::Registros &r) {
                           const QString chave =
                               chaveDoOrgao(r.texto(0, QStringLiteral("NomeOrgao")), r.texto(0, QStringLiteral("UnidadeGestora")));
                           if (!orgaos_.contains(chave))
                               orgaos_.insert(chave, r.inteiro(0, QStringLiteral("CodigoOrgao")));
                       });
    }

    std::optional<qint64> orgao(const QString &nome, const QString &unidadeGestora) const
    {
        const auto i = orgaos_.constFind(chaveDoOrgao(nome, unidadeGestora));
        return i == orgaos_.cend() ? std::nullopt : std::optional<qint64>(*i);
    }
    void novoOrgao(const QString &nome, const QString &unidadeGestora, qint64 codigo)
    {
        orgaos_.insert(chaveDoOrgao(nome, unidadeGestora), codigo);
    }

    // The exigibilidade of body `orgao` that the line names: the same one by the rule the register
    // window and the reception follow (regras::chaveDaExigibilidade), so that "ct-1" replaces
    // the "CT-1" typed in the window, and "NÃO VINCULADO" as an earlier import stored it is the
    // "NÃO VINCULAD" stored today.
    std::optional<qint64> exigibilidade(qint64 orgao, const CamposExigibilidade &e)
    {
        const qint64 n = exigibilidades(orgao).procura(e.semestre, e.exercicio, e.fonte, e.numero);
        return n ? std::optional<qint64>(n) : std::nullopt;
    }
    void novaExigibilidade(qint64 orgao, qint64 numero, const CamposExigibilidade &e)
    {
        exigibilidades(orgao).guarda({numero, e.semestre, e.exercicio, e.fonte, e.numero});
    }

    qint64 documentos(qint64 orgao, qint64 lancamento)
    {
        return banco_.inteiros(QStringLiteral("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = ? "
                                              "AND NumeroLancamento = ?"),
                               {orgao, lancamento})
            .value(0);
    }

private:
    // A body's exigibilidades are read once, when a line first names the body; a file of many
    // exigibilidades then asks the database nothing per line.
    store::ExigibilidadesDoOrgao &exigibilidades(qint64 orgao)
    {
        return exigibilidades_.try_emplace(orgao, banco_, orgao).first->second;
    }
    static QString chaveDoOrgao(const QString &nome, const QString &unidadeGestora)
    {
        return nome.trimmed().toUpper() + QChar(0x1F) + unidadeGestora.trimmed();
    }
    store::Banco &banco_;
    QHash<QString, qint64> orgaos_;
    std::unordered_map<qint64, store::ExigibilidadesDoOrgao> exigibilidades_;
};

} // namespace

QString Contagem::texto() const
{
    QString substituidasTexto = QString::number(substituidas);
    if (substituidas > 0)
        substituidasTexto += QStringLiteral(" (documentos: %1 antes, %2 depois)").arg(documentosAntes).arg(documentosDepois);
    return QStringLiteral("Órgãos novos: %1\nExigibilidades novas: %2\nExigibilidades substituídas: %3\n"
                          "Documentos novos: %4")
        .arg(orgaosNovos)
        .arg(exigibilidadesNovas)
        .arg(substituidasTexto)
        .arg(documentosNovos);
}

Contagem planeja(store::Banco &banco, const QString &caminho, std::optional<Codificacao> codificacao)
{
    Correspondencia c(banco);
    Contagem r;
    LeitorTexto leitor(caminho, codificacao);
    // Bodies and exigibilidades new to the database, by the keys the file gives them.
    QSet<QString> orgaosNovos, exigibilidadesNovas;
    QSet<qint64> substituidas;
    QString orgaoAtual;                  // the key of the last body of the file
    std::optional<qint64> codigoAtual;   // its code, when registered
    bool exigibilidadeNova = false;
    QString l;
    while (leitor.proxima(l)) {
        const QChar tipo = l.isEmpty() ? QChar() : l.at(0);
        if (tipo == QLatin1Char('1')) {
            const QString nome = campo(l, 12, 71), ug = campo(l, 2, 11);
            codigoAtual = c.orgao(nome, ug);
            orgaoAtual = nome.toUpper() + QChar(0x1F) + ug;
            if (!codigoAtual && !orgaosNovos.contains(orgaoAtual)) {
                orgaosNovos.insert(orgaoAtual);
                ++r.orgaosNovos;
            }
        } else if (tipo == QLatin1Char('2')) {
            const CamposExigibilidade e(l);
            const auto existente = codigoAtual ? c.exigibilidade(*codigoAtual, e) : std::nullopt;
            exigibilidadeNova = !existente;
            if (existente) {
                if (!substituidas.contains(*existente)) {
                    substituidas.insert(*existente);
                    ++r.substituidas;
                    r.documentosAntes += c.documentos(*codigoAtual, *existente);
                }
            } else {
                const QString chave =
                    orgaoAtual + QChar(0x1F) + regras::chaveDaExigibilidade(e.semestre, e.exercicio, e.fonte, e.numero);
                if (!exigibilidadesNovas.contains(chave)) {
                    exigibilidadesNovas.insert(chave);
                    ++r.exigibilidadesNovas;
                }
            }
        } else if (tipo == QLatin1Char('3')) {
            ++(exigibilidadeNova ? r.documentosNovos : r.documentosDepois);
        }
    }
    return r;
}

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
        // Documents inserted in the file's order fall all over the table's indexes, which a
        // small page cache would read and write again and again.
        store::CacheDePaginas cache(banco, CacheDaGravacao);
        store::Transacao transacao(banco);
        // Many lines against few documents already there: the indexes are made once, at the end.
        std::optional<store::IndicesAdiados> indices;
        if (banco.motor() == store::Banco::Motor::SQLCipher
            && store::compensaAdiarIndices(
                leitor.tamanho() / BytesPorLinha,
                banco.inteiros(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ItensContrato")).value(0)))
            indices.emplace(banco);
        store::EscritorLinhas escritor(banco, store::EscritorLinhas::NumeracaoItens::TabelaInteira);
        Correspondencia correspondencia(banco);
        // The exigibilidades this file writes, each true when the file created it: one that
        // was registered is replaced once, then added to when the file names it again.
        QHash<qint64, bool> tomadas;
        bool exigibilidadeNova = false;
        QString l;
        while (leitor.proxima(l)) {
            ++n;
            if (const auto f = verificaCadaLinha ? verificador.linha(l) : std::nullopt)
                throw ErroGravacao{store::erro::ValorRecusado, n, comQuebrasDeLinha(f->mensagens.last().texto)};
            const QChar tipo = l.isEmpty() ? QChar() : l.at(0);
            if (tipo == QLatin1Char('1')) {
                const QString nome = campo(l, 12, 71), ug = campo(l, 2, 11);
                if (const auto existente = correspondencia.orgao(nome, ug)) {
                    g.ultimoOrgao = *existente;
                } else {
                    g.ultimoOrgao = escritor.orgao(nome, ug);
                    correspondencia.novoOrgao(nome, ug, g.ultimoOrgao);
                    ++g.orgaos;
                    ++g.contagem.orgaosNovos;
                }
            } else if (tipo == QLatin1Char('2')) {
                const CamposExigibilidade e(l);
                const auto existente = correspondencia.exigibilidade(g.ultimoOrgao, e);
                if (!existente) {
                    g.ultimoLancamento = escritor.contrato(g.ultimoOrgao, e.numero, e.semestre, e.exercicio, e.fonte);
                    correspondencia.novaExigibilidade(g.ultimoOrgao, g.ultimoLancamento, e);
                    ++g.contratos;
                    ++g.contagem.exigibilidadesNovas;
                    tomadas.insert(g.ultimoLancamento, true);
                } else {
                    g.ultimoLancamento = *existente;
                    if (!tomadas.contains(*existente)) {
                        // Replaced: its documents go, the file's come under its own number.
                        g.contagem.documentosAntes += banco.executa(
                            QStringLiteral("DELETE FROM ItensContrato WHERE CodigoOrgao = ? AND NumeroLancamento = ?"),
                            {g.ultimoOrgao, *existente});
                        ++g.contagem.substituidas;
                        tomadas.insert(*existente, false);
                    }
                }
                exigibilidadeNova = tomadas.value(g.ultimoLancamento);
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
                // Blank, or unreadable on a document with no payment: null, as the check said.
                const auto pagamento = dataDePagamento(coluna(l, 177, 186), coluna(l, 187, 189));
                if (!pagamento)
                    throw ErroGravacao{store::erro::ValorRecusado, n,
                                       QStringLiteral("Data pagamento invalida, favor verifique.")};
                d.dataPagamento = pagamento->isValid() ? data(campo(l, 177, 186)) : QVariant(QMetaType(QMetaType::QString));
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
                ++(exigibilidadeNova ? g.contagem.documentosNovos : g.contagem.documentosDepois);
            }
            if (progresso && (n & 1023) == 0 && !progresso(leitor.bytesLidos(), leitor.tamanho()))
                throw ErroGravacao{0, n, QStringLiteral("Importação cancelada.")};
        }
        if (!resumo.isEmpty() && leitor.resumo() != resumo)
            throw ErroGravacao{store::erro::ValorRecusado, n,
                               QStringLiteral("O arquivo foi alterado depois da verificação: verifique-o de novo.")};
        if (indices)
            indices->refaz();
        transacao.confirmar();
    } catch (const store::ErroBanco &e) {
        throw ErroGravacao{e.numero(), n, e.texto()};
    }
    return g;
}

} // namespace importacao
