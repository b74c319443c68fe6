#pragma once
// Alt+letter in a window shown beside the main window presses that window's own button
// before the main menu takes the letter: in the body register Alt+I is "&Incluir", not the
// menu "&Importar"; Alt+S is the register's "&Sair", not the menu "&Sair".
#include <QObject>

class QAbstractButton;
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
    QAbstractButton *botaoDaTecla(const QKeyEvent *tecla) const;
    QMdiArea *area_;
};
