/*
 * Builds the document window's controls and carries values between them and a document.
 * montaFormulario must run first, because every other method uses the pointers it sets and
 * fundoDaJustificativa uses the window it keeps. mostraDocumento fills the fields from row 0 of a
 * query; digitado reads them back into a DocumentoDigitado for confereDocumento, and campo maps
 * the field a problem names to the widget that takes the focus. Ativatela, DesativaTela,
 * LimpaCampos and LimpaCamposdoObjeto enable, disable or clear groups of fields between those
 * steps.
 */
#include "FormularioDocumento.h"

#include "DocumentoDigitado.h"
#include "ListaRelatorio.h"
#include "ModeloDocumentos.h"

#include "common/FiltrosCampo.h"
#include "common/Janelas.h"
#include "common/RegrasEntrada.h"
#include "store/Banco.h"
#include "store/Valores.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Index 0, "(Nenhum)", means no choice: digitado tests currentIndex() > 0 and LimpaCampos returns
// to 0. mostraDocumento matches these against stored text by their first five letters only.
const QStringList TiposProcesso{QStringLiteral("(Nenhum)"), QStringLiteral("Contrato"), QStringLiteral("Despesas"),
                                QStringLiteral("Licitação")};
// Matched exactly against stored text in mostraDocumento; choosing "OUTROS" lets the document
// number stay empty in confereDocumento.
const QStringList TiposDocumento{QStringLiteral("(Nenhum)"), QStringLiteral("NOTA FISCAL"), QStringLiteral("FATURA"),
                                 QStringLiteral("OUTROS")};

// A labelled field for the grid layouts of the window.
QWidget *comRotulo(const QString &rotulo, QWidget *campo)
{
    // The label sits above the field with no margins, so the grid cells line up the fields' edges.
    auto *caixa = new QWidget;
    auto *l = new QVBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(rotuloDe(rotulo, campo));
    l->addWidget(campo);
    return caixa;
}

} // namespace

