/*
 * Holds the restore window, which puts the backup from the chosen folder in place of PRV.MDB. It
 * first holds exclusive use, so nothing happens, not even the compaction, while another copy of
 * the program runs. It compacts the current database if there is one and calls copia::restaura.
 * Failures go to trataErro with the static mensagemDoErro, which maps each number to a message.
 * After a restore the window stays open and the main database is reopened only when the user
 * leaves through voltar.
 */
#include "frmRestaurarCopiaSeguranca1.h"

#include "CopiaSeguranca.h"

#include "common/CompactaBanco.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/SeletorPasta.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"
#include "store/Erros.h"
#include "store/Trava.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmRestaurarCopiaSeguranca1::frmRestaurarCopiaSeguranca1(QWidget *parent)
    : JanelaCopia(QStringLiteral("Selecione o diretório de destino "), parent)
{
    setObjectName(QStringLiteral("frmRestaurarCopiaSeguranca1"));
    setWindowTitle(QStringLiteral("Restaurar Cópia de Segurança"));
    cmdRestaura = new QPushButton(QStringLiteral("&Restaurar"));
    nomeia(cmdRestaura, "cmdRestaura", QStringLiteral("Restaurar"));
    FrameBotoes = new QGroupBox(QStringLiteral("Restaurar Cópia de Segurança"));
    auto *botoes = new QHBoxLayout(FrameBotoes);
    botoes->addStretch();
    botoes->addWidget(cmdRestaura);
    botoes->addWidget(cmdCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FrameUnidade);
    layout->addWidget(FramePasta, 1);
    layout->addWidget(FrameBotoes);
    connect(cmdRestaura, &QPushButton::clicked, this, &frmRestaurarCopiaSeguranca1::restaurar);
}

void frmRestaurarCopiaSeguranca1::restaurar()
{
    // While another copy runs, nothing is touched: not even the compaction.
    const store::Exclusividade sozinho(Module1::trava());
    if (!sozinho.obtida()) {
        // mensagemDoErro takes no object, so its address converts to the
        // std::function<QString(int)> that trataErro expects.
        trataErro(store::erro::BancoExclusivo, &frmRestaurarCopiaSeguranca1::mensagemDoErro,
                  QStringLiteral("PRV-Restaurar"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Compaction is only attempted when PRV.MDB exists, since a restore may be putting back a
    // missing database.
    if (store::existeArquivo(store::arquivoPrograma(QStringLiteral("PRV.MDB"))))
        CompactaBanco();
    try {
        copia::restaura(seletor->pasta());
    } catch (const store::ErroBanco &e) {
        QApplication::restoreOverrideCursor();
        trataErro(e.numero(), &frmRestaurarCopiaSeguranca1::mensagemDoErro, QStringLiteral("PRV-Restaurar"));
        return;
    }
    // Restored on every path out of the try, before any message is shown.
    QApplication::restoreOverrideCursor();
    // Unlike the backup window, a successful restore does not leave; the main database is reopened
    // when the user presses "&Voltar" or closes the window.
    msg::MsgBox(QStringLiteral("Cópia de Segurança restaurada com sucesso."), msg::Botoes::Ok, msg::Icone::Informacao);
}

// This maps error numbers to this window's messages; numbers not listed fall to a generic text
// carrying the number.
QString frmRestaurarCopiaSeguranca1::mensagemDoErro(int numero)
{
    switch (numero) {
    case 53:
    case 54:
    case 55:
    case 58:
        return QStringLiteral("Arquivo para restauração não encontrado.");
    case 57:
        return QStringLiteral("Erro de Leitura/Gravação.");
    case 61:
        return QStringLiteral("O disquete que está na unidade de destino está cheio.\n\nInsira outro disquete.");
    case 70:
        return QStringLiteral("Não é possível copiar Prv.Bkp: O disco está protegido contra gravação.\n\nRemova a "
                              "proteção contra gravação ou use outro disquete.");
    case 75:
    case 76:
        return QStringLiteral("Caminho não encontrado ou sem acesso.");
    // This is the message shown when exclusive use could not be obtained, either here or inside
    // copia::restaura.
    case store::erro::BancoExclusivo:
        return QStringLiteral("Feche as outras cópias do Pravel antes de restaurar a cópia de segurança.");
    case store::erro::SenhaInvalida:
    case store::erro::BancoCorrompido:
        // A damaged or foreign file is refused before anything is replaced.
        return QStringLiteral("O arquivo Prv.Bkp não é uma cópia de segurança válida do Pravel.\nO banco de dados "
                              "não foi alterado.");
    default:
        return QStringLiteral("Falha no módulo Restaurar Cópia. - ") + QString::number(numero);
    }
}
