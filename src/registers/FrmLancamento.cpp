/*
 * Runs the window of one exigibilidade's payment documents. The constructor builds the controls
 * with montaFormulario and wires the buttons, keys, field exit rules and the event filter. carrega
 * then fills the read-only header from Module1::ExigibilidadeCorrente and the model itens from the
 * database. Browsing shows the selected row by reading it again from ItensContrato. incluir and
 * alterar set modo_ to "I" or "A", swap the button set and lock the list; ok checks the fields,
 * writes, and ends through cancelar, which clears modo_ and restores browsing. The exit rules, the
 * flag update on focus-out and cancelar's flag step act only while modo_ is non-empty.
 */
#include "FrmLancamento.h"

#include "DocumentoDigitado.h"
#include "ModeloDocumentos.h"

#include "common/Documentos.h"
#include "common/FiltrosCampo.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/RegrasEntrada.h"
#include "store/Linhas.h"
#include "store/Valores.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

using msg::Botoes;
using msg::Icone;
using msg::Resposta;

namespace {

// Help topic passed to documentos::mostraAjuda both by F1 in the payment date field and by a click
// on its frame.
constexpr int TopicoDataPagamento = 100;

// True for both the main Return key and the keypad Enter key.
bool ehEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// True only for a text of exactly one character from '0' to '9', so "12" or an empty text give
// false; it tests a single typed key.
bool ehDigito(const QString &t)
{
    return t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9');
}

} // namespace

FrmLancamento::FrmLancamento(qint64 numeroLancamento, qint64 codigoOrgao, QWidget *parent)
    : QWidget(parent), numeroLancamento_(numeroLancamento), codigoOrgao_(codigoOrgao)
{
    setObjectName(QStringLiteral("FrmLancamento"));
    setWindowTitle(QStringLiteral("Lançamentos"));
    // The controls must exist before carrega fills them, so montaTela runs first.
    montaTela();
    carrega();
}

