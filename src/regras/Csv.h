#pragma once
// One cell of the CSV files the program writes (the audit, the publication, the panorama, the
// batch report, the check of a text file), for a spreadsheet to open: line breaks become
// spaces, the cell is quoted when it holds a separator or a quote, and a text that a
// spreadsheet would take for a formula (it begins with =, +, -, @, a tab or a carriage return)
// begins with an apostrophe, so that it is shown as the text it is. A number as the program
// writes it ("-1.234,56") is left a number.
#include <QString>

namespace regras {

QString celulaCsv(const QString &texto, QStringView separadores);

} // namespace regras
