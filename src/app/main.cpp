// Pravel: the chronological order of a public body's payments to its suppliers.
#include "Icones.h"
#include "MDIPrincipal.h"

#include "common/Acessibilidade.h"
#include "common/Documentos.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/Portugues.h"
#include "reports/SaidaQt.h"
#include "store/Configuracao.h"
#include "store/Erros.h"
#include "store/Segredos.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char **argv)
{
    // Before anything reaches OpenSSL: what it frees (a certificate's password) is wiped.
    store::apagaMemoriaDaCriptografia();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pravel"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(PRAVEL_VERSAO_MAIOR)
                                            .arg(PRAVEL_VERSAO_MENOR)
                                            .arg(PRAVEL_VERSAO_REVISAO));
    QApplication::setQuitOnLastWindowClosed(false);
    instalaIconeDoPrograma();
    // A send file given (opened from the file manager: "pravel ARQUIVO.ZAR") is shown in the
    // reception window once the main window is up and its own questions answered.
    QCommandLineParser linha;
    linha.addPositionalArgument(QStringLiteral("arquivo"), QStringLiteral("arquivo de envio (.ZAR) a receber"));
    linha.parse(QApplication::arguments());
    const QString arquivo = linha.positionalArguments().value(0);
    // Brazilian numbers, dates and Qt's own dialogs, whatever the machine's locale; windows
    // announced to screen readers.
    portugues::instala();
    acessibilidade::instala();

    msg::instalaServico(std::make_unique<msg::ServicoGui>());
    // Installed by the package: the user's data folder is made on the first start.
    try {
        const QStringList feitos = store::preparaPastaDoUsuario();
        if (!feitos.isEmpty())
            msg::MsgBox(store::mensagemDaPastaDoUsuario(feitos), msg::Botoes::Ok, msg::Icone::Informacao);
    } catch (const store::ErroBanco &e) {
        msg::MsgBox(e.texto(), msg::Botoes::Ok, msg::Icone::Critico);
    }
    // Printed documents open in the preview, from which the user prints or saves a PDF.
    impressao::Printer().defineSaida(std::make_unique<impressao::SaidaQt>());
    Module1::ArquivoAjuda = documentos::arquivoAjuda();
    MDIPrincipal janela;
    janela.show();
    if (!arquivo.isEmpty())
        QTimer::singleShot(0, &janela, [&janela, arquivo] {
            if (!janela.programaEncerrado())
                janela.recebeArquivo(arquivo);
        });
    return app.exec();
}