void FrmLancamento::montaTela()
{
    // Everything below uses the controls that montaFormulario creates, so it has to run before any
    // connection or filter.
    montaFormulario(this);

    // Field rules.
    regrasDeSaida();
    // Each control in this list sends its events through eventFilter below, which holds the key,
    // focus and click rules; a control left out of the list gets none of them.
    for (QObject *c : std::initializer_list<QObject *>{
             CboTipoProcesso, Txtnumeroprocesso, txtFornecedor, MaskEdCnpjCpf, cboTipoDocumento, txtNumeroDocumento,
             Txtdatadocumento, txtValorDocumento, txtDataVencimento, OptDataPagamento[0], OptDataPagamento[1],
             TxtDataPagamento, OptNumeroparcelas[0], OptNumeroparcelas[1], TxtNumeroParcelas, TxtOrdenador,
             txtDataPublicacaoJustificativa, txtJustificativas, FrmDataPagamento})
        c->installEventFilter(this);

    // Option 0 of each pair shows its text field, and moving to option 1 hides it.
    connect(OptDataPagamento[0], &QRadioButton::toggled, this, [this](bool marcado) {
        TxtDataPagamento->setVisible(marcado);
    });
    connect(OptNumeroparcelas[0], &QRadioButton::toggled, this, [this](bool marcado) {
        TxtNumeroParcelas->setVisible(marcado);
    });
    connect(txtDataPublicacaoJustificativa, &QLineEdit::textChanged, this, [this](const QString &t) {
        // The justification exists only with its publication date.
        if (t.isEmpty()) {
            txtJustificativas->setEnabled(false);
            txtJustificativas->clear();
        } else {
            txtJustificativas->setEnabled(true);
        }
    });
    connect(SSCommand1, &QToolButton::clicked, this,
            [] { documentos::abreDocumento(QStringLiteral("Exigibilidades.doc")); });

    connect(cmdIncluir, &QPushButton::clicked, this, &FrmLancamento::incluir);
    connect(cmdAlterar, &QPushButton::clicked, this, &FrmLancamento::alterar);
    connect(cmdOK, &QPushButton::clicked, this, &FrmLancamento::ok);
    connect(cmdExcluir, &QPushButton::clicked, this, &FrmLancamento::excluir);
    connect(cmdCancelar, &QPushButton::clicked, this, &FrmLancamento::cancelar);
    connect(cmdEscSair, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    // Header clicks sort the model through cliqueNoCabecalho, not through the view's own sorting.
    connect(lvwItensContrato->header(), &QHeaderView::sectionClicked, this, &FrmLancamento::cliqueNoCabecalho);
    // A click (also on the row already selected) or a moving key shows the row.
    connect(lvwItensContrato->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraSelecionado(); });
    connect(lvwItensContrato, &QTreeView::clicked, this, [this] { mostraSelecionado(); });

    // The window's keys act whatever control has the focus.
    teclaDaJanela(this, QKeySequence(Qt::Key_F2), [this] { incluir(); });
    teclaDoBotao(this, Qt::Key_F3, cmdAlterar, [this] { alterar(); });
    teclaDoBotao(this, Qt::Key_F4, cmdExcluir, [this] { excluir(); });
    teclaDaJanela(this, QKeySequence(Qt::Key_Escape), [this] { fechaJanela(this); });
    // The keyboard's way between the two pages.
    for (const QKeySequence &k : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                                  QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        teclaDaJanela(this, k, [this] { trocaPagina(); });

    resize(1010, 640);
}

void FrmLancamento::carrega()
{
    // The header fields come from the exigibilidade kept in Module1, not from this window's two
    // numbers, and they are shown for reading only.
    const auto &e = Module1::ExigibilidadeCorrente;
    TxtSemestre->setText(e.Semestre);
    TxtExercicio->setText(e.Exercicio);
    txtFonteRecurso->setText(e.FonteRecurso);
    txtNumeroContrato->setText(e.NumeroContrato);
    for (QLineEdit *c : {TxtSemestre, TxtExercicio, txtFonteRecurso, txtNumeroContrato})
        c->setEnabled(false);
    fundoDaJustificativa(true);
    SSTab1->setCurrentIndex(0);
    cmdOK->hide();
    cmdCancelar->hide();
    try {
        // The selection model is blocked while the model loads, so currentRowChanged cannot call
        // mostraSelecionado on a half-filled list.
        const QSignalBlocker bloqueio(lvwItensContrato->selectionModel());
        itens->carrega(Module1::banco(), numeroLancamento_, codigoOrgao_);
    } catch (const store::ErroBanco &erro) {
        // A read failure is reported, and the steps below still run; with no rows, Alterar and
        // Excluir end up disabled.
        msg::MsgBox(QStringLiteral("Não foi possível ler os documentos (erro %1).").arg(erro.numero()), Botoes::Ok,
                    Icone::Critico);
    }
    if (itens->rowCount() == 0) {
        cmdAlterar->setEnabled(false);
        cmdExcluir->setEnabled(false);
    }
    // Fields and combos are reset before the first row is shown, so an empty list leaves them
    // blank with index 0 chosen.
    LimpaCamposdoObjeto();
    CboTipoProcesso->setCurrentIndex(0);
    cboTipoDocumento->setCurrentIndex(0);
    if (itens->rowCount() > 0) {
        // Signals are blocked, so selecting the row does not show it yet; mostraSelecionado runs
        // once at the end, after DesativaTela.
        const QSignalBlocker bloqueio(lvwItensContrato->selectionModel());
        selecionaLinha(0);
    }
    DesativaTela();
    mostraSelecionado();
}

void FrmLancamento::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    if (itens->rowCount() == 0)
        cmdIncluir->setFocus();
    else
        lvwItensContrato->setFocus();
}

int FrmLancamento::linhaSelecionada() const
{
    const QModelIndex i = lvwItensContrato->currentIndex();
    // A current index that is not also selected counts as no row (-1), so callers never act on a
    // row that only has the focus.
    return i.isValid() && lvwItensContrato->selectionModel()->isRowSelected(i.row(), {}) ? i.row() : -1;
}

