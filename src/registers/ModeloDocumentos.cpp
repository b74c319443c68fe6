/*
 * A table model over the documents (ItensContrato) of one body and one launch, read from the
 * database only as the view needs them. ids_ holds row identities (the rowid in SQLCipher,
 * NumeroItem in PostgreSQL) in the current order. leProximos() fills it page by page by resuming
 * after the last row read. lidas_ caches full rows, read in blocks of Bloco around the row being
 * drawn. carrega() must be called before any other call that reads, and sort() restarts the paging
 * in the new order. adiciona, substitui and remove keep ids_, listados_ and lidas_ in step with
 * edits, and contaAntes() gives a row's position so linhaDoId() can read down to it.
 */
#include "ModeloDocumentos.h"

#include "common/RegrasEntrada.h"
#include "store/Banco.h"
#include "store/Esquema.h"
#include "store/Valores.h"

#include <QHash>

#include <algorithm>

// The text is trimmed first. Exactly 11 characters is read as a CPF and more as a CNPJ; a shorter
// text or one that fails its check gives an empty cell.
QString cnpjCpfParaLista(const QString &guardado)
{
    // This exact stored text is compared before trimming and formatted directly, without passing
    // through the checks below.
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
    // Whether the amount is null is kept apart from the amount itself; texto() shows a null amount
    // as zero.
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
// year-month-day) and amounts by their value. A text with an index of its own is sorted by
// its stored key of order, byte by byte; the others by the collation.
struct Ordenacao {
    QString coluna;
    bool texto;
    // For example, Fornecedor gives "Fornecedor COLLATE PTBR", while ValorDocumento is used as it
    // stands.
    QString expressao() const { return coluna + (texto ? QStringLiteral(" COLLATE PTBR") : QString()); }
};

Ordenacao ordenacaoDaColuna(int coluna);

// When chaves is true, a text column that has an order key is replaced by that key column and
// sorted without a collation.
Ordenacao ordenacao(int coluna, bool chaves)
{
    Ordenacao o = ordenacaoDaColuna(coluna);
    if (chaves)
        for (const store::ColunaDeOrdem &c : store::colunasDeOrdem())
            if (c.texto == o.coluna)
                return {c.chave, false};
    return o;
}

Ordenacao ordenacaoDaColuna(int coluna)
{
    switch (coluna) {
    case ModeloDocumentos::TipoProcesso:
        return {"TipoProcesso", true};
    case ModeloDocumentos::NumeroProcesso:
        return {"NumeroProcesso", true};
    case ModeloDocumentos::Fornecedor:
        return {"Fornecedor", true};
    case ModeloDocumentos::CnpjCpf:
        return {"CnpjCpf", false};
    case ModeloDocumentos::TipoDocumento:
        return {"TipoDocumento", true};
    case ModeloDocumentos::NumeroDocumento:
        return {"NumeroDocumento", true};
    case ModeloDocumentos::Valor:
        return {"ValorDocumento", false};
    case ModeloDocumentos::DataDocumento:
        return {"DataDocumento", false};
    case ModeloDocumentos::DataPagamento:
        return {"DataPagamento", false};
    case ModeloDocumentos::Pagamento:
        return {"Pagamento", true};
    case ModeloDocumentos::NumeroParcelas:
        return {"NumeroParcela", true};
    case ModeloDocumentos::ParcelaUnica:
        return {"ParcelaUnica", true};
    case ModeloDocumentos::Ordenador:
        return {"Ordenador", true};
    case ModeloDocumentos::DataPublicacao:
        return {"DataPublicacaoJustificativa", false};
    default:
        // DtVenc and any column not listed sort by DataVencimento.
        return {"DataVencimento", false};
    }
}

constexpr int Bloco = 128;   // documents read from the database at a time

} // namespace

void ModeloDocumentos::recomeca(int coluna, Qt::SortOrder ordem)
{
    // DataVencimento and DtVenc sort by the same column; both are stored as DtVenc.
    colunaOrdem_ = coluna == DataVencimento ? DtVenc : coluna;
    ordem_ = ordem;
    ids_.clear();
    listados_.clear();
    trecho_ = 0;
    temUltimo_ = false;
    ultimoValor_.clear();
    ultimoId_ = 0;
    fim_ = false;
    // The first page is read at once, so the model has rows as soon as its reset ends.
    ids_ = leProximos(Passo);
}

