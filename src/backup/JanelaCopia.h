#pragma once
// What the backup and restore windows share: the drive and folder lists in their frames, and
// "&Voltar", which opens the main database again (or ends the program when it is missing).
#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QTreeView;
class SeletorPasta;

class JanelaCopia : public QWidget {
    Q_OBJECT
public:
    QGroupBox *FrameUnidade, *FramePasta;
    QComboBox *cboUnidade;
    QTreeView *dirDiretorio;
    QPushButton *cmdCancelar;
    SeletorPasta *seletor;

protected:
    JanelaCopia(const QString &legendaUnidade, QWidget *parent);
    void closeEvent(QCloseEvent *evento) override;
    void voltar();
    // Shows the window's message for a failure; the numbers that end the program end it.
    void trataErro(int numero, const std::function<QString(int)> &mensagem, const QString &titulo);

private:
    bool voltou_ = false;
};
