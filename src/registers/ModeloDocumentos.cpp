#include "ModeloDocumentos.h"

#include "common/RegrasEntrada.h"
#include "store/Banco.h"
#include "store/Ordem.h"
#include "store/Valores.h"

#include <QCollator>
#include <limits>

#include <algorithm>
#include <numeric>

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

void ModeloDocumentos::carrega(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao)
{
    beginResetModel();
    linhas_.clear();
    colunaOrdem_ = -1;
    banco.percorre(QStringLiteral("SELECT * FROM ItensContrato WHERE NumeroLancamento = ? AND CodigoOrgao = ? "
                                  "ORDER BY DataVencimento"),
                   {numeroLancamento, codigoOrgao},
                   [this](const store::Registros &r) { linhas_.push_back(LinhaDocumento::de(r, 0)); });
    endResetModel();
}

int ModeloDocumentos::adiciona(const LinhaDocumento &linha)
{
    const int fim = int(linhas_.size());
    beginInsertRows({}, fim, fim);
    linhas_.push_back(linha);
    endInsertRows();
    if (colunaOrdem_ < 0)
        return fim;
    const QPersistentModelIndex nova(index(fim, 0));
    ordena();
    return nova.row();
}

void ModeloDocumentos::substitui(int linha, const LinhaDocumento &documento)
{
    linhas_[linha] = documento;
    emit dataChanged(index(linha, 0), index(linha, Colunas - 1));
}

void ModeloDocumentos::remove(int linha)
{
    beginRemoveRows({}, linha, linha);
    linhas_.removeAt(linha);
    endRemoveRows();
}

QString ModeloDocumentos::texto(int i, int coluna) const
{
    const LinhaDocumento &d = linhas_.at(i);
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
    colunaOrdem_ = coluna == DataVencimento ? DtVenc : coluna;
    ordem_ = ordem;
    ordena();
}

namespace {

// What a column sorts by: dates and amounts by their value, text as a Brazilian reader expects.
QDate dataDaColuna(const LinhaDocumento &d, int coluna)
{
    switch (coluna) {
    case ModeloDocumentos::DataDocumento:
        return d.dataDocumento;
    case ModeloDocumentos::DataVencimento:
    case ModeloDocumentos::DtVenc:
        return d.dataVencimento;
    case ModeloDocumentos::DataPagamento:
        return d.dataPagamento;
    case ModeloDocumentos::DataPublicacao:
        return d.dataPublicacao;
    default:
        return {};
    }
}

bool colunaDeData(int coluna)
{
    return coluna == ModeloDocumentos::DataDocumento || coluna == ModeloDocumentos::DataVencimento
        || coluna == ModeloDocumentos::DtVenc || coluna == ModeloDocumentos::DataPagamento
        || coluna == ModeloDocumentos::DataPublicacao;
}

} // namespace

void ModeloDocumentos::ordena()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList antes = persistentIndexList();
    const int n = int(linhas_.size());
    QVector<int> ordem(n);
    std::iota(ordem.begin(), ordem.end(), 0);
    // An empty date or amount comes first, as an empty text would.
    auto ordenaPor = [&](auto menor) {
        std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) {
            return ordem_ == Qt::AscendingOrder ? menor(a, b) : menor(b, a);
        });
    };
    if (colunaDeData(colunaOrdem_)) {
        QVector<qint64> dias(n);
        for (int i = 0; i < n; ++i) {
            const QDate d = dataDaColuna(linhas_[i], colunaOrdem_);
            dias[i] = d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min();
        }
        ordenaPor([&](int a, int b) { return dias[a] < dias[b]; });
    } else if (colunaOrdem_ == Valor) {
        ordenaPor([&](int a, int b) {
            return (linhas_[a].valorNulo ? 0 : linhas_[a].valor) < (linhas_[b].valorNulo ? 0 : linhas_[b].valor);
        });
    } else {
        std::vector<QCollatorSortKey> chaves;
        chaves.reserve(n);
        for (int i = 0; i < n; ++i)
            chaves.push_back(store::colacao().sortKey(texto(i, colunaOrdem_)));
        ordenaPor([&](int a, int b) { return chaves[a].compare(chaves[b]) < 0; });
    }
    QVector<LinhaDocumento> novas;
    novas.reserve(n);
    QVector<int> novaPosicao(n);
    for (int i = 0; i < n; ++i) {
        novas.push_back(std::move(linhas_[ordem[i]]));
        novaPosicao[ordem[i]] = i;
    }
    linhas_ = std::move(novas);
    QModelIndexList depois;
    for (const QModelIndex &i : antes)
        depois << index(novaPosicao[i.row()], i.column());
    changePersistentIndexList(antes, depois);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
