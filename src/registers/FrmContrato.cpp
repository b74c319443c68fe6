/*
 * Maintains the register of exigibilidades (the Contrato table) for the current body and launches
 * the windows that work on one exigibilidade. carrega fills the list from the database, and
 * selecting a row copies its values into the four fields through mostraSelecionado. incluir and
 * alterar enter edit mode by setting modo_ to "I" or "A", which also turns on the exit rules in
 * saida_. ok validates, checks for duplicates and writes, and cancelar restores browsing mode and
 * clears modo_. The selected rows feed the audit and the chronological listing, and lancamentos
 * sets Module1::ExigibilidadeCorrente before opening the payment-document window.
 */
#include "FrmContrato.h"

#include "FrmAuditoria.h"
#include "FrmLancamento.h"
#include "ListaRelatorio.h"

#include "common/FiltrosCampo.h"
#include "regras/RegrasValores.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "regras/Numeros.h"
#include "common/RegrasEntrada.h"
#include "reports/Impressora.h"
#include "reports/ListagemCronologica.h"
#include "store/Esquema.h"
#include "store/Exigibilidades.h"
#include "store/Linhas.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using msg::Botoes;
using msg::Icone;
using msg::Resposta;

namespace {

// Index 0 is the "no source" placeholder that the exit rule and ok reject. Index 2 is the unlinked
// source, whose contract number must be 3000 or 4000.
const QStringList Fontes{QStringLiteral("(Nenhum)"), QStringLiteral("VINCULADO"), QStringLiteral("NÃO VINCULADO")};

// The semester field takes "1", "2" and Backspace; Enter moves on; other characters are dropped.
class FiltroSemestre : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key. Enter and Return move the focus on. Backspace, empty text
    // and non-printable keys pass through to the field. A printable character is dropped unless it
    // is "1" or "2", so typing "3" leaves the field unchanged; with the one-character limit the
    // field holds at most one of those digits.
    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focaProximo(static_cast<QWidget *>(alvo));
            return true;
        }
        const QString t = k->text();
        if (t.isEmpty() || !t.at(0).isPrint() || k->key() == Qt::Key_Backspace)
            return false;
        return t != QLatin1String("1") && t != QLatin1String("2");
    }
};

// The current body's code is stored as text, and QString::toLongLong gives 0 when it is not a
// number. Every query and write here uses this value.
qint64 codigoCorrente()
{
    return Module1::OrgaoCorrente.CodigoOrgao.toLongLong();
}

} // namespace