void FormularioDocumento::montaFormulario(QWidget *janela)
{
    // Kept for fundoDaJustificativa, which takes its colours from the window's palette.
    janela_ = janela;
    // A limit of 0 keeps QLineEdit's default length; a positive one caps typing, as with 10 on
    // each date field.
    auto linha = [](const char *nome, const QString &acessivel, int limite) {
        auto *c = new QLineEdit;
        nomeia(c, nome, acessivel);
        if (limite > 0)
            c->setMaxLength(limite);
        return c;
    };
    // Frame2 holds the whole form; the buttons are also parented to it.
    Frame2 = new QGroupBox(QStringLiteral("Itens do Contrato"), janela);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto *principal = new QVBoxLayout(janela);
    principal->addWidget(Frame2);
    auto *corpo = new QVBoxLayout(Frame2);

    // Header: the exigibilidade, shown only.
    TxtSemestre = linha("TxtSemestre", QStringLiteral("Semestre"), 0);
    TxtExercicio = linha("TxtExercicio", QStringLiteral("Exercício"), 0);
    txtFonteRecurso = linha("txtFonteRecurso", QStringLiteral("Fonte de Recurso"), 0);
    txtNumeroContrato = linha("txtNumeroContrato", QStringLiteral("Núm. Contrato/ Convênio/ CAE/Fundo"), 0);
    auto *cabecalho = new QHBoxLayout;
    cabecalho->addWidget(comRotulo(QStringLiteral("Semestre"), TxtSemestre), 1);
    cabecalho->addWidget(comRotulo(QStringLiteral("Exercício"), TxtExercicio), 1);
    cabecalho->addWidget(comRotulo(QStringLiteral("Fonte de Recurso"), txtFonteRecurso), 2);
    cabecalho->addWidget(comRotulo(QStringLiteral("Núm. Contrato/ Convênio/ CAE/Fundo"), txtNumeroContrato), 3);
    corpo->addLayout(cabecalho);

    // The list of documents.
    itens = new ModeloDocumentos(janela);
    lvwItensContrato = new QTreeView;
    nomeia(lvwItensContrato, "lvwItensContrato", QStringLiteral("Documentos de pagamento"));
    lvwItensContrato->setModel(itens);
    selecaoSegueAtual(lvwItensContrato);
    lvwItensContrato->setRootIsDecorated(false);
    lvwItensContrato->setUniformRowHeights(true);
    lvwItensContrato->setAllColumnsShowFocus(true);
    lvwItensContrato->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwItensContrato->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwItensContrato->header()->setStretchLastSection(false);
    lvwItensContrato->header()->setSectionsClickable(true);
    // The widths are given in twips, 15 to a pixel at 96 dpi, so a column of 1500 twips is 100
    // pixels wide.
    for (int c = 0; c < ModeloDocumentos::Colunas; ++c)
        lvwItensContrato->setColumnWidth(c, ModeloDocumentos::larguraTwips(c) / 15);
    // The column stays in the model and is only hidden from the view.
    lvwItensContrato->setColumnHidden(ModeloDocumentos::DtVenc, true);
    lvwItensContrato->setMinimumHeight(170);
    corpo->addWidget(lvwItensContrato, 1);

    // Page 0: the document.
    SSTab1 = new QTabWidget;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto *pagina0 = new QWidget;
    auto *grade = new QGridLayout(pagina0);
    CboTipoProcesso = new QComboBox;
    nomeia(CboTipoProcesso, "CboTipoProcesso", QStringLiteral("Tipo Processo"));
    Txtnumeroprocesso = linha("Txtnumeroprocesso", QStringLiteral("Nº do Processo"), 30);
    txtFornecedor = linha("txtFornecedor", QStringLiteral("Fornecedor"), 60);
    // 18 is the length of the formatted CNPJ, as in "99.999.999/9999-99" (2+1+3+1+3+1+4+1+2).
    MaskEdCnpjCpf = linha("MaskEdCnpjCpf", QStringLiteral("Cnpj/Cpf"), 18);
    MaskEdCnpjCpf->setMinimumWidth(150);
    cboTipoDocumento = new QComboBox;
    nomeia(cboTipoDocumento, "cboTipoDocumento", QStringLiteral("Tipo de Documento"));
    txtNumeroDocumento = linha("txtNumeroDocumento", QStringLiteral("Nº do Documento"), 20);
    Txtdatadocumento = linha("Txtdatadocumento", QStringLiteral("Data do Documento"), 10);
    // No length cap (0); readability is checked by confereDocumento on OK.
    txtValorDocumento = linha("txtValorDocumento", QStringLiteral("Valor do Documento"), 0);
    txtValorDocumento->setAlignment(Qt::AlignRight);
    txtDataVencimento = linha("txtDataVencimento", QStringLiteral("Data de Vencimento"), 10);
    TxtDataPagamento = linha("TxtDataPagamento", QStringLiteral("Data de Pagamento"), 10);
    TxtDataPagamento->setMinimumWidth(110);
    TxtNumeroParcelas = linha("TxtNumeroParcelas", QStringLiteral("Número de Parcelas"), 9);
    TxtOrdenador = linha("TxtOrdenador", QStringLiteral("Ordenador"), 30);

    FrmDataPagamento = new QGroupBox(QStringLiteral("Data de Pagamento - F1"));
    FrmDataPagamento->setObjectName(QStringLiteral("FrmDataPagamento"));
    // Both are laid out inside FrmDataPagamento, so they share a parent and are exclusive with
    // each other.
    OptDataPagamento[0] = new QRadioButton(QStringLiteral("Data"));
    OptDataPagamento[1] = new QRadioButton(QStringLiteral("Não Houve Pagamento"));
    nomeia(OptDataPagamento[0], "OptDataPagamento0", QStringLiteral("Data de pagamento"));
    nomeia(OptDataPagamento[1], "OptDataPagamento1", QStringLiteral("Não Houve Pagamento"));
    SSCommand1 = new QToolButton;
    nomeia(SSCommand1, "SSCommand1", QStringLiteral("Exigibilidades"));
    SSCommand1->setIcon(janela->style()->standardIcon(QStyle::SP_FileDialogInfoView));
    SSCommand1->setToolTip(QStringLiteral("Exigibilidades"));
    // NoFocus and left out of the tab order below, so Tab never stops on it.
    SSCommand1->setFocusPolicy(Qt::NoFocus);
    auto *lp = new QGridLayout(FrmDataPagamento);
    lp->addWidget(OptDataPagamento[0], 0, 0);
    lp->addWidget(OptDataPagamento[1], 0, 1);
    lp->addWidget(TxtDataPagamento, 1, 0);
    lp->addWidget(SSCommand1, 1, 1, Qt::AlignLeft);

    FrmNumeroParcelas = new QGroupBox(QStringLiteral("Número de Parcelas"));
    FrmNumeroParcelas->setObjectName(QStringLiteral("FrmNumeroParcelas"));
    // "Parcela Única" is index 1 but is laid out first, on the left, and comes before "Parcelas"
    // in the tab order.
    OptNumeroparcelas[1] = new QRadioButton(QStringLiteral("Parcela Única"));
    OptNumeroparcelas[0] = new QRadioButton(QStringLiteral("Parcelas"));
    nomeia(OptNumeroparcelas[1], "OptNumeroparcelas1", QStringLiteral("Parcela Única"));
    nomeia(OptNumeroparcelas[0], "OptNumeroparcelas0", QStringLiteral("Parcelas"));
    auto *ln = new QGridLayout(FrmNumeroParcelas);
    ln->addWidget(OptNumeroparcelas[1], 0, 0);
    ln->addWidget(OptNumeroparcelas[0], 0, 1);
    ln->addWidget(TxtNumeroParcelas, 1, 0, 1, 2);

    grade->addWidget(comRotulo(QStringLiteral("Tipo Processo"), CboTipoProcesso), 0, 0);
    grade->addWidget(comRotulo(QStringLiteral("Nº do Processo"), Txtnumeroprocesso), 0, 1);
    grade->addWidget(comRotulo(QStringLiteral("Fornecedor"), txtFornecedor), 0, 2, 1, 2);
    grade->addWidget(comRotulo(QStringLiteral("Cnpj/Cpf"), MaskEdCnpjCpf), 0, 4);
    grade->addWidget(comRotulo(QStringLiteral("Tipo de Documento"), cboTipoDocumento), 0, 5);
    grade->addWidget(comRotulo(QStringLiteral("Nº do Documento"), txtNumeroDocumento), 1, 0);
    grade->addWidget(comRotulo(QStringLiteral("Data do Documento "), Txtdatadocumento), 1, 1);
    // Both group boxes span rows 1 and 2, next to the document number, date, value and due date.
    grade->addWidget(FrmDataPagamento, 1, 2, 2, 1);
    grade->addWidget(FrmNumeroParcelas, 1, 3, 2, 1);
    grade->addWidget(comRotulo(QStringLiteral("Ordenador "), TxtOrdenador), 1, 4, 1, 2);
    grade->addWidget(comRotulo(QStringLiteral("Valor do Documento"), txtValorDocumento), 2, 0);
    grade->addWidget(comRotulo(QStringLiteral("Data de Vencimento"), txtDataVencimento), 2, 1);
    SSTab1->addTab(pagina0, QStringLiteral("Itens"));

    // Page 1: the justification and its publication date.
    auto *pagina1 = new QWidget;
    auto *lj = new QVBoxLayout(pagina1);
    txtDataPublicacaoJustificativa = linha("txtDataPublicacaoJustificativa", QStringLiteral("Data de Publicação no DOE"), 10);
    txtDataPublicacaoJustificativa->setMaximumWidth(140);
    txtJustificativas = new QPlainTextEdit;
    nomeia(txtJustificativas, "txtJustificativas", QStringLiteral("Justificativas"));
    txtJustificativas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtJustificativas->setTabChangesFocus(true);
    lj->addWidget(comRotulo(QStringLiteral("Data de Publicação no DOE"), txtDataPublicacaoJustificativa));
    lj->addWidget(txtJustificativas, 1);
    SSTab1->addTab(pagina1, QStringLiteral(" *** Justificativas ***"));
    corpo->addWidget(SSTab1);

    // Buttons.
    auto botao = [this](const char *nome, const QString &texto) {
        auto *b = new QPushButton(Frame2);
        b->setText(texto);
        // The accessible name drops the mnemonic marker, so "&OK" is named "OK".
        nomeia(b, nome, QString(texto).remove(QLatin1Char('&')));
        b->setAutoDefault(true);   // Enter on the focused button presses it
        b->setMinimumHeight(32);
        return b;
    };
    cmdIncluir = botao("cmdIncluir", QStringLiteral("F2- Incluir"));
    cmdAlterar = botao("cmdAlterar", QStringLiteral("F3 - Alterar"));
    cmdOK = botao("cmdOK", QStringLiteral("&OK"));
    cmdExcluir = botao("cmdExcluir", QStringLiteral("F4 - Excluir"));
    cmdCancelar = botao("cmdCancelar", QStringLiteral("&Cancelar"));
    cmdEscSair = botao("cmdEscSair", QStringLiteral("Esc - Sair"));
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdIncluir, cmdAlterar, cmdOK, cmdExcluir, cmdCancelar, cmdEscSair})
        botoes->addWidget(b);
    corpo->addLayout(botoes);

    // The tab order from the list through every field to the buttons; cmdOK follows cmdExcluir
    // here though it is laid out between cmdAlterar and cmdExcluir.
    QWidget *ordem[] = {lvwItensContrato, CboTipoProcesso, Txtnumeroprocesso, txtFornecedor, MaskEdCnpjCpf,
                        cboTipoDocumento, txtNumeroDocumento, Txtdatadocumento, txtValorDocumento, txtDataVencimento,
                        OptDataPagamento[0], OptDataPagamento[1], TxtDataPagamento, OptNumeroparcelas[1],
                        OptNumeroparcelas[0], TxtNumeroParcelas, TxtOrdenador, txtDataPublicacaoJustificativa,
                        txtJustificativas, cmdIncluir, cmdAlterar, cmdExcluir, cmdOK, cmdCancelar, cmdEscSair};
    // Starting at 1 chains each widget to the one before it: the 25 widgets give 24 calls.
    for (size_t i = 1; i < std::size(ordem); ++i)
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);
    CboTipoProcesso->addItems(TiposProcesso);
    cboTipoDocumento->addItems(TiposDocumento);
    // Installed only on the free-text fields and on the justification.
    for (QLineEdit *c : {Txtnumeroprocesso, txtFornecedor, TxtOrdenador})
        FiltroTeclaTexto::instala(c);
    FiltroTeclaTexto::instala(txtJustificativas);
}

