#include "SeletorPasta.h"

#include "Mensagens.h"
#include "Portugues.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStorageInfo>
#include <QTreeView>

bool unidadeDeDisquete(const QString &nome)
{
    return nome.trimmed().toLower().startsWith(QLatin1Char('a'));
}

SeletorPasta::SeletorPasta(QComboBox *unidades, QTreeView *pastas, QObject *parent)
    : QObject(parent), unidades_(unidades), pastas_(pastas), modelo_(new QFileSystemModel(this)),
      nomes_(new portugues::ModeloArquivos(1, this))
{
    modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    modelo_->setRootPath(QDir::rootPath());
    // The list shows folder names only: a screen reader finds no other column either.
    nomes_->setSourceModel(modelo_);
    pastas_->setModel(nomes_);
    pastas_->header()->hide();

    QStringList raizes{QDir::rootPath()};
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        const QString raiz = v.rootPath();
        if (!v.isValid() || !v.isReady() || raizes.contains(raiz))
            continue;
        const QByteArray tipo = v.fileSystemType();
        // Only places where a user keeps files: skip the system's own pseudo file systems.
        if (tipo == "proc" || tipo == "sysfs" || tipo == "tmpfs" || tipo == "devtmpfs" || tipo == "overlay"
            || tipo.startsWith("cgroup") || raiz.startsWith(QLatin1String("/proc"))
            || raiz.startsWith(QLatin1String("/sys")) || raiz.startsWith(QLatin1String("/dev"))
            || raiz.startsWith(QLatin1String("/run")) || raiz.startsWith(QLatin1String("/snap")))
            continue;
        raizes << raiz;
    }
    connect(pastas_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { emit pastaEscolhida(pasta()); });
    unidades_->addItems(raizes);
    unidades_->setCurrentIndex(0);
    definePasta(QDir::homePath());
    connect(unidades_, &QComboBox::currentIndexChanged, this, &SeletorPasta::unidadeEscolhida);
}

void SeletorPasta::unidadeEscolhida(int indice)
{
    if (indice < 0)
        return;
    if (recusada_(unidades_->itemText(indice))) {
        msg::MsgBox(mensagemRecusa_);
        const QSignalBlocker bloqueio(unidades_);
        unidades_->setCurrentIndex(0);
        indice = 0;
    }
    const QString raiz = unidades_->itemText(indice);
    definePasta(indice == 0 ? QDir::homePath() : raiz);
}

void SeletorPasta::defineRecusa(std::function<bool(const QString &)> recusada, const QString &mensagem)
{
    recusada_ = std::move(recusada);
    mensagemRecusa_ = mensagem;
}

void SeletorPasta::voltaAPrimeiraUnidade()
{
    const QSignalBlocker bloqueio(unidades_);
    unidades_->setCurrentIndex(0);
    definePasta(QDir::homePath());
}

QString SeletorPasta::pasta() const
{
    const QModelIndex i = nomes_->mapToSource(pastas_->currentIndex());
    return i.isValid() ? modelo_->filePath(i) : QString();
}

void SeletorPasta::definePasta(const QString &caminho)
{
    const QModelIndex i = nomes_->mapFromSource(modelo_->index(QDir(caminho).absolutePath()));
    pastas_->setCurrentIndex(i);
    pastas_->expand(i);
    pastas_->scrollTo(i);
}

QString SeletorPasta::unidade() const
{
    return unidades_->currentText();
}
