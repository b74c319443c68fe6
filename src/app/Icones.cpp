/*
 * Supplies the program's icons. Toolbar images are the current Qt style's standard pixmaps, looked
 * up by button key. The program's own icon is built from resource images and set for the whole
 * application.
 */
#include "Icones.h"

#include <QApplication>
#include <QStyle>

QIcon iconeDaBarra(const QString &chave)
{
    // Key-to-pixmap pairs, searched in order; the keys match the chave strings of the main
    // toolbar's positions.
    static const struct {
        const char *chave;
        QStyle::StandardPixmap imagem;
    } tabela[] = {
        {"Orgao", QStyle::SP_DirHomeIcon},
        {"Seleciona", QStyle::SP_DialogApplyButton},
        {"Lanca", QStyle::SP_FileDialogDetailedView},
        {"Importa", QStyle::SP_ArrowDown},
        {"Relatorio", QStyle::SP_FileDialogContentsView},
        {"Enviar", QStyle::SP_ArrowForward},
        {"Recebe", QStyle::SP_ArrowBack},
        {"Copia", QStyle::SP_DialogSaveButton},
        {"Restaura", QStyle::SP_BrowserReload},
        {"Ajuda", QStyle::SP_DialogHelpButton},
        {"Sair", QStyle::SP_DialogCloseButton},
    };
    for (const auto &t : tabela)
        if (chave == QLatin1String(t.chave))
            return QApplication::style()->standardIcon(t.imagem);
    // A key not in the table gets a null QIcon.
    return {};
}

QIcon iconeDoPrograma()
{
    QIcon icone;
    // Each file is added with its own QSize, so Qt can choose the closest image for the size a
    // window asks for.
    for (int tamanho : {48, 128, 256})
        icone.addFile(QStringLiteral(":/icones/pravel-%1.png").arg(tamanho), QSize(tamanho, tamanho));
    return icone;
}

void instalaIconeDoPrograma()
{
    QApplication::setWindowIcon(iconeDoPrograma());
}
