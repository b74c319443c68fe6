/*
 * Exit dialog laid out at fixed twip positions converted to pixels. "Sair do sistema" runs
 * CompactaBanco, records that the user chose to leave, and accepts. "Voltar ao sistema" rejects.
 * The caller reads sairDoSistema() after exec() returns.
 */
#include "frmSair.h"

#include "common/CompactaBanco.h"

#include <QFrame>
#include <QPushButton>

namespace {
// Positions of the design are in twips; 15 twips make one pixel at 96 dpi.
QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }
} // namespace

frmSair::frmSair(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSair"));
    setWindowTitle(QStringLiteral("Pravel "));
    setModal(true);

    SSFrame1 = new QFrame(this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    SSFrame1->setFrameShape(QFrame::StyledPanel);
    // Integer division truncates: 3795 twips wide becomes 253 pixels.
    SSFrame1->setGeometry(twips(120, 120, 3795, 1125));

    CmdSair = new QPushButton(QStringLiteral("&Sair do sistema"), SSFrame1);
    CmdSair->setObjectName(QStringLiteral("CmdSair"));
    CmdSair->setAccessibleName(QStringLiteral("Sair do sistema"));
    CmdSair->setGeometry(twips(210, 210, 1635, 705));

    cmdCancelar = new QPushButton(QStringLiteral("&Voltar ao sistema"), SSFrame1);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setAccessibleName(QStringLiteral("Voltar ao sistema"));
    cmdCancelar->setGeometry(twips(1950, 210, 1635, 705));

    // The dialog is fixed at 4035 by 1365 twips, which is 269 by 91 pixels.
    setFixedSize(twips(0, 0, 4035, 1365).size());
    setTabOrder(CmdSair, cmdCancelar);
    // Enter chooses exit.
    CmdSair->setDefault(true);

    connect(CmdSair, &QPushButton::clicked, this, [this] {
        // Compaction runs before the dialog closes. sair_ is set only once CompactaBanco returns.
        CompactaBanco();
        sair_ = true;
        accept();
    });
    connect(cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);
}
