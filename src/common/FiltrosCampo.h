#pragma once
// Key and focus rules shared by the register windows' fields, as event filters.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QLineEdit;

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
bool saidaDoCampoConta(const QEvent *focoSaindo, const QWidget *janela, const QList<const QWidget *> &saidas);

// The leave rules of a window's fields (a CNPJ/CPF check, a date check, a value's format…).
// A rule runs when its field is left for another control of the window (saidaDoCampoConta),
// and the save step asks again through antesDeGravar(): "&OK" pressed by its key leaves no
// field, yet the rule of the field being left must have its say before anything is written.
class RegrasDeSaida : public QObject {
    Q_OBJECT
public:
    // `editando`: whether the window is including or altering (the rules run only then).
    // `saidas`: the buttons that abandon the entry; going to them is not leaving a field.
    RegrasDeSaida(QWidget *janela, std::function<bool()> editando, QList<const QWidget *> saidas);

    // `regra` returns false when it refused the value, after its message and with the focus
    // put back on the field.
    void adiciona(QWidget *campo, std::function<bool()> regra);

    // Before a save: runs the rule of the field that still has the focus. False when it
    // refuses, or when the last leave was refused and the field was not touched since (a
    // mouse click on "&OK" has just shown that message: the focus goes back, nothing more).
    bool antesDeGravar();
    // A new entry starts: earlier refusals no longer count.
    void esquece() { recusado_ = nullptr; }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    QWidget *janela_;
    std::function<bool()> editando_;
    QList<const QWidget *> saidas_;
    QHash<const QObject *, std::function<bool()>> regras_;
    QPointer<QWidget> recusado_;
};

// Moves the focus to the next control, as the Tab key would.
void focaProximo(QWidget *atual);