void FormularioDocumento::mostraDocumento(const store::Registros &r)
{
    // The combo boxes show the kind the row names; an unknown one, the last of the list.
    const LinhaDocumento d = LinhaDocumento::de(r, 0);
    // When no item matches, i ends at count() and std::min picks the last item, so an unknown
    // process kind shows "Licitação". A stored "CONTRATO" matches "Contrato" through "CONTR".
    int i = 0;
    for (; i < CboTipoProcesso->count(); ++i)
        if (CboTipoProcesso->itemText(i).left(5).toUpper() == d.tipoProcesso.left(5).toUpper())
            break;
    CboTipoProcesso->setCurrentIndex(std::min(i, CboTipoProcesso->count() - 1));
    Txtnumeroprocesso->setText(d.numeroProcesso);
    txtFornecedor->setText(d.fornecedor);
    // A null column shows empty; the "no CNPJ" digits show the fixed formatted text, and other
    // digits go through FormataCnpjCpf.
    MaskEdCnpjCpf->setText(r.nulo(0, QStringLiteral("CnpjCpf")) ? QString()
                           : d.cnpjCpf == NoveCnpj  ? NoveCnpjFormatado
                                                    : FormataCnpjCpf(d.cnpjCpf));
    // The stored digits travel in the "tag" property, apart from the shown text; digitado reads
    // them back as cnpjCpfDigitos.
    MaskEdCnpjCpf->setProperty("tag", d.cnpjCpf);
    // Exact match here; an unknown document kind falls to the last item, "OUTROS".
    i = 0;
    for (; i < cboTipoDocumento->count(); ++i)
        if (cboTipoDocumento->itemText(i) == d.tipoDocumento)
            break;
    cboTipoDocumento->setCurrentIndex(std::min(i, cboTipoDocumento->count() - 1));
    txtNumeroDocumento->setText(d.numeroDocumento);
    // A null amount shows an empty field rather than 0.
    txtValorDocumento->setText(d.valorNulo ? QString() : store::textoDeCentavos(d.valor));
    Txtdatadocumento->setText(textoDeData(d.dataDocumento));
    txtDataVencimento->setText(textoDeData(d.dataVencimento));
    TxtDataPagamento->setText(textoDeData(d.dataPagamento));
    TxtNumeroParcelas->setText(d.numeroParcela);
    TxtOrdenador->setText(d.ordenador);
    txtDataPublicacaoJustificativa->setText(textoDeData(d.dataPublicacao));
    // The justification is read straight from the row, not from LinhaDocumento.
    txtJustificativas->setPlainText(r.texto(0, QStringLiteral("TextoJustificativa")));
    // Paid or not is decided by whether the column is null, not by the date text.
    if (r.nulo(0, QStringLiteral("DataPagamento"))) {
        TxtDataPagamento->hide();
        OptDataPagamento[1]->setChecked(true);
    } else {
        TxtDataPagamento->show();
        OptDataPagamento[0]->setChecked(true);
    }
    // No instalment count means "Parcela Única", with its field hidden.
    if (d.numeroParcela.isEmpty()) {
        TxtNumeroParcelas->hide();
        OptNumeroparcelas[1]->setChecked(true);
    } else {
        OptNumeroparcelas[0]->setChecked(true);
    }
}

