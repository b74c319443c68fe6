#pragma once
// The one place where rows of Orgao, Contrato and ItensContrato are added, keys included
// (the current maximum plus one). The register windows, the import and the court's
// reception all write through it. Each writer prepares its statements once, so that bulk
// work binds and runs them row after row.
#include <QString>
#include <QVariant>

#include <memory>

namespace store {

class Banco;

// A payment document as it is stored: dates as ISO text or null, the amount in centavos.
struct Documento {
    qint64 numeroLancamento = 0, codigoOrgao = 0;
    QVariant tipoProcesso, numeroProcesso, fornecedor, cnpjCpf, tipoDocumento, numeroDocumento, valorDocumento,
        dataDocumento, dataVencimento, dataPagamento, pagamento, numeroParcela, parcelaUnica, ordenador,
        dataPublicacaoJustificativa, flagDataPublicacaoJustificativa, textoJustificativa;
};

class Registros;

// Row `linha` of a query on ItensContrato (SELECT *) as a document; the keys come along.
Documento documentoDaLinha(const Registros &registros, int linha);

// The values of a document in the order of the table's columns, NumeroItem first.
QVariantList valoresDoDocumento(qint64 numeroItem, const Documento &d);

class EscritorLinhas {
public:
    // Where a new NumeroItem is counted: per exigibilidade (the document window) or over the
    // whole table (the import). Over the whole table the maximum is read once, then counted
    // on: use such a writer inside one transaction, where no other connection writes.
    enum class NumeracaoItens { PorExigibilidade, TabelaInteira };

    explicit EscritorLinhas(Banco &banco, NumeracaoItens numeracao = NumeracaoItens::PorExigibilidade);
    ~EscritorLinhas();

    // Every row is checked by the rules of its columns (RegrasValores) first: a value they
    // refuse raises 3317 and nothing is written. Each returns the new row's key. An empty
    // "Unidade Gestora" goes as given (null or text).
    qint64 orgao(const QString &nome, const QVariant &unidadeGestora);
    qint64 contrato(qint64 codigoOrgao, const QString &numeroContrato, const QString &semestre,
                    const QString &exercicio, const QString &fonteRecurso);
    qint64 documento(const Documento &d);

    // Replaces the values of document `numeroItem` of the document's exigibilidade, checked
    // as a new row is. Returns the number of rows changed (0 when there is none).
    int alteraDocumento(qint64 numeroItem, const Documento &d);

    // Rows that keep the keys they are given: the send file and the court's reception carry
    // the sending body's keys. Values go as given, nulls included.
    void orgaoComChave(qint64 codigo, const QVariant &nome, const QVariant &unidadeGestora);
    void contratoComChave(qint64 numeroLancamento, qint64 codigoOrgao, const QVariant &numeroContrato,
                          const QVariant &semestre, const QVariant &exercicio, const QVariant &fonteRecurso);
    void documentoComChave(qint64 numeroItem, const Documento &d);
    // Copies, in one statement, the documents of exigibilidade `numeroLancamento` of body
    // `codigoOrigem` from the attached database `esquema` (a send file the value rules have
    // already passed whole), under body `codigoDestino`, with their keys and values; the
    // database's CHECKs hold them to the rules as well. Returns the number copied.
    qint64 copiaDocumentos(const QString &esquema, qint64 numeroLancamento, qint64 codigoOrigem,
                           qint64 codigoDestino);

private:
    qint64 novoDocumento(const Documento &d);
    struct Comandos;
    std::unique_ptr<Comandos> c_;
};

} // namespace store
