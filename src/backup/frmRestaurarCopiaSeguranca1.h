#pragma once
// Puts a backup "Prv.Bkp" back in place of the main database, after checking it.
#include "JanelaCopia.h"

class frmRestaurarCopiaSeguranca1 : public JanelaCopia {
    Q_OBJECT
public:
    explicit frmRestaurarCopiaSeguranca1(QWidget *parent = nullptr);
    QGroupBox *FrameBotoes;
    QPushButton *cmdRestaura;
    // The message of a failed restore, by error number (91, 3024 and 3420 end the program instead).
    static QString mensagemDoErro(int numero);

private:
    void restaurar();
};
