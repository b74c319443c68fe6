/*
 * Puts Qt's texts and formats into Brazilian Portuguese. instala sets the default locale and
 * installs Qt's pt_BR translation plus a translator for the file-icon texts that translation
 * lacks. File dialogs are switched to Qt's own widget dialog, with a proxy model that writes sizes
 * and dates in the default locale, and their two lists get their labels. arquivoParaSalvar and
 * paginaParaSalvar return the chosen path, or empty when cancelled.
 */
#include "Portugues.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace portugues {

namespace {

// Texts of Qt's that its pt_BR translation leaves in English. Looked up after the program's
// own translations and before Qt's.
class TextosQtQueFaltam : public QTranslator {
public:
    QString translate(const char *contexto, const char *texto, const char *, int) const override
    {
        static const QHash<QByteArray, QString> textos{
            {"QAbstractFileIconProvider|Folder", QStringLiteral("Pasta")},
            {"QAbstractFileIconProvider|Drive", QStringLiteral("Unidade")},
            {"QAbstractFileIconProvider|Shortcut", QStringLiteral("Atalho")},
            {"QAbstractFileIconProvider|Alias", QStringLiteral("Atalho")},
            {"QAbstractFileIconProvider|Unknown", QStringLiteral("Desconhecido")},
            {"QAbstractFileIconProvider|%1 File", QStringLiteral("Arquivo %1")},
        };
        // The key is "context|text". An unknown pair gives an empty string, which Qt takes as no
        // translation and passes on to the next translator.
        return textos.value(QByteArray(contexto) + '|' + texto);
    }
    // This translator loads no file, so the base class would report it as empty.
    bool isEmpty() const override { return false; }
};

} // namespace

void instala()
{
    // Once, however often called.
    [[maybe_unused]] static const bool instalado = [] {
        const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        QLocale::setDefault(brasil);
        // Static because installTranslator does not take ownership, and the translator must
        // outlive every lookup. If loading fails Qt's texts stay in English, yet the missing ones
        // below are still installed.
        static QTranslator qt;
        if (qt.load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qt);
        // Looked up first: the texts Qt's translation lacks.
        static TextosQtQueFaltam faltam;
        QCoreApplication::installTranslator(&faltam);
        return true;
    }();
}

ModeloArquivos::ModeloArquivos(int colunas, QObject *parent) : QIdentityProxyModel(parent), colunas_(colunas) {}

int ModeloArquivos::columnCount(const QModelIndex &pai) const
{
    const int todas = QIdentityProxyModel::columnCount(pai);
    // Zero or less keeps every column; for example, 2 shows only the name and size columns.
    return colunas_ > 0 ? qMin(todas, colunas_) : todas;
}

QVariant ModeloArquivos::data(const QModelIndex &indice, int papel) const
{
    const auto *arquivos = qobject_cast<const QFileSystemModel *>(sourceModel());
    // Only the display text of a file-system source is reformatted; other roles and other source
    // models pass through unchanged.
    if (!arquivos || papel != Qt::DisplayRole || !indice.isValid())
        return QIdentityProxyModel::data(indice, papel);
    // An identity proxy keeps column numbers, so the columns are read on the source index.
    const QModelIndex origem = mapToSource(indice);
    switch (origem.column()) {
    case 1:   // size; folders have none
        return arquivos->isDir(origem) ? QString() : QLocale().formattedDataSize(arquivos->size(origem));
    case 3:   // date modified
        return QLocale().toString(arquivos->lastModified(origem), QLocale::ShortFormat);
    default:
        return QIdentityProxyModel::data(indice, papel);
    }
}

void prepara(QFileDialog &dialogo)
{
    // Proxy models and the named child labels exist only in Qt's own dialog, not in the native
    // one.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setProxyModel(new ModeloArquivos(0, &dialogo));
    // Wide enough for the dates to be read whole.
    dialogo.resize(qMax(dialogo.width(), 800), qMax(dialogo.height(), 460));
    // Qt's dialog leaves its two lists without their labels: a screen reader reads only the
    // item chosen.
    for (const auto &[rotulo, lista] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
        auto *r = dialogo.findChild<QLabel *>(QLatin1String(rotulo));
        auto *l = dialogo.findChild<QWidget *>(QLatin1String(lista));
        // The labels and lists are found by Qt's internal object names; a pair that is not found
        // is left as it is.
        if (r && l)
            r->setBuddy(l);
    }
}

QString arquivoParaSalvar(QWidget *dono, const QString &titulo, const QString &sugerido, const QString &filtro)
{
    QFileDialog dialogo(dono, titulo, sugerido, filtro);
    dialogo.setObjectName(QStringLiteral("dlgSalvar"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    prepara(dialogo);
    dialogo.selectFile(sugerido);
    // Cancelling, or accepting with nothing chosen, gives an empty path.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    return dialogo.selectedFiles().constFirst();
}

QString paginaParaSalvar(QWidget *dono, const QString &titulo, const QString &sugerido)
{
    QString caminho = arquivoParaSalvar(dono, titulo, sugerido, QStringLiteral("Página HTML (*.html)"));
    // For example, "relatorio" becomes "relatorio.html" while "a.HTM" stays as it is. An empty
    // path from a cancel gets nothing added.
    if (!caminho.isEmpty() && !caminho.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
        && !caminho.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
        caminho += QStringLiteral(".html");
    return caminho;
}

} // namespace portugues
