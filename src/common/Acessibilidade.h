#pragma once
// What a screen reader learns of the program's windows: each window announced as a dialog
// (or window) by its caption, and the controls Qt leaves unnamed given names.
class QToolBar;

namespace acessibilidade {

// The program's task windows are plain widgets made windows when shown (modal, or beside the
// main window in its work area). Shown alone they are announced as dialogs named by their
// captions. Once, after the application object exists.
void instala();

// Names the button a toolbar grows when its buttons do not fit.
void nomeiaExtensao(QToolBar *barra);

} // namespace acessibilidade
