#pragma once
// Writes a compacted copy of the main database as "Prv.Bkp" into a folder the user chooses.
#include "JanelaCopia.h"

class frmCopiaSeguranca1 : public JanelaCopia {
    Q_OBJECT
public:
    explicit frmCopiaSeguranca1(QWidget *parent = nullptr);
    QPushButton *cmdgravar;

private:
    void gravar();
    QString mensagemDoErro(int numero) const;
};
