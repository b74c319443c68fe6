#pragma once
// The controls of the document window (FrmLancamento): the exigibilidade's header, the list
// of documents, the two pages of fields and the buttons, built and laid out in the window's
// tab order; and what passes between the fields and a document: a stored row shown, the
// values typed (DocumentoDigitado), the fields enabled or cleared. The window derives from it
// and adds the behaviour: the steps, the keys, the rules on leaving a field.
#include <QString>

class ModeloDocumentos;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeView;
class QWidget;
struct DocumentoDigitado;
enum class CampoDocumento;

namespace store {
class Registros;
}

// The CNPJ of "no CNPJ", accepted as typed and shown formatted.
inline const QString NoveCnpj = QStringLiteral("99999999999999");
inline const QString NoveCnpjFormatado = QStringLiteral("99.999.999/9999-99");

class FormularioDocumento {
public:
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

protected:
    // Builds every control into `janela`, laid out and in tab order; the lists of kinds filled.
    void montaFormulario(QWidget *janela);
    // Row 0 of a query on ItensContrato (SELECT *) in the fields.
    void mostraDocumento(const store::Registros &r);
    void Ativatela();
    void DesativaTela();
    void LimpaCampos();
    void LimpaCamposdoObjeto();
    void fundoDaJustificativa(bool destacado);
    // The fields as typed, for the OK step's checks and writing (DocumentoDigitado.h).
    DocumentoDigitado digitado(qint64 numeroLancamento, qint64 codigoOrgao, const QString &flagPublicacao) const;
    QWidget *campo(CampoDocumento c) const;

private:
    QWidget *janela_ = nullptr;
};