void FrmLancamento::selecionaLinha(int linha)
{
    // garanteLinha comes before index(), so the model holds the row when its index is asked for.
    itens->garanteLinha(linha);
    const QModelIndex i = itens->index(linha, 0);
    // ClearAndSelect with Rows drops any earlier selection and selects the whole row, so
    // linhaSelecionada then returns this row.
    lvwItensContrato->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvwItensContrato->scrollTo(i);
}

bool FrmLancamento::selecionaDocumento(qint64 numeroItem)
{
    // The item number is first turned into the model's id and then the id into a row; a negative
    // value at either step means not found, and nothing is selected.
    const qint64 id = itens->idDoItem(numeroItem);
    const int linha = id < 0 ? -1 : itens->linhaDoId(id);
    if (linha < 0)
        return false;
    selecionaLinha(linha);
    mostraSelecionado();
    return true;
}

void FrmLancamento::mostraSelecionado()
{
    // The fields are filled from a fresh SELECT on ItensContrato using the row's three-part key,
    // not from the list's columns; with no selected row they keep what they hold.
    const int linha = linhaSelecionada();
    if (itens->rowCount() == 0) {
        cmdAlterar->setEnabled(false);
        cmdExcluir->setEnabled(false);
    } else if (linha >= 0) {
        const LinhaDocumento &chave = itens->documento(linha);
        try {
            const auto r = Module1::banco().consulta(
                QStringLiteral("SELECT * FROM ItensContrato WHERE NumeroItem = ? AND NumeroLancamento = ? "
                               "AND CodigoOrgao = ?"),
                {chave.numeroItem, chave.numeroLancamento, chave.codigoOrgao});
            // When the row is gone from the table, the result is empty and the fields stay as they
            // were.
            if (!r.vazio())
                mostraDocumento(r);
        } catch (const store::ErroBanco &erro) {
            msg::MsgBox(QStringLiteral("Não foi possível ler o documento (erro %1).").arg(erro.numero()), Botoes::Ok,
                        Icone::Critico);
        }
    }
    // The justification's background is decided after the fields are filled, from whether the
    // shown text is non-empty.
    fundoDaJustificativa(!txtJustificativas->toPlainText().isEmpty());
    // Each call ends with the fields locked, so showing a row never leaves them editable.
    DesativaTela();
}

void FrmLancamento::botoesDeEdicao()
{
    // Edit mode shows only OK and Cancelar; cancelar is the step that brings the other four
    // buttons back.
    for (QPushButton *b : {cmdIncluir, cmdAlterar, cmdExcluir, cmdEscSair})
        b->hide();
    cmdOK->show();
    cmdCancelar->show();
}

void FrmLancamento::incluir()
{
    modo_ = QStringLiteral("I");
    // saida_ is reset on each change of mode: here, in alterar and in cancelar.
    saida_->esquece();
    botoesDeEdicao();
    // These two fields are shown and hidden directly, whatever the option buttons held.
    TxtDataPagamento->show();
    TxtNumeroParcelas->hide();
    LimpaCamposdoObjeto();
    LimpaCampos();
    // The list is disabled, so a change of row cannot show another document over the fields being
    // typed.
    lvwItensContrato->setEnabled(false);
    Ativatela();
    // Ativatela enables every field, so the four header fields from the exigibilidade are disabled
    // again right after it.
    for (QLineEdit *c : {TxtSemestre, TxtExercicio, txtFonteRecurso, txtNumeroContrato})
        c->setEnabled(false);
    SSTab1->setCurrentIndex(0);
    CboTipoProcesso->setFocus();
}

void FrmLancamento::alterar()
{
    modo_ = QStringLiteral("A");
    saida_->esquece();
    botoesDeEdicao();
    lvwItensContrato->setEnabled(false);
    Ativatela();
    for (QLineEdit *c : {TxtSemestre, TxtExercicio, txtFonteRecurso, txtNumeroContrato})
        c->setEnabled(false);
    SSTab1->setCurrentIndex(0);
    CboTipoProcesso->setFocus();
}

