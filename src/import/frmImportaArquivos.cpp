/*
 * Window that picks a drive, folder and .txt file, checks the chosen file and, on request, writes
 * it into the database. SeletorPasta drives the drive box and folder tree and tells the window
 * when the folder or its files change, and listaArquivos refills the list. verificar calls
 * verificaArquivo with an Andamento progress box, shows the first failure's messages, the warnings
 * and the success box, and asks planeja for a summary. Only on a yes does GravarImportacao call
 * grava, passing the encoding and digest the check produced.
 */
#include "frmImportaArquivos.h"

#include "Gravacao.h"
#include "Verificacao.h"

#include "common/Documentos.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/SeletorPasta.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeView>

using msg::Botoes;
using msg::Icone;
using msg::Resposta;

namespace {

// Maps the check's icon to the message box's icon; Nenhum and any other value give no icon.
Icone icone(importacao::Mensagem::Icone i)
{
    switch (i) {
    case importacao::Mensagem::Icone::Critico:
        return Icone::Critico;
    case importacao::Mensagem::Icone::Informacao:
        return Icone::Informacao;
    default:
        return Icone::Nenhum;
    }
}

// Long work shows how far it went and can be stopped; the window keeps answering.
class Andamento {
public:
    Andamento(QWidget *dono, const QString &texto)
        : dialogo_(janelaDeProgresso(QStringLiteral("Importação de Arquivos"), texto, 1000, dono))
    {
        dialogo_->setValue(0);
    }
    // Scales the position to the dialog's 0–1000 range: 512 bytes of 2048 gives 250; an empty file
    // stays at 0. Processing events lets the Cancel button be pressed, and a false return stops
    // the caller.
    bool operator()(qint64 lidos, qint64 total)
    {
        dialogo_->setValue(total > 0 ? int(lidos * 1000 / total) : 0);
        QApplication::processEvents();
        return !dialogo_->wasCanceled();
    }
    // Closing the dialog in the destructor ends the progress display when the try block is left,
    // even by an exception.
    ~Andamento() { dialogo_->reset(); }

private:
    // Holding a unique_ptr makes Andamento non-copyable, which is why callers pass it as std::ref
    // to the std::function parameters.
    std::unique_ptr<QProgressDialog> dialogo_;
};

} // namespace

