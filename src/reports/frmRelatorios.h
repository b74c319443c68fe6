#pragma once
// The report chooser: it lays out the choices of a report but offers none; "&Voltar" closes it.
#include <QDialog>

class QPushButton;
class QRadioButton;
class QTreeWidget;
class QGroupBox;

class frmRelatorios : public QDialog {
    Q_OBJECT
public:
    explicit frmRelatorios(QWidget *parent = nullptr);

    QGroupBox *Frame1, *Frame2, *Frame3, *Frame5;
    QRadioButton *optIntervalo, *optTodos, *optContrato;
    QTreeWidget *lvwRelatorio;
    QPushButton *cmdImprimir, *cmdSair;
};
