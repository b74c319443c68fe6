/*
 * Keeps one array of column rules per stored table and answers every question about a value from
 * it. A Coluna's position in its array is the column's stored position, so colunas(), the labels,
 * recusaDoValor, avisoDoValor and the SQL builders all index the same list. recusa decides whether
 * a value can be stored at all; aviso, asked only once recusa has passed, says whether it is odd.
 * confereLinha stops at the first refusal, while avisosDaLinha gathers every warning. The SQL
 * builders turn the same Tipo into CHECK conditions for the engine and for PostgreSQL, and into a
 * filter for rows without warnings.
 */
#include "RegrasValores.h"

#include "Regras.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <limits>

namespace regras {

namespace {

// Each kind picks one branch in recusa, aviso and the three SQL builders. A new kind needs a case
// in each of them, or aviso returns empty text for it and the SQL builders fall to their default
// branch.
enum class Tipo {
    Chave,       // a whole number from 1; odd above `limite`
    Centavos,    // a whole number or null; odd when negative, above MaiorValorDocumento or null
    Data,        // null or "yyyy-mm-dd", a real date; odd before 1901, or empty text
    Semestre,    // text; odd when not "1" or "2"
    Exercicio,   // text; odd when neither empty nor four digits
    Fonte,       // text; odd when not one of fontesDeRecurso()
    CnpjCpf,     // text; odd without 11 (CPF) or 14 (CNPJ) digits and their check digits
    Texto,       // text; odd beyond `limite` characters, or empty where `vazio` is false
};

// `limite` is read only for Chave (the largest value without a warning) and Texto (the most
// characters); the other kinds leave it 0. `vazio` is read only for Texto.
struct Coluna {
    const char *nome;
    Tipo tipo;
    const char *rotulo;      // as the user knows the field
    qint64 limite = 0;
    bool vazio = true;       // empty or null text is usual
};

using T = Tipo;

// Array order is the stored column order: confereLinha and colunas() take entry i here as column i
// of a row.
const Coluna ColunasOrgao[] = {
    {"CodigoOrgao", T::Chave, "Código do órgão", MaiorCodigoOrgao},
    {"NomeOrgao", T::Texto, "Nome do órgão", 255, false},
    {"UnidadeGestora", T::Texto, "Unidade gestora", 10},
};
const Coluna ColunasContrato[] = {
    {"NumeroLancamento", T::Chave, "Número do lançamento", MaiorNumero},
    {"CodigoOrgao", T::Chave, "Código do órgão", MaiorCodigoOrgao},
    {"NumeroContrato", T::Texto, "Nº contrato", 30},
    {"Exercicio", T::Exercicio, "Exercício"},
    {"Semestre", T::Semestre, "Semestre"},
    {"FonteRecurso", T::Fonte, "Fonte de recurso"},
};
// Amounts are stored as whole centavos and dates as ISO text or null; the justification's limit is
// MaiorJustificativa characters.
const Coluna ColunasItens[] = {
    {"NumeroItem", T::Chave, "Número do item", MaiorNumero},
    {"NumeroLancamento", T::Chave, "Número do lançamento", MaiorNumero},
    {"CodigoOrgao", T::Chave, "Código do órgão", MaiorCodigoOrgao},
    {"TipoProcesso", T::Texto, "Tipo de processo", 30},
    {"NumeroProcesso", T::Texto, "Nº do processo", 30},
    {"Fornecedor", T::Texto, "Fornecedor", 60},
    {"CnpjCpf", T::CnpjCpf, "CNPJ/CPF"},
    {"TipoDocumento", T::Texto, "Tipo de documento", 30},
    {"NumeroDocumento", T::Texto, "Nº do documento", 20},
    {"ValorDocumento", T::Centavos, "Valor do documento"},
    {"DataDocumento", T::Data, "Data do documento"},
    {"DataVencimento", T::Data, "Data de vencimento"},
    {"DataPagamento", T::Data, "Data de pagamento"},
    {"Pagamento", T::Texto, "Pagamento", 3},
    {"NumeroParcela", T::Texto, "Número de parcelas", 9},
    {"ParcelaUnica", T::Texto, "Parcela única", 7},
    {"Ordenador", T::Texto, "Ordenador", 30},
    {"DataPublicacaoJustificativa", T::Data, "Data de publicação da justificativa"},
    {"flagDataPublicacaoJustificativa", T::Texto, "Indicador de justificativa", 3},
    {"TextoJustificativa", T::Texto, "Justificativa", MaiorJustificativa},
};

// Returns the array together with its length, so that a table can never be paired with a different
// count.
template<std::size_t N>
constexpr std::pair<const Coluna *, int> lista(const Coluna (&c)[N])
{
    return {c, int(N)};
}

// ItensContrato, and any value outside the enum, fall through to the items list.
std::pair<const Coluna *, int> definicao(Tabela t)
{
    switch (t) {
    case Tabela::Orgao:
        return lista(ColunasOrgao);
    case Tabela::Contrato:
        return lista(ColunasContrato);
    case Tabela::ItensContrato:
        break;
    }
    return lista(ColunasItens);
}

// Precondition: 0 <= coluna < the table's column count. The overloads that take a name find the
// index through colunas() before they call here.
const Coluna &colunaDe(Tabela tabela, int coluna)
{
    const auto [definicoes, n] = definicao(tabela);
    Q_ASSERT(coluna >= 0 && coluna < n);
    return definicoes[coluna];
}

// Called only by colunas(), which builds the three lists once and keeps them.
QStringList nomes(Tabela t)
{
    const auto [c, n] = definicao(t);
    QStringList r;
    for (int i = 0; i < n; ++i)
        r << QString::fromLatin1(c[i].nome);
    return r;
}

// Only ASCII 0–9 count. An empty text passes, so callers test its size as well.
bool soDigitos(const QString &t)
{
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A value of the engine's whole-number type: text "12" or a real 12.0 is no key.
std::optional<qint64> inteiro(const QVariant &v)
{
    // Only the integer metatypes count. A ULongLong above the qint64 range is refused, because
    // toLongLong would turn it negative.
    const int tipo = v.typeId();
    if (v.isNull() || (tipo != QMetaType::LongLong && tipo != QMetaType::Int && tipo != QMetaType::UInt
                       && tipo != QMetaType::ULongLong))
        return std::nullopt;
    if (tipo == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return v.toLongLong();
}

// A QByteArray or a number is not text here, even when it would convert to one.
bool ehTexto(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// "yyyy-mm-dd" written exactly so (read by hand: this runs on every date of a large file).
QDate dataIso(const QString &t)
{
    // Demands length 10 and dashes at 4 and 7, so a one-digit month fails. QDate's constructor
    // then rejects an impossible day or month, and year 0, by giving an invalid date.
    if (t.size() != 10 || t.at(4) != u'-' || t.at(7) != u'-')
        return {};
    // Returns -1 at the first non-digit, which the caller turns into an invalid QDate; a sign or a
    // blank inside a field fails here.
    auto numero = [&](int de, int n) {
        int v = 0;
        for (int i = de; i < de + n; ++i) {
            const QChar c = t.at(i);
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c.unicode() - '0');
        }
        return v;
    };
    const int ano = numero(0, 4), mes = numero(5, 2), dia = numero(8, 2);
    return ano < 0 || mes < 0 || dia < 0 ? QDate() : QDate(ano, mes, dia);
}

// A key is refused when it is null, not of an integer metatype, or below 1. Other kinds accept
// null. Centavos needs an integer metatype; every remaining kind must be a QString without a NUL,
// and a Data text must be empty or a real ISO date. Limits and odd spellings are left to aviso.
QString recusa(const Coluna &c, const QVariant &v)
{
    if (c.tipo == T::Chave) {
        if (v.isNull())
            return QStringLiteral("valor nulo");
        const auto n = inteiro(v);
        if (!n)
            return QStringLiteral("não é um número inteiro");
        return *n >= 1 ? QString() : QStringLiteral("não é um número positivo");
    }
    // Null means "no value" in the store and passes for every kind but a key.
    if (v.isNull())
        return {};
    if (c.tipo == T::Centavos)
        return inteiro(v) ? QString() : QStringLiteral("não é um valor em centavos");
    if (!ehTexto(v))
        return QStringLiteral("não é um texto");
    const QString t = v.toString();
    // Tested for every kind of text, dates and CNPJ/CPF included, since condicaoSql leaves NUL
    // out.
    if (t.contains(QChar(0)))
        return QStringLiteral("contém o caractere nulo (NUL)");
    // An empty date text is stored; aviso then warns that it reads as no date.
    if (c.tipo == T::Data && !t.isEmpty() && !dataIso(t).isValid())
        return QStringLiteral("não é uma data aaaa-mm-dd válida");
    return {};
}

// Assumes recusa accepted v. toLongLong is exact because recusa demanded an integer metatype for
// keys and amounts, and every other kind is text or null. A null gives an empty t, so a null
// Semestre, Fonte or CNPJ/CPF draws the same warning as empty text.
QString aviso(const Coluna &c, const QVariant &v)
{
    const QString t = v.toString();
    switch (c.tipo) {
    case T::Chave:
        // Example: MaiorCodigoOrgao is 9999999999, so an órgão code of 10000000000 warns "acima de
        // 9999999999".
        return v.toLongLong() <= c.limite ? QString() : QStringLiteral("acima de %1").arg(c.limite);
    case T::Centavos:
        if (v.isNull())
            return QStringLiteral("sem valor");
        if (v.toLongLong() < 0)
            return QStringLiteral("valor negativo");
        return v.toLongLong() <= MaiorValorDocumento ? QString() : QStringLiteral("valor acima de 99.999.999.999,99");
    case T::Data:
        if (v.isNull())
            return {};
        if (t.isEmpty())
            return QStringLiteral("data vazia, lida como sem data");
        // dataIso gives a valid date here because recusa passed. A year of 1900 or earlier draws
        // the warning.
        return dataRecente(dataIso(t)) ? QString() : QStringLiteral("data anterior a 1901");
    case T::Semestre:
        return t == u"1" || t == u"2" ? QString() : QStringLiteral("semestre diferente de 1 e 2");
    case T::Exercicio:
        return t.isEmpty() || (t.size() == 4 && soDigitos(t)) ? QString() : QStringLiteral("exercício sem 4 dígitos");
    case T::Fonte:
        if (t.isEmpty())
            return QStringLiteral("fonte de recurso vazia");
        return fontesDeRecurso().contains(t) ? QString() : QStringLiteral("fonte de recurso desconhecida");
    case T::CnpjCpf:
        if (t.isEmpty())
            return QStringLiteral("CNPJ/CPF vazio");
        // The value must already be bare digits: a formatted "000.000.000-00" is warned about here
        // and is not refused.
        if (!soDigitos(t) || (t.size() != 11 && t.size() != 14))
            return QStringLiteral("não tem 11 ou 14 dígitos");
        // The fourteen-nines text is accepted as it is, without the check-digit test. Every other
        // text of 11 or 14 digits goes through cnpjCpfAceito.
        return t == u"99999999999999" || cnpjCpfAceito(t) ? QString() : QStringLiteral("dígitos verificadores errados");
    case T::Texto:
        if (t.isEmpty() && !c.vazio)
            return QStringLiteral("texto vazio");
        // The length is QString::size, in UTF-16 units: a character beyond the basic plane counts
        // as 2.
        return t.size() <= c.limite ? QString() : QStringLiteral("mais de %1 caracteres").arg(c.limite);
    }
    return {};
}

// Joins a text-type test with the condition, so a number stored in the column fails even where the
// condition alone would hold.
QString sqlDeTexto(const QString &nome, const QString &condicao)
{
    return QStringLiteral("typeof(%1) = 'text' AND %2").arg(nome, condicao);
}

} // namespace

// An invalid date gives false.
bool dataRecente(const QDate &data)
{
    return data.isValid() && data.year() > 1900;
}

const QStringList &fontesDeRecurso()
{
    // The exigibilidade window keeps the first 12 characters of its entry; the import keeps
    // the file's words; earlier versions sent the entry whole.
    static const QStringList fontes{QStringLiteral("VINCULADO"), QStringLiteral("NÃO VINCULAD"),
                                    QStringLiteral("NÃO VINCULADO"), QStringLiteral("NAO VINCULADO")};
    // This order is also the order of the IN list that condicaoSemAvisoSql writes.
    return fontes;
}

// Compares after trimming, composing accents and upper-casing, so a decomposed or lower-case
// spelling still maps. Example: " nao-vinculado " becomes "NAO-VINCULADO", which is in the list
// and returns "NÃO VINCULAD". "NAO VINCULADO" is not in the list and comes back unchanged.
QString normalizaFonte(const QString &fonte)
{
    QString t = fonte.trimmed().normalized(QString::NormalizationForm_C).toUpper();
    static const QStringList naoVinculado{QStringLiteral("NÃO VINCULADO"), QStringLiteral("NAO VINCULAD"),
                                          QStringLiteral("NÃO-VINCULADO"), QStringLiteral("NAO-VINCULADO"),
                                          QStringLiteral("NÃO-VINCULAD"), QStringLiteral("NAO-VINCULAD")};
    if (naoVinculado.contains(t))
        return QStringLiteral("NÃO VINCULAD");
    return t;
}

// Like definicao, any value other than Orgao and Contrato gives the items table.
QString nomeDaTabela(Tabela t)
{
    switch (t) {
    case Tabela::Orgao:
        return QStringLiteral("Orgao");
    case Tabela::Contrato:
        return QStringLiteral("Contrato");
    case Tabela::ItensContrato:
        break;
    }
    return QStringLiteral("ItensContrato");
}

// Indexed by the enum's value: Orgao 0, Contrato 1, ItensContrato 2, in the array's order. The
// lists are built on the first call.
const QStringList &colunas(Tabela t)
{
    static const std::array<QStringList, 3> todas{nomes(Tabela::Orgao), nomes(Tabela::Contrato),
                                                  nomes(Tabela::ItensContrato)};
    return todas[std::size_t(t)];
}

QString rotuloDaColuna(Tabela tabela, int coluna)
{
    return QString::fromUtf8(colunaDe(tabela, coluna).rotulo);
}

// An unknown name comes back as its own label.
QString rotuloDaColuna(Tabela tabela, const QString &coluna)
{
    const qsizetype i = colunas(tabela).indexOf(coluna);
    return i < 0 ? coluna : rotuloDaColuna(tabela, int(i));
}

QString recusaDoValor(Tabela tabela, int coluna, const QVariant &valor)
{
    return recusa(colunaDe(tabela, coluna), valor);
}

QString recusaDoValor(Tabela tabela, const QString &coluna, const QVariant &valor)
{
    const qsizetype i = colunas(tabela).indexOf(coluna);
    // An unknown column name is refused with "coluna desconhecida".
    return i < 0 ? QStringLiteral("coluna desconhecida") : recusaDoValor(tabela, int(i), valor);
}

QString avisoDoValor(Tabela tabela, int coluna, const QVariant &valor)
{
    const Coluna &c = colunaDe(tabela, coluna);
    // A refused value gives no warning, so each value gets at most one message.
    return recusa(c, valor).isEmpty() ? aviso(c, valor) : QString();
}

QString avisoDoValor(Tabela tabela, const QString &coluna, const QVariant &valor)
{
    const qsizetype i = colunas(tabela).indexOf(coluna);
    // An unknown column name gives no warning.
    return i < 0 ? QString() : avisoDoValor(tabela, int(i), valor);
}

// A row with the wrong number of values is refused with an empty column name. Otherwise the first
// refused column, in stored order, is returned under its stored name.
std::optional<Recusa> confereLinha(Tabela tabela, const QVariantList &valores)
{
    const auto [c, n] = definicao(tabela);
    if (valores.size() != n)
        return Recusa{QString(), QStringLiteral("a linha não tem as colunas da tabela")};
    for (int i = 0; i < n; ++i) {
        const QString motivo = recusa(c[i], valores.at(i));
        if (!motivo.isEmpty())
            return Recusa{QString::fromLatin1(c[i].nome), motivo};
    }
    return std::nullopt;
}

// Unlike confereLinha, a row of the wrong length is not refused: only the positions present in
// both the row and the table are looked at. Each value goes through avisoDoValor, so a refused
// value adds nothing.
QVector<Recusa> avisosDaLinha(Tabela tabela, const QVariantList &valores)
{
    const auto [c, n] = definicao(tabela);
    QVector<Recusa> r;
    for (int i = 0; i < n && i < valores.size(); ++i) {
        const QString motivo = avisoDoValor(tabela, i, valores.at(i));
        if (!motivo.isEmpty())
            r.push_back({QString::fromLatin1(c[i].nome), motivo});
    }
    return r;
}

// Example: NumeroLancamento gives "typeof(NumeroLancamento) = 'integer' AND NumeroLancamento >=
// 1". Only keys reject null.
QString condicaoSql(Tabela tabela, int coluna)
{
    const Coluna &c = colunaDe(tabela, coluna);
    const QString x = QString::fromLatin1(c.nome);
    switch (c.tipo) {
    case T::Chave:
        return QStringLiteral("typeof(%1) = 'integer' AND %1 >= 1").arg(x);
    case T::Centavos:
        return QStringLiteral("%1 IS NULL OR typeof(%1) = 'integer'").arg(x);
    case T::Data:
        // date() gives back the same text only for a real date written in full; the engine
        // knows a year 0, the calendar does not.
        return QStringLiteral("%1 IS NULL OR (%2)")
            .arg(x, sqlDeTexto(x, QStringLiteral("(%1 = '' OR (date(%1) IS %1 AND %1 >= '0001'))").arg(x)));
    // Every other kind of text, Fonte and CnpjCpf among them, is typed here and nothing more; its
    // content is aviso's concern.
    default:
        return QStringLiteral("%1 IS NULL OR typeof(%1) = 'text'").arg(x);
    }
}

// Follows aviso kind by kind. A null key or amount makes the comparison null, which a WHERE does
// not count as true, so a null amount is found as odd, like aviso's "sem valor".
QString condicaoSemAvisoSql(Tabela tabela, int coluna)
{
    const Coluna &c = colunaDe(tabela, coluna);
    const QString x = QString::fromLatin1(c.nome);
    switch (c.tipo) {
    case T::Chave:
        return QStringLiteral("%1 <= %2").arg(x).arg(c.limite);
    case T::Centavos:
        return QStringLiteral("%1 BETWEEN 0 AND %2").arg(x).arg(MaiorValorDocumento);
    case T::Data:
        // ISO text sorts in date order, so comparing against the end of 1900 matches dataRecente.
        // An empty text also fails here, as aviso warns on it.
        return QStringLiteral("%1 IS NULL OR %1 > '1900-12-31'").arg(x);
    case T::Semestre:
        return QStringLiteral("%1 IN ('1', '2')").arg(x);
    case T::Exercicio:
        // GLOB '*[^0-9]*' matches any text that holds a non-digit, so NOT GLOB keeps the texts of
        // digits only.
        return QStringLiteral("%1 IS NULL OR %1 = '' OR (length(%1) = 4 AND %1 NOT GLOB '*[^0-9]*')").arg(x);
    case T::Fonte: {
        QStringList fontes;
        for (const QString &f : fontesDeRecurso())
            fontes << QLatin1Char('\'') + f + QLatin1Char('\'');
        // The list comes from fontesDeRecurso(), so this filter and aviso accept the same
        // spellings; none of them contains a quote.
        return QStringLiteral("%1 IN (%2)").arg(x, fontes.join(QStringLiteral(", ")));
    }
    case T::CnpjCpf:
        // The fourteen-nines text passes here on its shape alone, as aviso accepts it.
        return QStringLiteral("length(%1) IN (11, 14) AND %1 NOT GLOB '*[^0-9]*'").arg(x);
    case T::Texto:
        // For a null text, "<>" gives null, so the row counts as odd, like aviso's "texto vazio".
        if (!c.vazio)
            return QStringLiteral("%1 <> '' AND length(%1) <= %2").arg(x).arg(c.limite);
        return QStringLiteral("%1 IS NULL OR length(%1) <= %2").arg(x).arg(c.limite);
    }
    return {};
}

// Only keys and dates get a condition; every other kind returns empty text.
QString condicaoPostgres(Tabela tabela, int coluna)
{
    const Coluna &c = colunaDe(tabela, coluna);
    const QString x = QString::fromLatin1(c.nome);
    // A null passes a CHECK on the server: a key says it is none.
    switch (c.tipo) {
    case T::Chave:
        return QStringLiteral("%1 IS NOT NULL AND %1 >= 1").arg(x);
    case T::Data:
        // An empty date text passes here, as it does in condicaoSql. Whether a non-empty one is a
        // real date rests on pravel_data_valida.
        return QStringLiteral("%1 IS NULL OR %1 = '' OR pravel_data_valida(%1)").arg(x);
    default:
        return {};   // the column's type is the rule
    }
}

} // namespace regras