// The justification is left out of the list because its state depends on the publication date.
void FormularioDocumento::Ativatela()
{
    for (QWidget *c : std::initializer_list<QWidget *>{
             CboTipoProcesso, Txtnumeroprocesso, txtFornecedor, MaskEdCnpjCpf, cboTipoDocumento, txtNumeroDocumento,
             Txtdatadocumento, txtValorDocumento, txtDataVencimento, FrmDataPagamento, FrmNumeroParcelas,
             TxtOrdenador, txtDataPublicacaoJustificativa, TxtSemestre, TxtExercicio, txtFonteRecurso,
             txtNumeroContrato})
        c->setEnabled(true);
    // The justification can be typed only while its publication date is there.
    txtJustificativas->setEnabled(!txtDataPublicacaoJustificativa->text().isEmpty());
}

// Disables every field, the justification included; the list and the buttons keep their state.
void FormularioDocumento::DesativaTela()
{
    for (QWidget *c : std::initializer_list<QWidget *>{
             CboTipoProcesso, Txtnumeroprocesso, txtFornecedor, MaskEdCnpjCpf, cboTipoDocumento, txtNumeroDocumento,
             Txtdatadocumento, txtValorDocumento, txtDataVencimento, FrmDataPagamento, FrmNumeroParcelas,
             TxtOrdenador, txtDataPublicacaoJustificativa, txtJustificativas, TxtSemestre, TxtExercicio,
             txtFonteRecurso, txtNumeroContrato})
        c->setEnabled(false);
}

