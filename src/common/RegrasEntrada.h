#pragma once
// The shared input rules of the register windows and the import: CNPJ/CPF check and display,
// digits, date typing and checks, select-on-focus and text cleaning.
#include <QString>
#include <QVariant>

class QLineEdit;

// Check digits of the Brazilian federal revenue service. The text is read by position: a
// CPF from its first 11 characters, a CNPJ from its first 14; any non-digit there fails.
bool cpfValido(const QString &texto);
bool cnpjValido(const QString &texto);
QString formaCpf(const QString &digitos);    // 000.000.000-00
QString formaCnpj(const QString &digitos);   // 00.000.000/0000-00

// Leave check of a CNPJ/CPF field: accepts "99999999999999" unchanged; otherwise checks the
// number, keeps its digits in the field's "tag" property and shows its display form, or shows
// the message and puts the focus back. Returns whether the number was accepted.
bool ValidaCnpjCpf(QLineEdit *campo);
// Display form of a stored number, or empty text when it is wrong (a message for ≤ 10 chars).
QString FormataCnpjCpf(const QString &texto);
QString ExtraiDigitos(const QString &texto);
// Engine numbers that stand for a duplicate key or a broken dependency between rows.
bool ErroIntegridade(int numero);

// Inserts the slashes of "dd/mm/aaaa" while the date is typed (before the key is inserted).
void TeclaData(int tecla, QLineEdit *campo);
// Leave check of a date field; false (after the message, with the focus put back) when wrong.
bool ValidaData(QLineEdit *campo);
// The message ValidaData would show for `texto`, or empty text when the date passes.
QString problemaDaData(const QString &texto);
// True (after showing `mensagem`, title "Aviso") when `data` is not a valid "dd/mm/yyyy" date.
bool DataInvalida(const QString &data, const QString &mensagem);
// The date of a "dd/mm/yyyy" text written exactly so; an invalid QDate otherwise.
QDate dataDeTexto(const QString &texto);
void SelecionaTexto(QLineEdit *campo);
// Apostrophes and double quotes become "´", "|" and ";" a space; null gives empty text.
QString LimpaTexto(const QVariant &valor);

// Puts the focus back on `campo` once the current focus change is over.
void devolveFoco(QWidget *campo);
