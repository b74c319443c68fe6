/*
 * Holds the backup window. After a confirmation, it compacts the main database and has
 * copia::grava write it into the folder picked in the inherited selector. A failure is passed to
 * trataErro, which either ends the program or shows this window's text from mensagemDoErro. A
 * finished backup is reported and the window leaves through voltar, which reopens the main
 * database.
 */
#include "frmCopiaSeguranca1.h"

#include "CopiaSeguranca.h"

#include "common/CompactaBanco.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/SeletorPasta.h"
#include "store/Erros.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmCopiaSeguranca1::frmCopiaSeguranca1(QWidget *parent)
    : JanelaCopia(QStringLiteral("Selecione o Diretrório de destino"), parent)
{
    setObjectName(QStringLiteral("frmCopiaSeguranca1"));
    setWindowTitle(QStringLiteral("Cópia de Segurança"));
    cmdgravar = new QPushButton(QStringLiteral("&Gravar"));
    nomeia(cmdgravar, "cmdgravar", QStringLiteral("Gravar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FrameUnidade);
    layout->addWidget(FramePasta, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdgravar);
    botoes->addWidget(cmdCancelar);
    layout->addLayout(botoes);
    connect(cmdgravar, &QPushButton::clicked, this, &frmCopiaSeguranca1::gravar);
}

void frmCopiaSeguranca1::gravar()
{
    // The dialog's default answer is No, and any answer other than Yes leaves without touching
    // anything.
    if (msg::MsgBox(QStringLiteral("Essa opção: 'CÓPIA  DE  SEGURANÇA' não gera arquivo para ser entregue ao ZAR. "
                                   "Se a sua intenção é gerar arquivo para o ZAR, clique na opção acima: 'Gerar "
                                   "Arquivo para o ZAR'. Deseja continuar ?"),
                    msg::Botoes::SimNao, msg::Icone::Informacao, QStringLiteral("ATENÇÃO"), msg::Resposta::Nao)
        != msg::Resposta::Sim)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The database is compacted before the copy is taken, with the wait cursor showing.
    CompactaBanco();
    try {
        copia::grava(seletor->pasta());
    } catch (const store::ErroBanco &e) {
        // The cursor is restored before the message, so the dialog does not show the wait cursor.
        QApplication::restoreOverrideCursor();
        trataErro(e.numero(), [this](int n) { return mensagemDoErro(n); }, QStringLiteral("Prv-Cópia de Segurança"));
        return;
    }
    QApplication::restoreOverrideCursor();
    msg::MsgBox(QStringLiteral("Cópia de Segurança concluída."), msg::Botoes::Ok, msg::Icone::Informacao);
    // Once the backup is done, the window leaves as "&Voltar" does, reopening the main database.
    voltar();
}

QString frmCopiaSeguranca1::mensagemDoErro(int numero) const
{
    // The shared file messages are tried first with the chosen drive; only numbers they leave
    // empty reach the switch below.
    const QString comum = msg::mensagemDeArquivo(numero, msg::unidadeComSeparador(seletor->unidade()));
    if (!comum.isEmpty())
        return comum;
    switch (numero) {
    case 61:
        return QStringLiteral("O disquete que está na unidade de destino está cheio.\n\nInsira um disquete formatado "
                              "ou vazio para reiniciar o processo de cópia.");
    case 70:
        return QStringLiteral("Não é possível gravar 'PrvEnvio': O disco está protegido contra gravação.\n\nRemova a "
                              "proteção contra gravação ou use outro disquete.");
    // Any other number is shown with the window's own prefix and the number itself.
    default:
        return QStringLiteral("Falha no módulo Cópia de Segurança. - ") + QString::number(numero);
    }
}
