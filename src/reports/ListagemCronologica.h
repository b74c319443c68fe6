#pragma once
// The chronological-order listing of an exigibilidade: its payment documents in order of due
// date, 47 to a page under a repeated header, then the total of its source of funds.
#include <QString>
#include <QVector>

namespace store {
class Banco;
class Registros;
}
namespace impressao {
class Impressora;
}

namespace listagem {

struct Exigibilidade {
    qint64 numeroLancamento;
    qint64 codigoOrgao;
};

// The line of column headings and its rule, as printed under every page header.
extern const QString Cabecalho;
extern const QString Regua;

// Prints the listing of each exigibilidade in turn; one without documents prints nothing.
// Database and printer failures reach the caller as store::ErroBanco.
void imprime(store::Banco &banco, impressao::Impressora &impressora, const QVector<Exigibilidade> &exigibilidades,
             const QString &nomeOrgao);

// The 157-character detail line of one document: row `linha` of a query on ItensContrato.
QString linhaDeDetalhe(const store::Registros &documentos, int linha);

// "NF", "FT" or "OU" for the kinds of document; empty text for any other.
QString siglaDoDocumento(const QString &tipoDocumento);

// Column where a centred header text starts: (107 - length) / 2, halves to the even number.
int colunaCentrada(const QString &texto);

} // namespace listagem
