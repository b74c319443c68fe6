#pragma once
// A report-style list: columns with the design's widths, rows carrying their record keys as
// data, and sorting by a click on a column heading (the same heading again reverses).
#include <QTreeWidget>
#include <QVariantList>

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

    // Adds a row whose record key is `chave`; the list stays in its sorted order, if any.
    QTreeWidgetItem *adiciona(const QStringList &textos, const QVariantList &chave);
    static QVariantList chave(const QTreeWidgetItem *item);
    QVariantList chaveSelecionada() const;   // empty when nothing is selected
    QTreeWidgetItem *selecionado() const { return currentItem(); }
    void seleciona(QTreeWidgetItem *item);
    int linhas() const { return topLevelItemCount(); }
    QTreeWidgetItem *linha(int i) const { return topLevelItem(i); }

    void ordenaPor(int coluna);   // as a click on that heading

private:
    int colunaOrdenada_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
    QVector<Coluna> colunas_;
};