FrmContrato::FrmContrato(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmContrato"));
    setWindowTitle(QStringLiteral("Exigibilidades"));
    setFixedSize(twips(10455), twips(4560));

    SSFrame1 = new QGroupBox(QStringLiteral("Pagamentos"), this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    SSFrame1->setGeometry(twips(60, 30, 10335, 4470));

    lvwContrato = new ListaRelatorio(SSFrame1);
    nomeia(lvwContrato, "lvwContrato", QStringLiteral("Exigibilidades"));
    lvwContrato->setGeometry(twips(90, 270, 10095, 2775));

    Frame1 = new QGroupBox(SSFrame1);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(90, 3030, 10095, 780));
    // Label and field share x and width, so each label sits directly above its field, at 90
    // against the field's 345.
    auto rotulo = [this](const QString &texto, int x, int largura, QWidget *campo) {
        rotuloDe(texto, campo, Frame1)->setGeometry(twips(x, 90, largura, 240));
    };
    auto campo = [&](QWidget *c, const char *nome, const QString &texto, int x, int largura) {
        nomeia(c, nome, texto);
        c->setGeometry(twips(x, 345, largura, 330));
        rotulo(texto, x, largura, c);
    };
    TxtSemestre = new QLineEdit(Frame1);
    TxtSemestre->setMaxLength(1);
    campo(TxtSemestre, "TxtSemestre", QStringLiteral("Semestre"), 120, 900);
    TxtExercicio = new QLineEdit(Frame1);
    TxtExercicio->setMaxLength(4);
    campo(TxtExercicio, "TxtExercicio", QStringLiteral("Exercício"), 1140, 1000);
    cboFonte = new QComboBox(Frame1);
    campo(cboFonte, "cboFonte", QStringLiteral("Fonte de Recurso"), 2260, 2400);
    txtNumeroContrato = new QLineEdit(Frame1);
    txtNumeroContrato->setMaxLength(30);
    campo(txtNumeroContrato, "txtNumeroContrato", QStringLiteral("Nº Contrato/Convênio/CAE/Fundo"), 4780, 3750);

    // The semester's own filter runs first (filters installed later run earlier).
    FiltroTeclaTexto::instala(TxtSemestre);
    TxtSemestre->installEventFilter(new FiltroSemestre(TxtSemestre));
    FiltroTeclaTexto::instala(TxtExercicio);
    FiltroTeclaTexto::instala(txtNumeroContrato);
    for (QLineEdit *c : {TxtSemestre, TxtExercicio, txtNumeroContrato})
        FiltroSelecionaTexto::instala(c);
    // The combo's key presses go to FrmContrato::eventFilter below.
    cboFonte->installEventFilter(this);

    auto botao = [this](const char *nome, const QString &texto, int x) {
        auto *b = new QPushButton(texto, SSFrame1);
        nomeia(b, nome, QString(texto).remove(QLatin1Char('&')));
        b->setGeometry(twips(x, 3870, 1335, 495));
        b->setAutoDefault(true);   // Enter on the focused button presses it
        return b;
    };
    // cmdIncluir/cmdOK and cmdAlterar/cmdCancelar share positions; botoesDeEdicao and cancelar
    // show one of each pair at a time.
    cmdIncluir = botao("cmdIncluir", QStringLiteral("F2 - Incluir"), 120);
    cmdOK = botao("cmdOK", QStringLiteral("&OK"), 120);
    cmdAlterar = botao("cmdAlterar", QStringLiteral("F3 - Alterar"), 1530);
    cmdCancelar = botao("cmdCancelar", QStringLiteral("&Cancelar"), 1530);
    cmdExcluir = botao("cmdExcluir", QStringLiteral("F4 - Excluir"), 2940);
    cmdLancamento = botao("cmdLancamento", QStringLiteral("F7 - Lançamentos"), 4380);
    cmdLancamento->resize(twips(1500), cmdLancamento->height());
    CmdImprimir = botao("CmdImprimir", QStringLiteral("Imprimir"), 5940);
    cmdAuditoria = botao("cmdAuditoria", QStringLiteral("F8 - Auditoria"), 7350);
    cmdAuditoria->setToolTip(QStringLiteral("Auditoria da ordem cronológica das exigibilidades selecionadas"));
    cmdSair = botao("cmdSair", QStringLiteral("Esc - Sair"), 8790);
    // Opening its own list, leaving the window, or going for "&Cancelar" or "Esc - Sair" is
    // not leaving the source of funds.
    saida_ = new RegrasDeSaida(this, [this] { return !modo_.isEmpty(); }, {cmdCancelar, cmdSair});
    // The source rule passes for any entry but "(Nenhum)". Otherwise it warns and puts the focus
    // back on the combo.
    saida_->adiciona(cboFonte, [this] {
        if (cboFonte->currentIndex() != 0)
            return true;
        msg::MsgBox(QStringLiteral("A fonte de recurso deve ser selecionada!"), Botoes::Ok, Icone::Critico);
        devolveFoco(cboFonte);
        return false;
    });

    QWidget *ordem[] = {lvwContrato, TxtSemestre, TxtExercicio, cboFonte, txtNumeroContrato, cmdIncluir, cmdOK,
                        cmdAlterar, cmdCancelar, cmdExcluir, cmdLancamento, CmdImprimir, cmdAuditoria, cmdSair};
    // Chains setTabOrder over neighbouring pairs, so Tab walks the controls in the array's order;
    // starting at 1 keeps i - 1 in range.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    connect(cmdIncluir, &QPushButton::clicked, this, &FrmContrato::incluir);
    connect(cmdAlterar, &QPushButton::clicked, this, &FrmContrato::alterar);
    connect(cmdCancelar, &QPushButton::clicked, this, &FrmContrato::cancelar);
    connect(cmdOK, &QPushButton::clicked, this, &FrmContrato::ok);
    connect(cmdExcluir, &QPushButton::clicked, this, &FrmContrato::excluir);
    connect(cmdLancamento, &QPushButton::clicked, this, &FrmContrato::lancamentos);
    connect(CmdImprimir, &QPushButton::clicked, this, &FrmContrato::imprimir);
    connect(cmdAuditoria, &QPushButton::clicked, this, &FrmContrato::auditoria);
    connect(cmdSair, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    connect(lvwContrato, &QTreeWidget::currentItemChanged, this, [this] { mostraSelecionado(); });
    // itemClicked also fires when the clicked row is already current, which currentItemChanged
    // does not.
    connect(lvwContrato, &QTreeWidget::itemClicked, this, [this] { mostraSelecionado(); });

    // The window's keys act whatever control has the focus.
    teclaDaJanela(this, QKeySequence(Qt::Key_F2), [this] { incluir(); });
    teclaDoBotao(this, Qt::Key_F3, cmdAlterar, [this] { alterar(); });
    teclaDoBotao(this, Qt::Key_F4, cmdExcluir, [this] { excluir(); });
    teclaDoBotao(this, Qt::Key_F7, cmdLancamento, [this] { lancamentos(); });
    teclaDoBotao(this, Qt::Key_F8, cmdAuditoria, [this] { auditoria(); });
    teclaDaJanela(this, QKeySequence(Qt::Key_Escape), [this] { fechaJanela(this); });

    carrega();
}

void FrmContrato::carrega()
{
    cmdOK->hide();
    cmdCancelar->hide();
    lvwContrato->defineColunas({{QStringLiteral("Semestre"), 1500},
                                {QStringLiteral("Exercicio"), 1500},
                                {QStringLiteral("Fonte Recurso"), 2000},
                                {QStringLiteral("Número Contrato/Convênio/CAE/Fundo"), 2950}});
    try {
        // Only the current body's rows are read, in the order the database returns them.
        const auto r = Module1::banco().consulta(
            QStringLiteral("SELECT NumeroLancamento, CodigoOrgao, Semestre, Exercicio, FonteRecurso, NumeroContrato "
                           "FROM Contrato WHERE CodigoOrgao = ?"),
            {codigoCorrente()});
        for (int i = 0; i < r.quantidade(); ++i) {
            // "vinculado" in lower case, as an earlier import stored it, is linked all the same.
            const QString fonte = regras::normalizaFonte(r.texto(i, QStringLiteral("FonteRecurso"))) == QLatin1String("VINCULADO")
                ? QStringLiteral("VINCULADO")
                : QStringLiteral("NÃO VINCULADO");
            // Each row's key is (NumeroLancamento, CodigoOrgao), read back everywhere here as
            // chave.value(0) and value(1).
            lvwContrato->adiciona({r.texto(i, QStringLiteral("Semestre")), r.texto(i, QStringLiteral("Exercicio")),
                                   fonte, r.texto(i, QStringLiteral("NumeroContrato"))},
                                  {r.inteiro(i, QStringLiteral("NumeroLancamento")),
                                   r.inteiro(i, QStringLiteral("CodigoOrgao"))});
        }
    } catch (const store::ErroBanco &) {
        // The window shows what could be read.
    }
    // With no rows, the actions that need a selected exigibilidade are disabled; ok enables them
    // again once a row exists.
    if (lvwContrato->linhas() == 0) {
        cmdAlterar->setEnabled(false);
        cmdExcluir->setEnabled(false);
        cmdLancamento->setEnabled(false);
        cmdAuditoria->setEnabled(false);
    }
    // carrega runs once, from the constructor, and addItems appends, so the three sources are
    // added only then.
    cboFonte->addItems(Fontes);
    cboFonte->setCurrentIndex(0);
    if (lvwContrato->linhas() > 0)
        lvwContrato->seleciona(lvwContrato->linha(0));
    mostraSelecionado();
}

void FrmContrato::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    if (lvwContrato->linhas() == 0)
        cmdIncluir->setFocus();
    else
        lvwContrato->setFocus();
}

