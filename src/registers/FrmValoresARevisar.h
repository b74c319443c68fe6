#pragma once
// The values of the main database a user should look at: the odd ones where they are stored
// (a date before 1901, a negative amount, a two-digit year, …) and those an opening had to put
// aside because no rule of the program reads them. Each row opens the window of its body,
// exigibilidade or document; a value put aside is discarded once the user has dealt with it.
#include "store/Esquema.h"

#include <QVector>
#include <QWidget>

class ListaRelatorio;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

class FrmValoresARevisar : public QWidget {
    Q_OBJECT
public:
    explicit FrmValoresARevisar(QWidget *parent = nullptr);

    QLabel *lblResumo;
    ListaRelatorio *lvwValores;
    QPushButton *cmdAbrir, *cmdDescartar, *cmdAtualizar, *cmdSair;

    // Reads the list again from the database.
    void carrega();
    const QVector<store::ValorARevisar> &valores() const { return valores_; }

private:
    const store::ValorARevisar *selecionado() const;
    void botoes();
    void abrir();
    void descartar();

    QVector<store::ValorARevisar> valores_;
};
