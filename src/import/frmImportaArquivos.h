#pragma once
// The import window: choose a ".Txt" file, check it line by line and, when it passes and the
// user agrees, write it into the main database.
#include "LeitorTexto.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;
class SeletorPasta;

class frmImportaArquivos : public QWidget {
    Q_OBJECT
public:
    explicit frmImportaArquivos(QWidget *parent = nullptr);

    QComboBox *drvDrive;
    QTreeView *dirDiretorio;
    QListWidget *File1;
    QPushButton *CmdOK, *CmdLayout, *CmdCancelar, *CmdSair;
    SeletorPasta *seletor;

    // The file chosen in File1, or empty text.
    QString arquivoEscolhido() const;

private:
    void pastaEscolhida(const QString &pasta);
    void listaArquivos(const QString &pasta, const QString &manter);
    void verificar();
    void GravarImportacao(const QString &arquivo, importacao::Codificacao codificacao, const QByteArray &resumo);
};
