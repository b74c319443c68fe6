#pragma once
// The main window: menu, main toolbar, status line with the current body, and the start-up
// and exit sequences of the program.
#include <QMainWindow>
#include <QVector>


class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class QPushButton;

class MDIPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // Loads the window: title, main database, status line, second-copy warning, and the
    // removal of an unfinished compaction.
    explicit MDIPrincipal(QWidget *parent = nullptr);
    ~MDIPrincipal() override;

    static QString titulo();

    // The reception window on a send file given to the program (opened from the file
    // manager), as the toolbar's "Receber" opens it.
    void recebeArquivo(const QString &arquivo);
    // Runs the action of a toolbar key ("Orgao", "Lanca", …); an unknown key does nothing.
    void executaChave(const QString &chave);
    // Shows a window beside the main window, inside its work area; a window of the same
    // kind already there is brought forward instead.
    void mostraAoLado(QWidget *janela);
    // Re-reads OrgaoCorrente: status line and the commands that need a current body.
    void ativa();
    // Position 1..17 of the main toolbar (separators included).
    QAction *botao(int posicao) const { return botoes_.value(posicao - 1); }
    bool programaEncerrado() const { return encerrado_; }

    QMdiArea *area;
    QToolBar *Toolbar1;
    QToolBar *Toolbar2;
    QPushButton *cmdLeitura;

    QMenu *mnuorgao, *mnuLanca, *MnuImportar, *mnuRelatorio, *MnuUtil, *Mnuajuda, *Mnusair;
    QAction *mnucadastrar, *Mnuselecionar, *mnuexigibilidade, *mnuAuditoria, *mnuPublicacao, *mnuArquivoTxt,
        *MnuLayout, *MnuTodos,
        *Mnuseg, *MnuDarvo, *MnuReceber, *MnuPanorama, *MnuRestcopseg, *MnuRevisar, *mnuconteudo, *mnusai;

public slots:
    // Shows frmSair; true when the user left the program through it.
    bool abreSair();

protected:
    void closeEvent(QCloseEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    void montaMenu();
    void montaBarras();
    void carrega();
    void mostraNaLinhaDeStatus(const QString &texto);
    void removeCompactacaoInterrompida();
    void avisaValoresPostosDeLado();
    void abre(const QString &chave, bool modal);
    void encerra();

    QVector<QAction *> botoes_;
    bool encerrado_ = false;
    bool saindo_ = false;
};
