#pragma once
// The drive list and folder list of the backup, restore, send, import and reception windows:
// drives are the machine's mounted volumes, folders those of the chosen drive.
//
// The folder chosen is the one the list shows highlighted, and it stays chosen while the
// folder model loads in the background: a listing of a parent that began before the folder
// existed drops it from the model for a moment, and the highlight would fall on a sibling.
// The chooser puts it back; a folder really gone gives way to its nearest existing parent,
// never to a sibling whose files the window would then offer.
#include <QModelIndex>
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QFileSystemWatcher;
class QTreeView;
namespace portugues {
class ModeloArquivos;
}

// The diskette drive is refused: a drive whose name begins with "a" (in lower case).
bool unidadeDeDisquete(const QString &nomeDaUnidade);

class SeletorPasta : public QObject {
    Q_OBJECT
public:
    // Fills `unidades` and drives `pastas`; starts on the first drive (the system's root) and
    // on the user's own folder.
    SeletorPasta(QComboBox *unidades, QTreeView *pastas, QObject *parent = nullptr);

    QString pasta() const;                 // the folder chosen
    void definePasta(const QString &caminho);
    QString unidade() const;               // the drive as the list names it
    // Drives the window refuses, with its message; by default the diskette drive.
    void defineRecusa(std::function<bool(const QString &unidade)> recusada, const QString &mensagem);
    bool unidadeRecusada() const { return recusada_(unidade()); }
    void voltaAPrimeiraUnidade();          // back to the first drive and its folder

signals:
    // Another folder was chosen (empty when none is).
    void pastaEscolhida(const QString &caminho);
    // Files came into or left the folder chosen: a window listing them lists them again.
    void arquivosMudaram(const QString &caminho);

private:
    void unidadeEscolhida(int indice);
    void atualMudou();
    void pastasSaindo(const QModelIndex &pai, int primeira, int ultima);
    void retoma();
    void vigia(const QString &caminho);
    QComboBox *unidades_;
    QTreeView *pastas_;
    QFileSystemModel *modelo_;
    portugues::ModeloArquivos *nomes_;   // what the list shows
    QFileSystemWatcher *vigia_;
    QString escolhida_;                  // the folder chosen, as the windows were told
    bool removendo_ = false;             // the chosen folder is leaving the model right now
    bool retomar_ = false;               // it left: retoma() chooses it (or its parent) again
    std::function<bool(const QString &)> recusada_ = unidadeDeDisquete;
    QString mensagemRecusa_ = QStringLiteral(
        "Diretório/Unidade para disquete (A:) não disponível, favor selecionar outro Diretório/Unidade.");
};