void FrmContrato::mostraSelecionado()
{
    // The fields are filled only when a row is selected. Either way they end read-only.
    if (const QTreeWidgetItem *item = lvwContrato->selecionado(); item && lvwContrato->linhas() > 0) {
        TxtSemestre->setText(item->text(0));
        TxtExercicio->setText(item->text(1));
        int i = 0;
        // Looks up the combo entry by case-insensitive text. A listed "VINCULADO" stops at index
        // 1. When nothing matches, i equals count() and min picks the last entry, "NÃO VINCULADO".
        for (; i < cboFonte->count(); ++i)
            if (cboFonte->itemText(i).compare(item->text(2), Qt::CaseInsensitive) == 0)
                break;
        cboFonte->setCurrentIndex(std::min(i, cboFonte->count() - 1));
        txtNumeroContrato->setText(item->text(3));
    }
    DesativaTela();
}

void FrmContrato::Ativatela()
{
    for (QWidget *c : std::initializer_list<QWidget *>{TxtSemestre, TxtExercicio, cboFonte, txtNumeroContrato})
        c->setEnabled(true);
}

void FrmContrato::DesativaTela()
{
    for (QWidget *c : std::initializer_list<QWidget *>{TxtSemestre, TxtExercicio, cboFonte, txtNumeroContrato})
        c->setEnabled(false);
}

