#pragma once
// "Receber arquivo de Orgãos/Entidades": the court picks a send file and receives it into its
// database (Recepcao.h), printing the delivery receipt.
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;
class QTreeWidget;
class SeletorPasta;

class FrmReceber : public QWidget {
    Q_OBJECT
public:
    explicit FrmReceber(QWidget *parent = nullptr);

    QGroupBox *SSFrame2;
    QComboBox *Drvdrive;
    QTreeView *Dirdiretorio;
    QListWidget *File1;
    QPushButton *CmdReceber, *CmdImprimir, *Sair;
    QLabel *Pnlaguarde;
    QTreeWidget *LvwEnviar;
    SeletorPasta *seletor;

    QString arquivoEscolhido() const;   // empty when no file is chosen
    // Shows the folder of `arquivo` (a send file opened from the file manager) with that file
    // chosen, ready for "Receber"; nothing is received before the user asks.
    void escolheArquivo(const QString &arquivo);
    void mostraArquivos(const QString &pasta, const QString &manter = QString());

private:
    void arquivoClicado();
    void receber();
    QString pasta_;
};
