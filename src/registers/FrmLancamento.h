#pragma once
// The payment documents of one exigibilidade (table ItensContrato): list, entry fields with
// their key rules, and the steps Include, Alter, OK, Cancel, Delete and Close. The controls
// themselves are built by FormularioDocumento.
#include "FormularioDocumento.h"

#include <QWidget>

class RegrasDeSaida;

class FrmLancamento : public QWidget, public FormularioDocumento {
    Q_OBJECT
public:
    // The exigibilidade whose documents are shown: its NumeroLancamento and CodigoOrgao.
    FrmLancamento(qint64 numeroLancamento, qint64 codigoOrgao, QWidget *parent = nullptr);

    QString modo() const { return modo_; }
    int linhaSelecionada() const;
    void selecionaLinha(int linha);
    // Selects and shows the document of this exigibilidade numbered `numeroItem`, reading the
    // list down to it; false when it is not there.
    bool selecionaDocumento(qint64 numeroItem);

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void montaTela();
    void carrega();
    void mostraSelecionado();
    void botoesDeEdicao();
    void incluir();
    void alterar();
    void cancelar();
    void ok();
    void excluir();
    void cliqueNoCabecalho(int coluna);
    void regrasDeSaida();
    void registraFlagPublicacao();
    void trocaPagina();

    qint64 numeroLancamento_;
    qint64 codigoOrgao_;
    QString modo_;
    RegrasDeSaida *saida_ = nullptr;
    int colunaOrdem_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
};
