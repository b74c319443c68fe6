/*
 * Checks and formats CNPJ and CPF numbers, reads dates strictly and leniently, reads document
 * values into centavos, and finds or drops control characters. The anonymous helpers compute each
 * check digit from a weighted sum and compare the last two characters, and cpfValido and
 * cnpjValido use them. cnpjCpfAceito and formaCnpjCpf choose between the two by trimmed length
 * alone: eleven characters are checked as a CPF, twelve or more as a CNPJ, and ten or fewer are
 * refused with digitosErrados set.
 */
#include "Regras.h"

#include <algorithm>

#include <QRegularExpression>

namespace {

// Digit value at position i (0-based), or -1 when it is not a digit 0-9 (digits of other
// scripts are no CNPJ/CPF digits).
int digito(const QString &t, int i)
{
    // Only ASCII digits count; a position past the end gives -1, just as a non-digit does.
    return (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) ? t[i].unicode() - '0' : -1;
}

// Check digit over the first `n` characters with the given weights; -1 on a non-digit.
int digitoVerificador(const QString &t, int n, const int *pesos)
{
    int soma = 0;
    for (int i = 0; i < n; ++i) {
        const int d = digito(t, i);
        if (d < 0)
            return -1;
        soma += d * pesos[i];
    }
    // This is soma mod 11. A remainder of 0 or 1 gives check digit 0, otherwise the digit is 11
    // minus the remainder: a sum of 295 leaves 9 and gives 2.
    const int r = soma - 11 * (soma / 11);
    return r < 2 ? 0 : 11 - r;
}

bool confereFinal(const QString &t, int dv1, int dv2)
{
    if (dv1 < 0 || dv2 < 0 || t.size() < 2)
        return false;
    return t.right(2) == QString::number(dv1) + QString::number(dv2);
}

// A date read leniently: day/month/year with one or two digits each, or a two-digit year.
QDate leDataSolta(const QString &texto)
{
    static const QRegularExpression forma(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})$)"));
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return {};
    int ano = m.captured(3).toInt();
    // Two-digit years pivot at 30: "29" is read as 2029 and "30" as 1930.
    if (m.captured(3).size() == 2)
        ano += ano < 30 ? 2000 : 1900;
    return QDate(ano, m.captured(2).toInt(), m.captured(1).toInt());
}

} // namespace

const QString MensagemDigitosCnpjCpf = QStringLiteral("Número de digitos para o CNPJ/CPF não foi o esperado!");

bool cpfValido(const QString &t)
{
    static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    if (t.size() < 11)
        return false;
    const QString cpf = t.left(11);
    return confereFinal(cpf, digitoVerificador(cpf, 9, p1), digitoVerificador(cpf, 10, p2));
}

bool cnpjValido(const QString &t)
{
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    if (t.size() < 14)
        return false;
    const QString cnpj = t.left(14);
    return confereFinal(t.size() == 14 ? cnpj : t, digitoVerificador(cnpj, 12, p1),
                        digitoVerificador(cnpj, 13, p2));
}

QString formaCpf(const QString &d)
{
    const QString s = d.rightJustified(11, QLatin1Char('0'));
    const int k = int(s.size()) - 11;
    // Left-pads to eleven digits, and characters beyond eleven widen the first group:
    // "12345678909" gives "123.456.789-09".
    return s.left(k + 3) + '.' + s.mid(k + 3, 3) + '.' + s.mid(k + 6, 3) + '-' + s.mid(k + 9, 2);
}

QString formaCnpj(const QString &d)
{
    const QString s = d.rightJustified(14, QLatin1Char('0'));
    const int k = int(s.size()) - 14;
    // Same scheme with fourteen digits: "12345678000190" gives "12.345.678/0001-90".
    return s.left(k + 2) + '.' + s.mid(k + 2, 3) + '.' + s.mid(k + 5, 3) + '/' + s.mid(k + 8, 4) + '-'
        + s.mid(k + 12, 2);
}