frmImportaArquivos::frmImportaArquivos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmImportaArquivos"));
    setWindowTitle(QStringLiteral("Importação de Arquivos"));
    resize(twips(7120), twips(4695));

    drvDrive = new QComboBox;
    nomeia(drvDrive, "drvDrive", QStringLiteral("Unidade de Discos"));
    dirDiretorio = new QTreeView;
    nomeia(dirDiretorio, "dirDiretorio", QStringLiteral("Diretórios"));
    File1 = new QListWidget;
    nomeia(File1, "File1", QStringLiteral("Lista de Arquivos Txt"));
    auto botao = [](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto);
        // The accessible text is the caption without its '&' shortcut marker.
        nomeia(b, nome, QString(texto).remove(QLatin1Char('&')));
        b->setAutoDefault(true);   // Enter on the focused button presses it
        return b;
    };
    CmdOK = botao("CmdOK", QStringLiteral("&OK-Verificar"));
    CmdLayout = botao("CmdLayout", QStringLiteral("LAYOUT"));
    CmdCancelar = botao("CmdCancelar", QStringLiteral("&Cancelar"));
    CmdSair = botao("CmdSair", QStringLiteral("&Sair"));

    auto *grade = new QGridLayout(this);
    grade->addWidget(rotuloDe(QStringLiteral("&Unidade de Discos"), drvDrive), 0, 0);
    grade->addWidget(drvDrive, 1, 0);
    grade->addWidget(rotuloDe(QStringLiteral("&Diretórios"), dirDiretorio), 2, 0);
    grade->addWidget(dirDiretorio, 3, 0);
    // The file list's label spans rows 0–2 and sits at their bottom, level with the label over the
    // folder tree.
    grade->addWidget(rotuloDe(QStringLiteral("&Lista de Arquivos Txt"), File1), 0, 1, 3, 1, Qt::AlignBottom);
    grade->addWidget(File1, 3, 1);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {CmdOK, CmdLayout, CmdCancelar, CmdSair})
        botoes->addWidget(b);
    grade->addLayout(botoes, 4, 0, 1, 2);
    grade->setRowStretch(3, 1);

    // Stays disabled until listaArquivos finds at least one .txt file.
    CmdOK->setEnabled(false);
    seletor = new SeletorPasta(drvDrive, dirDiretorio, this);
    connect(seletor, &SeletorPasta::pastaEscolhida, this, &frmImportaArquivos::pastaEscolhida);
    // Files copied into or taken from the folder while the window is open: the list follows,
    // and the file the user had chosen stays chosen.
    connect(seletor, &SeletorPasta::arquivosMudaram, this, [this](const QString &pasta) {
        const QListWidgetItem *item = File1->currentItem();
        listaArquivos(pasta, item ? item->text() : QString());
    });
    // Fills the list for the folder SeletorPasta starts in, since no pastaEscolhida signal has
    // come for it yet.
    pastaEscolhida(seletor->pasta());

    // A drive that fails: one gone or in error goes back to the first drive; one not ready stays.
    connect(drvDrive, &QComboBox::currentIndexChanged, this, [this](int indice) {
        // Index 0 and -1, a cleared box, are not tested.
        if (indice <= 0)
            return;
        const QStorageInfo unidade(drvDrive->itemText(indice));
        if (!unidade.isValid() || !QFileInfo(unidade.rootPath()).isReadable()) {
            msg::MsgBox(QStringLiteral("Ocorreu um erro na unidade de disco !\n\nÉ possível que a unidade esteja "
                                       "defeituosa\nou que não tenha disquete inserido.\nVerifique e tente novamente."),
                        Botoes::Ok, Icone::Exclamacao, QStringLiteral("PRV - ERRO"));
            drvDrive->setCurrentIndex(0);
        } else if (!unidade.isReady()) {
            msg::MsgBox(QStringLiteral("Ocorreu um erro no disquete !\n\nVerifique se o disquete está formatado\nou "
                                       "se está inserido corretamente."),
                        Botoes::Ok, Icone::Exclamacao, QStringLiteral("PRV - ERRO"));
        }
    });
    connect(CmdOK, &QPushButton::clicked, this, &frmImportaArquivos::verificar);
    // Double-click or Enter on a file runs the check only when there is a file to check.
    connect(File1, &QListWidget::itemActivated, this, [this] {
        if (CmdOK->isEnabled())
            verificar();
    });
    connect(CmdLayout, &QPushButton::clicked, this, [] { documentos::abreDocumento(QStringLiteral("Import.doc")); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    connect(CmdSair, &QPushButton::clicked, this, [this] { fechaJanela(this); });

    // Shown each time the window is built, before it appears.
    msg::MsgBox(QStringLiteral("Atenção, referênte as informações já cadastradas: serão substituídas pelas "
                               "informações da Importação, quando for do mesmo Exercício e Semestre."));
}

void frmImportaArquivos::pastaEscolhida(const QString &pasta)
{
    listaArquivos(pasta, QString());
}

void frmImportaArquivos::listaArquivos(const QString &pasta, const QString &manter)
{
    File1->clear();
    // The ".Txt" files, the extension compared without regard to case; no folder, no files
    // (an empty path would be the program's working folder).
    QStringList nomes;
    if (!pasta.isEmpty())
        for (const QString &n : QDir(pasta).entryList(QDir::Files))
            if (n.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
                nomes << n;
    nomes.sort(Qt::CaseInsensitive);
    File1->addItems(nomes);
    // indexOf gives -1 when the kept name is gone, so qMax picks the first row; the match is
    // case-sensitive.
    if (File1->count() > 0)
        File1->setCurrentRow(qMax(0, int(nomes.indexOf(manter))));
    CmdOK->setEnabled(File1->count() > 0);
}

QString frmImportaArquivos::arquivoEscolhido() const
{
    const QListWidgetItem *item = File1->currentItem();
    return item ? QDir(seletor->pasta()).filePath(item->text()) : QString();
}

void frmImportaArquivos::verificar()
{
    // Empty when no file is selected.
    const QString arquivo = arquivoEscolhido();
    if (arquivo.isEmpty())
        return;
    importacao::Resultado r;
    try {
        Andamento andamento(this, QStringLiteral("Verificando o arquivo..."));
        r = importacao::verificaArquivo(arquivo, false, std::ref(andamento));
    } catch (const store::ErroBanco &e) {
        msg::MsgBox(QStringLiteral("Não foi possível ler o arquivo %1 (erro %2).").arg(arquivo).arg(e.numero()),
                    Botoes::Ok, Icone::Critico);
        return;
    }
    // A cancelled check returns silently, with no message.
    if (r.cancelado)
        return;
    if (!r.falhas.isEmpty()) {
        for (const auto &m : r.falhas.first().mensagens)
            msg::MsgBox(importacao::comQuebrasDeLinha(m.texto), Botoes::Ok, icone(m.icone), m.titulo);
        return;
    }
    // Two lines or fewer, with no failure, is an incomplete file rather than a success.
    if (!r.completo()) {
        msg::MsgBox(importacao::ArquivoIncompleto);
        return;
    }
    QApplication::beep();
    // Values the file may hold but that are odd: imported as written, and said first.
    if (!r.avisos.isEmpty()) {
        // At most 20 warnings go into the box; the rest are only counted, pointing to the command
        // line.
        constexpr int MaisAvisos = 20;
        QStringList linhas;
        for (int i = 0; i < r.avisos.size() && i < MaisAvisos; ++i)
            linhas << r.avisos.at(i).linhaDeAviso();
        if (r.avisos.size() > MaisAvisos)
            linhas << QStringLiteral("… e mais %1 aviso(s): pravel-cli verificar lista todos.").arg(r.avisos.size() - MaisAvisos);
        msg::MsgBox(QStringLiteral("O arquivo tem valores incomuns, que serão importados como estão escritos:\n\n")
                        + linhas.join(QLatin1Char('\n')),
                    Botoes::Ok, Icone::Exclamacao, QStringLiteral("Aviso"));
    }
    msg::MsgBox(importacao::ConcluidaComSucesso, Botoes::Ok, Icone::Informacao);
    // What the writing will do, in the box that asks for it.
    importacao::Contagem contagem;
    try {
        // The encoding found by the check is passed on, so the plan reads the file as the check
        // did.
        contagem = importacao::planeja(Module1::banco(), arquivo, r.codificacao);
    } catch (const store::ErroBanco &e) {
        msg::MsgBox(importacao::ErroGravacao{e.numero(), 0, e.texto()}.mensagem());
        return;
    }
    if (msg::MsgBox(contagem.texto() + QStringLiteral("\n\nDeseja efetuar a importação agora?"), Botoes::SimNao)
        == Resposta::Sim)
        GravarImportacao(arquivo, r.codificacao, r.resumo);
}

void frmImportaArquivos::GravarImportacao(const QString &arquivo, importacao::Codificacao codificacao,
                                          const QByteArray &resumo)
{
    try {
        Andamento andamento(this, QStringLiteral("Importando o arquivo..."));
        importacao::grava(Module1::banco(), arquivo, std::ref(andamento), codificacao, resumo);
    } catch (const importacao::ErroGravacao &e) {
        // All of the file or nothing: after a failure or a cancel the database is as before.
        if (e.numero == 0)
            msg::MsgBox(QStringLiteral("Importação cancelada: nada foi gravado."));
        else if (e.numero == store::erro::ValorRecusado)   // the check's own words
            msg::MsgBox(e.texto + QStringLiteral("\nNada foi gravado."), Botoes::Ok, Icone::Critico);
        else
            msg::MsgBox(e.mensagem());
        return;
    } catch (const store::ErroBanco &e) {
        // A database error is wrapped in an ErroGravacao with 0 as its second value, so both kinds
        // of failure show the same message format.
        msg::MsgBox(importacao::ErroGravacao{e.numero(), 0, e.texto()}.mensagem());
        return;
    }
    QApplication::beep();
    msg::MsgBox(QStringLiteral("Importação efetuada com sucesso!"), Botoes::Ok, Icone::Exclamacao);
}
