#pragma once
// The monthly publication: every document a body paid in a month, grouped by exigibilidade
// (source of funds and contract) and in order of payment date, with the publication date and
// text of the justification of each payment made out of the chronological order. Written as
// CSV or as a plain, accessible, printable HTML page for the body's site.
#include "Auditoria.h"

#include <QString>
#include <QVector>

#include <functional>

namespace store {
class Banco;
}

namespace publicacao {

struct Pago {
    auditoria::Documento documento;
    bool foraDaOrdem = false;
};

struct Grupo {
    QString fonteRecurso, numeroContrato, semestre, exercicio;
    QVector<Pago> pagos;   // in order of payment date
};

struct Mes {
    qint64 codigoOrgao = 0;
    QString nomeOrgao;
    int ano = 0, mes = 0;
    QVector<Grupo> grupos;   // only exigibilidades with payments in the month
};

// Reads the month of body `codigoOrgao`. Every document of each exigibilidade is read, since a
// payment's place in the order depends on documents of other months too.
Mes le(store::Banco &banco, qint64 codigoOrgao, int ano, int mes);

// "dezembro de 2026"
QString nomeDoMes(int ano, int mes);

// The head of the program's HTML pages, up to and including <body>: UTF-8, Brazilian
// Portuguese, a plain style that prints well (tables repeat their heading on each page);
// `estiloAMais` adds rules of the page's own.
QString inicioDaPagina(const QString &titulo, const QString &estiloAMais = QString());

QString comoCsv(const Mes &m);
QString comoHtml(const Mes &m);

// The same text as comoCsv / comoHtml of `le`, written to `saida` a piece at a time as the
// month is read: each exigibilidade's breaks are found over its dates only, and each payment
// of the month is read whole just before it is written. Memory does not grow with the month.
void publica(store::Banco &banco, qint64 codigoOrgao, int ano, int mes, bool html,
             const std::function<void(const QString &)> &saida);

} // namespace publicacao
