#include "SeletorPasta.h"

#include "Mensagens.h"
#include "Portugues.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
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
      nomes_(new portugues::ModeloArquivos(1, this)), vigia_(new QFileSystemWatcher(this))
{
    modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Before the list and its selection hear of a removal (slots run in the order they were
    // connected): the chooser must know the chosen folder is leaving before the selection
    // moves to a neighbour.
    connect(modelo_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &SeletorPasta::pastasSaindo);
    connect(modelo_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { removendo_ = !escolhida_.isEmpty(); });
    modelo_->setRootPath(QDir::rootPath());
    // The list shows folder names only: a screen reader finds no other column either.
    nomes_->setSourceModel(modelo_);
    pastas_->setModel(nomes_);
    // Once the list and its selection are done with the removal (their slots come first), the
    // chosen folder (or what is left of its path) is chosen again, unless the user or the
    // window chooses another before.
    auto removidas = [this] {
        if (!removendo_)
            return;
        removendo_ = false;
        retomar_ = true;
        QMetaObject::invokeMethod(this, &SeletorPasta::retoma, Qt::QueuedConnection);
    };
    connect(nomes_, &QAbstractItemModel::rowsRemoved, this, removidas);
    connect(nomes_, &QAbstractItemModel::modelReset, this, removidas);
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
    connect(pastas_->selectionModel(), &QItemSelectionModel::currentChanged, this, &SeletorPasta::atualMudou);
    connect(vigia_, &QFileSystemWatcher::directoryChanged, this, [this](const QString &caminho) {
        if (caminho == escolhida_ && !removendo_)
            emit arquivosMudaram(caminho);
    });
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
    return escolhida_;
}

void SeletorPasta::atualMudou()
{
    if (removendo_)
        return;   // the selection moving to a neighbour of a folder that leaves the model
    const QModelIndex i = nomes_->mapToSource(pastas_->currentIndex());
    const QString caminho = i.isValid() ? modelo_->filePath(i) : QString();
    if (caminho == escolhida_)
        return;
    retomar_ = false;
    escolhida_ = caminho;
    vigia(caminho);
    emit pastaEscolhida(caminho);
}

void SeletorPasta::pastasSaindo(const QModelIndex &pai, int primeira, int ultima)
{
    if (escolhida_.isEmpty() || removendo_)
        return;
    for (int linha = primeira; linha <= ultima; ++linha) {
        const QString saindo = modelo_->filePath(modelo_->index(linha, 0, pai));
        const bool atinge = escolhida_ == saindo
            || escolhida_.startsWith(saindo.endsWith(QLatin1Char('/')) ? saindo : saindo + QLatin1Char('/'));
        if (atinge) {
            removendo_ = true;   // the selection is about to move to a neighbour
            return;
        }
    }
}

void SeletorPasta::retoma()
{
    if (!retomar_)
        return;
    retomar_ = false;
    QString alvo = escolhida_;
    while (!QFileInfo(alvo).isDir()) {
        const QString acima = QFileInfo(alvo).path();
        if (acima == alvo)
            break;
        alvo = acima;
    }
    // The same folder, back in the model, keeps the windows' lists as they are; a parent is a
    // new choice, announced as any other.
    definePasta(alvo);
}

void SeletorPasta::vigia(const QString &caminho)
{
    if (!vigia_->directories().isEmpty())
        vigia_->removePaths(vigia_->directories());
    if (!caminho.isEmpty())
        vigia_->addPath(caminho);
}

void SeletorPasta::definePasta(const QString &caminho)
{
    const QModelIndex i = nomes_->mapFromSource(modelo_->index(QDir(caminho).absolutePath()));
    pastas_->setCurrentIndex(i);
    pastas_->expand(i);
    pastas_->scrollTo(i);
    // The list may already stand on it (where a removal moved it): the choice is made all the same.
    atualMudou();
}

QString SeletorPasta::unidade() const
{
    return unidades_->currentText();
}
