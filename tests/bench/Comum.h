#pragma once
// What the benchmarks share: a main database filled with payment documents, and a main that
// runs them inside a Qt application on the offscreen platform.
#include <QString>

// Writes `arquivo` (a new main database) with one body, `exigibilidades` exigibilidades
// (NumeroLancamento 1 up) and `documentos` payment documents spread over them, due dates
// scattered over eight years.
void criaBancoComDocumentos(const QString &arquivo, int documentos, int exigibilidades = 1);

extern const QString SenhaDeTeste;
