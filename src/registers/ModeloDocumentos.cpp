#include "ModeloDocumentos.h"

#include "common/RegrasEntrada.h"
#include "store/Banco.h"
#include "store/Valores.h"

#include <QHash>

#include <algorithm>

namespace {

QString textoData(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

QString cnpjCpfParaLista(const QString &guardado)
{
    if (guardado == QLatin1String("99999999999999"))
        return QStringLiteral("99.999.999/9999-99");
    const QString t = guardado.trimmed();
    if (t.size() == 11)
        return cpfValido(t) ? formaCpf(t) : QString();
    if (t.size() > 11)
        return cnpjValido(t) ? formaCnpj(t) : QString();
    return {};
}

LinhaDocumento LinhaDocumento::de(const store::Registros &r, int i)
{
    LinhaDocumento d;
    d.numeroItem = r.inteiro(i, QStringLiteral("NumeroItem"));
    d.numeroLancamento = r.inteiro(i, QStringLiteral("NumeroLancamento"));
    d.codigoOrgao = r.inteiro(i, QStringLiteral("CodigoOrgao"));
    d.tipoProcesso = r.texto(i, QStringLiteral("TipoProcesso"));
    d.numeroProcesso = r.texto(i, QStringLiteral("NumeroProcesso"));
    d.fornecedor = r.texto(i, QStringLiteral("Fornecedor"));
    d.cnpjCpf = r.texto(i, QStringLiteral("CnpjCpf"));
    d.tipoDocumento = r.texto(i, QStringLiteral("TipoDocumento"));
    d.numeroDocumento = r.texto(i, QStringLiteral("NumeroDocumento"));
    d.valorNulo = r.nulo(i, QStringLiteral("ValorDocumento"));
    d.valor = r.inteiro(i, QStringLiteral("ValorDocumento"));
    d.dataDocumento = r.data(i, QStringLiteral("DataDocumento"));
    d.dataVencimento = r.data(i, QStringLiteral("DataVencimento"));
    d.dataPagamento = r.data(i, QStringLiteral("DataPagamento"));
    d.pagamento = r.texto(i, QStringLiteral("Pagamento"));
    d.numeroParcela = r.texto(i, QStringLiteral("NumeroParcela"));
    d.parcelaUnica = r.texto(i, QStringLiteral("ParcelaUnica"));
    d.ordenador = r.texto(i, QStringLiteral("Ordenador"));
    d.dataPublicacao = r.data(i, QStringLiteral("DataPublicacaoJustificativa"));
    return d;
}

namespace {

// What each column sorts by in the database: texts in the Brazilian order, dates (stored as
// year-month-day) and amounts by their value. An empty value comes first.
QString expressaoDeOrdem(int coluna)
{
    switch (coluna) {
    case ModeloDocumentos::TipoProcesso:
        return QStringLiteral("TipoProcesso COLLATE PTBR");
    case ModeloDocumentos::NumeroProcesso:
        return QStringLiteral("NumeroProcesso COLLATE PTBR");
    case ModeloDocumentos::Fornecedor:
        return QStringLiteral("Fornecedor COLLATE PTBR");
    case ModeloDocumentos::CnpjCpf:
        return QStringLiteral("CnpjCpf");
    case ModeloDocumentos::TipoDocumento:
        return QStringLiteral("TipoDocumento COLLATE PTBR");
    case ModeloDocumentos::NumeroDocumento:
        return QStringLiteral("NumeroDocumento COLLATE PTBR");
    case ModeloDocumentos::Valor:
        return QStringLiteral("ValorDocumento");
    case ModeloDocumentos::DataDocumento:
        return QStringLiteral("DataDocumento");
    case ModeloDocumentos::DataPagamento:
        return QStringLiteral("DataPagamento");
    case ModeloDocumentos::Pagamento:
        return QStringLiteral("Pagamento COLLATE PTBR");
    case ModeloDocumentos::NumeroParcelas:
        return QStringLiteral("NumeroParcela COLLATE PTBR");
    case ModeloDocumentos::ParcelaUnica:
        return QStringLiteral("ParcelaUnica COLLATE PTBR");
    case ModeloDocumentos::Ordenador:
        return QStringLiteral("Ordenador COLLATE PTBR");
    case ModeloDocumentos::DataPublicacao:
        return QStringLiteral("DataPublicacaoJustificativa");
    default:
        return QStringLiteral("DataVencimento");
    }
}

constexpr int Bloco = 128;   // documents read from the database at a time

} // namespace

QVector<qint64> ModeloDocumentos::ordem(int coluna, Qt::SortOrder sentido) const
{
    // Only rowids are read, from the index of the column: no document row is touched.
    const QString direcao = sentido == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QVector<qint64> ids;
    banco_->percorre(QStringLiteral("SELECT rowid AS Id FROM ItensContrato WHERE CodigoOrgao = ? AND NumeroLancamento = ? "
                                    "ORDER BY ")
                         + expressaoDeOrdem(coluna) + direcao + QStringLiteral(", rowid") + direcao,
                     {codigoOrgao_, numeroLancamento_}, [&](const store::Registros &r) { ids.push_back(r.inteiro(0, QStringLiteral("Id"))); });
    return ids;
}

void ModeloDocumentos::carrega(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao)
{
    beginResetModel();
    banco_ = &banco;
    numeroLancamento_ = numeroLancamento;
    codigoOrgao_ = codigoOrgao;
    colunaOrdem_ = -1;
    ordem_ = Qt::AscendingOrder;
    lidas_.clear();
    ids_.clear();
    mostradas_ = 0;
    try {
        ids_ = ordem(DataVencimento, Qt::AscendingOrder);
    } catch (...) {
        endResetModel();
        throw;
    }
    mostradas_ = std::min<int>(Passo, int(ids_.size()));
    endResetModel();
}

bool ModeloDocumentos::canFetchMore(const QModelIndex &pai) const
{
    return !pai.isValid() && mostradas_ < ids_.size();
}

void ModeloDocumentos::fetchMore(const QModelIndex &pai)
{
    if (!pai.isValid())
        mostraAte(std::min<int>(mostradas_ + Passo, int(ids_.size())));
}

void ModeloDocumentos::mostraAte(int linhas)
{
    if (linhas <= mostradas_)
        return;
    beginInsertRows({}, mostradas_, linhas - 1);
    mostradas_ = linhas;
    endInsertRows();
}

void ModeloDocumentos::garanteLinha(int linha)
{
    mostraAte(std::min<int>(int(ids_.size()), (linha / Passo + 1) * Passo));
}

const LinhaDocumento &ModeloDocumentos::linha(int i) const
{
    if (const LinhaDocumento *lida = lidas_.object(ids_.at(i)))
        return *lida;
    // The block around the row: the rows next to it are the next to be drawn.
    const int inicio = std::max(0, i - Bloco / 2);
    const int fim = std::min<int>(int(ids_.size()), inicio + Bloco);
    QString lista;
    QVariantList parametros;
    for (int j = inicio; j < fim; ++j) {
        if (lidas_.contains(ids_[j]))
            continue;
        lista += lista.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        parametros << ids_[j];
    }
    banco_->percorre(QStringLiteral("SELECT rowid AS Id, * FROM ItensContrato WHERE rowid IN (%1)").arg(lista), parametros,
                     [&](const store::Registros &r) {
                         lidas_.insert(r.inteiro(0, QStringLiteral("Id")), new LinhaDocumento(LinhaDocumento::de(r, 0)));
                     });
    if (const LinhaDocumento *lida = lidas_.object(ids_.at(i)))
        return *lida;
    // Gone from the database meanwhile (another copy of the program deleted it).
    static const LinhaDocumento vazia;
    return vazia;
}

LinhaDocumento ModeloDocumentos::documento(int i) const
{
    return linha(i);
}

int ModeloDocumentos::adiciona(const LinhaDocumento &d)
{
    const auto achado = banco_->consulta(QStringLiteral("SELECT rowid AS Id FROM ItensContrato WHERE CodigoOrgao = ? "
                                                        "AND NumeroLancamento = ? AND NumeroItem = ?"),
                                         {d.codigoOrgao, d.numeroLancamento, d.numeroItem});
    if (achado.vazio())
        return -1;
    const qint64 id = achado.inteiro(0, QStringLiteral("Id"));
    lidas_.insert(id, new LinhaDocumento(d));
    int posicao = int(ids_.size());
    if (colunaOrdem_ >= 0) {
        // Where the database's order puts it among the others.
        const QVector<qint64> nova = ordem(colunaOrdem_, ordem_);
        posicao = int(nova.indexOf(id));
        if (posicao < 0)
            posicao = int(ids_.size());
    }
    if (posicao < mostradas_ || mostradas_ == ids_.size()) {
        beginInsertRows({}, posicao, posicao);
        ids_.insert(posicao, id);
        ++mostradas_;
        endInsertRows();
    } else {
        ids_.insert(posicao, id);
    }
    return posicao;
}

void ModeloDocumentos::substitui(int i, const LinhaDocumento &documento)
{
    lidas_.insert(ids_.at(i), new LinhaDocumento(documento));
    emit dataChanged(index(i, 0), index(i, Colunas - 1));
}

void ModeloDocumentos::remove(int i)
{
    const bool mostrada = i < mostradas_;
    if (mostrada)
        beginRemoveRows({}, i, i);
    lidas_.remove(ids_.at(i));
    ids_.removeAt(i);
    if (mostrada) {
        --mostradas_;
        endRemoveRows();
    }
    if (mostradas_ == 0 && !ids_.isEmpty())
        fetchMore({});
}

QString ModeloDocumentos::texto(int i, int coluna) const
{
    const LinhaDocumento &d = linha(i);
    switch (coluna) {
    case TipoProcesso:
        return d.tipoProcesso;
    case NumeroProcesso:
        return d.numeroProcesso;
    case Fornecedor:
        return d.fornecedor;
    case CnpjCpf:
        return cnpjCpfParaLista(d.cnpjCpf);
    case TipoDocumento:
        return d.tipoDocumento;
    case NumeroDocumento:
        return d.numeroDocumento;
    case Valor:
        return store::textoDeCentavos(d.valorNulo ? 0 : d.valor);
    case DataDocumento:
        return textoData(d.dataDocumento);
    case DataVencimento:
        return textoData(d.dataVencimento);
    case DataPagamento:
        return textoData(d.dataPagamento);
    case Pagamento:
        return d.pagamento;
    case NumeroParcelas:
        return d.numeroParcela;
    case ParcelaUnica:
        return d.parcelaUnica;
    case Ordenador:
        return d.ordenador;
    case DataPublicacao:
        return textoData(d.dataPublicacao);
    case DtVenc:
        return d.dataVencimento.isValid() ? d.dataVencimento.toString(QStringLiteral("yyyyMMdd")) : QString();
    default:
        return {};
    }
}

QString ModeloDocumentos::titulo(int coluna)
{
    static const char *const titulos[] = {
        "Tipoprocesso",       "Nº do Processo",   "Fornecedor",        "CnpjCpf",           "Tipo de Documento",
        "Nº do Documento",    "Valor do Documento", "Data do Documento", "Data de Vencimento", "Data do Pagamento",
        "Pagamento",          "Nº de Parcelas",   "Parcela única",     "Codigo Ordenador",  "Data de Publicação DOE",
        "dtVenc"};
    return coluna >= 0 && coluna < Colunas ? QString::fromUtf8(titulos[coluna]) : QString();
}

int ModeloDocumentos::larguraTwips(int coluna)
{
    static const int larguras[] = {1000, 1500, 2500, 1500, 1500, 1500, 1500, 1200,
                                   1200, 1200, 800,  1000, 1000, 1000, 1500, 0};
    return coluna >= 0 && coluna < Colunas ? larguras[coluna] : 0;
}

QVariant ModeloDocumentos::data(const QModelIndex &indice, int papel) const
{
    if (!indice.isValid())
        return {};
    if (papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole)
        return texto(indice.row(), indice.column());
    if (papel == Qt::TextAlignmentRole && indice.column() == Valor)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ModeloDocumentos::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole)
        return titulo(secao);
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

void ModeloDocumentos::sort(int coluna, Qt::SortOrder ordem)
{
    if (!banco_)
        return;
    const int chave = coluna == DataVencimento ? DtVenc : coluna;
    const QVector<qint64> nova = this->ordem(chave, ordem);
    colunaOrdem_ = chave;
    ordem_ = ordem;
    if (nova.size() != ids_.size()) {
        // Another copy of the program added or deleted documents meanwhile: read the list anew.
        beginResetModel();
        ids_ = nova;
        mostradas_ = std::min<int>(Passo, int(ids_.size()));
        endResetModel();
        return;
    }
    QHash<qint64, int> posicao;
    posicao.reserve(nova.size());
    for (int i = 0; i < nova.size(); ++i)
        posicao.insert(nova[i], i);
    // Rows kept by the view (the selected one) go where the new order puts them: the view is
    // first given rows down to there, as many in either order.
    int precisa = mostradas_;
    for (const QModelIndex &i : persistentIndexList())
        precisa = std::max(precisa, posicao.value(ids_.at(i.row()), -1) + 1);
    mostraAte(std::min<int>(int(ids_.size()), precisa));
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList antes = persistentIndexList();
    QModelIndexList depois;
    for (const QModelIndex &i : antes) {
        const int nova = posicao.value(ids_.at(i.row()), -1);
        depois << (nova >= 0 && nova < mostradas_ ? index(nova, i.column()) : QModelIndex());
    }
    ids_ = nova;
    changePersistentIndexList(antes, depois);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
