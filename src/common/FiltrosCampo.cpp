/*
 * Event filters that give entry fields their keyboard and focus rules. RegrasDeSaida runs a
 * per-field rule when focus leaves a field for another control of the same window, remembers the
 * field it refused, and is asked again through antesDeGravar before a save. FiltroTeclaTexto
 * rewrites typed text before the field sees it. FiltroSelecionaTexto selects a line edit's text on
 * focus. FiltroCampoData hands typed characters and focus loss to the date routines.
 */
#include "FiltrosCampo.h"

#include "Mensagens.h"
#include "RegrasEntrada.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool ehEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// Keys that move between controls or leave the window pass untouched.
bool ehNavegacao(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Escape;
}

} // namespace

bool saidaDoCampoConta(const QEvent *focoSaindo, const QWidget *janela, const QList<const QWidget *> &saidas)
{
    // Focus lost to a popup or menu, or to another window becoming active, is not a real exit and
    // runs no rule.
    const auto motivo = static_cast<const QFocusEvent *>(focoSaindo)->reason();
    if (motivo == Qt::PopupFocusReason || motivo == Qt::ActiveWindowFocusReason)
        return false;
    const QWidget *destino = QApplication::focusWidget();
    // Focus that goes nowhere, leaves the window or lands on one of the listed exit controls does
    // not count either.
    if (!destino || !janela->isAncestorOf(destino))
        return false;
    for (const QWidget *s : saidas)
        if (destino == s)
            return false;
    return true;
}

// Parented to the window as a QObject, so it is destroyed with the window.
RegrasDeSaida::RegrasDeSaida(QWidget *janela, std::function<bool()> editando, QList<const QWidget *> saidas)
    : QObject(janela), janela_(janela), editando_(std::move(editando)), saidas_(std::move(saidas))
{
}

void RegrasDeSaida::adiciona(QWidget *campo, std::function<bool()> regra)
{
    regras_.insert(campo, std::move(regra));
    campo->installEventFilter(this);
}

bool RegrasDeSaida::antesDeGravar()
{
    if (!editando_())
        return true;
    QWidget *foco = QApplication::focusWidget();
    // A field that was already refused takes the focus back, and every save is refused until the
    // user types in that field.
    if (recusado_) {
        recusado_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The focused field has not lost focus yet, so its rule has not run; it runs here. A focused
    // control with no rule lets the save pass.
    const auto regra = regras_.constFind(foco);
    if (regra == regras_.cend())
        return true;
    if ((*regra)())
        return true;
    recusado_ = foco;
    return false;
}

bool RegrasDeSaida::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && alvo == recusado_) {
        recusado_ = nullptr;   // the user is mending the refused value
    } else if (evento->type() == QEvent::FocusOut && editando_() && janela_->isVisible()
               && saidaDoCampoConta(evento, janela_, saidas_)) {
        const auto regra = regras_.constFind(alvo);
        if (regra != regras_.cend()) {
            // A passing rule clears the refusal only when it was this field's, so another refused
            // field stays marked.
            if ((*regra)()) {
                if (recusado_ == alvo)
                    recusado_ = nullptr;
            } else {
                recusado_ = static_cast<QWidget *>(alvo);
            }
        }
    }
    // Only observes: every event still reaches the field.
    return false;
}

void focaProximo(QWidget *atual)
{
    // The field's own Tab handling moves the focus to the next control.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(atual, &tab);
}

void FiltroTeclaTexto::instala(QWidget *campo)
{
    campo->installEventFilter(new FiltroTeclaTexto(campo));
}

bool FiltroTeclaTexto::eventFilter(QObject *alvo, QEvent *evento)
{
    // The rewritten event is sent back to the same field, and the flag lets it through unfiltered.
    if (reenviando_ || evento->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(evento);
    auto *campo = qobject_cast<QWidget *>(alvo);
    if (!campo || ehNavegacao(k))
        return false;
    if (ehEnter(k)) {
        focaProximo(campo);
        return true;
    }
    const QString texto = k->text();
    if (texto.isEmpty() || k->key() == Qt::Key_Backspace || !texto.at(0).isPrint())
        return false;
    QString novo;
    if (texto == QLatin1String("'") || texto == QLatin1String("\"")) {
        // Both the apostrophe and the double quote are typed as the acute accent U+00B4.
        novo = QString(QChar(0x00B4));
    } else if (texto == QLatin1String(";") || texto == QLatin1String("|")) {
        msg::MsgBox(QStringLiteral("Caracter inválido."), msg::Botoes::Ok, msg::Icone::Exclamacao);
        return true;
    } else {
        novo = texto.toUpper();
        // Text that is already upper case, such as a digit, passes unchanged; "a" is sent again as
        // "A" with the same key, modifiers and repeat.
        if (novo == texto)
            return false;
    }
    QKeyEvent trocado(QEvent::KeyPress, k->key(), k->modifiers(), novo, k->isAutoRepeat(), k->count());
    reenviando_ = true;
    QApplication::sendEvent(alvo, &trocado);
    reenviando_ = false;
    return true;
}

void FiltroSelecionaTexto::instala(QLineEdit *campo)
{
    campo->installEventFilter(new FiltroSelecionaTexto(campo));
}

bool FiltroSelecionaTexto::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::FocusIn) {
        if (auto *campo = qobject_cast<QLineEdit *>(alvo)) {
            // Let the line edit take the focus first, then select over its own handling.
            campo->event(evento);
            SelecionaTexto(campo);
            // Consumed, because the field has already handled it above.
            return true;
        }
    }
    return false;
}

void FiltroCampoData::instala(QLineEdit *campo)
{
    campo->installEventFilter(new FiltroCampoData(campo));
}

bool FiltroCampoData::eventFilter(QObject *alvo, QEvent *evento)
{
    auto *campo = qobject_cast<QLineEdit *>(alvo);
    if (!campo)
        return false;
    if (evento->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(evento);
        // Each printable character goes to TeclaData before the line edit inserts it; the event
        // itself is never consumed.
        if (!k->text().isEmpty() && k->text().at(0).isPrint() && k->key() != Qt::Key_Backspace)
            TeclaData(k->text().at(0).unicode(), campo);
    } else if (evento->type() == QEvent::FocusOut) {
        const auto motivo = static_cast<QFocusEvent *>(evento)->reason();
        // Same exceptions as saidaDoCampoConta: no validation when focus goes to a popup or
        // another window.
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason)
            ValidaData(campo);
    }
    return false;
}