// The process number, supplier, CNPJ/CPF, ordenador and instalment count keep their text.
void FormularioDocumento::LimpaCampos()
{
    CboTipoProcesso->setCurrentIndex(0);
    cboTipoDocumento->setCurrentIndex(0);
    for (QLineEdit *c : {txtNumeroDocumento, txtValorDocumento, Txtdatadocumento, txtDataVencimento, TxtDataPagamento,
                         txtDataPublicacaoJustificativa})
        c->clear();
    txtJustificativas->clear();
    OptDataPagamento[0]->setChecked(true);
    // Checking "Parcelas" and then "Parcela Única" leaves "Parcela Única" checked, since the two
    // are exclusive.
    OptNumeroparcelas[0]->setChecked(true);
    OptNumeroparcelas[1]->setChecked(true);
}

// Only the two fields tied to the payment and instalment choices.
void FormularioDocumento::LimpaCamposdoObjeto()
{
    TxtNumeroParcelas->clear();
    TxtDataPagamento->clear();
}

// Sets the Base colour for the active, inactive and disabled groups, so the colour holds while the
// field is disabled. The highlighted case uses the window's HighlightedText colour, the other its
// Button colour.
void FormularioDocumento::fundoDaJustificativa(bool destacado)
{
    QPalette p = txtJustificativas->palette();
    const QColor cor = destacado ? janela_->palette().color(QPalette::HighlightedText)
                                : janela_->palette().color(QPalette::Button);
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(grupo, QPalette::Base, cor);
    txtJustificativas->setPalette(p);
}

