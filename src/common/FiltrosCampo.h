#pragma once
// Key and focus rules shared by the register windows' fields, as event filters.
#include <QObject>

#include <initializer_list>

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

// Whether a field's focus-out counts as leaving it for its leave check: not when its own
// popup opens or the window loses the activation, not when the focus goes outside `janela`,
// and not when it goes to one of `saidas` (the buttons that abandon the entry).
bool saidaDoCampoConta(const QEvent *focoSaindo, const QWidget *janela, std::initializer_list<const QWidget *> saidas);

// Moves the focus to the next control, as the Tab key would.
void focaProximo(QWidget *atual);
