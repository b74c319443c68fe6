/*
 * Implements the report list on top of QTreeWidget. Each row is a Linha item whose sort comparison
 * goes through antes(). Its record key is a QVariantList stored under a private data role on
 * column 0. The connection made by selecaoSegueAtual keeps the current row selected until
 * permiteVariasLinhas() removes it. Clicking a heading calls ordenaPor(), which remembers the
 * column and direction so that adiciona() can re-sort after each new row.
 */
#include "ListaRelatorio.h"

#include "regras/Regras.h"
#include "store/Ordem.h"
#include "store/Valores.h"

#include <QDate>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace {
// The key has a role of its own above Qt::UserRole, so it never clashes with the display text on
// column 0.
constexpr int PapelChave = Qt::UserRole + 1;

class Linha : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &outra) const override
    {
        // An item that is not yet in a tree compares by its first column.
        const int coluna = treeWidget() ? treeWidget()->sortColumn() : 0;
        return ListaRelatorio::antes(text(coluna), outra.text(coluna));
    }
};

} // namespace

QMetaObject::Connection selecaoSegueAtual(QAbstractItemView *lista)
{
    // Using lista as the context object ends the connection when the view is destroyed.
    return QObject::connect(lista->selectionModel(), &QItemSelectionModel::currentChanged, lista,
                     [lista](const QModelIndex &atual) {
                         auto *s = lista->selectionModel();
                         // Rows are selected only when not already selected, so an existing
                         // selection is not re-emitted. ClearAndSelect with Rows replaces any
                         // earlier selection with the whole current row.
                         if (atual.isValid() && !s->isRowSelected(atual.row(), atual.parent()))
                             s->select(atual, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                     });
}

bool ListaRelatorio::antes(const QString &a, const QString &b)
{
    // Called for every pair a sort compares: the cheap tests first.
    const QDate da = dataDeTexto(a), db = dataDeTexto(b);
    // Dates are compared by value only when both texts parse as dates; a date against plain text
    // falls through to the later tests.
    if (da.isValid() && db.isValid())
        return da < db;
    // The comma test filters cheaply before parsing amounts, so two amounts compare by value
    // instead of character by character.
    if (a.contains(QLatin1Char(',')) && b.contains(QLatin1Char(','))) {
        const auto va = store::centavosDeTexto(a), vb = store::centavosDeTexto(b);
        if (va && vb)
            return *va < *vb;
    }
    // Everything that is neither two dates nor two amounts falls back to the project's text
    // comparison.
    return store::comparaTexto(a, b) < 0;
}

ListaRelatorio::ListaRelatorio(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &ListaRelatorio::ordenaPor);
    // The connection is kept so permiteVariasLinhas() can remove it later.
    segueAtual_ = selecaoSegueAtual(this);
}

void ListaRelatorio::permiteVariasLinhas()
{
    // Without this disconnect, moving the current row with Control would collapse a multiple
    // selection back to one row.
    disconnect(segueAtual_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QList<QTreeWidgetItem *> ListaRelatorio::selecionadosEmOrdem() const
{
    QList<QTreeWidgetItem *> itens;
    // The rows are walked in display order, so the result follows the current sort.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            itens << topLevelItem(i);
    return itens;
}

QTreeWidgetItem *ListaRelatorio::selecionado() const
{
    QTreeWidgetItem *item = currentItem();
    // A current row that is not selected counts as no selection; this can happen once several rows
    // may be selected.
    return item && item->isSelected() ? item : nullptr;
}

void ListaRelatorio::defineColunas(const QVector<Coluna> &colunas)
{
    // clear() removes every row, and the sort state is reset, so a new set of columns starts
    // unsorted.
    clear();
    colunas_ = colunas;
    colunaOrdenada_ = -1;
    header()->setSortIndicatorShown(false);
    QStringList titulos;
    for (const Coluna &c : colunas)
        titulos << c.titulo;
    setColumnCount(int(colunas.size()));
    setHeaderLabels(titulos);
    for (int i = 0; i < colunas.size(); ++i) {
        // Integer division turns twips into pixels: 2000 becomes 133 and 5500 becomes 366.
        setColumnWidth(i, colunas[i].larguraTwips / 15);
        headerItem()->setTextAlignment(i, colunas[i].alinhamento | Qt::AlignVCenter);
    }
}

QTreeWidgetItem *ListaRelatorio::adiciona(const QStringList &textos, const QVariantList &chave)
{
    auto *item = new Linha(textos);
    item->setData(0, PapelChave, chave);
    for (int i = 0; i < colunas_.size() && i < textos.size(); ++i)
        item->setTextAlignment(i, colunas_[i].alinhamento | Qt::AlignVCenter);
    addTopLevelItem(item);
    // When a sort is active, every added row re-sorts the whole list, so n additions cause n
    // sorts.
    if (colunaOrdenada_ >= 0)
        sortItems(colunaOrdenada_, ordem_);
    return item;
}

QVariantList ListaRelatorio::chave(const QTreeWidgetItem *item)
{
    return item ? item->data(0, PapelChave).toList() : QVariantList();
}

QVariantList ListaRelatorio::chaveSelecionada() const
{
    return chave(selecionado());
}

void ListaRelatorio::seleciona(QTreeWidgetItem *item)
{
    // ClearAndSelect with Rows makes the item both current and the only selected row, which keeps
    // the rule that the current row is the selected one. A null item clears the selection.
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (item)
        scrollToItem(item);
}

void ListaRelatorio::ordenaPor(int coluna)
{
    // Clicking the same heading again flips the direction; a new heading always starts ascending.
    if (coluna == colunaOrdenada_) {
        ordem_ = ordem_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        colunaOrdenada_ = coluna;
        ordem_ = Qt::AscendingOrder;
    }
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(coluna, ordem_);
    sortItems(coluna, ordem_);
    // Scrolling to the current row keeps the row the user was on visible after the sort moves it.
    if (currentItem())
        scrollToItem(currentItem());
}