void FrmLancamento::cancelar()
{
    // "&Cancelar" by its key leaves the publication date without a focus change: it is left
    // all the same.
    if (!modo_.isEmpty() && txtDataPublicacaoJustificativa->hasFocus())
        registraFlagPublicacao();
    modo_.clear();
    saida_->esquece();
    for (QPushButton *b : {cmdIncluir, cmdAlterar, cmdExcluir, cmdEscSair})
        b->show();
    cmdOK->hide();
    cmdCancelar->hide();
    lvwItensContrato->setEnabled(true);
    // mostraSelecionado fills the fields again from the database, discarding what was typed, and
    // locks them.
    mostraSelecionado();
    lvwItensContrato->setFocus();
}

void FrmLancamento::ok()
{
    // "&OK" by its key leaves no field: the field being left has its rule first.
    if (!saida_->antesDeGravar())
        return;
    // The digits are what is stored.
    if (!MaskEdCnpjCpf->text().isEmpty())
        MaskEdCnpjCpf->setProperty("tag", ExtraiDigitos(MaskEdCnpjCpf->text()));
    // Fields left empty, values that cannot be stored as typed: say so, write nothing, stay in
    // the mode, with the field in front.
    const DocumentoDigitado digitados = digitado(numeroLancamento_, codigoOrgao_, Module1::FlagDataPublicacao);
    if (const auto problema = confereDocumento(digitados)) {
        QWidget *foco = campo(problema->campo);
        msg::MsgBox(problema->mensagem, Botoes::Ok, Icone::Critico);
        // Page 1 holds the publication date and the justification, so the page with the field is
        // brought forward before the focus is set on it.
        SSTab1->setCurrentIndex(foco == txtDataPublicacaoJustificativa || foco == txtJustificativas ? 1 : 0);
        foco->setFocus();
        return;
    }

    lvwItensContrato->setEnabled(true);
    // The selected row is read before the write. For "I" it tells whether the list was empty; for
    // "A" it is the row being replaced.
    const int linha = linhaSelecionada();
    try {
        auto &banco = Module1::banco();
        if (modo_ == QLatin1String("I")) {
            LinhaDocumento d = digitados.linha(0);
            // linha(0) builds the row, and its numeroItem is then set to the number that documento
            // returns for the stored record.
            d.numeroItem = store::EscritorLinhas(banco).documento(digitados.paraGravar(d));
            // Signals stay blocked while the row is added; cancelar below shows the selected row
            // once.
            const QSignalBlocker bloqueio(lvwItensContrato->selectionModel());
            const int nova = itens->adiciona(d);
            // The first row of an empty list becomes the selected row that the window shows.
            if (linha < 0 && nova >= 0)
                selecionaLinha(nova);
        } else {
            if (msg::MsgBox(QStringLiteral("Confirma alteração para esse item ?"), Botoes::SimNao, Icone::Pergunta,
                            QStringLiteral("ATENÇÃO"))
                != Resposta::Sim)
                return;
            // Nothing is written when no row is selected.
            if (linha < 0)
                return;
            // The old row supplies the key: its numeroItem picks the record to alter, and its
            // lançamento and órgão are copied into the record, so the key parts stay the same.
            const LinhaDocumento antigo = itens->documento(linha);
            const LinhaDocumento d = digitados.linha(antigo.numeroItem);
            store::Documento g = digitados.paraGravar(d);
            g.numeroLancamento = antigo.numeroLancamento;
            g.codigoOrgao = antigo.codigoOrgao;
            store::EscritorLinhas(banco).alteraDocumento(antigo.numeroItem, g);
            itens->substitui(linha, d);
        }
    } catch (const store::ErroBanco &erro) {
        msg::MsgBox(QStringLiteral("Não foi possível gravar o documento (erro %1).").arg(erro.numero()), Botoes::Ok,
                    Icone::Critico);
        // After an integrity error the focus goes to the list; in either case the window stays in
        // its mode with the typed values.
        if (ErroIntegridade(erro.numero()))
            lvwItensContrato->setFocus();
        return;
    }
    if (itens->rowCount() > 0) {
        cmdAlterar->setEnabled(true);
        cmdExcluir->setEnabled(true);
    }
    // cancelar ends the mode and reads the selected row again from the database, so the fields
    // show what was stored.
    cancelar();
    DesativaTela();
    SSTab1->setCurrentIndex(0);
}

