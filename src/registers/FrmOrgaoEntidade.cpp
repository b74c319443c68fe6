/*
 * Keeps the register of bodies (table Orgao): a list of names and Unidade Gestora, two edit fields
 * and the Incluir, OK, Alterar, Voltar, Excluir and Sair buttons. The constructor lays out the
 * controls and calls carrega, which lists every row keyed by CodigoOrgao; selecting a row reads
 * its two fields again from the database. incluir and alterar set modo_ and swap in the OK and
 * Voltar pair. ok writes according to that mode and then calls cancelar, which clears modo_,
 * restores the browse buttons and locks the fields. excluir removes a body together with its
 * dependent rows in one transaction.
 */
#include "FrmOrgaoEntidade.h"

#include "ListaRelatorio.h"

#include "common/FiltrosCampo.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/RegrasEntrada.h"
#include "store/Esquema.h"
#include "store/Linhas.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using msg::Botoes;
using msg::Icone;
using msg::Resposta;

FrmOrgaoEntidade::FrmOrgaoEntidade(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmOrgaoEntidade"));
    setWindowTitle(QStringLiteral("Pravel - Tesselar"));
    setFixedSize(twips(7200), twips(3900));

    Lvworgao = new ListaRelatorio(this);
    nomeia(Lvworgao, "Lvworgao", QStringLiteral("Órgãos cadastrados"));
    Lvworgao->setGeometry(twips(30, 30, 7005, 2085));

    Lblorgao1 = new QLabel(QStringLiteral("Órgão"), this);
    Lblorgao1->setObjectName(QStringLiteral("Lblorgao1"));
    Lblorgao1->setGeometry(twips(0, 2280, 555, 285));
    Lblorgao1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Txtorgao = new QLineEdit(this);
    nomeia(Txtorgao, "Txtorgao", QStringLiteral("Órgão"));
    Txtorgao->setGeometry(twips(570, 2250, 4395, 315));
    Txtorgao->setMaxLength(255);   // the longest name the stored values' rules take
    Lblorgao1->setBuddy(Txtorgao);

    LabUG = new QLabel(QStringLiteral("UG"), this);
    LabUG->setObjectName(QStringLiteral("LabUG"));
    LabUG->setGeometry(twips(5040, 2280, 315, 285));
    txtUnidadeGestora = new QLineEdit(this);
    nomeia(txtUnidadeGestora, "txtUnidadeGestora", QStringLiteral("Unidade Gestora"));
    txtUnidadeGestora->setGeometry(twips(5370, 2250, 1635, 315));
    txtUnidadeGestora->setMaxLength(10);
    LabUG->setBuddy(txtUnidadeGestora);

    // Both edits get the shared key filter, but only the name also selects its text on focus.
    FiltroTeclaTexto::instala(Txtorgao);
    FiltroTeclaTexto::instala(txtUnidadeGestora);
    FiltroSelecionaTexto::instala(Txtorgao);

    SSPanel1 = new QFrame(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setFrameShape(QFrame::Panel);
    SSPanel1->setFrameShadow(QFrame::Raised);
    SSPanel1->setGeometry(twips(750, 2850, 5715, 885));
    // Each button sits at its own x inside the panel. OK shares x 0 with Incluir and Voltar shares
    // 1440 with Alterar, since TrataBotoes and cancelar show only one of each pair at a time.
    auto botao = [this](const char *nome, const QString &texto, int x) {
        auto *b = new QPushButton(texto, SSPanel1);
        // The name passed to nomeia drops the '&' mnemonic marker: "&Incluir" gives "Incluir".
        nomeia(b, nome, QString(texto).remove(QLatin1Char('&')));
        b->setGeometry(twips(x, 30, 1365, 825));
        b->setAutoDefault(true);   // Enter on the focused button presses it
        return b;
    };
    cmdIncluir = botao("cmdIncluir", QStringLiteral("&Incluir"), 0);
    CmdOk = botao("CmdOk", QStringLiteral("&OK"), 0);
    cmdAlterar = botao("cmdAlterar", QStringLiteral("&Alterar"), 1440);
    cmdCancelar = botao("cmdCancelar", QStringLiteral("&Voltar"), 1440);
    cmdExcluir = botao("cmdExcluir", QStringLiteral("&Excluir"), 2880);
    CmdSair = botao("CmdSair", QStringLiteral("&Sair"), 4320);
    CmdSair->setToolTip(QStringLiteral("Sair do Sistema"));

    setTabOrder(Lvworgao, Txtorgao);
    setTabOrder(Txtorgao, txtUnidadeGestora);
    setTabOrder(txtUnidadeGestora, cmdIncluir);
    setTabOrder(cmdIncluir, CmdOk);
    setTabOrder(CmdOk, cmdAlterar);
    setTabOrder(cmdAlterar, cmdCancelar);
    setTabOrder(cmdCancelar, cmdExcluir);
    setTabOrder(cmdExcluir, CmdSair);

    connect(cmdIncluir, &QPushButton::clicked, this, &FrmOrgaoEntidade::incluir);
    connect(cmdAlterar, &QPushButton::clicked, this, &FrmOrgaoEntidade::alterar);
    connect(CmdOk, &QPushButton::clicked, this, &FrmOrgaoEntidade::ok);
    connect(cmdCancelar, &QPushButton::clicked, this, &FrmOrgaoEntidade::cancelar);
    connect(cmdExcluir, &QPushButton::clicked, this, &FrmOrgaoEntidade::excluir);
    connect(CmdSair, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    // A click or a moving key in the list shows the row it lands on.
    connect(Lvworgao, &QTreeWidget::currentItemChanged, this, [this] { mostraSelecionado(); });
    // currentItemChanged does not fire for a click on the row that is already current, so
    // itemClicked is connected too.
    connect(Lvworgao, &QTreeWidget::itemClicked, this, [this] { mostraSelecionado(); });

    carrega();
}

void FrmOrgaoEntidade::carrega()
{
    CmdOk->hide();
    cmdCancelar->hide();
    campos(false);
    Lvworgao->defineColunas({{QStringLiteral("Nome Do Órgão"), 5000}, {QStringLiteral("Unidade Gestora"), 1500}});
    try {
        const auto r = Module1::banco().consulta(
            QStringLiteral("SELECT CodigoOrgao, NomeOrgao, UnidadeGestora FROM Orgao"));
        // Each row shows the name and UG and carries CodigoOrgao as its key, which
        // mostraSelecionado, ok and excluir read back with ListaRelatorio::chave.
        for (int i = 0; i < r.quantidade(); ++i)
            Lvworgao->adiciona({r.texto(i, QStringLiteral("NomeOrgao")), r.texto(i, QStringLiteral("UnidadeGestora"))},
                               {r.inteiro(i, QStringLiteral("CodigoOrgao"))});
    } catch (const store::ErroBanco &) {
        // Without a database the register stays empty.
    }
    // An empty register leaves only Incluir usable; otherwise the first row is selected before
    // mostraSelecionado fills the fields from it.
    if (Lvworgao->linhas() == 0) {
        cmdIncluir->setEnabled(true);
        cmdAlterar->setEnabled(false);
        cmdExcluir->setEnabled(false);
    } else {
        Lvworgao->seleciona(Lvworgao->linha(0));
    }
    mostraSelecionado();
}

void FrmOrgaoEntidade::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    // With an empty register "&Incluir" comes first.
    if (Lvworgao->linhas() == 0)
        cmdIncluir->setFocus();
    else if (Lvworgao->isEnabled())
        Lvworgao->setFocus();
}

void FrmOrgaoEntidade::mostraSelecionado()
{
    // With no rows, no selected key, a row missing from the table or a read error, the fields keep
    // their current text.
    if (Lvworgao->linhas() == 0)
        return;
    const QVariantList chave = Lvworgao->chaveSelecionada();
    if (chave.isEmpty())
        return;
    try {
        const auto r = Module1::banco().consulta(
            QStringLiteral("SELECT NomeOrgao, UnidadeGestora FROM Orgao WHERE CodigoOrgao = ?"), {chave[0]});
        if (r.vazio())
            return;
        Txtorgao->setText(r.texto(0, QStringLiteral("NomeOrgao")));
        txtUnidadeGestora->setText(r.texto(0, QStringLiteral("UnidadeGestora")));
    } catch (const store::ErroBanco &) {
    }
}

// Edit mode shows only OK and Voltar, and the list is disabled so a change of row cannot replace
// the fields being typed.
void FrmOrgaoEntidade::TrataBotoes()
{
    cmdIncluir->hide();
    cmdAlterar->hide();
    cmdExcluir->hide();
    CmdSair->hide();
    CmdOk->show();
    cmdCancelar->show();
    Lvworgao->setEnabled(false);
}

void FrmOrgaoEntidade::Ativatela()
{
    campos(true);
}

void FrmOrgaoEntidade::campos(bool habilitados)
{
    Txtorgao->setEnabled(habilitados);
    txtUnidadeGestora->setEnabled(habilitados);
}

void FrmOrgaoEntidade::incluir()
{
    modo_ = QStringLiteral("I");
    Txtorgao->show();
    txtUnidadeGestora->show();
    Txtorgao->clear();
    txtUnidadeGestora->clear();
    campos(true);
    TrataBotoes();
    Txtorgao->setFocus();
}

void FrmOrgaoEntidade::alterar()
{
    modo_ = QStringLiteral("A");
    TrataBotoes();
    // The selected row is read again first, so editing starts from the stored values and not from
    // text left in the fields.
    mostraSelecionado();
    Ativatela();
    Txtorgao->setFocus();
}

void FrmOrgaoEntidade::ok()
{
    const QString nome = Txtorgao->text();
    const QString ug = txtUnidadeGestora->text();
    // A name made only of spaces counts as empty; the window stays in its mode with the focus on
    // the name.
    if (nome.trimmed().isEmpty()) {
        msg::MsgBox(QStringLiteral(" Nome Orgão/Entidade precisa ser informado."), Botoes::Ok, Icone::Informacao);
        Txtorgao->setFocus();
        return;
    }
    try {
        auto &banco = Module1::banco();
        if (modo_ == QLatin1String("I")) {
            // An empty "Unidade Gestora" is stored as null when a body is included.
            const qint64 codigo = store::EscritorLinhas(banco).orgao(
                nome, ug.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(ug));
            // The code returned by the writer becomes the new row's key.
            QTreeWidgetItem *novo = Lvworgao->adiciona({nome, ug}, {codigo});
            // The first row of an empty list becomes the selected row that the window shows.
            if (!Lvworgao->selecionado())
                Lvworgao->seleciona(novo);
        } else if (modo_ == QLatin1String("A")) {
            // Answering anything but Sim writes nothing, yet the step still ends the mode below
            // through cancelar.
            if (msg::MsgBox(QStringLiteral("Confirma Alteração para esse Orgão/Entidade?"), Botoes::SimNao,
                            Icone::Pergunta, QStringLiteral("ATENÇÃO"))
                == Resposta::Sim) {
                // The row updated is the one selected when OK is pressed; the list was disabled at
                // Alterar, so it is still the row chosen then.
                QTreeWidgetItem *item = Lvworgao->selecionado();
                banco.executa(QStringLiteral("UPDATE Orgao SET NomeOrgao = ?, UnidadeGestora = ? WHERE CodigoOrgao = ?"),
                              {nome, ug, ListaRelatorio::chave(item).value(0)});
                if (item) {
                    item->setText(0, nome);
                    item->setText(1, ug);
                }
            }
        }
    } catch (const store::ErroBanco &) {
        // An engine failure ends the step; the window stays in its mode.
        return;
    }
    Ativatela();
    if (Lvworgao->linhas() > 0) {
        cmdAlterar->setEnabled(true);
        cmdExcluir->setEnabled(true);
        cmdIncluir->setEnabled(true);
    }
    cancelar();
}

void FrmOrgaoEntidade::cancelar()
{
    cmdIncluir->show();
    cmdAlterar->show();
    cmdExcluir->show();
    CmdSair->show();
    CmdOk->hide();
    cmdCancelar->hide();
    // cancelar also ends every OK that succeeds, so it sets the buttons and the list from the
    // current row count.
    if (Lvworgao->linhas() == 0) {
        cmdAlterar->setEnabled(false);
        cmdExcluir->setEnabled(false);
        Lvworgao->setEnabled(false);
        Txtorgao->clear();
        txtUnidadeGestora->clear();
    } else {
        cmdAlterar->setEnabled(true);
        cmdExcluir->setEnabled(true);
        CmdSair->setEnabled(true);
        Lvworgao->setEnabled(true);
        // A row is kept selected, so the fields show one once the list is enabled again.
        if (!Lvworgao->selecionado())
            Lvworgao->seleciona(Lvworgao->linha(0));
        Lvworgao->setFocus();
    }
    mostraSelecionado();
    campos(false);
    modo_.clear();
}

void FrmOrgaoEntidade::excluir()
{
    // Declining shows the selected row again and locks the fields.
    if (msg::MsgBox(QStringLiteral("Cofirma a exclusão?"), Botoes::SimNao, Icone::Pergunta) != Resposta::Sim) {
        mostraSelecionado();
        campos(false);
        Lvworgao->setFocus();
        return;
    }
    QTreeWidgetItem *item = Lvworgao->selecionado();
    if (!item)
        return;
    const QVariant codigo = ListaRelatorio::chave(item).value(0);
    try {
        auto &banco = Module1::banco();
        // The body goes with all its exigibilidades and documents, or not at all.
        store::Transacao t(banco);
        // Dependent tables are emptied first, then Contrato, then Orgao, so rows pointing at the
        // body are gone before the body itself.
        banco.executa(QStringLiteral("DELETE FROM ItensContrato WHERE CodigoOrgao = ?"), {codigo});
        // At a court, the proof of the signed files that brought them goes with them.
        if (store::temTabela(banco, QStringLiteral("ExigibilidadeAssinada")))
            banco.executa(QStringLiteral("DELETE FROM ExigibilidadeAssinada WHERE CodigoOrgao = ?"), {codigo});
        banco.executa(QStringLiteral("DELETE FROM Contrato WHERE CodigoOrgao = ?"), {codigo});
        banco.executa(QStringLiteral("DELETE FROM Orgao WHERE CodigoOrgao = ?"), {codigo});
        t.confirmar();
    } catch (const store::ErroBanco &e) {
        // Only integrity errors get a message; after any failure the row stays listed.
        if (ErroIntegridade(e.numero()))
            msg::MsgBox(QStringLiteral("Existe lançamento para esse Orgão/Entidade, exclusão não permitida."),
                        Botoes::Ok, Icone::Critico);
        return;
    }
    Txtorgao->clear();
    txtUnidadeGestora->clear();
    // The index is taken before the item is deleted, to choose the next row to select.
    const int indice = Lvworgao->indexOfTopLevelItem(item);
    {
        // Deleting the item changes the current item, so the list's signals are blocked to keep
        // currentItemChanged from showing a row during the removal.
        const QSignalBlocker bloqueio(Lvworgao);
        delete item;
    }
    if (Lvworgao->linhas() == 0) {
        cmdAlterar->setEnabled(false);
        cmdExcluir->setEnabled(false);
        cmdIncluir->setFocus();
        return;
    }
    // The row at the same index is selected next, or the last row: deleting index 2 of 3 rows
    // selects min(2, 1) = 1.
    Lvworgao->seleciona(Lvworgao->linha(std::min(indice, Lvworgao->linhas() - 1)));
    mostraSelecionado();
    campos(false);
    Lvworgao->setFocus();
}
