#pragma once
// "Publicação mensal" of the menu "Lançamentos": the current body's payments of a month as the
// HTML page for its site, saved where the user chooses.
#include <QString>

#include <optional>

class QWidget;

namespace publicacao {

// The month typed as "MM/AAAA" (or "AAAA-MM"); nothing when it is not a month.
std::optional<std::pair<int, int>> mesDigitado(const QString &texto);

// Refuses (store::ErroBanco, with the message the user reads) to write a page over a folder, a
// link, a read-only file or anything that is not a plain file.
void exigePaginaGravavel(const QString &caminho);

// Writes the page of body `codigoOrgao` for the month to `caminho`, whole or not at all.
// Raises store::ErroBanco when the database or the file fails.
void gravaHtml(qint64 codigoOrgao, int ano, int mes, const QString &caminho);

// Asks the month and the file, then writes it and says where.
void publicacaoMensal(QWidget *dono);

} // namespace publicacao
