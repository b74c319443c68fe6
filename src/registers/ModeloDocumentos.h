#pragma once
// The payment documents of one exigibilidade as a table model. Columns as the payment-document
// window shows them.
#include <QAbstractTableModel>
#include <QCache>
#include <QSet>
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

// The list reads the documents a page at a time as the view scrolls (canFetchMore/fetchMore):
// each page continues the order from the last row read (a keyset query on the index of the
// column sorted by), and the documents' fields are read a block at a time as rows are drawn.
// An exigibilidade of a million documents opens as quickly as one of a hundred.
class ModeloDocumentos : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        TipoProcesso, NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, Valor, DataDocumento,
        DataVencimento, DataPagamento, Pagamento, NumeroParcelas, ParcelaUnica, Ordenador, DataPublicacao, DtVenc,
        Colunas
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Reads the first documents of an exigibilidade in order of due date.
    void carrega(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao);
    // Adds a stored document (its NumeroItem set) where the list's order puts it. Returns its
    // row, or -1 when it lies beyond the rows read so far (it comes when the list gets there).
    int adiciona(const LinhaDocumento &linha);
    void substitui(int linha, const LinhaDocumento &documento);
    void remove(int linha);
    LinhaDocumento documento(int linha) const;

    // Reads the list down to `linha`, so that it can be selected and shown.
    void garanteLinha(int linha);
    // The row of a document (its rowid), reading the list down to it; -1 when it is not listed.
    int linhaDoId(qint64 id);
    // The identity in the list of document `numeroItem` of the exigibilidade listed; -1 when
    // there is none.
    qint64 idDoItem(qint64 numeroItem) const;
    qint64 idDaLinha(int linha) const { return ids_.at(linha); }

    // The text shown in a cell.
    QString texto(int linha, int coluna) const;
    static QString titulo(int coluna);
    static int larguraTwips(int coluna);

    int rowCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : int(ids_.size()); }
    int columnCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : Colunas; }
    QVariant data(const QModelIndex &indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    bool canFetchMore(const QModelIndex &pai) const override { return !pai.isValid() && !fim_; }
    void fetchMore(const QModelIndex &pai) override;
    // Sorts by a column in the database; the due-date column sorts by its date. The list is
    // read again from its first row.
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

    static constexpr int Passo = 256;   // rows read at a time as the view scrolls

private:
    QVector<qint64> leProximos(int quantos);
    void mostra(const QVector<qint64> &novos);
    qint64 contaAntes(qint64 id);
    void recomeca(int coluna, Qt::SortOrder ordem);
    const LinhaDocumento &linha(int i) const;

    store::Banco *banco_ = nullptr;
    QString id_ = QStringLiteral("rowid");   // a row's identity in the list (carrega)
    bool chaves_ = false;   // every document has its keys of order: the indexed texts sort by them
    qint64 numeroLancamento_ = 0, codigoOrgao_ = 0;
    int colunaOrdem_ = DtVenc;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
    // Rows read so far, in the list's order, and where the reading stands: documents with an
    // empty sort value form a stretch of their own (first in ascending order, last in
    // descending), the others follow their value.
    QVector<qint64> ids_;
    QSet<qint64> listados_;
    int trecho_ = 0;
    bool temUltimo_ = false;
    QVariant ultimoValor_;
    qint64 ultimoId_ = 0;
    bool fim_ = true;
    mutable QCache<qint64, LinhaDocumento> lidas_{4096};
};

// Display form of a stored CNPJ/CPF in the list: the fourteen nines as a CNPJ, a number with
// right check digits formatted, anything else empty.
QString cnpjCpfParaLista(const QString &guardado);
