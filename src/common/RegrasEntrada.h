#pragma once
// The input rules that act on a window's fields and messages: the CNPJ/CPF and date leave
// checks, date typing, select-on-focus. The rules without a window are in Regras.h.
#include "regras/Regras.h"

#include <QString>
#include <QVariant>

class QLineEdit;
class QWidget;

// Leave check of a CNPJ/CPF field: accepts "99999999999999" unchanged; otherwise checks the
// number, keeps its digits in the field's "tag" property and shows its display form, or shows
// the message and puts the focus back. Returns whether the number was accepted.
bool ValidaCnpjCpf(QLineEdit *campo);
// Display form of a stored number, or empty text when it is wrong (a message for ≤ 10 chars).
QString FormataCnpjCpf(const QString &texto);

// Inserts the slashes of "dd/mm/aaaa" while the date is typed (before the key is inserted).
void TeclaData(int tecla, QLineEdit *campo);
// Leave check of a date field; false (after the message, with the focus put back) when wrong.
bool ValidaData(QLineEdit *campo);
// True (after showing `mensagem`, title "Aviso") when `data` is not a valid "dd/mm/yyyy" date.
bool DataInvalida(const QString &data, const QString &mensagem);
void SelecionaTexto(QLineEdit *campo);

// Puts the focus back on `campo` once the current focus change is over.
void devolveFoco(QWidget *campo);
