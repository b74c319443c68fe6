#pragma once
// "Panorama do semestre" of the menu "Utilitários": every body's semester at a glance (the
// court's view of who paid out of the chronological order), saved as an HTML page.
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace panorama {

// The semester typed as "1/2026" (semester/year); nothing when it is not one.
std::optional<std::pair<int, int>> semestreDigitado(const QString &texto);

// Asks the semester and the file, reads the semester with a progress window, writes the page
// whole or not at all, and says where.
void panoramaDoSemestre(QWidget *dono);

} // namespace panorama
