#pragma once
// The payment documents of one exigibilidade (table ItensContrato): list, entry fields with
// their key rules, and the steps Include, Alter, OK, Cancel, Delete and Close.
#include <QWidget>

class ModeloDocumentos;
class QComboBox;
class RegrasDeSaida;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeView;
struct DocumentoDigitado;
enum class CampoDocumento;

class FrmLancamento : public QWidget {
    Q_OBJECT
public:
    // The exigibilidade whose documents are shown: its NumeroLancamento and CodigoOrgao.
    FrmLancamento(qint64 numeroLancamento, qint64 codigoOrgao, QWidget *parent = nullptr);

    QGroupBox *Frame2;
    QLineEdit *TxtSemestre, *TxtExercicio, *txtFonteRecurso, *txtNumeroContrato;
    QTreeView *lvwItensContrato;
    ModeloDocumentos *itens;
    QTabWidget *SSTab1;
    QComboBox *CboTipoProcesso, *cboTipoDocumento;
    QLineEdit *Txtnumeroprocesso, *txtFornecedor, *MaskEdCnpjCpf, *txtNumeroDocumento, *Txtdatadocumento,
        *txtValorDocumento, *txtDataVencimento, *TxtDataPagamento, *TxtNumeroParcelas, *TxtOrdenador,
        *txtDataPublicacaoJustificativa;
    QGroupBox *FrmDataPagamento, *FrmNumeroParcelas;
    QRadioButton *OptDataPagamento[2];     // 0 "Data", 1 "Não Houve Pagamento"
    QRadioButton *OptNumeroparcelas[2];    // 0 "Parcelas", 1 "Parcela Única"
    QToolButton *SSCommand1;
    QPlainTextEdit *txtJustificativas;
    QPushButton *cmdIncluir, *cmdAlterar, *cmdOK, *cmdExcluir, *cmdCancelar, *cmdEscSair;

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
    void Ativatela();
    void DesativaTela();
    void LimpaCampos();
    void LimpaCamposdoObjeto();
    void botoesDeEdicao();
    void incluir();
    void alterar();
    void cancelar();
    void ok();
    void excluir();
    void cliqueNoCabecalho(int coluna);
    void fundoDaJustificativa(bool destacado);
    void regrasDeSaida();
    void registraFlagPublicacao();
    void trocaPagina();
    // The fields as typed, for the OK step's checks and writing (DocumentoDigitado.h).
    DocumentoDigitado digitado() const;
    QWidget *campo(CampoDocumento c) const;

    qint64 numeroLancamento_;
    qint64 codigoOrgao_;
    QString modo_;
    RegrasDeSaida *saida_ = nullptr;
    int colunaOrdem_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
};
