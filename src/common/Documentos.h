#pragma once
// Opens the help and the documents delivered in the program's folder with the desktop's
// own viewer.
#include <QString>
#include <QUrl>

#include <functional>

namespace documentos {

// The help file that stands for "PRAVEL.CHM": HTML in the program's folder.
QString arquivoAjuda();
// Shows the help: topic 0 is its default page, other numbers jump to that topic.
void mostraAjuda(int topico = 0);
// Opens a document of the program's folder ("Exigibilidades.doc" and so on) by the name the
// system gives it; the delivered file carries the same base name.
void abreDocumento(const QString &nome);

// Replaces the desktop opener (tests record the addresses instead).
void defineAbridor(std::function<bool(const QUrl &)> abridor);

} // namespace documentos