void FrmContrato::limpaCampos()
{
    TxtSemestre->clear();
    TxtExercicio->clear();
    txtNumeroContrato->clear();
    cboFonte->setCurrentIndex(0);
}

void FrmContrato::botoesDeEdicao()
{
    // In edit mode only OK and Cancel remain. The list is disabled, so the selection, and with it
    // the row that alterar changes, cannot move.
    for (QPushButton *b : {cmdAlterar, cmdExcluir, cmdLancamento, cmdIncluir, cmdSair, CmdImprimir, cmdAuditoria})
        b->hide();
    cmdOK->show();
    cmdCancelar->show();
    lvwContrato->setEnabled(false);
}

void FrmContrato::incluir()
{
    saida_->esquece();
    modo_ = QStringLiteral("I");
    Ativatela();
    limpaCampos();
    botoesDeEdicao();
    TxtSemestre->setFocus();
}

void FrmContrato::alterar()
{
    saida_->esquece();
    modo_ = QStringLiteral("A");
    botoesDeEdicao();
    // mostraSelecionado refills the fields from the row but ends by disabling them, so Ativatela
    // has to come after it.
    mostraSelecionado();
    Ativatela();
    TxtSemestre->setFocus();
}

void FrmContrato::cancelar()
{
    for (QPushButton *b : {cmdAlterar, cmdExcluir, cmdLancamento, cmdIncluir, cmdSair, CmdImprimir, cmdAuditoria})
        b->show();
    cmdOK->hide();
    cmdCancelar->hide();
    // The fields are cleared, then refilled from the selected row if there is one; with no
    // selection they stay empty.
    limpaCampos();
    lvwContrato->setEnabled(true);
    mostraSelecionado();
    // Clearing modo_ switches the exit rules off again.
    modo_.clear();
    if (lvwContrato->linhas() == 0)
        cmdIncluir->setFocus();
    else
        lvwContrato->setFocus();
}

QString FrmContrato::fonteGravada() const
{
    // Keeps 12 characters: "VINCULADO" (9) is stored whole, and "NÃO VINCULADO" (13) is stored as
    // "NÃO VINCULAD". The duplicate check and the writes in ok all use this form.
    return cboFonte->currentText().left(12);
}

