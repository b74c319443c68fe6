#pragma once
// The program's main database as the commands that need it open it, and the names their
// options give in it (a body's code, an exigibilidade's number).
#include "store/Banco.h"
#include "store/Trava.h"

#include <memory>

namespace cli {

// The main database of the program's folder, with this copy's shared hold on the folder. A
// database of an earlier version is brought up to date first, as the windows do (another copy
// using it meanwhile: next time); values it had to put aside are told on standard error.
struct BancoDaPasta {
    store::TravaPasta trava;
    std::unique_ptr<store::Banco> banco;
    BancoDaPasta();
};

// The body given with --orgao: 0 when none was given or it exists (its code in `codigo`);
// otherwise 2 after telling why, so that a slip never audits, lists or sends nothing as if
// all were well.
int orgaoInformado(store::Banco &banco, const QString &texto, qint64 &codigo);

// Finds exigibilidade `texto` (of body `orgao` when given). Returns 0 with its body's code,
// or the exit status after telling why: 1 when it does not exist (or, with `semDocumentos`,
// the end of the sentence that says it has no documents), 2 when the number is not one or is
// shared by several bodies.
int achaExigibilidade(store::Banco &banco, const QString &texto, const QString &orgao, qint64 &numero,
                      qint64 &codigoOrgao, const char *semDocumentos = nullptr);

} // namespace cli