// Reads up to quantos identities in two stretches: in ascending order stretch 0 holds the NULL
// values and stretch 1 the others, and descending order swaps them. Each query resumes after the
// last row read. For example, ascending with quantos 5 and 3 NULLs: stretch 0 returns 3, which is
// fewer than 5, so the method moves to stretch 1 and asks for 2 more. It ends only when stretch 1
// also returns fewer rows than asked.
QVector<qint64> ModeloDocumentos::leProximos(int quantos)
{
    QVector<qint64> novos;
    const Ordenacao o = ordenacao(colunaOrdem_, chaves_);
    const bool crescente = ordem_ == Qt::AscendingOrder;
    const QString sentido = crescente ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    const QString depois = crescente ? QStringLiteral(" > ") : QStringLiteral(" < ");
    while (quantos > 0 && !fim_) {
        // Empty values first in ascending order, last in descending.
        const bool nulos = (trecho_ == 0) == crescente;
        QString sql = QStringLiteral("SELECT %3 AS Id, %1 AS Valor FROM ItensContrato WHERE CodigoOrgao = ? "
                                     "AND NumeroLancamento = ? AND %1 IS %2NULL")
                          .arg(o.coluna, nulos ? QString() : QStringLiteral("NOT "), id_);
        QVariantList parametros{codigoOrgao_, numeroLancamento_};
        if (temUltimo_) {
            if (nulos) {
                // Among NULLs only the identity sets the order, so paging resumes on the identity
                // alone.
                sql += QStringLiteral(" AND ") + id_ + depois + QStringLiteral("?");
                parametros << ultimoId_;
            } else {
                // The row-value comparison matches ORDER BY value, identity, so rows with equal
                // values resume by identity and none is skipped or repeated between pages.
                sql += QStringLiteral(" AND (") + o.expressao() + QStringLiteral(", ") + id_ + QStringLiteral(")") + depois
                       + QStringLiteral("(?, ?)");
                parametros << ultimoValor_ << ultimoId_;
            }
        }
        sql += nulos ? QStringLiteral(" ORDER BY ") + id_ + sentido
                     : QStringLiteral(" ORDER BY ") + o.expressao() + sentido + QStringLiteral(", ") + id_ + sentido;
        sql += QStringLiteral(" LIMIT ?");
        parametros << quantos;
        int lidos = 0;
        // Each callback receives one record, read at index 0. The last one read becomes the point
        // to resume from, even when it was already listed.
        banco_->percorre(sql, parametros, [&](const store::Registros &r) {
            ++lidos;
            ultimoId_ = r.inteiro(0, QStringLiteral("Id"));
            ultimoValor_ = r.valor(0, QStringLiteral("Valor"));
            temUltimo_ = true;
            // A document altered to a later value than where it stood is listed once.
            if (!listados_.contains(ultimoId_)) {
                listados_.insert(ultimoId_);
                novos.push_back(ultimoId_);
            }
        });
        // Fewer rows than asked means this stretch is used up. lidos also counts duplicates, so
        // the rows returned can be fewer than requested.
        if (lidos < quantos) {
            if (trecho_ == 0) {
                trecho_ = 1;
                temUltimo_ = false;
            } else {
                fim_ = true;
            }
        }
        quantos -= lidos;
    }
    return novos;
}

void ModeloDocumentos::mostra(const QVector<qint64> &novos)
{
    if (novos.isEmpty())
        return;
    // Rows are only appended at the end. An empty batch returns earlier, since an insert range
    // whose last row comes before its first would be invalid.
    beginInsertRows({}, int(ids_.size()), int(ids_.size() + novos.size()) - 1);
    ids_ += novos;
    endInsertRows();
}

