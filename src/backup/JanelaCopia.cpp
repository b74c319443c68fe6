/*
 * Holds what the backup and restore windows have in common: the drive and folder frames tied
 * together by SeletorPasta, and the "&Voltar" button. Leaving the window through the button or by
 * closing it goes through voltar, which reopens the main database or ends the program.
 */
#include "JanelaCopia.h"

#include "CopiaSeguranca.h"

#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/SeletorPasta.h"
#include "store/Erros.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

JanelaCopia::JanelaCopia(const QString &legendaUnidade, QWidget *parent) : QWidget(parent)
{
    FrameUnidade = new QGroupBox(legendaUnidade);
    cboUnidade = new QComboBox;
    nomeia(cboUnidade, "cboUnidade", QStringLiteral("Unidade"));
    (new QVBoxLayout(FrameUnidade))->addWidget(cboUnidade);
    FramePasta = new QGroupBox(QStringLiteral("Selecione a Pasta"));
    dirDiretorio = new QTreeView;
    nomeia(dirDiretorio, "dirDiretorio", QStringLiteral("Pasta"));
    dirDiretorio->setMinimumSize(360, 240);
    (new QVBoxLayout(FramePasta))->addWidget(dirDiretorio);
    // SeletorPasta ties the drive list to the folder tree; the subclasses read the chosen folder
    // from it.
    seletor = new SeletorPasta(cboUnidade, dirDiretorio, this);
    cmdCancelar = new QPushButton(QStringLiteral("&Voltar"));
    nomeia(cmdCancelar, "cmdCancelar", QStringLiteral("Voltar"));
    connect(cmdCancelar, &QPushButton::clicked, this, &JanelaCopia::voltar);
}

void JanelaCopia::voltar()
{
    try {
        // When PRV.MDB is missing the program ends instead of closing the window.
        if (!copia::reabreBancoPrincipal()) {
            voltou_ = true;
            programa::encerra();
            return;
        }
    } catch (const store::ErroBanco &e) {
        // A database error is shown, and the window still closes.
        msg::MsgBox(QStringLiteral(" Falha no sistema - ") + QString::number(e.numero()));
    }
    // Set before closing so closeEvent lets the close through instead of calling voltar again.
    voltou_ = true;
    fechaJanela(this);
}

void JanelaCopia::closeEvent(QCloseEvent *evento)
{
    // Every way out of the window gives the main database back, as "&Voltar" does.
    if (!voltou_) {
        // The close is refused and voltar closes the window once voltou_ is set; that second close
        // event is accepted.
        evento->ignore();
        voltar();
        return;
    }
    QWidget::closeEvent(evento);
}

void JanelaCopia::trataErro(int numero, const std::function<QString(int)> &mensagem, const QString &titulo)
{
    // These three numbers end the program without a message; any other number is shown with the
    // window's own text.
    if (numero == store::erro::ObjetoNaoDefinido || numero == store::erro::BancoNaoEncontrado
        || numero == store::erro::ObjetoInvalido) {
        voltou_ = true;
        programa::encerra();
        return;
    }
    msg::MsgBox(mensagem(numero), msg::Botoes::Ok, msg::Icone::Critico, titulo);
}
