#pragma once
// What makes two exigibilidades of one body the same one. The register window refuses a second
// one, the import replaces the one it finds and the court's reception matches what a body sent
// again: all three ask this one rule, so that an exigibilidade the window refuses is the one the
// import and the reception find.
#include <QString>

namespace regras {

// One text per exigibilidade: two exigibilidades are the same exactly when their texts are equal.
// Each value is read without the blanks around it; a value made only of the digits 0–9 is read
// as a number ("0012" is "12", "02026" is "2026"); letters count in either case ("ct-1a" is
// "CT-1A", "ação" is "AÇÃO", however its accents were typed); the source of funds counts by its
// meaning alone, linked ("VINCULADO") or not (any other spelling, or none).
QString chaveDaExigibilidade(const QString &semestre, const QString &exercicio, const QString &fonteRecurso,
                             const QString &numeroContrato);

struct ValoresDaExigibilidade {
    QString semestre, exercicio, fonteRecurso, numeroContrato;
};
bool mesmaExigibilidade(const ValoresDaExigibilidade &a, const ValoresDaExigibilidade &b);

} // namespace regras
