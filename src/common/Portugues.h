#pragma once
// Brazilian Portuguese everywhere the program speaks: numbers and dates in QLocale's pt_BR
// form, Qt's own texts (file, print and message dialogs) translated, and file lists whose
// dates and sizes follow pt_BR whatever the machine's locale.
#include <QIdentityProxyModel>
#include <QString>

class QFileDialog;
class QWidget;

namespace portugues {

// Sets pt_BR as the default locale and installs Qt's translation with the texts it lacks.
// Once, after the application object exists; calling it again does nothing.
void instala();

// A file system model as the user reads it: the "Date Modified" and "Size" columns in the
// default locale (QFileSystemModel writes them in the machine's own), and only the first
// `colunas` columns (0 keeps them all), so that hidden columns are not read aloud either.
// An identity proxy: its indexes stay good while the folders load in the background, which a
// screen reader may ask about at any moment.
class ModeloArquivos : public QIdentityProxyModel {
public:
    explicit ModeloArquivos(int colunas = 0, QObject *parent = nullptr);
    int columnCount(const QModelIndex &pai = QModelIndex()) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;

private:
    int colunas_;
};

// Qt's own file dialog, set up in Portuguese: the model above, the views named.
void prepara(QFileDialog &dialogo);

// Asks where to write a file; empty when the user gives up. `sugerido` is a full path.
QString arquivoParaSalvar(QWidget *dono, const QString &titulo, const QString &sugerido, const QString &filtro);
// The same for an HTML page: named "….html" when the user left the extension out.
QString paginaParaSalvar(QWidget *dono, const QString &titulo, const QString &sugerido);

} // namespace portugues
