/*
 * Builds a fixed-size window that lists every body in the Orgao table by name and management unit.
 * OK copies the selected row into Module1::OrgaoCorrente and then closes the window. The
 * constructor reads the table once, keeps CodigoOrgao as each row's key and preselects the first
 * row. The OK button and row activation both end in ok(). A database error leaves the list empty,
 * so only Voltar stays useful.
 */
#include "FrmSelecionar.h"

#include "ListaRelatorio.h"

#include "common/Janelas.h"
#include "common/Module1.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QPushButton>

FrmSelecionar::FrmSelecionar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmSelecionar"));
    setWindowTitle(QStringLiteral("Selecionar Orgão/Entidade "));
    setFixedSize(twips(8175), twips(3600));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(60, 30, 8055, 2580));
    Lvworgao = new ListaRelatorio(Frame1);
    nomeia(Lvworgao, "Lvworgao", QStringLiteral("Órgãos"));
    Lvworgao->setGeometry(twips(60, 180, 7935, 2355));

    SSPanel1 = new QFrame(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setFrameShape(QFrame::Panel);
    SSPanel1->setFrameShadow(QFrame::Raised);
    SSPanel1->setGeometry(twips(2460, 2700, 3195, 765));
    CmdOk = new QPushButton(QStringLiteral("&OK"), SSPanel1);
    nomeia(CmdOk, "CmdOk", QStringLiteral("OK"));
    CmdOk->setGeometry(twips(30, 30, 1455, 705));
    CmdVoltar = new QPushButton(QStringLiteral("Voltar"), SSPanel1);
    nomeia(CmdVoltar, "CmdVoltar", QStringLiteral("Voltar"));
    CmdVoltar->setGeometry(twips(1620, 30, 1515, 705));

    // Widths are given in twips; ListaRelatorio divides them by 15, so 5500 becomes a column of
    // 366 pixels.
    Lvworgao->defineColunas({{QStringLiteral("Nome Do Órgão"), 5500}, {QStringLiteral("UnidadeGestora "), 2000}});
    try {
        // The SQL sorts by name under the PTBR collation, then by code, so bodies with the same
        // name keep a fixed order; the list itself stays unsorted until a heading is clicked.
        const auto r = Module1::banco().consulta(
            QStringLiteral("SELECT CodigoOrgao, NomeOrgao, UnidadeGestora FROM Orgao ORDER BY NomeOrgao COLLATE PTBR, CodigoOrgao"));
        for (int i = 0; i < r.quantidade(); ++i)
            Lvworgao->adiciona({r.texto(i, QStringLiteral("NomeOrgao")), r.texto(i, QStringLiteral("UnidadeGestora"))},
                               {r.inteiro(i, QStringLiteral("CodigoOrgao"))});
    } catch (const store::ErroBanco &) {
        // Without a database there is nothing to choose.
    }
    setTabOrder(Lvworgao, CmdOk);
    setTabOrder(CmdOk, CmdVoltar);
    Lvworgao->setFocus();
    // OK is disabled first, so an empty register leaves only Voltar to press; it is enabled again
    // only when a first row exists and is selected.
    CmdOk->setEnabled(false);
    if (Lvworgao->linhas() > 0) {
        Lvworgao->seleciona(Lvworgao->linha(0));
        CmdOk->setEnabled(true);
    }

    connect(CmdOk, &QPushButton::clicked, this, &FrmSelecionar::ok);
    connect(CmdVoltar, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    // Esc leaves as "Voltar" does, the current body unchanged.
    teclaDaJanela(this, QKeySequence(Qt::Key_Escape), [this] { CmdVoltar->click(); });
    // Enter or a double click on a row chooses it, as "&OK".
    connect(Lvworgao, &QTreeWidget::itemActivated, this, [this] {
        // Row activation uses the same rule as the button, so it never chooses a row while OK is
        // disabled.
        if (CmdOk->isEnabled())
            ok();
    });
}

void FrmSelecionar::ok()
{
    const QTreeWidgetItem *item = Lvworgao->selecionado();
    // With no selected row, or one with an empty name, the current body is left as it was, but the
    // window still closes.
    if (item && !item->text(0).isEmpty()) {
        Module1::OrgaoCorrente.NomeOrgao = item->text(0);
        Module1::OrgaoCorrente.UnidadeGestora = item->text(1);
        // The integer key stored by the constructor comes back as text, because OrgaoCorrente
        // keeps the code as a string.
        Module1::OrgaoCorrente.CodigoOrgao = ListaRelatorio::chave(item).value(0).toString();
    }
    fechaJanela(this);
}