void FrmContrato::ok()
{
    // "&OK" by its key leaves no field: the field being left has its rule first.
    if (!saida_->antesDeGravar())
        return;
    const QString semestre = TxtSemestre->text();
    const QString exercicio = TxtExercicio->text();
    const QString numero = txtNumeroContrato->text();
    // The checks run in field order and stop at the first failure, with the focus on the failing
    // field. The source check leaves the focus where it is.
    if (valorNumerico(semestre) == 0) {
        msg::MsgBox(QStringLiteral("O campo semestre precisa ser informado ."), Botoes::Ok, Icone::Critico,
                    QStringLiteral("Atenção"));
        TxtSemestre->setFocus();
        return;
    }
    // Any year that begins with a number passes ("26" too): a year that is not four digits is
    // kept as typed and listed among the values to review.
    if (valorNumerico(exercicio) == 0) {
        msg::MsgBox(QStringLiteral("Informe um Exercício válido."), Botoes::Ok, Icone::Critico,
                    QStringLiteral("Atenção"));
        TxtExercicio->setFocus();
        return;
    }
    if (numero.isEmpty()) {
        msg::MsgBox(QStringLiteral("O prenchimento do campo Nº contrato é obrigatório!"), Botoes::Ok, Icone::Critico);
        txtNumeroContrato->setFocus();
        return;
    }
    if (cboFonte->currentIndex() <= 0) {
        msg::MsgBox(QStringLiteral("A Fonte de Recurso não foi selecionada!"), Botoes::Ok, Icone::Critico);
        return;
    }
    // Index 2 is "NÃO VINCULADO"; only then is the contract number limited to 3000 and 4000.
    if (cboFonte->currentIndex() == 2) {
        // Read as the Brazilian regional settings read it: "3.000" is three thousand.
        const qint64 categoria = numeroInteiroBrasileiro(numero);
        if (categoria != 3000 && categoria != 4000) {
            msg::MsgBox(QStringLiteral(" O numero do contrato 'Não Vinculado' deverá ser 3000 ou 4000 !"), Botoes::Ok,
                        Icone::Critico);
            txtNumeroContrato->setFocus();
            return;
        }
    }
    try {
        auto &banco = Module1::banco();
        // An exigibilidade stands once per body (regras::chaveDaExigibilidade). The row being
        // altered does not count against itself when its values change, even only in their
        // spelling ("ct-1" for "CT-1"); an alteration that changes nothing is refused as the
        // register always refused it.
        const store::ExigibilidadesDoOrgao doOrgao(banco, codigoCorrente());
        // alterada stays 0 on insertion and when the altered row keeps all four values, so procura
        // then leaves no row out. Otherwise it holds the altered row's number.
        qint64 alterada = 0;
        if (modo_ == QLatin1String("A")) {
            const qint64 numeroAlterado = ListaRelatorio::chave(lvwContrato->selecionado()).value(0).toLongLong();
            const auto antes = doOrgao.doNumero(numeroAlterado);
            if (antes
                && !(antes->semestre == semestre && antes->exercicio == exercicio
                     && antes->fonteRecurso == fonteGravada() && antes->numeroContrato == numero))
                alterada = numeroAlterado;
        }
        if (doOrgao.procura(semestre, exercicio, fonteGravada(), numero, alterada) != 0) {
            msg::MsgBox(QStringLiteral("Essa categoria econômica(CAE)já existe para essa fonte de recurso!"));
            // A duplicate clears the fields and keeps the window in edit mode.
            limpaCampos();
            TxtSemestre->setFocus();
            return;
        }
        lvwContrato->setEnabled(true);
        if (modo_ == QLatin1String("I")) {
            if (msg::MsgBox(QStringLiteral("Confirma inclusão para esse contrato?"), Botoes::SimNao, Icone::Pergunta,
                            QStringLiteral("ATENÇÃO"))
                != Resposta::Sim) {
                limpaCampos();
                TxtSemestre->setFocus();
                return;
            }
            // The writer returns the new exigibilidade's number, which becomes the first element
            // of the new row's key.
            const qint64 lancamento =
                store::EscritorLinhas(banco).contrato(codigoCorrente(), numero, semestre, exercicio, fonteGravada());
            // The list shows the full combo text, while the table gets fonteGravada().
            QTreeWidgetItem *novo = lvwContrato->adiciona({semestre, exercicio, cboFonte->currentText(), numero},
                                                          {lancamento, codigoCorrente()});
            // The first row of an empty list becomes the selected row that the window shows.
            if (!lvwContrato->selecionado())
                lvwContrato->seleciona(novo);
        } else {
            if (msg::MsgBox(QStringLiteral("Confirma alteração para esse contrato?"), Botoes::SimNao, Icone::Pergunta,
                            QStringLiteral("ATENÇÃO"))
                != Resposta::Sim) {
                // Declining an alteration refills the fields from the row, which also leaves them
                // disabled, with OK and Cancel still shown.
                mostraSelecionado();
                return;
            }
            QTreeWidgetItem *item = lvwContrato->selecionado();
            const QVariantList chave = ListaRelatorio::chave(item);
            banco.executa(QStringLiteral("UPDATE Contrato SET Semestre = ?, Exercicio = ?, FonteRecurso = ?, "
                                         "NumeroContrato = ? WHERE NumeroLancamento = ? AND CodigoOrgao = ?"),
                          {semestre, exercicio, fonteGravada(), numero, chave.value(0), chave.value(1)});
            // The shown row is rewritten only after the update succeeds; an error jumps to the
            // catch before this point.
            if (item) {
                item->setText(0, semestre);
                item->setText(1, exercicio);
                item->setText(2, cboFonte->currentText());
                item->setText(3, numero);
            }
        }
    } catch (const store::ErroBanco &e) {
        msg::MsgBox(QStringLiteral("Não foi possível gravar a exigibilidade (erro %1).").arg(e.numero()), Botoes::Ok,
                    Icone::Critico);
        return;
    }
    if (lvwContrato->linhas() > 0) {
        cmdAlterar->setEnabled(true);
        cmdExcluir->setEnabled(true);
        cmdLancamento->setEnabled(true);
        cmdAuditoria->setEnabled(true);
    }
    // On success cancelar ends edit mode, restores the buttons and refills the fields from the
    // selected row.
    cancelar();
}

