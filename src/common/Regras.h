#pragma once
// The input rules that need no window: CNPJ/CPF check and display form, digits, dates,
// text cleaning and the integrity-error test. The register windows (RegrasEntrada), the
// import and the command line use them alike.
#include <QDate>
#include <QString>
#include <QVariant>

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
// Engine numbers that stand for a duplicate key or a broken dependency between rows.
bool ErroIntegridade(int numero);

// The date of a "dd/mm/yyyy" text written exactly so; an invalid QDate otherwise.
QDate dataDeTexto(QStringView texto);
// The "dd/mm/yyyy" text of a date; empty text for an invalid one.
QString textoDeData(const QDate &data);
// The message a date field shows for `texto` when it is left, or empty text when it passes
// (empty text passes): the form "dd/mm/aaaa", a real date, a year after 1900.
QString problemaDaData(const QString &texto);
// Apostrophes and double quotes become "´", "|" and ";" a space; null gives empty text.
QString LimpaTexto(const QVariant &valor);
