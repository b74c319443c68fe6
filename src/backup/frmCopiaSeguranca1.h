#pragma once
// Writes a compacted copy of the main database as "Prv.Bkp" into a folder the user chooses.
#include "JanelaCopia.h"

class frmCopiaSeguranca1 : public JanelaCopia {
    Q_OBJECT
public:
    explicit frmCopiaSeguranca1(QWidget *parent = nullptr);
    QPushButton *cmdgravar;
    // The message of a failed copy, by error number (91, 3024 and 3420 end the program instead).
    QString mensagemDoErro(int numero) const;

private:
    void gravar();
};
