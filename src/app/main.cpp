// Pravel: the chronological order of a public body's payments to its suppliers.
#include "MDIPrincipal.h"

#include "common/Documentos.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "reports/SaidaQt.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pravel"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(PRAVEL_VERSAO_MAIOR)
                                            .arg(PRAVEL_VERSAO_MENOR)
                                            .arg(PRAVEL_VERSAO_REVISAO));
    // Numbers and dates always in the Brazilian form, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own dialogs (files, printing, preview) in Portuguese too.
    QTranslator traducaoQt;
    if (traducaoQt.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traducaoQt);

    msg::instalaServico(std::make_unique<msg::ServicoGui>());
    // Printed documents open in the preview, from which the user prints or saves a PDF.
    impressao::Printer().defineSaida(std::make_unique<impressao::SaidaQt>());
    Module1::ArquivoAjuda = documentos::arquivoAjuda();
    MDIPrincipal janela;
    janela.show();
    return app.exec();
}
