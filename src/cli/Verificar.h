#pragma once
// The check of a text file as the import window makes it, told on the terminal: shared by
// verificar and importar.
#include "import/Verificacao.h"

#include <QString>

namespace cli {

// Checks `arquivo`: the first failure's messages, or with `todos` every line refused (as text
// or CSV, by `formato`); the warnings and the success otherwise. 0 when it passes, 1 when it
// does not. The encoding found and the file's summary go to the caller when asked for.
int verificaNoTerminal(const QString &arquivo, bool todos, const QString &formato,
                       importacao::Codificacao *codificacao = nullptr, QByteArray *resumo = nullptr);

} // namespace cli
