/*
 * Builds the report chooser: a top row with the period options and the current-contract option,
 * the report list below it, then the print and back buttons. Each widget gets an object name and
 * an accessible name, and each layout is built on its group box, so the dialog owns every widget
 * through them.
 */
#include "frmRelatorios.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Hands back the same pointer it was given, so a widget is created, named and stored in one
// expression.
template <typename T>
T *nomeia(T *w, const char *nome, const QString &acessivel)
{
    w->setObjectName(QString::fromLatin1(nome));
    w->setAccessibleName(acessivel);
    return w;
}

} // namespace

frmRelatorios::frmRelatorios(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRelatorios"));
    setWindowTitle(QStringLiteral("Relatórios"));
    setModal(true);

    Frame1 = nomeia(new QGroupBox, "Frame1", QStringLiteral("Período"));
    optIntervalo = nomeia(new QRadioButton(QStringLiteral("&Intervalo de envio ao DARVO")), "optIntervalo",
                          QStringLiteral("Intervalo de envio ao DARVO"));
    optTodos = nomeia(new QRadioButton(QStringLiteral("&Todos")), "optTodos", QStringLiteral("Todos"));
    // A layout built with Frame1 as its parent is installed on it, and the widgets added to it
    // become Frame1's children.
    auto *l1 = new QHBoxLayout(Frame1);
    l1->addWidget(optIntervalo);
    l1->addWidget(optTodos);

    Frame5 = nomeia(new QGroupBox, "Frame5", QStringLiteral("Contrato"));
    optContrato = nomeia(new QRadioButton(QStringLiteral("&Contrato/Convênio/CAE Corrente")), "optContrato",
                         QStringLiteral("Contrato/Convênio/CAE Corrente"));
    (new QHBoxLayout(Frame5))->addWidget(optContrato);

    Frame2 = nomeia(new QGroupBox, "Frame2", QStringLiteral("Lista"));
    lvwRelatorio = nomeia(new QTreeWidget, "lvwRelatorio", QStringLiteral("Relatórios"));
    lvwRelatorio->setRootIsDecorated(false);
    lvwRelatorio->setHeaderHidden(true);
    lvwRelatorio->setHeaderLabels({QStringLiteral("Relatório")});   // the column's name for a screen reader
    // Each measure is divided by 15: 7395 / 15 = 493 by 2565 / 15 = 171 pixels at least.
    lvwRelatorio->setMinimumSize(7395 / 15, 2565 / 15);
    (new QVBoxLayout(Frame2))->addWidget(lvwRelatorio);

    Frame3 = nomeia(new QGroupBox(QStringLiteral("Informações do Relatório ")), "Frame3",
                    QStringLiteral("Informações do Relatório"));
    cmdImprimir = nomeia(new QPushButton(QStringLiteral("&Imprimir")), "cmdImprimir", QStringLiteral("Imprimir"));
    cmdSair = nomeia(new QPushButton(QStringLiteral("&Voltar")), "cmdSair", QStringLiteral("Voltar"));
    auto *l3 = new QHBoxLayout(Frame3);
    l3->addStretch();
    l3->addWidget(cmdImprimir);
    l3->addWidget(cmdSair);

    auto *layout = new QVBoxLayout(this);
    // Made without a parent; addLayout below puts it inside the dialog's layout, which then owns
    // it.
    auto *topo = new QHBoxLayout;
    topo->addWidget(Frame1);
    topo->addWidget(Frame5);
    layout->addLayout(topo);
    layout->addWidget(Frame2);
    layout->addWidget(Frame3);

    // Only "&Voltar" works; printing, the options and the list do nothing.
    connect(cmdSair, &QPushButton::clicked, this, &QDialog::reject);
}