void FrmContrato::excluir()
{
    if (msg::MsgBox(QStringLiteral("Confirma a exclusão desse contrato e seus itens ?"), Botoes::SimNao,
                    Icone::Pergunta)
        != Resposta::Sim) {
        lvwContrato->setFocus();
        return;
    }
    QTreeWidgetItem *item = lvwContrato->selecionado();
    if (!item)
        return;
    const QVariantList chave = ListaRelatorio::chave(item);
    try {
        auto &banco = Module1::banco();
        // The exigibilidade goes with its documents, or not at all.
        store::Transacao t(banco);
        store::apagaExigibilidade(banco, chave.value(1).toLongLong(), chave.value(0).toLongLong());
        t.confirmar();
    } catch (const store::ErroBanco &e) {
        // Only an integrity error gets a message. Any other database error returns silently and
        // leaves the row listed.
        if (ErroIntegridade(e.numero()))
            msg::MsgBox(QStringLiteral("Existe lançamento para essa exigibilidade, exclusão não permitida."),
                        Botoes::Ok, Icone::Critico);
        return;
    }
    const int indice = lvwContrato->indexOfTopLevelItem(item);
    {
        // Signals are blocked so that deleting the item and reselecting do not run
        // mostraSelecionado midway; it runs once afterwards. The selection keeps the deleted row's
        // index or, past the end, takes the last row: deleting row 2 of 3 leaves rows 0–1 and
        // selects row 1.
        const QSignalBlocker bloqueio(lvwContrato);
        delete item;
        if (lvwContrato->linhas() > 0)
            lvwContrato->seleciona(lvwContrato->linha(std::min(indice, lvwContrato->linhas() - 1)));
    }
    mostraSelecionado();
    limpaCampos();
    // With the list empty, the actions that need a row are disabled and the focus goes to
    // cmdIncluir.
    if (lvwContrato->linhas() == 0) {
        cmdAlterar->setEnabled(false);
        cmdExcluir->setEnabled(false);
        cmdLancamento->setEnabled(false);
        cmdAuditoria->setEnabled(false);
        Ativatela();
        cmdOK->hide();
        cmdCancelar->hide();
        cmdIncluir->setFocus();
    } else {
        mostraSelecionado();
        DesativaTela();
        lvwContrato->setFocus();
    }
}

