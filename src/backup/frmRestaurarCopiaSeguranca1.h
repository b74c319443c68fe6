#pragma once
// Puts a backup "Prv.Bkp" back in place of the main database, after checking it.
#include "JanelaCopia.h"

class frmRestaurarCopiaSeguranca1 : public JanelaCopia {
    Q_OBJECT
public:
    explicit frmRestaurarCopiaSeguranca1(QWidget *parent = nullptr);
    QGroupBox *FrameBotoes;
    QPushButton *cmdRestaura;

private:
    void restaurar();
    static QString mensagemDoErro(int numero);
};
