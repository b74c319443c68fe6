#pragma once
// "Enviar arquivo ao DARVO": the exigibilidades that have payment documents, of which the
// user selects one or more and writes them as "PrvEnvio.ZAR" into a folder (Envio.h).
#include "Envio.h"

#include <QWidget>

#include <optional>

class ListaRelatorio;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTreeView;
class SeletorPasta;

class FrmEnviar : public QWidget {
    Q_OBJECT
public:
    explicit FrmEnviar(QWidget *parent = nullptr);

    ListaRelatorio *LvwEnviar;
    QGroupBox *FrameEnviar, *FrameUnidade, *FramePasta;
    QComboBox *drvDrive;
    QTreeView *dirDiretorio;
    QPushButton *CmdEnviar, *CmdCancelar;
    // "Enviar pela internet": shown when Pravel.ini names the court's address ([Tribunal] Endereco).
    QPushButton *CmdInternet;
    SeletorPasta *seletor;

    // The message of a failed send, by error number.
    QString mensagemDoErro(int numero) const;

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void carrega();
    void avisaListaVazia();
    void enviar();
    void enviarPelaInternet();
    // Writes the send file of the selected exigibilidades into the chosen folder, signed when a
    // certificate is set (required with `assinado`); nothing when the user stops or it fails.
    std::optional<troca::ResultadoEnvio> grava(bool assinado);
    bool mostrada_ = false;
};