// Counts the rows that come before id in the current order, which is its row index once the list
// has been read down to it. It returns -1 when id is not a document of this body and launch.
qint64 ModeloDocumentos::contaAntes(qint64 id)
{
    const Ordenacao o = ordenacao(colunaOrdem_, chaves_);
    const QString &coluna = o.coluna;
    // Reads the row's sort value, which is the order key column when ordenacao chose one.
    const auto chave = banco_->consulta(QStringLiteral("SELECT %1 AS Valor FROM ItensContrato WHERE CodigoOrgao = ? "
                                                       "AND NumeroLancamento = ? AND %2 = ?")
                                            .arg(coluna, id_),
                                        {codigoOrgao_, numeroLancamento_, id});
    if (chave.vazio())
        return -1;
    const QVariant valor = chave.valor(0, QStringLiteral("Valor"));
    const bool crescente = ordem_ == Qt::AscendingOrder;
    const QString base = QStringLiteral("SELECT COUNT(*) FROM ItensContrato WHERE CodigoOrgao = ? AND NumeroLancamento = ? AND ");
    auto conta = [&](const QString &condicao, QVariantList mais) {
        QVariantList parametros{codigoOrgao_, numeroLancamento_};
        parametros += mais;
        return banco_->inteiros(base + condicao, parametros).value(0);
    };
    const QString nulos = coluna + QStringLiteral(" IS NULL"), preenchidos = coluna + QStringLiteral(" IS NOT NULL");
    const QString par = QStringLiteral(" AND (") + o.expressao() + QStringLiteral(", ") + id_ + QStringLiteral(")");
    // Ascending: a NULL row follows the NULLs with a smaller identity, and a filled row follows
    // every NULL plus the filled rows with a smaller (value, identity). Descending: a NULL row
    // follows every filled row plus the NULLs with a larger identity. For example, ascending with
    // 2 NULLs, a row (10, 5) and another (10, 3): 2 + 1 = 3, so the row sits at index 3.
    if (crescente)
        return valor.isNull() ? conta(nulos + QStringLiteral(" AND ") + id_ + QStringLiteral(" < ?"), {id})
                              : conta(nulos, {}) + conta(preenchidos + par + QStringLiteral(" < (?, ?)"), {valor, id});
    return valor.isNull() ? conta(preenchidos, {}) + conta(nulos + QStringLiteral(" AND ") + id_ + QStringLiteral(" > ?"), {id})
                          : conta(preenchidos + par + QStringLiteral(" > (?, ?)"), {valor, id});
}

