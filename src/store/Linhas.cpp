#include "Linhas.h"

#include "Banco.h"

namespace store {

struct EscritorLinhas::Comandos {
    Banco::Preparado maxOrgao, novoOrgao, maxContrato, novoContrato, maxItem, novoItem;
    const bool itensDaTabela;
    qint64 ultimoItemDaTabela = -1;   // read once: max(NumeroItem) over the table has no index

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
          novoItem(b, QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, "
                                     "TipoProcesso, NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, "
                                     "NumeroDocumento, ValorDocumento, DataDocumento, DataVencimento, DataPagamento, "
                                     "Pagamento, NumeroParcela, ParcelaUnica, Ordenador, DataPublicacaoJustificativa, "
                                     "flagDataPublicacaoJustificativa, TextoJustificativa) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          itensDaTabela(numeracao == NumeracaoItens::TabelaInteira)
    {
    }

    static qint64 proximo(const QVariant &maximo) { return maximo.isNull() ? 1 : maximo.toLongLong() + 1; }
};

EscritorLinhas::EscritorLinhas(Banco &banco, NumeracaoItens numeracao)
    : c_(std::make_unique<Comandos>(banco, numeracao))
{
}

EscritorLinhas::~EscritorLinhas() = default;

qint64 EscritorLinhas::orgao(const QString &nome, const QVariant &unidadeGestora)
{
    const qint64 codigo = Comandos::proximo(c_->maxOrgao.valor());
    c_->novoOrgao.executa({codigo, nome, unidadeGestora});
    return codigo;
}

qint64 EscritorLinhas::contrato(qint64 codigoOrgao, const QString &numeroContrato, const QString &semestre,
                                const QString &exercicio, const QString &fonteRecurso)
{
    const qint64 numero = Comandos::proximo(c_->maxContrato.valor());
    c_->novoContrato.executa({numero, codigoOrgao, numeroContrato, semestre, exercicio, fonteRecurso});
    return numero;
}

qint64 EscritorLinhas::documento(const Documento &d)
{
    qint64 item;
    if (c_->itensDaTabela) {
        if (c_->ultimoItemDaTabela < 0)
            c_->ultimoItemDaTabela = Comandos::proximo(c_->maxItem.valor()) - 1;
        item = c_->ultimoItemDaTabela + 1;
    } else {
        item = Comandos::proximo(c_->maxItem.valor({d.numeroLancamento, d.codigoOrgao}));
    }
    c_->novoItem.executa({item, d.numeroLancamento, d.codigoOrgao, d.tipoProcesso, d.numeroProcesso, d.fornecedor,
                          d.cnpjCpf, d.tipoDocumento, d.numeroDocumento, d.valorDocumento, d.dataDocumento,
                          d.dataVencimento, d.dataPagamento, d.pagamento, d.numeroParcela, d.parcelaUnica,
                          d.ordenador, d.dataPublicacaoJustificativa, d.flagDataPublicacaoJustificativa,
                          d.textoJustificativa});
    if (c_->itensDaTabela)
        c_->ultimoItemDaTabela = item;
    return item;
}

} // namespace store
