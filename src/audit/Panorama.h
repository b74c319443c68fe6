#pragma once
// The court's semester at a glance: for every body of the database, the exigibilidades of the
// semester, their documents, the amount paid, and the payments made out of the chronological
// order without a justification published before the payment (the audit's rows), with their
// share of the body's payments. Bodies come in order of that share, largest first. Written as
// CSV or as an HTML page with a bar chart (inline SVG) and each body's breaks in detail.
#include <QString>
#include <QVector>

#include <functional>
#include <utility>

namespace store {
class Banco;
}

namespace panorama {

struct Orgao {
    qint64 codigo = 0;
    QString nome;
    qint64 exigibilidades = 0, documentos = 0;
    qint64 pagamentos = 0;   // documents paid
    qint64 valorPago = 0;    // centavos
    qint64 foraDaOrdem = 0;  // payments out of order without a justification published before
    // Its exigibilidades of the semester with such payments, with how many documents each has.
    QVector<std::pair<qint64, qint64>> comQuebras;
    // foraDaOrdem / pagamentos (0 without payments).
    double parcela() const { return pagamentos > 0 ? double(foraDaOrdem) / double(pagamentos) : 0.0; }
};

struct Semestre {
    int semestre = 1, exercicio = 0;
    QVector<Orgao> orgaos;   // every body, in the panorama's order
    // Exigibilidades of the semester whose body is not in Orgao (a database put together by
    // hand): counted for no body, and named apart (body code, exigibilidade).
    QVector<std::pair<qint64, qint64>> orfas;
    bool interrompido = false;   // the reading was stopped: the figures are not whole
};

// What the panorama says of exigibilidades without their body, and of a semester with nothing.
QString textoDasOrfas(const Semestre &s);
extern const QString NadaNoSemestre;

// Reads the semester: each exigibilidade's documents once, in the table's order. `progresso`
// (when given) hears how many of the semester's exigibilidades are done, and stops the reading
// by answering false.
Semestre le(store::Banco &banco, int semestre, int exercicio,
            const std::function<bool(qint64 feitas, qint64 total)> &progresso = {});

QString titulo(const Semestre &s);        // "Panorama do 1º semestre de 2026"
QString textoDaParcela(const Orgao &o);   // "12,5%"

// One line per body (',' separated, the program's other CSVs' form), in the panorama's order.
QString comoCsv(const Semestre &s);

// The page, written a piece at a time: the chart, the table, then each body's breaks as the
// audit lists them (read from `banco` exigibilidade by exigibilidade).
void comoHtml(store::Banco &banco, const Semestre &s, const std::function<void(const QString &)> &saida);

} // namespace panorama