void ModeloDocumentos::carrega(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao)
{
    beginResetModel();
    banco_ = &banco;
    // chaves_ decides, for every query of this model, whether text columns sort by their order
    // keys.
    chaves_ = store::chavesCompletas(banco);
    // A row's identity in the list: its rowid in the SQLCipher file (the order it was stored
    // in, which the indexes hold), its own number on a server.
    id_ = banco.motor() == store::Banco::Motor::PostgreSQL ? QStringLiteral("NumeroItem") : QStringLiteral("rowid");
    numeroLancamento_ = numeroLancamento;
    codigoOrgao_ = codigoOrgao;
    // lidas_ is cleared only here, not in recomeca(), because a row's contents do not depend on
    // the order.
    lidas_.clear();
    try {
        recomeca(DtVenc, Qt::AscendingOrder);
    } catch (...) {
        ids_.clear();
        fim_ = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

void ModeloDocumentos::fetchMore(const QModelIndex &pai)
{
    // The table is flat, so only the invisible root has more rows to fetch; nothing is read before
    // carrega().
    if (!pai.isValid() && banco_)
        mostra(leProximos(Passo));
}

void ModeloDocumentos::garanteLinha(int linha)
{
    // A page beyond it too, so that rows follow it in the view.
    if (linha >= ids_.size() && !fim_ && banco_)
        mostra(leProximos(linha + 1 - int(ids_.size()) + Passo));
}

int ModeloDocumentos::linhaDoId(qint64 id)
{
    if (!banco_)
        return -1;
    // An identity already listed is found directly. Otherwise its position is counted and the list
    // is read down to it, and indexOf still returns -1 if it never arrives.
    if (!listados_.contains(id)) {
        const qint64 antes = contaAntes(id);
        if (antes < 0)
            return -1;
        garanteLinha(int(antes));
    }
    return int(ids_.indexOf(id));
}

const LinhaDocumento &ModeloDocumentos::linha(int i) const
{
    if (const LinhaDocumento *lida = lidas_.object(ids_.at(i)))
        return *lida;
    // The block around the row: the rows next to it are the next to be drawn.
    const int inicio = std::max(0, i - Bloco / 2);
    const int fim = std::min<int>(int(ids_.size()), inicio + Bloco);
    QString lista;
    QVariantList parametros{codigoOrgao_, numeroLancamento_};
    for (int j = inicio; j < fim; ++j) {
        // Rows already cached are skipped; row i itself is missing, so the IN list is never empty.
        if (lidas_.contains(ids_[j]))
            continue;
        lista += lista.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        parametros << ids_[j];
    }
    banco_->percorre(QStringLiteral("SELECT %2 AS Id, * FROM ItensContrato WHERE CodigoOrgao = ? AND NumeroLancamento = ? "
                                    "AND %2 IN (%1)")
                         .arg(lista, id_),
                     parametros,
                     [&](const store::Registros &r) {
                         lidas_.insert(r.inteiro(0, QStringLiteral("Id")), new LinhaDocumento(LinhaDocumento::de(r, 0)));
                     });
    if (const LinhaDocumento *lida = lidas_.object(ids_.at(i)))
        return *lida;
    // Gone from the database meanwhile (another copy of the program deleted it).
    static const LinhaDocumento vazia;
    return vazia;
}

// Returns a copy, which stays valid whatever later happens to the cache.
LinhaDocumento ModeloDocumentos::documento(int i) const
{
    return linha(i);
}

qint64 ModeloDocumentos::idDoItem(qint64 numeroItem) const
{
    if (!banco_)
        return -1;
    const auto achado = banco_->inteiros(QStringLiteral("SELECT %1 FROM ItensContrato WHERE CodigoOrgao = ? "
                                                        "AND NumeroLancamento = ? AND NumeroItem = ?")
                                             .arg(id_),
                                         {codigoOrgao_, numeroLancamento_, numeroItem});
    // Returns -1 when the document is not in the database for this body and launch.
    return achado.isEmpty() ? -1 : achado.front();
}

int ModeloDocumentos::adiciona(const LinhaDocumento &d)
{
    // The document must already be stored, because its identity and position come from the
    // database.
    const qint64 id = idDoItem(d.numeroItem);
    if (id < 0)
        return -1;
    // The row is cached before its position is counted, so drawing it needs no database read.
    lidas_.insert(id, new LinhaDocumento(d));
    const int posicao = int(contaAntes(id));
    // Beyond the rows read, it comes in its place when the list is read down to it.
    if (posicao < 0 || (posicao >= ids_.size() && !fim_))
        return -1;
    const int linha = std::min<int>(posicao, int(ids_.size()));
    beginInsertRows({}, linha, linha);
    ids_.insert(linha, id);
    listados_.insert(id);
    endInsertRows();
    return linha;
}

void ModeloDocumentos::substitui(int i, const LinhaDocumento &documento)
{
    // The row keeps its position even if its sort value changed; only its cached contents and
    // every column of its cells are refreshed.
    lidas_.insert(ids_.at(i), new LinhaDocumento(documento));
    emit dataChanged(index(i, 0), index(i, Colunas - 1));
}

void ModeloDocumentos::remove(int i)
{
    beginRemoveRows({}, i, i);
    lidas_.remove(ids_.at(i));
    listados_.remove(ids_.at(i));
    ids_.removeAt(i);
    endRemoveRows();
    // When the last row read is removed, the next page is fetched, so the view does not show an
    // empty list while documents remain.
    if (ids_.isEmpty())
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
        // A null amount is shown as zero.
        return store::textoDeCentavos(d.valorNulo ? 0 : d.valor);
    case DataDocumento:
        return textoDeData(d.dataDocumento);
    case DataVencimento:
        return textoDeData(d.dataVencimento);
    case DataPagamento:
        return textoDeData(d.dataPagamento);
    case Pagamento:
        return d.pagamento;
    case NumeroParcelas:
        return d.numeroParcela;
    case ParcelaUnica:
        return d.parcelaUnica;
    case Ordenador:
        return d.ordenador;
    case DataPublicacao:
        return textoDeData(d.dataPublicacao);
    case DtVenc:
        // Formatted as eight digits (year, month, day), so text order matches date order; an
        // invalid date gives an empty cell.
        return d.dataVencimento.isValid() ? d.dataVencimento.toString(QStringLiteral("yyyyMMdd")) : QString();
    default:
        return {};
    }
}

QString ModeloDocumentos::titulo(int coluna)
{
    // The titles follow the column numbers, so this table and the widths below must stay in the
    // order of the column constants; dtVenc has a width of 0.
    static const char *const titulos[] = {
        "Tipoprocesso",       "Nº do Processo",   "Fornecedor",        "CnpjCpf",           "Tipo de Documento",
        "Nº do Documento",    "Valor do Documento", "Data do Documento", "Data de Vencimento", "Data do Pagamento",
        "Pagamento",          "Nº de Parcelas",   "Parcela única",     "Codigo Ordenador",  "Data de Publicação DOE",
        "dtVenc"};
    // A column outside the range gets an empty title, and an empty width below.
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
    // Screen readers get the same text as the cell shows.
    if (papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole)
        return texto(indice.row(), indice.column());
    // Only the amount column is right-aligned; every other cell uses the view's default alignment.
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

// Sorting is done in the database by restarting the paging in the new order; before carrega()
// there is nothing to sort.
void ModeloDocumentos::sort(int coluna, Qt::SortOrder ordem)
{
    if (!banco_)
        return;
    beginResetModel();
    try {
        recomeca(coluna, ordem);
    } catch (...) {
        // The reset is closed before the error is rethrown, so views are not left inside an open
        // reset.
        endResetModel();
        throw;
    }
    endResetModel();
}