void FrmLancamento::excluir()
{
    // Declining keeps the selection and only gives the focus back to the list.
    if (msg::MsgBox(QStringLiteral("Confirma a exclusão?"), Botoes::SimNao, Icone::Pergunta) != Resposta::Sim) {
        lvwItensContrato->setFocus();
        return;
    }
    const int linha = linhaSelecionada();
    if (linha < 0)
        return;
    const LinhaDocumento d = itens->documento(linha);
    try {
        // The delete uses the same three-part key that mostraSelecionado reads with.
        Module1::banco().executa(
            QStringLiteral("DELETE FROM ItensContrato WHERE NumeroItem = ? AND NumeroLancamento = ? AND CodigoOrgao = ?"),
            {d.numeroItem, d.numeroLancamento, d.codigoOrgao});
    } catch (const store::ErroBanco &erro) {
        // Only integrity errors are reported; any other failure returns without a message, and the
        // row stays listed.
        if (ErroIntegridade(erro.numero())) {
            msg::MsgBox(QStringLiteral("Informação vinculada em outra tabela, exclusão não permitida."), Botoes::Ok,
                        Icone::Critico);
            lvwItensContrato->setFocus();
        }
        return;
    }
    LimpaCampos();
    {
        // With signals blocked, the row is removed and the same index is selected again. That
        // index now holds the next row, or the last one when the deleted row was last. Example:
        // with 5 rows, deleting index 2 selects min(2, 3) = 2, and deleting index 4 selects min(4,
        // 3) = 3.
        const QSignalBlocker bloqueio(lvwItensContrato->selectionModel());
        itens->remove(linha);
        itens->garanteLinha(linha);
        if (itens->rowCount() > 0)
            selecionaLinha(std::min(linha, itens->rowCount() - 1));
    }
    if (itens->rowCount() == 0) {
        cmdAlterar->setEnabled(false);
        cmdExcluir->setEnabled(false);
        Ativatela();
    }
    mostraSelecionado();
    lvwItensContrato->setFocus();
}

void FrmLancamento::cliqueNoCabecalho(int coluna)
{
    // The due-date column is sorted by the DtVenc key rather than by its own column index; every
    // other column sorts by itself.
    const int chave = coluna == ModeloDocumentos::DataVencimento ? ModeloDocumentos::DtVenc : coluna;
    // Clicking the same key again flips the order, and a new key starts ascending: two clicks on
    // column 2 give ascending, then descending.
    if (chave == colunaOrdem_) {
        ordem_ = ordem_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        colunaOrdem_ = chave;
        ordem_ = Qt::AscendingOrder;
    }
    // The list is read again in the new order; the selected document stays selected.
    const int linha = linhaSelecionada();
    // The selection is kept by model id, not by row number, since sorting moves the rows.
    const qint64 selecionado = linha >= 0 ? itens->idDaLinha(linha) : -1;
    {
        const QSignalBlocker bloqueio(lvwItensContrato->selectionModel());
        try {
            // sort can throw ErroBanco because it reads the list again; on failure the message is
            // shown and the selection is not restored.
            itens->sort(chave, ordem_);
            const int nova = selecionado >= 0 ? itens->linhaDoId(selecionado) : -1;
            if (nova >= 0)
                selecionaLinha(nova);
        } catch (const store::ErroBanco &erro) {
            msg::MsgBox(QStringLiteral("Não foi possível ler os documentos (erro %1).").arg(erro.numero()), Botoes::Ok,
                        Icone::Critico);
        }
    }
    // The indicator uses the clicked column even when the key was DtVenc, so the arrow stays on
    // the visible date column.
    lvwItensContrato->header()->setSortIndicatorShown(true);
    lvwItensContrato->header()->setSortIndicator(coluna, ordem_);
}

