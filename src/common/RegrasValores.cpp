/*
 * Keeps one rule per column of Orgao, Contrato and ItensContrato in three arrays, chosen by
 * definicao. recusa applies a rule to a QVariant in memory; recusaDoValor and confereLinha reach
 * it by column index, name or whole row. condicaoSql and condicaoPostgres turn the same entries
 * into CHECK text, SQLite's with typeof(), GLOB and date(), PostgreSQL's with regular expressions
 * and explicit NOT NULL. Array order is the stored column order that rows and column indexes
 * follow.
 */
#include "RegrasValores.h"

#include "Regras.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <limits>

namespace regras {

namespace {

enum class Tipo {
    Chave,       // a whole number from 1 to `limite`
    Centavos,    // a whole number from 0 to MaiorValorDocumento
    Data,        // null or "yyyy-mm-dd", a real date after 1900
    Semestre,    // "1" or "2"
    Exercicio,   // null, empty or four digits
    Fonte,       // one of fontesDeRecurso()
    CnpjCpf,     // 11 (CPF) or 14 (CNPJ) digits with their check digits, or 99999999999999
    Texto,       // text of up to `limite` characters, no NUL; null where `nulo`
};

// limite is read only by Chave (upper bound) and Texto (length); nulo and vazio are read only for
// Texto, since Data and Exercicio always take null and the other kinds never do.
struct Coluna {
    const char *nome;
    Tipo tipo;
    qint64 limite = 0;
    bool nulo = true;        // null may be stored
    bool vazio = true;       // empty text may be stored
};

using T = Tipo;

// Order matters: confereLinha matches values by position and colunas() builds its names from these
// entries. Only NomeOrgao sets nulo and vazio to false.
const Coluna ColunasOrgao[] = {
    {"CodigoOrgao", T::Chave, MaiorCodigoOrgao},
    {"NomeOrgao", T::Texto, 255, false, false},
    {"UnidadeGestora", T::Texto, 10},
};
const Coluna ColunasContrato[] = {
    {"NumeroLancamento", T::Chave, MaiorNumero},
    {"CodigoOrgao", T::Chave, MaiorCodigoOrgao},
    {"NumeroContrato", T::Texto, 30},
    {"Exercicio", T::Exercicio},
    {"Semestre", T::Semestre},
    {"FonteRecurso", T::Fonte},
};
const Coluna ColunasItens[] = {
    {"NumeroItem", T::Chave, MaiorNumero},
    {"NumeroLancamento", T::Chave, MaiorNumero},
    {"CodigoOrgao", T::Chave, MaiorCodigoOrgao},
    {"TipoProcesso", T::Texto, 30},
    {"NumeroProcesso", T::Texto, 30},
    {"Fornecedor", T::Texto, 60},
    {"CnpjCpf", T::CnpjCpf},
    {"TipoDocumento", T::Texto, 30},
    {"NumeroDocumento", T::Texto, 20},
    {"ValorDocumento", T::Centavos},
    {"DataDocumento", T::Data},
    {"DataVencimento", T::Data},
    {"DataPagamento", T::Data},
    {"Pagamento", T::Texto, 3},
    {"NumeroParcela", T::Texto, 9},
    {"ParcelaUnica", T::Texto, 7},
    {"Ordenador", T::Texto, 30},
    {"DataPublicacaoJustificativa", T::Data},
    {"flagDataPublicacaoJustificativa", T::Texto, 3},
    {"TextoJustificativa", T::Texto, MaiorJustificativa},
};

// The count comes from the array's own type, so adding an entry updates every loop over the table.
template<std::size_t N>
constexpr std::pair<const Coluna *, int> lista(const Coluna (&c)[N])
{
    return {c, int(N)};
}

std::pair<const Coluna *, int> definicao(Tabela t)
{
    // ItensContrato breaks out to the final return, which also gives every path of the function a
    // value.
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

QStringList nomes(Tabela t)
{
    const auto [c, n] = definicao(t);
    QStringList r;
    for (int i = 0; i < n; ++i)
        r << QString::fromLatin1(c[i].nome);
    return r;
}

bool soDigitos(const QString &t)
{
    // Only ASCII digits count, and empty text passes, so callers test the length themselves.
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A value of the engine's whole-number type: text "12" or a real 12.0 is no key.
std::optional<qint64> inteiro(const QVariant &v)
{
    const int tipo = v.typeId();
    if (v.isNull() || (tipo != QMetaType::LongLong && tipo != QMetaType::Int && tipo != QMetaType::UInt
                       && tipo != QMetaType::ULongLong))
        return std::nullopt;
    // A ULongLong above the qint64 maximum is refused rather than converted.
    if (tipo == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return v.toLongLong();
}

bool ehTexto(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// "yyyy-mm-dd" written exactly so (read by hand: this runs on every date of a large file).
QDate dataIso(const QString &t)
{
    if (t.size() != 10 || t.at(4) != u'-' || t.at(7) != u'-')
        return {};
    // Reads `n` digits from position `de`; -1 marks a non-digit, which no real year, month or day
    // can be.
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
    // QDate's constructor itself refuses impossible parts: "2023-02-30" or month "13" give an
    // invalid date.
    return ano < 0 || mes < 0 || dia < 0 ? QDate() : QDate(ano, mes, dia);
}

QString recusa(const Coluna &c, const QVariant &v)
{
    // Null is judged first: Data and Exercicio always take it, Texto only where `nulo`, and Chave,
    // Centavos, Semestre, Fonte and CnpjCpf never.
    if (v.isNull()) {
        const bool aceitaNulo = c.tipo == T::Data || c.tipo == T::Exercicio || (c.tipo == T::Texto && c.nulo);
        return aceitaNulo ? QString() : QStringLiteral("valor nulo");
    }
    switch (c.tipo) {
    case T::Chave: {
        const auto n = inteiro(v);
        if (!n)
            return QStringLiteral("não é um número inteiro");
        // For CodigoOrgao, 0 or 10000000000 gives "fora do intervalo de 1 a 9999999999".
        return *n >= 1 && *n <= c.limite ? QString() : QStringLiteral("fora do intervalo de 1 a %1").arg(c.limite);
    }
    case T::Centavos: {
        const auto n = inteiro(v);
        if (!n)
            return QStringLiteral("não é um valor em centavos");
        return *n >= 0 && *n <= MaiorValorDocumento ? QString() : QStringLiteral("valor fora do intervalo");
    }
    default:
        break;
    }
    // Every other kind needs a QString variant: a number or byte array is refused even where its
    // text would fit.
    if (!ehTexto(v))
        return QStringLiteral("não é um texto");
    const QString t = v.toString();
    if (t.contains(QChar(0)))
        return QStringLiteral("contém o caractere nulo (NUL)");
    switch (c.tipo) {
    case T::Data: {
        const QDate d = dataIso(t);
        if (!d.isValid())
            return QStringLiteral("não é uma data aaaa-mm-dd válida");
        // The year must pass 1900: "1900-12-31" is refused, "1901-01-01" accepted.
        return dataAceita(d) ? QString() : QStringLiteral("ano anterior a 1901");
    }
    case T::Semestre:
        return t == u"1" || t == u"2" ? QString() : QStringLiteral("semestre diferente de 1 e 2");
    case T::Exercicio:
        // "2023" and empty text pass; "23" or "20a3" is refused.
        return t.isEmpty() || (t.size() == 4 && soDigitos(t)) ? QString() : QStringLiteral("não é um ano de 4 dígitos");
    case T::Fonte:
        return fontesDeRecurso().contains(t) ? QString() : QStringLiteral("fonte de recurso desconhecida");
    case T::CnpjCpf:
        // Stored numbers are bare digits: a formatted "000.000.000-00" is refused here.
        if (!soDigitos(t) || (t.size() != 11 && t.size() != 14))
            return QStringLiteral("não tem 11 ou 14 dígitos");
        return t == u"99999999999999" || cnpjCpfAceito(t) ? QString() : QStringLiteral("dígitos verificadores errados");
    case T::Texto:
        if (t.isEmpty() && !c.vazio)
            return QStringLiteral("texto vazio");
        // QString::size counts UTF-16 units, so a character outside the Basic Multilingual Plane
        // counts as two.
        return t.size() <= c.limite ? QString() : QStringLiteral("mais de %1 caracteres").arg(c.limite);
    default:
        return {};
    }
}

// SQLite's typeof() gives the stored class, so a number or blob in a text column fails; for a null
// it gives 'null', making the whole condition false rather than NULL, so null is refused unless an
// IS NULL branch is added.
QString sqlDeTexto(const QString &nome, const QString &condicao)
{
    return QStringLiteral("typeof(%1) = 'text' AND %2").arg(nome, condicao);
}

} // namespace

bool dataAceita(const QDate &data)
{
    return data.isValid() && data.year() > 1900;
}

const QStringList &fontesDeRecurso()
{
    // The exigibilidade window keeps the first 12 characters of its entry; the import keeps
    // the file's words, with or without the accent.
    static const QStringList fontes{QStringLiteral("VINCULADO"), QStringLiteral("NÃO VINCULAD"),
                                    QStringLiteral("NÃO VINCULADO"), QStringLiteral("NAO VINCULADO")};
    return fontes;
}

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

const QStringList &colunas(Tabela t)
{
    // Built once, on first call; indexed by the enum's value, so the array order must stay Orgao,
    // Contrato, ItensContrato.
    static const std::array<QStringList, 3> todas{nomes(Tabela::Orgao), nomes(Tabela::Contrato),
                                                  nomes(Tabela::ItensContrato)};
    return todas[std::size_t(t)];
}

QString recusaDoValor(Tabela tabela, int coluna, const QVariant &valor)
{
    const auto [c, n] = definicao(tabela);
    // The index must lie within the table's columns; Q_ASSERT checks it in debug builds only.
    Q_ASSERT(coluna >= 0 && coluna < n);
    return recusa(c[coluna], valor);
}

QString recusaDoValor(Tabela tabela, const QString &coluna, const QVariant &valor)
{
    // An exact, case-sensitive match against the stored names; an unknown name gives "coluna
    // desconhecida".
    const qsizetype i = colunas(tabela).indexOf(coluna);
    return i < 0 ? QStringLiteral("coluna desconhecida") : recusaDoValor(tabela, int(i), valor);
}

// An Orgao row {5, "", null} passes CodigoOrgao and stops at NomeOrgao with "texto vazio"; a wrong
// value count gives a Recusa with an empty column name.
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

// The definition of one column, for the SQL conditions.
static const Coluna &colunaDe(Tabela tabela, int coluna)
{
    const auto [definicoes, n] = definicao(tabela);
    Q_ASSERT(coluna >= 0 && coluna < n);
    return definicoes[coluna];
}

QString condicaoSql(Tabela tabela, int coluna)
{
    const Coluna &c = colunaDe(tabela, coluna);
    const QString x = QString::fromLatin1(c.nome);
    QString condicao;
    switch (c.tipo) {
    case T::Chave:
        // For CodigoOrgao: "typeof(CodigoOrgao) = 'integer' AND CodigoOrgao BETWEEN 1 AND
        // 9999999999", so a key stored as real or text fails.
        return QStringLiteral("typeof(%1) = 'integer' AND %1 BETWEEN 1 AND %2").arg(x).arg(c.limite);
    case T::Centavos:
        return QStringLiteral("typeof(%1) = 'integer' AND %1 BETWEEN 0 AND %2").arg(x).arg(MaiorValorDocumento);
    case T::Data:
        // date() gives back the same text only for a real date written in full.
        return QStringLiteral("%1 IS NULL OR (%2)")
            .arg(x, sqlDeTexto(x, QStringLiteral("date(%1) IS %1 AND %1 > '1900-12-31'").arg(x)));
    case T::Semestre:
        return sqlDeTexto(x, QStringLiteral("%1 IN ('1', '2')").arg(x));
    case T::Exercicio:
        return QStringLiteral("%1 IS NULL OR (%2)")
            .arg(x, sqlDeTexto(x, QStringLiteral("(%1 = '' OR (length(%1) = 4 AND %1 NOT GLOB '*[^0-9]*'))").arg(x)));
    case T::Fonte: {
        QStringList fontes;
        for (const QString &f : fontesDeRecurso())
            fontes << QLatin1Char('\'') + f + QLatin1Char('\'');
        return sqlDeTexto(x, QStringLiteral("%1 IN (%2)").arg(x, fontes.join(QStringLiteral(", "))));
    }
    case T::CnpjCpf:
        return sqlDeTexto(x, QStringLiteral("length(%1) IN (11, 14) AND %1 NOT GLOB '*[^0-9]*'").arg(x));
    case T::Texto:
        condicao = QStringLiteral("length(%1) <= %2").arg(x).arg(c.limite);
        if (!c.vazio)
            condicao += QStringLiteral(" AND %1 <> ''").arg(x);
        condicao = sqlDeTexto(x, condicao);
        // Only Texto with `nulo` gets the IS NULL branch, matching recusa's null rule.
        return c.nulo ? QStringLiteral("%1 IS NULL OR (%2)").arg(x, condicao) : condicao;
    }
    return {};
}

QString condicaoPostgres(Tabela tabela, int coluna)
{
    const Coluna &c = colunaDe(tabela, coluna);
    const QString x = QString::fromLatin1(c.nome);
    QString condicao;
    // A null passes a CHECK on the server: where the rules refuse it, it is said.
    const auto semNulo = [&](const QString &condicao) { return QStringLiteral("%1 IS NOT NULL AND %2").arg(x, condicao); };
    switch (c.tipo) {
    case T::Chave:
        return semNulo(QStringLiteral("%1 BETWEEN 1 AND %2").arg(x).arg(c.limite));
    case T::Centavos:
        return semNulo(QStringLiteral("%1 BETWEEN 0 AND %2").arg(x).arg(MaiorValorDocumento));
    case T::Data:
        // The comparison is textual on ISO dates, so it orders them as dates; null passes as in
        // recusa.
        return QStringLiteral("%1 IS NULL OR (%1 > '1900-12-31' AND pravel_data_valida(%1))").arg(x);
    case T::Semestre:
        return semNulo(QStringLiteral("%1 IN ('1', '2')").arg(x));
    case T::Exercicio:
        // Matches the empty text or exactly four digits.
        return QStringLiteral("%1 IS NULL OR %1 ~ '^([0-9]{4})?$'").arg(x);
    case T::Fonte: {
        QStringList fontes;
        for (const QString &f : fontesDeRecurso())
            fontes << QLatin1Char('\'') + f + QLatin1Char('\'');
        return semNulo(QStringLiteral("%1 IN (%2)").arg(x, fontes.join(QStringLiteral(", "))));
    }
    case T::CnpjCpf:
        return semNulo(QStringLiteral("%1 ~ '^([0-9]{11}|[0-9]{14})$'").arg(x));
    case T::Texto:
        condicao = QStringLiteral("char_length(%1) <= %2").arg(x).arg(c.limite);
        if (!c.vazio)
            condicao += QStringLiteral(" AND %1 <> ''").arg(x);
        // A Texto column without `nulo` gets NOT NULL through semNulo, as recusa refuses its null.
        return c.nulo ? QStringLiteral("%1 IS NULL OR (%2)").arg(x, condicao) : semNulo(condicao);
    }
    return {};
}

} // namespace regras