// Every text is taken as typed, untrimmed; linha and the checks trim the dates themselves. pago
// and parcelas come from the first button of each pair.
DocumentoDigitado FormularioDocumento::digitado(qint64 numeroLancamento, qint64 codigoOrgao,
                                                const QString &flagPublicacao) const
{
    DocumentoDigitado d;
    d.numeroLancamento = numeroLancamento;
    d.codigoOrgao = codigoOrgao;
    d.tipoProcessoEscolhido = CboTipoProcesso->currentIndex() > 0;
    d.tipoProcesso = CboTipoProcesso->currentText();
    d.numeroProcesso = Txtnumeroprocesso->text();
    d.fornecedor = txtFornecedor->text();
    d.cnpjCpf = MaskEdCnpjCpf->text();
    d.cnpjCpfDigitos = MaskEdCnpjCpf->property("tag").toString();
    d.tipoDocumentoEscolhido = cboTipoDocumento->currentIndex() > 0;
    d.tipoDocumento = cboTipoDocumento->currentText();
    d.numeroDocumento = txtNumeroDocumento->text();
    d.dataDocumento = Txtdatadocumento->text();
    d.valor = txtValorDocumento->text();
    d.dataVencimento = txtDataVencimento->text();
    d.pago = OptDataPagamento[0]->isChecked();
    d.dataPagamento = TxtDataPagamento->text();
    d.parcelas = OptNumeroparcelas[0]->isChecked();
    d.parcelaUnica = OptNumeroparcelas[1]->isChecked();
    d.numeroParcelas = TxtNumeroParcelas->text();
    d.ordenador = TxtOrdenador->text();
    d.dataPublicacao = txtDataPublicacaoJustificativa->text();
    d.justificativa = txtJustificativas->toPlainText();
    d.flagPublicacao = flagPublicacao;
    return d;
}

// Lista, and any value not named here, falls through to the list view.
QWidget *FormularioDocumento::campo(CampoDocumento c) const
{
    using C = CampoDocumento;
    switch (c) {
    case C::TipoProcesso: return CboTipoProcesso;
    case C::NumeroProcesso: return Txtnumeroprocesso;
    case C::Fornecedor: return txtFornecedor;
    case C::CnpjCpf: return MaskEdCnpjCpf;
    case C::TipoDocumento: return cboTipoDocumento;
    case C::NumeroDocumento: return txtNumeroDocumento;
    case C::DataDocumento: return Txtdatadocumento;
    case C::Valor: return txtValorDocumento;
    case C::DataVencimento: return txtDataVencimento;
    case C::DataPagamento: return TxtDataPagamento;
    case C::NumeroParcelas: return TxtNumeroParcelas;
    case C::Ordenador: return TxtOrdenador;
    case C::DataPublicacao: return txtDataPublicacaoJustificativa;
    case C::Justificativa: return txtJustificativas;
    case C::Lista: break;
    }
    return lvwItensContrato;
}
