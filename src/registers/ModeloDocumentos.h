#pragma once
// The payment documents of one exigibilidade as a table model. Columns as the payment-document
// window shows them.
#include <QAbstractTableModel>
#include <QCache>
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

// The list reads the order of the documents (their rowids, through the index of the column it
// is sorted by) and fetches the documents themselves a block at a time as rows are shown. The
// view is given rows in steps as it scrolls (canFetchMore/fetchMore), so that an exigibilidade
// of a million documents opens as quickly as one of a hundred.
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
    // Adds a stored document (its NumeroItem set): at the end of the list, or where the sort
    // order puts it. Returns its row, which may lie beyond the rows fetched so far.
    int adiciona(const LinhaDocumento &linha);
    void substitui(int linha, const LinhaDocumento &documento);
    void remove(int linha);
    LinhaDocumento documento(int linha) const;

    // All the documents of the list, fetched or not.
    int total() const { return int(ids_.size()); }
    // Fetches the rows down to `linha`, so that it can be selected and shown.
    void garanteLinha(int linha);

    // The text shown in a cell.
    QString texto(int linha, int coluna) const;
    static QString titulo(int coluna);
    static int larguraTwips(int coluna);

    int rowCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : mostradas_; }
    int columnCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : Colunas; }
    QVariant data(const QModelIndex &indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    bool canFetchMore(const QModelIndex &pai) const override;
    void fetchMore(const QModelIndex &pai) override;
    // Sorts by a column in the database; the due-date column sorts by its date. Selected rows
    // stay selected.
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

    static constexpr int Passo = 256;   // rows given to the view at a time

private:
    QVector<qint64> ordem(int coluna, Qt::SortOrder sentido) const;
    void mostraAte(int linhas);
    const LinhaDocumento &linha(int i) const;

    store::Banco *banco_ = nullptr;
    qint64 numeroLancamento_ = 0, codigoOrgao_ = 0;
    QVector<qint64> ids_;   // rowids of the documents, in the list's order
    int mostradas_ = 0;     // rows given to the view
    int colunaOrdem_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
    mutable QCache<qint64, LinhaDocumento> lidas_{4096};
};

// Display form of a stored CNPJ/CPF in the list: the fourteen nines as a CNPJ, a number with
// right check digits formatted, anything else empty.
QString cnpjCpfParaLista(const QString &guardado);