namespace {

bool deControle(QChar c)
{
    // Counts control characters of category Cc, plus the Unicode line and paragraph separators.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

bool temCaractereDeControle(const QString &texto)
{
    return std::any_of(texto.begin(), texto.end(), deControle);
}

QString semCaracteresDeControle(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto)
        if (!deControle(c))
            r += c;
    return r;
}

QString ExtraiDigitos(const QString &texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

bool ErroIntegridade(int numero)
{
    // Returns true for exactly the seven numbers listed, and false for any other.
    switch (numero) {
    case 547:
    case 2627:
    case 5701:
    case -1305:
    case -1605:
    case -1612:
    case -1613:
        return true;
    default:
        return false;
    }
}

QString textoDeData(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

std::optional<qint64> valorDoDocumento(QStringView campo)
{
    const QStringView t = campo.trimmed();
    const qsizetype virgula = t.lastIndexOf(QLatin1Char(','));
    const qsizetype decimais = t.size() - virgula - 1;
    // With no comma, virgula is -1. The value needs at least one character before the comma and
    // one or two after it.
    if (virgula < 1 || decimais < 1 || decimais > 2)
        return std::nullopt;
    auto digito = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const QStringView inteiros = t.first(virgula);
    // Thousands dots, when written, stand every three digits counted from the comma.
    const bool comPontos = inteiros.contains(QLatin1Char('.'));
    qint64 valor = 0;
    for (qsizetype i = 0; i < inteiros.size(); ++i) {
        const QChar c = inteiros.at(i);
        // When any dot is present, every fourth position counted back from the comma must be a
        // dot. In "1.234" the dot sits where size minus index is 4, "12.34" fails at that spot,
        // and a dot in the first position is refused.
        const bool lugarDePonto = comPontos && (inteiros.size() - i) % 4 == 0;
        if (lugarDePonto) {
            if (c != QLatin1Char('.') || i == 0)
                return std::nullopt;
            continue;
        }
        // Checked before each multiplication, so the running value never exceeds ten times
        // MaiorValorDocumento plus nine.
        if (!digito(c) || valor > MaiorValorDocumento)
            return std::nullopt;
        valor = valor * 10 + (c.unicode() - '0');
    }
    for (qsizetype i = virgula + 1; i < virgula + 3; ++i) {
        // A single decimal is padded with a zero, so the result is in centavos: "1.234,5" gives
        // 123450.
        const QChar c = i < t.size() ? t.at(i) : QLatin1Char('0');
        if (!digito(c))
            return std::nullopt;
        valor = valor * 10 + (c.unicode() - '0');
    }
    if (valor > MaiorValorDocumento)
        return std::nullopt;
    return valor;
}

QDate dataDeTexto(QStringView texto)
{
    // Exactly "dd/mm/yyyy": two-digit day and month, four-digit year, a real date.
    if (texto.size() != 10 || texto.at(2) != QLatin1Char('/') || texto.at(5) != QLatin1Char('/'))
        return {};
    auto numero = [&](int de, int n) {
        int v = 0;
        for (int i = de; i < de + n; ++i) {
            const QChar c = texto.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            v = v * 10 + (c.unicode() - '0');
        }
        return v;
    };
    // Each part must be all ASCII digits; QDate then rejects out-of-range values, so day 31 of
    // month 02 gives an invalid date.
    const int dia = numero(0, 2), mes = numero(3, 2), ano = numero(6, 4);
    if (dia < 0 || mes < 0 || ano < 0)
        return {};
    return QDate(ano, mes, dia);
}

QString problemaDaData(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    const QDate d = leDataSolta(texto);
    // A readable date whose day or month was typed with one digit is refused for its format, not
    // reported as invalid.
    if (d.isValid() && d.toString(QStringLiteral("dd/MM/yyyy")) != texto)
        return QStringLiteral("A data deve estar no \nformato: dd/MM/aaaa");
    if (!d.isValid())
        return QStringLiteral("Data inválida !");
    // The year is compared as text: "1900" and below fail, because four-digit strings compare like
    // the numbers they spell.
    if (!(texto.right(4) > QLatin1String("1900")))
        return QStringLiteral("Ano inválido !");
    return {};
}

QString LimpaTexto(const QVariant &valor)
{
    if (valor.isNull())
        return {};
    QString t = valor.toString();
    for (QChar &c : t) {
        // Quotes become the acute accent U+00B4, and pipes and semicolons become spaces; a null
        // value gives an empty text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            c = QChar(0x00B4);
        else if (c == QLatin1Char('|') || c == QLatin1Char(';'))
            c = QLatin1Char(' ');
    }
    return t;
}

bool cnpjCpfAceito(const QString &texto, bool *digitosErrados)
{
    const QString t = texto.trimmed();
    const int n = int(t.size());
    if (digitosErrados)
        *digitosErrados = n <= 10;
    if (n <= 10)
        return false;
    // Length alone picks the check, and characters other than ASCII digits make either check fail.
    return n == 11 ? cpfValido(t) : cnpjValido(t);
}

QString formaCnpjCpf(const QString &texto, bool *digitosErrados)
{
    const QString t = texto.trimmed();
    const int n = int(t.size());
    if (digitosErrados)
        *digitosErrados = n <= 10;
    if (n <= 10)
        return {};
    if (n == 11)
        return cpfValido(t) ? formaCpf(t) : QString();
    return cnpjValido(t) ? formaCnpj(t) : QString();
}
