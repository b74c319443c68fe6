#pragma once
// A report-style list: columns with the design's widths, rows carrying their record keys as
// data, and sorting by a click on a column heading (the same heading again reverses). Text
// sorts as a Brazilian reader expects; amounts and dates by their value.
//
// The row the list shows as current is always its selected row: the steps that act on "the
// selected row" (alter, delete, documents, print) act on what the user sees.
#include <QTreeWidget>
#include <QVariantList>

class QAbstractItemView;

// Keeps a view's current row selected, so that the row with the focus frame is the row the
// window acts on (a view that gains the focus makes a row current without selecting it).
QMetaObject::Connection selecaoSegueAtual(QAbstractItemView *lista);

class ListaRelatorio : public QTreeWidget {
    Q_OBJECT
public:
    struct Coluna {
        QString titulo;
        int larguraTwips;
        Qt::Alignment alinhamento = Qt::AlignLeft;
    };

    explicit ListaRelatorio(QWidget *parent = nullptr);
    void defineColunas(const QVector<Coluna> &colunas);
    // Several rows selectable with the Control and Shift keys; the current row then no longer
    // carries the selection along.
    void permiteVariasLinhas();
    // The selected rows in the list's present order.
    QList<QTreeWidgetItem *> selecionadosEmOrdem() const;

    // Adds a row whose record key is `chave`; the list stays in its sorted order, if any.
    QTreeWidgetItem *adiciona(const QStringList &textos, const QVariantList &chave);
    static QVariantList chave(const QTreeWidgetItem *item);
    QVariantList chaveSelecionada() const;   // empty when nothing is selected
    QTreeWidgetItem *selecionado() const;   // null when no row is selected
    void seleciona(QTreeWidgetItem *item);
    int linhas() const { return topLevelItemCount(); }
    QTreeWidgetItem *linha(int i) const { return topLevelItem(i); }

    void ordenaPor(int coluna);   // as a click on that heading

    // Compares two cell texts in the list's order.
    static bool antes(const QString &a, const QString &b);

private:
    QMetaObject::Connection segueAtual_;
    int colunaOrdenada_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
    QVector<Coluna> colunas_;
};
