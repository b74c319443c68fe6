#pragma once
// Small helpers shared by the windows: design units, modal showing, closing, names.
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QKeySequence;
class QLabel;
class QProgressDialog;
class QWidget;

// The design gives positions and sizes in twips; 15 twips make one pixel at 96 dpi.
constexpr int twips(int t) { return t / 15; }
inline QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

// Shows a window as a modal top-level window and returns when it is closed; the window is
// deleted afterwards.
void mostraModal(QWidget *janela, QWidget *dono);
// Closes a window, whether it stands alone or inside the main window's work area.
void fechaJanela(QWidget *janela);
// A key of the window that acts whatever control of it has the focus.
void teclaDaJanela(QWidget *janela, const QKeySequence &tecla, std::function<void()> acao);
// The same, acting only while `botao` is enabled (whether shown or hidden), as its action.
void teclaDoBotao(QWidget *janela, int tecla, QWidget *botao, std::function<void()> acao);
// Sets the control's name as the system names it and the name a screen reader reads.
void nomeia(QWidget *controle, const char *nome, const QString &acessivel);

// A label whose Alt+letter goes to `campo` and by which a screen reader reads it.
QLabel *rotuloDe(const QString &texto, QWidget *campo, QWidget *pai = nullptr);

// Widens a window not yet shown so that its title bar shows the whole caption, in bold,
// beside the icon and the three buttons.
void alargaParaOTitulo(QWidget *janela);

// The progress window of long work: its caption, what is being done and a "Cancelar" button;
// modal over its owner's window, shown only when the work lasts.
std::unique_ptr<QProgressDialog> janelaDeProgresso(const QString &titulo, const QString &texto, int maximo,
                                                   QWidget *dono);

namespace programa {
// Ends the program at once (every window closes, nothing further runs). The main window
// sets how; without one the event loop is left.
void encerra();
void defineEncerramento(std::function<void()> encerramento);
bool encerrado();   // whether encerra() was called (tests)
void reinicia();
} // namespace programa
