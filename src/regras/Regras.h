#pragma once
// The input rules that need no window: CNPJ/CPF check and display form, digits, dates,
// text cleaning and the integrity-error test. The register windows (RegrasEntrada), the
// import and the command line use them alike.
#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

// Check digits of the Brazilian federal revenue service. The text is read by position: a
// CPF from its first 11 characters, a CNPJ from its first 14; any non-digit there fails.
bool cpfValido(const QString &texto);
bool cnpjValido(const QString &texto);
QString formaCpf(const QString &digitos);    // 000.000.000-00
QString formaCnpj(const QString &digitos);   // 00.000.000/0000-00

// The display form of a number given as text (11 characters: CPF, more: CNPJ, tested as
// written), or empty text when its check digits are wrong. A text of 10 characters or fewer
// gives empty text and, where the caller says so, the message "Número de digitos para o
// CNPJ/CPF não foi o esperado!" is due: `digitosErrados` tells it.
QString formaCnpjCpf(const QString &texto, bool *digitosErrados = nullptr);
extern const QString MensagemDigitosCnpjCpf;
// Whether formaCnpjCpf would give a display form, without making it (the import asks on every line).
bool cnpjCpfAceito(const QString &texto, bool *digitosErrados = nullptr);

QString ExtraiDigitos(const QString &texto);

// Control characters (a NUL, a line break, a tab, the C1 set, the line and paragraph
// separators): a name never holds them. semCaracteresDeControle takes them away.
bool temCaractereDeControle(const QString &texto);
QString semCaracteresDeControle(const QString &texto);
// Engine numbers that stand for a duplicate key or a broken dependency between rows.
bool ErroIntegridade(int numero);

// The amount of a payment document as an import file writes it (columns 153–166): digits,
// with or without thousands dots ("1.234.567" or "1234567"), a comma and the centavos (two
// digits, or one that counts as tens: "12,5" is twelve and a half), blanks or zeros before it;
// in centavos, from 0 up to MaiorValorDocumento. Anything else (letters, a sign, blanks
// inside, misplaced dots, three decimals) gives nothing: the check refuses the line and the
// writing reads the same value.
std::optional<qint64> valorDoDocumento(QStringView campo);
constexpr qint64 MaiorValorDocumento = 9999999999999;   // 99.999.999.999,99: the field's 14 columns

// The date of a "dd/mm/yyyy" text written exactly so; an invalid QDate otherwise.
QDate dataDeTexto(QStringView texto);
// The "dd/mm/yyyy" text of a date; empty text for an invalid one.
QString textoDeData(const QDate &data);
// The message a date field shows for `texto` when it is left, or empty text when it passes
// (empty text passes): the form "dd/mm/aaaa", a real date, a year after 1900.
QString problemaDaData(const QString &texto);
// Apostrophes and double quotes become "´", "|" and ";" a space; null gives empty text.
QString LimpaTexto(const QVariant &valor);
