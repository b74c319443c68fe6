#pragma once
// Alt+letter in a window shown beside the main window acts in that window before the main
// menu takes the letter: in the body register Alt+I is "&Incluir", not the menu "&Importar";
// Alt+S is the register's "&Sair", not the menu "&Sair"; in the import window Alt+L goes to
// the "&Lista de Arquivos Txt", not to the menu "&Lançamentos".
#include <QObject>

class QKeyEvent;
class QMdiArea;

class TeclasAoLado : public QObject {
    Q_OBJECT
public:
    // Watches the application's keys for the windows of `area`.
    explicit TeclasAoLado(QMdiArea *area);

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    // The button the key presses or the label whose field it goes to; null when the window
    // has neither.
    QWidget *alvoDaTecla(const QKeyEvent *tecla) const;
    QMdiArea *area_;
};
