/*
 * Builds the window in which the court picks a .ZAR file from a folder and receives it.
 * SeletorPasta drives the drive and folder lists and reports the chosen folder and changes inside
 * it. mostraArquivos refills the file list from that folder and keeps the folder in pasta_, which
 * arquivoEscolhido joins with the selected name. receber disables the window's controls and shows
 * the waiting panel. It feeds the reception's progress into that panel through
 * troca::Acompanhamento, records the body's code and name that the reception returns, and then
 * restores the controls.
 */
#include "FrmReceber.h"

#include "Operador.h"

#include "common/Janelas.h"
#include "common/Module1.h"
#include "common/SeletorPasta.h"
#include "reports/Impressora.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

FrmReceber::FrmReceber(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmReceber"));
    setWindowTitle(QStringLiteral("Receber arquivo de Orgãos/Entidades"));

    SSFrame2 = new QGroupBox;
    Drvdrive = new QComboBox;
    nomeia(Drvdrive, "Drvdrive", QStringLiteral("Unidade"));
    Dirdiretorio = new QTreeView;
    nomeia(Dirdiretorio, "Dirdiretorio", QStringLiteral("Pasta"));
    File1 = new QListWidget;
    nomeia(File1, "File1", QStringLiteral("Arquivo"));
    // Each list under a label that says what it holds: Alt and the label's letter goes to it,
    // and a screen reader reads the drive list by its label rather than by the drive chosen.
    auto *listas = new QHBoxLayout(SSFrame2);
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(rotuloDe(QStringLiteral("&Unidade"), Drvdrive));
    esquerda->addWidget(Drvdrive);
    esquerda->addWidget(rotuloDe(QStringLiteral("&Pasta"), Dirdiretorio));
    esquerda->addWidget(Dirdiretorio, 1);
    listas->addLayout(esquerda, 3);
    auto *direita = new QVBoxLayout;
    direita->addWidget(rotuloDe(QStringLiteral("&Arquivo"), File1));
    direita->addWidget(File1, 1);
    listas->addLayout(direita, 2);

    CmdReceber = new QPushButton(QStringLiteral("&Receber"));
    nomeia(CmdReceber, "CmdReceber", QStringLiteral("Receber"));
    CmdImprimir = new QPushButton(QStringLiteral("&Imprimir"));
    nomeia(CmdImprimir, "CmdImprimir", QStringLiteral("Imprimir"));
    Sair = new QPushButton(QStringLiteral("&Sair"));
    nomeia(Sair, "Sair", QStringLiteral("Sair"));
    // With auto-default set, Enter on a focused button presses it, so the keyboard alone can reach
    // each action.
    for (QPushButton *b : {CmdReceber, CmdImprimir, Sair})
        b->setAutoDefault(true);

    Pnlaguarde = new QLabel;
    Pnlaguarde->setObjectName(QStringLiteral("Pnlaguarde"));
    Pnlaguarde->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Pnlaguarde->setAlignment(Qt::AlignCenter);
    Pnlaguarde->hide();

    LvwEnviar = new QTreeWidget;
    nomeia(LvwEnviar, "LvwEnviar", QStringLiteral("Exigibilidades recebidas"));
    LvwEnviar->setRootIsDecorated(false);
    LvwEnviar->setHeaderLabels({QStringLiteral("Semestre"), QStringLiteral("Exercicio"), QStringLiteral("Periodo "),
                                QStringLiteral("Fonte Recurso "), QStringLiteral("Númerto Contrato/Convenio/CAE")});
    // One width for each of the five header labels, in the same order, given in twips.
    const int larguras[] = {1200, 1200, 1900, 1200, 2200};
    for (int i = 0; i < 5; ++i)
        LvwEnviar->setColumnWidth(i, twips(larguras[i]));
    LvwEnviar->hide();   // never filled: the receipt lists what was received

    auto *botoes = new QVBoxLayout;
    botoes->addWidget(CmdReceber);
    botoes->addWidget(CmdImprimir);
    botoes->addWidget(Sair);
    botoes->addStretch();
    auto *acima = new QHBoxLayout;
    acima->addWidget(SSFrame2, 1);
    acima->addLayout(botoes);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(acima, 1);
    layout->addWidget(Pnlaguarde);
    layout->addWidget(LvwEnviar);

    seletor = new SeletorPasta(Drvdrive, Dirdiretorio, this);
    // A new folder from the drive or folder lists refills the file list and selects its first
    // file, since no name is passed to keep.
    connect(seletor, &SeletorPasta::pastaEscolhida, this, [this](const QString &pasta) { mostraArquivos(pasta); });
    // Files copied into or taken from the folder while the window is open: the list follows,
    // and the file the user had chosen stays chosen.
    connect(seletor, &SeletorPasta::arquivosMudaram, this, [this](const QString &pasta) {
        const QListWidgetItem *item = File1->currentItem();
        mostraArquivos(pasta, item ? item->text() : QString());
    });
    connect(File1, &QListWidget::itemClicked, this, &FrmReceber::arquivoClicado);
    // Receber is usable exactly while a file is selected; row -1 (an empty list or no selection)
    // disables it.
    connect(File1, &QListWidget::currentRowChanged, this,
            [this](int linha) { CmdReceber->setEnabled(linha >= 0); });
    // A double-click or Enter on a file receives it only when Receber is enabled, so it follows
    // the same rule as the button.
    connect(File1, &QListWidget::itemActivated, this, [this] {
        if (CmdReceber->isEnabled())
            receber();
    });
    connect(CmdReceber, &QPushButton::clicked, this, &FrmReceber::receber);
    connect(Sair, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    teclaDaJanela(this, QKeySequence(Qt::Key_Escape), [this] { fechaJanela(this); });

    // At the top left corner of the screen, 9300 by 4200 twips.
    resize(twips(9300), twips(4200));
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().topLeft());
    // Fills the list at construction from the folder the selector starts with; an empty folder
    // name leaves the list empty and Receber disabled.
    mostraArquivos(seletor->pasta());
}

