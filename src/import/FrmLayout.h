#pragma once
// Opens the layout document of the data ("Posicao") with the desktop's own application.
#include <QWidget>

class QFrame;
class QLineEdit;
class QPushButton;

class FrmLayout : public QWidget {
    Q_OBJECT
public:
    explicit FrmLayout(QWidget *parent = nullptr);
    QFrame *SSPanel1;
    QPushButton *CmdLayout, *CmdSair;
    QLineEdit *Text1;
};