void FrmLancamento::trocaPagina()
{
    // 1 minus the index switches between the two pages: 0 becomes 1 and 1 becomes 0.
    SSTab1->setCurrentIndex(1 - SSTab1->currentIndex());
    // Typing must not go on in a field of the page just hidden: the focus goes to the first
    // field of the page in front (the publication date, the process kind), or to the list.
    const QWidget *foco = QApplication::focusWidget();
    // A focus widget that is still visible is not on the page just hidden, so it keeps the focus.
    if (foco && foco->isVisible())
        return;
    QWidget *primeiro = SSTab1->currentIndex() == 1 ? static_cast<QWidget *>(txtDataPublicacaoJustificativa)
                                                    : static_cast<QWidget *>(CboTipoProcesso);
    (primeiro->isEnabled() ? primeiro : static_cast<QWidget *>(lvwItensContrato))->setFocus(Qt::TabFocusReason);
}

void FrmLancamento::registraFlagPublicacao()
{
    // Module1::FlagDataPublicacao is read by digitado in ok and by the justification's focus-in
    // rule; it becomes "SIM" exactly when the publication date field holds any text.
    Module1::FlagDataPublicacao =
        txtDataPublicacaoJustificativa->text().isEmpty() ? QStringLiteral("NÃO") : QStringLiteral("SIM");
}

void FrmLancamento::regrasDeSaida()
{
    // Going for "&Cancelar" or "Esc - Sair" is not leaving a field.
    saida_ = new RegrasDeSaida(this, [this] { return !modo_.isEmpty(); }, {cmdCancelar, cmdEscSair});
    saida_->adiciona(MaskEdCnpjCpf, [this] {
        // NoveCnpj skips ValidaCnpjCpf: it is shown as NoveCnpjFormatado and kept in the "tag"
        // property in its plain form.
        if (MaskEdCnpjCpf->text() == NoveCnpj) {
            MaskEdCnpjCpf->setText(NoveCnpjFormatado);
            MaskEdCnpjCpf->setProperty("tag", NoveCnpj);
            return true;
        }
        return ValidaCnpjCpf(MaskEdCnpjCpf);
    });
    saida_->adiciona(cboTipoDocumento, [this] {
        // Said once; the focus moves on all the same.
        if (cboTipoDocumento->currentIndex() == 0)
            msg::MsgBox(QStringLiteral("O tipo de documento deve ser selecionado!"), Botoes::Ok, Icone::Critico);
        return true;
    });
    for (QLineEdit *data : {Txtdatadocumento, txtDataVencimento, TxtDataPagamento})
        saida_->adiciona(data, [data] { return ValidaData(data); });
    saida_->adiciona(txtDataPublicacaoJustificativa, [this] {
        const bool valida = ValidaData(txtDataPublicacaoJustificativa);
        // The flag is updated even when the date fails validation, so it follows whatever text the
        // field holds.
        registraFlagPublicacao();
        return valida;
    });
    saida_->adiciona(txtValorDocumento, [this] {
        // Shown as "#,##0.00": more decimals are rounded; a text that is no number stays.
        if (const auto centavos = store::centavosArredondados(txtValorDocumento->text()))
            txtValorDocumento->setText(store::textoDeCentavos(*centavos));
        return true;
    });
    saida_->adiciona(TxtOrdenador, [this] {
        if (SSTab1->currentIndex() == 1)
            txtDataPublicacaoJustificativa->setFocus();
        return true;
    });
}

