#pragma once
// The drive list and folder list of the backup, restore and send windows: drives are the
// machine's mounted volumes, folders those of the chosen drive.
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QFileSystemModel;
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
    void pastaEscolhida(const QString &caminho);

private:
    void unidadeEscolhida(int indice);
    QComboBox *unidades_;
    QTreeView *pastas_;
    QFileSystemModel *modelo_;
    portugues::ModeloArquivos *nomes_;   // what the list shows
    int anterior_ = 0;
    std::function<bool(const QString &)> recusada_ = unidadeDeDisquete;
    QString mensagemRecusa_ = QStringLiteral(
        "Diretório/Unidade para disquete (A:) não disponível, favor selecionar outro Diretório/Unidade.");
};