void FrmReceber::mostraArquivos(const QString &pasta, const QString &manter)
{
    // Kept even when empty, so arquivoEscolhido always joins the selected name with the folder the
    // list was filled from.
    pasta_ = pasta;
    File1->clear();
    if (!pasta.isEmpty()) {
        QDir dir(pasta);
        dir.setNameFilters({QStringLiteral("*.ZAR")});
        dir.setFilter(QDir::Files | QDir::Readable);
        dir.setSorting(QDir::Name | QDir::IgnoreCase);
        // The pattern matches names in any letter case.
        File1->addItems(dir.entryList());
    }
    if (File1->count() > 0)
        File1->setCurrentRow(qMax(0, File1->row(File1->findItems(manter, Qt::MatchExactly).value(0))));
    else
        CmdReceber->setEnabled(false);
}

void FrmReceber::escolheArquivo(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    // Moves the selector first so the drive and folder lists show the file's folder, then fills
    // the list with that file selected.
    seletor->definePasta(info.absolutePath());
    mostraArquivos(info.absolutePath(), info.fileName());
    File1->setFocus();
}

QString FrmReceber::arquivoEscolhido() const
{
    const QListWidgetItem *item = File1->currentItem();
    // QDir::filePath joins the folder and the name. With nothing selected the result is empty,
    // which receber treats as nothing to do.
    return item ? QDir(pasta_).filePath(item->text()) : QString();
}

void FrmReceber::arquivoClicado()
{
    const QListWidgetItem *item = File1->currentItem();
    if (!item)
        return;
    if (item->text().toUpper() == QLatin1String("PRV.ZAR"))
        CmdReceber->setEnabled(true);
    else
        CmdImprimir->setEnabled(false);
}

void FrmReceber::receber()
{
    const QString arquivo = arquivoEscolhido();
    if (arquivo.isEmpty())
        return;
    LvwEnviar->clear();
    // Cleared before the reception, so a reception that returns no code leaves no code from an
    // earlier body.
    Module1::OrgaoCorrente.CodigoOrgao.clear();
    // The window takes no input while it receives; its panel stays readable.
    const QList<QWidget *> controles{SSFrame2, CmdReceber, CmdImprimir, Sair};
    // Each control's enabled state is saved in the same order as `controles`, so the restore
    // afterwards gives back exactly what was enabled; for example, a Receber that was disabled
    // stays disabled.
    QVector<bool> ligados;
    for (QWidget *c : controles) {
        ligados << c->isEnabled();
        c->setEnabled(false);
    }
    Pnlaguarde->show();
    // The questions of the reception come up over the window while it takes no input of its
    // own; the panel tells what is being done.
    auto legendaAtual = std::make_shared<QString>();
    troca::Acompanhamento acompanhamento;
    acompanhamento.legenda = [this, legendaAtual](const QString &legenda) {
        *legendaAtual = legenda;
        Pnlaguarde->setText(legenda);
        Pnlaguarde->repaint();
        // Runs pending events but not user input, so the panel repaints while clicks and keys are
        // not processed during the reception.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    acompanhamento.documentos = [this, legendaAtual](qint64 documentos) {
        Pnlaguarde->setText(*legendaAtual + QStringLiteral(" — ")
                            + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(documentos)
                            + QStringLiteral(" documentos"));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const troca::ResultadoRecepcao r = troca::recebePeloOperador(Module1::banco(), arquivo, impressao::Printer(),
                                                                 acompanhamento, [] { QApplication::beep(); });
    // Only non-empty values replace the module's globals, so a reception that returns no name
    // keeps the name already held.
    if (!r.codigo.isEmpty())
        Module1::OrgaoCorrente.CodigoOrgao = r.codigo;
    if (!r.nome.isEmpty())
        Module1::NomeOrgaoRecebido = r.nome;
    Pnlaguarde->hide();
    // Restores the saved states after the panel is hidden, undoing the disabling done before the
    // reception.
    for (int i = 0; i < controles.size(); ++i)
        controles[i]->setEnabled(ligados[i]);
    File1->setFocus();
}