bool FrmLancamento::eventFilter(QObject *alvo, QEvent *evento)
{
    // campo is null for targets that are not line edits, such as the combos, radio buttons,
    // justification and frame; the FocusIn branch relies on this.
    auto *campo = qobject_cast<QLineEdit *>(alvo);
    const bool campoData = alvo == Txtdatadocumento || alvo == txtDataVencimento || alvo == TxtDataPagamento
        || alvo == txtDataPublicacaoJustificativa;

    switch (evento->type()) {
    case QEvent::ShortcutOverride:
        // F1 in the payment date is its own help, not the program's.
        if (alvo == TxtDataPagamento && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_F1) {
            evento->accept();
            return true;
        }
        return false;

    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(evento);
        const QString t = k->text();
        if (alvo == TxtDataPagamento && k->key() == Qt::Key_F1) {
            documentos::mostraAjuda(TopicoDataPagamento);
            return true;
        }
        if (ehEnter(k)) {
            // Enter in the payment date skips ahead: an empty date goes to option 1 of the payment
            // pair, and a filled one goes to option 1 of the parcel pair.
            if (alvo == TxtDataPagamento) {
                (TxtDataPagamento->text().isEmpty() ? OptDataPagamento[1] : OptNumeroparcelas[1])->setFocus();
                return true;
            }
            // The fields with a text filter of their own move on there.
            const bool filtroProprio = alvo == Txtnumeroprocesso || alvo == txtFornecedor || alvo == TxtOrdenador
                || alvo == txtJustificativas;
            // Returning false lets those fields' own filters handle Enter; a target that is not a
            // widget cannot take the focus.
            if (filtroProprio || !alvo->isWidgetType())
                return false;
            // Every other filtered widget turns Enter into a move to the next control.
            focaProximo(static_cast<QWidget *>(alvo));
            return true;
        }
        // Keys with no text, non-printing keys and Backspace pass through untouched, so editing
        // and navigation keys keep working.
        if (t.isEmpty() || !t.at(0).isPrint() || k->key() == Qt::Key_Backspace)
            return false;
        if (alvo == MaskEdCnpjCpf) {
            // Both quote keys insert one fixed character in place of the quote.
            if (t == QLatin1String("'") || t == QLatin1String("\"")) {
                MaskEdCnpjCpf->insert(QString(QChar(0x00B4)));
                return true;
            }
            // ';' and '|' are refused with a message and never reach the field.
            if (t == QLatin1String(";") || t == QLatin1String("|")) {
                msg::MsgBox(QStringLiteral("Caracter inválido."), Botoes::Ok, Icone::Exclamacao);
                return true;
            }
            // Returning true swallows the key, so only single digits reach the CNPJ/CPF field.
            return !ehDigito(t);
        }
        if (alvo == txtNumeroDocumento) {
            // Quotes, ';' and '|' are dropped without a message in the document number.
            if (QStringLiteral("'\";|").contains(t))
                return true;
            // A lower-case letter is inserted in upper case and the original key is swallowed:
            // typing 'a' puts 'A'.
            if (t.toUpper() != t) {
                txtNumeroDocumento->insert(t.toUpper());
                return true;
            }
            return false;
        }
        if (campoData || alvo == TxtNumeroParcelas) {
            if (!ehDigito(t))
                return true;
            // Date fields pass the digit to TeclaData before the field inserts it, because
            // returning false lets the key through afterwards.
            if (campoData)
                TeclaData(t.at(0).unicode(), campo);
            else if (TxtNumeroParcelas->text().trimmed().size() == 4) {
                TxtNumeroParcelas->setText(TxtNumeroParcelas->text() + QLatin1Char('/'));
                TxtNumeroParcelas->setCursorPosition(int(TxtNumeroParcelas->text().size()));
            }
            return false;
        }
        return false;
    }

    case QEvent::FocusIn:
        if (alvo == MaskEdCnpjCpf)
            MaskEdCnpjCpf->setText(ExtraiDigitos(MaskEdCnpjCpf->text()));
        if (campo) {
            // The line edit takes the focus first; then its whole text is selected.
            campo->event(evento);
            SelecionaTexto(campo);
            // Returning true stops the edit from getting this FocusIn a second time, since
            // campo->event has already delivered it.
            return true;
        }
        // When the flag says a publication date was recorded, entering the justification enables
        // it, sets its background and selects its text.
        if (alvo == txtJustificativas && Module1::FlagDataPublicacao == QLatin1String("SIM")) {
            txtJustificativas->setEnabled(true);
            fundoDaJustificativa(true);
            txtJustificativas->selectAll();
        }
        return false;

    case QEvent::FocusOut:
        // The flag records the publication date's state whenever its field is left: for the
        // next control, for "&Cancelar", for Esc or for another window alike.
        if (alvo == txtDataPublicacaoJustificativa && !modo_.isEmpty())
            registraFlagPublicacao();
        return false;

    case QEvent::MouseButtonPress:
        if (alvo == FrmDataPagamento) {
            documentos::mostraAjuda(TopicoDataPagamento);
            // Returning false lets the frame still receive the click after the help is opened.
            return false;
        }
        return false;

    default:
        return false;
    }
}
