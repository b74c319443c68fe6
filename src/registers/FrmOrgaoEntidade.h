/*
 * Declares a QWidget window with a list, two labelled text fields, a panel and six buttons, all
 * held in public pointers. The mode text is kept in modo_ and can be read only through modo().
 * showEvent is overridden, so the window runs its own code each time it is shown.
 */
#pragma once
// The register of public bodies: include, alter and delete bodies (table Orgao).
#include <QWidget>

class ListaRelatorio;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class FrmOrgaoEntidade : public QWidget {
    Q_OBJECT
public:
    explicit FrmOrgaoEntidade(QWidget *parent = nullptr);

    ListaRelatorio *Lvworgao;
    QLabel *Lblorgao1, *LabUG;
    QLineEdit *Txtorgao, *txtUnidadeGestora;
    QFrame *SSPanel1;
    QPushButton *cmdIncluir, *CmdOk, *cmdAlterar, *cmdCancelar, *cmdExcluir, *CmdSair;

    QString modo() const { return modo_; }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void carrega();
    void mostraSelecionado();
    void TrataBotoes();
    void Ativatela();
    void campos(bool habilitados);
    void incluir();
    void alterar();
    void ok();
    void cancelar();
    void excluir();

    QString modo_;
};
