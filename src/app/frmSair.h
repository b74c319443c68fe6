#pragma once
// The exit window: "&Sair do sistema" compacts the main database and ends the program;
// "&Voltar ao sistema" or the close box goes back to it.
#include <QDialog>

class QFrame;
class QPushButton;

class frmSair : public QDialog {
    Q_OBJECT
public:
    explicit frmSair(QWidget *parent = nullptr);
    // True after "&Sair do sistema": the database was compacted and the program must end.
    bool sairDoSistema() const { return sair_; }

    QFrame *SSFrame1;
    QPushButton *cmdCancelar;
    QPushButton *CmdSair;

private:
    bool sair_ = false;
};
