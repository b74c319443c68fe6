#include "Linhas.h"

#include "Banco.h"
#include "Esquema.h"
#include "Ordem.h"

#include "regras/RegrasValores.h"

namespace store {

namespace {

// The columns of ItensContrato as every table of it keeps them, in order.
const QStringList &colunasDosItens()
{
    static const QStringList colunas{"NumeroItem", "NumeroLancamento", "CodigoOrgao", "TipoProcesso",
                                     "NumeroProcesso", "Fornecedor", "CnpjCpf", "TipoDocumento",
                                     "NumeroDocumento", "ValorDocumento", "DataDocumento", "DataVencimento",
                                     "DataPagamento", "Pagamento", "NumeroParcela", "ParcelaUnica", "Ordenador",
                                     "DataPublicacaoJustificativa", "flagDataPublicacaoJustificativa",
                                     "TextoJustificativa"};
    return colunas;
}

} // namespace

struct EscritorLinhas::Comandos {
    Banco::Preparado maxOrgao, novoOrgao, maxContrato, novoContrato, maxItem;
    const bool chaves;   // the table keeps keys of order (a main database)
    Banco::Preparado novoItem;
    const bool itensDaTabela;
    qint64 ultimoItemDaTabela = -1;   // read once: max(NumeroItem) over the table has no index
    Banco &banco;
    std::unique_ptr<Banco::Preparado> copia;    // copiaDocumentos, prepared on first use
    std::unique_ptr<Banco::Preparado> altera;   // alteraDocumento, likewise
    QString esquemaDaCopia;

    Comandos(Banco &b, NumeracaoItens numeracao)
        : maxOrgao(b, QStringLiteral("SELECT max(CodigoOrgao) FROM Orgao")),
          novoOrgao(b, QStringLiteral("INSERT INTO Orgao (CodigoOrgao, NomeOrgao, UnidadeGestora) VALUES (?, ?, ?)")),
          maxContrato(b, QStringLiteral("SELECT max(NumeroLancamento) FROM Contrato")),
          novoContrato(b, QStringLiteral("INSERT INTO Contrato (NumeroLancamento, CodigoOrgao, NumeroContrato, "
                                         "Semestre, Exercicio, FonteRecurso) VALUES (?, ?, ?, ?, ?, ?)")),
          maxItem(b, numeracao == NumeracaoItens::TabelaInteira
                         ? QStringLiteral("SELECT max(NumeroItem) FROM ItensContrato")
                         : QStringLiteral("SELECT max(NumeroItem) FROM ItensContrato "
                                          "WHERE NumeroLancamento = ? AND CodigoOrgao = ?")),
          chaves(temChavesDeOrdem(b)),
          novoItem(b, insercaoDeItens(chaves)),
          itensDaTabela(numeracao == NumeracaoItens::TabelaInteira), banco(b)
    {
    }

    // The INSERT of documents, with each text's key of order made from its value where the
    // database keeps keys. VALUES (?1 … ?20) in the order of the table's columns; or, given
    // `origem` ("FROM … WHERE …"), a SELECT of the same columns from there, with the body's
    // code taken from ?3.
    static QString insercaoDeItens(bool chaves, const QString &origem = QString())
    {
        const QStringList &colunas = colunasDosItens();
        const bool selecao = !origem.isEmpty();
        auto valor = [&](const QString &coluna) {
            // An empty-text date of a file from an earlier version means no date.
            if (selecao && coluna.startsWith(QLatin1String("Data")))
                return QStringLiteral("NULLIF(%1, '')").arg(coluna);
            if (selecao)
                return coluna == QLatin1String("CodigoOrgao") ? QStringLiteral("?3") : coluna;
            return QStringLiteral("?%1").arg(colunas.indexOf(coluna) + 1);
        };
        QStringList nomes = colunas, valores;
        for (const QString &c : colunas)
            valores << valor(c);
        if (chaves)
            for (const ColunaDeOrdem &c : colunasDeOrdem()) {
                nomes << c.chave;
                valores << QStringLiteral("%1(%2)").arg(QString::fromLatin1(FuncaoDeOrdem), valor(c.texto));
            }
        const QString sql = QStringLiteral("INSERT INTO ItensContrato (%1) ").arg(nomes.join(QStringLiteral(", ")));
        if (selecao)
            return sql + QStringLiteral("SELECT %1 %2").arg(valores.join(QStringLiteral(", ")), origem);
        return sql + QStringLiteral("VALUES (%1)").arg(valores.join(QStringLiteral(", ")));
    }

