#include "ListaRelatorio.h"

#include <QHeaderView>

namespace {
constexpr int PapelChave = Qt::UserRole + 1;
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
}

void ListaRelatorio::defineColunas(const QVector<Coluna> &colunas)
{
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
        setColumnWidth(i, colunas[i].larguraTwips / 15);
        headerItem()->setTextAlignment(i, colunas[i].alinhamento | Qt::AlignVCenter);
    }
}

QTreeWidgetItem *ListaRelatorio::adiciona(const QStringList &textos, const QVariantList &chave)
{
    auto *item = new QTreeWidgetItem(textos);
    item->setData(0, PapelChave, chave);
    for (int i = 0; i < colunas_.size() && i < textos.size(); ++i)
        item->setTextAlignment(i, colunas_[i].alinhamento | Qt::AlignVCenter);
    addTopLevelItem(item);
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
    return chave(currentItem());
}

void ListaRelatorio::seleciona(QTreeWidgetItem *item)
{
    setCurrentItem(item);
    if (item)
        scrollToItem(item);
}

void ListaRelatorio::ordenaPor(int coluna)
{
    if (coluna == colunaOrdenada_) {
        ordem_ = ordem_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        colunaOrdenada_ = coluna;
        ordem_ = Qt::AscendingOrder;
    }
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(coluna, ordem_);
    sortItems(coluna, ordem_);
    if (currentItem())
        scrollToItem(currentItem());
}
