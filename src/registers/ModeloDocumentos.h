#pragma once
// The payment documents of one exigibilidade as a table model, so that the list stays quick
// with tens of thousands of documents. Columns as the payment-document window shows them.
#include <QAbstractTableModel>
#include <QDate>
#include <QVector>

namespace store {
class Banco;
class Registros;
}

struct LinhaDocumento {
    qint64 numeroItem = 0, numeroLancamento = 0, codigoOrgao = 0;
    QString tipoProcesso, numeroProcesso, fornecedor, cnpjCpf, tipoDocumento, numeroDocumento;
    bool valorNulo = true;
    qint64 valor = 0;   // centavos
    QDate dataDocumento, dataVencimento, dataPagamento;
    QString pagamento, numeroParcela, parcelaUnica, ordenador;
    QDate dataPublicacao;

    static LinhaDocumento de(const store::Registros &r, int linha);
};

class ModeloDocumentos : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        TipoProcesso, NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, Valor, DataDocumento,
        DataVencimento, DataPagamento, Pagamento, NumeroParcelas, ParcelaUnica, Ordenador, DataPublicacao, DtVenc,
        Colunas
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Reads the documents of an exigibilidade in order of due date.
    void carrega(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao);
    // Adds a row, keeping the current sort order if any; returns where the row now stands.
    int adiciona(const LinhaDocumento &linha);
    void substitui(int linha, const LinhaDocumento &documento);
    void remove(int linha);
    const LinhaDocumento &documento(int linha) const { return linhas_.at(linha); }

    // The text shown in a cell.
    QString texto(int linha, int coluna) const;
    static QString titulo(int coluna);
    static int larguraTwips(int coluna);

    int rowCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : int(linhas_.size()); }
    int columnCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : Colunas; }
    QVariant data(const QModelIndex &indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    // Sorts by the text of a column; the due-date column sorts by its hidden year-month-day key.
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

private:
    void ordena();
    QVector<LinhaDocumento> linhas_;
    int colunaOrdem_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
};

// Display form of a stored CNPJ/CPF in the list: the fourteen nines as a CNPJ, a number with
// right check digits formatted, anything else empty.
QString cnpjCpfParaLista(const QString &guardado);