    static qint64 proximo(const QVariant &maximo) { return maximo.isNull() ? 1 : maximo.toLongLong() + 1; }
};

namespace {

// Every row goes through the rules of its columns before it reaches the engine: whatever door
// it comes from, a value the rules refuse is never stored.
void confere(regras::Tabela tabela, const QVariantList &valores)
{
    if (const auto r = regras::confereLinha(tabela, valores))
        throw ErroBanco(erro::ValorRecusado, QStringLiteral("%1.%2: %3")
                                                 .arg(regras::nomeDaTabela(tabela), r->coluna, r->motivo));
}

// On a server other operators add rows at the same time: the maximum is read and the row
// written under a lock of that numbering, held to the end of the transaction (one of its own
// when the caller has none), so that two writers never take the same number.
constexpr int ChaveDasNumeracoes = 0x50524156;   // "PRAV": the program's locks among a server's
enum Numeracao { NumeracaoOrgaos = 1, NumeracaoExigibilidades, NumeracaoDocumentos };

template<typename F>
qint64 numerado(Banco &banco, Numeracao numeracao, F &&f)
{
    if (banco.motor() != Banco::Motor::PostgreSQL)
        return f();
    std::unique_ptr<Transacao> propria;
    if (!banco.emTransacao())
        propria = std::make_unique<Transacao>(banco);
    banco.consulta(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {ChaveDasNumeracoes, int(numeracao)});
    const qint64 r = f();
    if (propria)
        propria->confirmar();
    return r;
}

} // namespace

EscritorLinhas::EscritorLinhas(Banco &banco, NumeracaoItens numeracao)
    : c_(std::make_unique<Comandos>(banco, numeracao))
{
}

EscritorLinhas::~EscritorLinhas() = default;

qint64 EscritorLinhas::orgao(const QString &nome, const QVariant &unidadeGestora)
{
    return numerado(c_->banco, NumeracaoOrgaos, [&] {
        const qint64 codigo = Comandos::proximo(c_->maxOrgao.valor());
        orgaoComChave(codigo, nome, unidadeGestora);
        return codigo;
    });
}

qint64 EscritorLinhas::contrato(qint64 codigoOrgao, const QString &numeroContrato, const QString &semestre,
                                const QString &exercicio, const QString &fonteRecurso)
{
    return numerado(c_->banco, NumeracaoExigibilidades, [&] {
        const qint64 numero = Comandos::proximo(c_->maxContrato.valor());
        contratoComChave(numero, codigoOrgao, numeroContrato, semestre, exercicio, fonteRecurso);
        return numero;
    });
}

Documento documentoDaLinha(const Registros &r, int i)
{
    Documento d;
    d.numeroLancamento = r.inteiro(i, QStringLiteral("NumeroLancamento"));
    d.codigoOrgao = r.inteiro(i, QStringLiteral("CodigoOrgao"));
    d.tipoProcesso = r.valor(i, QStringLiteral("TipoProcesso"));
    d.numeroProcesso = r.valor(i, QStringLiteral("NumeroProcesso"));
    d.fornecedor = r.valor(i, QStringLiteral("Fornecedor"));
    d.cnpjCpf = r.valor(i, QStringLiteral("CnpjCpf"));
    d.tipoDocumento = r.valor(i, QStringLiteral("TipoDocumento"));
    d.numeroDocumento = r.valor(i, QStringLiteral("NumeroDocumento"));
    d.valorDocumento = r.valor(i, QStringLiteral("ValorDocumento"));
    d.dataDocumento = r.valor(i, QStringLiteral("DataDocumento"));
    d.dataVencimento = r.valor(i, QStringLiteral("DataVencimento"));
    d.dataPagamento = r.valor(i, QStringLiteral("DataPagamento"));
    d.pagamento = r.valor(i, QStringLiteral("Pagamento"));
    d.numeroParcela = r.valor(i, QStringLiteral("NumeroParcela"));
    d.parcelaUnica = r.valor(i, QStringLiteral("ParcelaUnica"));
    d.ordenador = r.valor(i, QStringLiteral("Ordenador"));
    d.dataPublicacaoJustificativa = r.valor(i, QStringLiteral("DataPublicacaoJustificativa"));
    d.flagDataPublicacaoJustificativa = r.valor(i, QStringLiteral("flagDataPublicacaoJustificativa"));
    d.textoJustificativa = r.valor(i, QStringLiteral("TextoJustificativa"));
    return d;
}

QVariantList valoresDoDocumento(qint64 numeroItem, const Documento &d)
{
    return {numeroItem, d.numeroLancamento, d.codigoOrgao, d.tipoProcesso, d.numeroProcesso,
            d.fornecedor, d.cnpjCpf, d.tipoDocumento, d.numeroDocumento, d.valorDocumento,
            d.dataDocumento, d.dataVencimento, d.dataPagamento, d.pagamento, d.numeroParcela,
            d.parcelaUnica, d.ordenador, d.dataPublicacaoJustificativa,
            d.flagDataPublicacaoJustificativa, d.textoJustificativa};
}

void EscritorLinhas::orgaoComChave(qint64 codigo, const QVariant &nome, const QVariant &unidadeGestora)
{
    const QVariantList valores{codigo, nome, unidadeGestora};
    confere(regras::Tabela::Orgao, valores);
    c_->novoOrgao.executa(valores);
}

void EscritorLinhas::contratoComChave(qint64 numeroLancamento, qint64 codigoOrgao, const QVariant &numeroContrato,
                                      const QVariant &semestre, const QVariant &exercicio,
                                      const QVariant &fonteRecurso)
{
    // The statement names its columns in another order than the table keeps them.
    confere(regras::Tabela::Contrato, {numeroLancamento, codigoOrgao, numeroContrato, exercicio, semestre, fonteRecurso});
    c_->novoContrato.executa({numeroLancamento, codigoOrgao, numeroContrato, semestre, exercicio, fonteRecurso});
}

void EscritorLinhas::documentoComChave(qint64 numeroItem, const Documento &d)
{
    const QVariantList valores = valoresDoDocumento(numeroItem, d);
    confere(regras::Tabela::ItensContrato, valores);
    c_->novoItem.executa(valores);
}

int EscritorLinhas::alteraDocumento(qint64 numeroItem, const Documento &d)
{
    const QVariantList valores = valoresDoDocumento(numeroItem, d);
    confere(regras::Tabela::ItensContrato, valores);
    if (!c_->altera) {
        // Each column N of the table takes ?N (valoresDoDocumento's order); the key is ?1 … ?3.
        const QStringList &colunas = colunasDosItens();
        QStringList atribuicoes;
        for (int i = 3; i < colunas.size(); ++i)
            atribuicoes << QStringLiteral("%1 = ?%2").arg(colunas.at(i)).arg(i + 1);
        if (c_->chaves)
            for (const ColunaDeOrdem &c : colunasDeOrdem())
                atribuicoes << QStringLiteral("%1 = %2(?%3)")
                                   .arg(c.chave, QString::fromLatin1(FuncaoDeOrdem))
                                   .arg(colunas.indexOf(c.texto) + 1);
        QString sql = QStringLiteral("UPDATE ItensContrato SET ") + atribuicoes.join(QStringLiteral(", "));
        sql += QStringLiteral(" WHERE NumeroItem = ?1 AND NumeroLancamento = ?2 AND CodigoOrgao = ?3");
        c_->altera = std::make_unique<Banco::Preparado>(c_->banco, sql);
    }
    return int(c_->altera->executa(valores));
}

qint64 EscritorLinhas::copiaDocumentos(const QString &esquema, qint64 numeroLancamento, qint64 codigoOrigem,
                                       qint64 codigoDestino)
{
    // The schema name is the caller's own constant ("envio"), never outside input.
    if (!c_->copia || c_->esquemaDaCopia != esquema) {
        c_->copia = std::make_unique<Banco::Preparado>(
            c_->banco, Comandos::insercaoDeItens(c_->chaves, QStringLiteral("FROM %1.ItensContrato WHERE CodigoOrgao = ?1 "
                                                                            "AND NumeroLancamento = ?2 ORDER BY NumeroItem")
                                                                 .arg(esquema)));
        c_->esquemaDaCopia = esquema;
    }
    return c_->copia->executa({codigoOrigem, numeroLancamento, codigoDestino});
}

qint64 EscritorLinhas::documento(const Documento &d)
{
    return numerado(c_->banco, NumeracaoDocumentos, [&] { return novoDocumento(d); });
}

qint64 EscritorLinhas::novoDocumento(const Documento &d)
{
    qint64 item;
    if (c_->itensDaTabela) {
        if (c_->ultimoItemDaTabela < 0)
            c_->ultimoItemDaTabela = Comandos::proximo(c_->maxItem.valor()) - 1;
        item = c_->ultimoItemDaTabela + 1;
    } else {
        item = Comandos::proximo(c_->maxItem.valor({d.numeroLancamento, d.codigoOrgao}));
    }
    documentoComChave(item, d);
    if (c_->itensDaTabela)
        c_->ultimoItemDaTabela = item;
    return item;
}

} // namespace store
