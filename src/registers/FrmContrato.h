#pragma once
// The register of exigibilidades of the current body (table Contrato); from here the user
// opens an exigibilidade's payment documents and prints its chronological listing.
#include "FrmAuditoria.h"

#include <QWidget>

class ListaRelatorio;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RegrasDeSaida;

class FrmContrato : public QWidget {
    Q_OBJECT
public:
    explicit FrmContrato(QWidget *parent = nullptr);

    QGroupBox *SSFrame1, *Frame1;
    ListaRelatorio *lvwContrato;
    QLineEdit *TxtSemestre, *TxtExercicio, *txtNumeroContrato;
    QComboBox *cboFonte;
    QPushButton *cmdIncluir, *cmdOK, *cmdAlterar, *cmdCancelar, *cmdExcluir, *cmdLancamento, *CmdImprimir, *cmdAuditoria,
        *cmdSair;

    QString modo() const { return modo_; }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void carrega();
    void mostraSelecionado();
    void Ativatela();
    void DesativaTela();
    void limpaCampos();
    void botoesDeEdicao();
    void incluir();
    void alterar();
    void cancelar();
    void ok();
    void excluir();
    void lancamentos();
    void imprimir();
    void auditoria();
    FrmAuditoria::Chaves selecionadas() const;
    QString fonteGravada() const;   // the first 12 characters of the chosen entry

    QString modo_;
    RegrasDeSaida *saida_ = nullptr;
};
