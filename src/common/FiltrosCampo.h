#pragma once
// Key and focus rules shared by the register windows' fields, as event filters.
#include <QObject>

class QLineEdit;
class QWidget;

// The key filter of register text fields: ' and " become "´"; ";" and "|" are refused with
// "Caracter inválido."; Enter moves to the next control; every other key is upper-cased.
class FiltroTeclaTexto : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static void instala(QWidget *campo);

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    bool reenviando_ = false;
};

// Selects the whole text of a field when it gains the focus.
class FiltroSelecionaTexto : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static void instala(QLineEdit *campo);

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
};

// A date field: slashes inserted while typing, the date checked when the field is left.
class FiltroCampoData : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static void instala(QLineEdit *campo);

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
};

// Moves the focus to the next control, as the Tab key would.
void focaProximo(QWidget *atual);