void FrmContrato::lancamentos()
{
    const QTreeWidgetItem *item = lvwContrato->selecionado();
    if (!item) {
        msg::MsgBox(QStringLiteral("É obrigatória a seleção de uma exigibilidade!"), Botoes::Ok, Icone::Critico);
        return;
    }
    // ExigibilidadeCorrente is taken from the fields, which mostraSelecionado filled from the
    // selected row. It is set before FrmLancamento is constructed, as FrmAuditoria::abreDocumento
    // also does. Cutting to 14 characters keeps "NÃO VINCULADO" whole.
    auto &e = Module1::ExigibilidadeCorrente;
    e.Semestre = TxtSemestre->text();
    e.Exercicio = TxtExercicio->text();
    e.NumeroContrato = txtNumeroContrato->text();
    e.NumeroLancamento = ListaRelatorio::chave(item).value(0).toLongLong();
    e.FonteRecurso = cboFonte->currentText().left(14);
    mostraModal(new FrmLancamento(e.NumeroLancamento, ListaRelatorio::chave(item).value(1).toLongLong()), this);
    // After the modal window closes, the fields are refilled and left read-only.
    mostraSelecionado();
    DesativaTela();
    lvwContrato->setFocus();
}

// Collects the keys of every selected row in list order. With none selected the result is empty,
// which FrmAuditoria::audita answers with its must-select message.
FrmAuditoria::Chaves FrmContrato::selecionadas() const
{
    FrmAuditoria::Chaves r;
    for (int i = 0; i < lvwContrato->linhas(); ++i) {
        const QTreeWidgetItem *item = lvwContrato->linha(i);
        if (item->isSelected()) {
            const QVariantList chave = ListaRelatorio::chave(item);
            r.push_back({chave.value(0).toLongLong(), chave.value(1).toLongLong()});
        }
    }
    return r;
}

void FrmContrato::auditoria()
{
    FrmAuditoria::audita(selecionadas(), this);
    lvwContrato->setFocus();
}

void FrmContrato::imprimir()
{
    // Converts the audit keys into the listing's own type, keeping their order.
    QVector<listagem::Exigibilidade> selecionadas;
    for (const auto &[numero, codigo] : this->selecionadas())
        selecionadas.push_back({numero, codigo});
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        listagem::imprime(Module1::banco(), impressao::Printer(), selecionadas, Module1::OrgaoCorrente.NomeOrgao);
        QApplication::restoreOverrideCursor();
    } catch (const store::ErroBanco &e) {
        QApplication::restoreOverrideCursor();
        impressao::Printer().cancelaDocumento();
        if (e.numero() == impressao::ImpressaoCancelada)
            return;   // the preview closed before the end, by the user
        // A failed listing ends with its number instead of ending the program.
        msg::MsgBox(QStringLiteral("Erro %1 na impressão: %2").arg(e.numero()).arg(e.texto()), Botoes::Ok,
                    Icone::Critico);
        return;
    }
    // Reached only when printing raised no error.
    msg::MsgBox(QStringLiteral("Aguarde o final da impressão..."));
}

bool FrmContrato::eventFilter(QObject *alvo, QEvent *evento)
{
    // Enter on the source combo moves the focus on instead of reaching the combo; every other
    // event goes to the base class.
    if (alvo == cboFonte) {
        if (evento->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(evento);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                focaProximo(cboFonte);
                return true;
            }
        }
    }
    return QWidget::eventFilter(alvo, evento);
}
