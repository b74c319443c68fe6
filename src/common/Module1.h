#pragma once
// Application-wide state shared by the windows. No SQL text and no record sets live here:
// every query is scoped to the procedure that runs it.
#include "store/Banco.h"
#include "store/Trava.h"

#include <QString>

#include <memory>

namespace Module1 {

struct Orgao {
    QString CodigoOrgao;      // empty while no body is chosen
    QString NomeOrgao;
    QString UnidadeGestora;
};

struct Exigibilidade {
    qint64 NumeroLancamento = 0;
    QString Semestre;
    QString Exercicio;
    QString NumeroContrato;
    QString FonteRecurso;
};

// The body the user works on (selection window; the send and the reception change its code).
inline Orgao OrgaoCorrente;
// The exigibilidade handed from its register to the payment-document window.
inline Exigibilidade ExigibilidadeCorrente;
// "SIM" or "NÃO" after the justification's publication date was last left; empty at start.
inline QString FlagDataPublicacao;
// Name of the body of the last received file, printed on the receipt.
inline QString NomeOrgaoRecebido;
// The main database, open from the loading of the main window until CompactaBanco.
inline std::unique_ptr<store::Banco> BancoPrincipal;
// The help file of the program's folder.
inline QString ArquivoAjuda;

// This copy's lock of the program folder: taken shared on first use, held until the program
// ends; compaction and restore take it alone for their time (store/Trava.h).
inline std::unique_ptr<store::TravaPasta> Trava;
store::TravaPasta &trava();

// The open main database; raises 91 when it was never opened and 3420 once it is closed.
store::Banco &banco();
// Opens the main database (the program folder's PRV.MDB, or the court's server as Pravel.ini
// says: store/BancoPrincipal.h) into BancoPrincipal.
void abreBancoPrincipal();
// Back to the state of a fresh start (tests).
void reinicia();

} // namespace Module1
