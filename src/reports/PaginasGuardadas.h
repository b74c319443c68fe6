#pragma once
// The pages of a document kept for the preview, each packed and compressed as it comes: a
// listing of a million documents takes tens of megabytes instead of the hundreds its pages
// take as text pieces, and a page is unpacked only to be drawn, printed or saved.
#include "Impressora.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

namespace impressao {

class PaginasGuardadas {
public:
    explicit PaginasGuardadas(int orientacao = Retrato) : orientacao_(orientacao) {}
    static PaginasGuardadas de(const Documento &documento);

    int orientacao() const { return orientacao_; }
    void acrescenta(const Pagina &pagina);
    int quantidade() const { return int(paginas_.size()); }
    qint64 bytes() const;   // the packed pages' size
    Pagina pagina(int indice) const;
    // Page `indice` alone, as a document of one page.
    Documento documentoDaPagina(int indice) const;

private:
    int orientacao_;
    QVector<QByteArray> paginas_;
    QStringList fontes_;   // each font family once; a text piece keeps its place here
};

} // namespace impressao
