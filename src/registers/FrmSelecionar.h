#pragma once
// Chooses the current body (OrgaoCorrente) from the register of bodies.
#include <QWidget>

class ListaRelatorio;
class QFrame;
class QGroupBox;
class QPushButton;

class FrmSelecionar : public QWidget {
    Q_OBJECT
public:
    explicit FrmSelecionar(QWidget *parent = nullptr);

    QGroupBox *Frame1;
    ListaRelatorio *Lvworgao;
    QFrame *SSPanel1;
    QPushButton *CmdOk, *CmdVoltar;

private:
    void ok();
};
