/*
 * Builds a fixed-size window, measured in twips, with a text box and a raised panel holding two
 * buttons. "Layout" hands "Posicao.doc" to documentos::abreDocumento, and "Voltar" closes the
 * window through fechaJanela.
 */
#include "FrmLayout.h"

#include "common/Documentos.h"
#include "common/Janelas.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

FrmLayout::FrmLayout(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmLayout"));
    setWindowTitle(QStringLiteral("Layout"));
    setFixedSize(twips(7850), twips(4690));
    Text1 = new QLineEdit(this);
    nomeia(Text1, "Text1", QStringLiteral("Texto"));
    Text1->setGeometry(twips(240, 240, 7300, 2900));
    SSPanel1 = new QFrame(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setFrameShape(QFrame::Panel);
    SSPanel1->setFrameShadow(QFrame::Raised);
    SSPanel1->setGeometry(twips(1800, 3360, 4200, 900));
    // Both buttons are children of SSPanel1, so their geometry is measured from the panel's
    // corner, not from the window's.
    CmdLayout = new QPushButton(QStringLiteral("&Layout"), SSPanel1);
    nomeia(CmdLayout, "CmdLayout", QStringLiteral("Layout"));
    CmdLayout->setGeometry(twips(120, 90, 1800, 720));
    CmdSair = new QPushButton(QStringLiteral("&Voltar"), SSPanel1);
    nomeia(CmdSair, "CmdSair", QStringLiteral("Voltar"));
    CmdSair->setGeometry(twips(2280, 90, 1800, 720));
    for (QPushButton *b : {CmdLayout, CmdSair})
        b->setAutoDefault(true);   // Enter on the focused button presses it
    // The document opens beside the program; the window does not wait for it.
    connect(CmdLayout, &QPushButton::clicked, this, [] { documentos::abreDocumento(QStringLiteral("Posicao.doc")); });
    connect(CmdSair, &QPushButton::clicked, this, [this] { fechaJanela(this); });
}
