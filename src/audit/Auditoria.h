#pragma once
// The audit of the chronological order of payments. Within one exigibilidade (one body,
// semester, year, source of funds and contract), suppliers are paid in the order of the due
// dates; a payment out of that order is allowed only for a reason published in the official
// gazette (DOE) beforehand.
//
// The rule: a paid document P breaks the order when another document Q of the same
// exigibilidade is due earlier (Q due < P due) and was still unpaid when P was paid (Q has no
// payment date, or Q was paid after P). Unpaid documents break nothing; equal due dates are no
// break. The break is justified when P's justification was published on or before P's payment
// date and its text is not empty. Each break names the earliest-due document P jumped.
#include <QDate>
#include <QString>
#include <QVector>

#include <memory>

namespace store {
class Banco;
}
namespace impressao {
class Impressora;
}

namespace auditoria {

struct Documento {
    qint64 numeroItem = 0;
    QString tipoDocumento, numeroDocumento, fornecedor, cnpjCpf;
    qint64 valor = 0;   // centavos
    QDate vencimento, pagamento, publicacao;
    QString justificativa;
};

enum class Motivo {
    Justificada,          // published on or before the payment, with its text
    SemJustificativa,     // no publication date, or no text
    PublicadaAposPagamento,
};

struct Quebra {
    int pago = 0;      // index of P in the documents given
    int saltado = 0;   // index of the earliest-due document Q it jumped
    int dias = 0;      // how many days earlier than P that Q was due: the stretch of the queue jumped
    Motivo motivo = Motivo::SemJustificativa;
};

// What the audit's pass needs of a document: its number, its dates and whether its
// justification has a text (40 bytes, where a whole document holds its texts).
struct DatasDocumento {
    qint64 numeroItem = 0;
    QDate vencimento, pagamento, publicacao;
    bool comTexto = false;
};

// The breaks of one exigibilidade's documents, justified ones included, in the order of the
// documents given. One pass in due-date order over the running latest payment date of the
// documents due before (an unpaid one counts as never paid): O(n log n).
QVector<Quebra> quebras(const QVector<Documento> &documentos);
QVector<Quebra> quebras(const QVector<DatasDocumento> &documentos);
// The same by comparing every pair: O(n²), the rule as written, for checking the pass.
QVector<Quebra> quebrasPorPares(const QVector<Documento> &documentos);

Motivo motivo(const Documento &pago);
QString textoDoMotivo(Motivo motivo);   // "sem justificativa", …

// An exigibilidade with its documents, as the audit and the publication read them.
struct Exigibilidade {
    qint64 numeroLancamento = 0, codigoOrgao = 0;
    QString nomeOrgao, semestre, exercicio, fonteRecurso, numeroContrato;
    QVector<Documento> documentos;
};

// The exigibilidade's own fields and its body's name, without its documents.
Exigibilidade cabecalho(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao);
// Reads exigibilidade `numeroLancamento` of body `codigoOrgao` with its documents (through
// the table's order: linear at any size).
Exigibilidade le(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao);

// The documents of an exigibilidade as the pass needs them, in the table's order.
QVector<DatasDocumento> leDatas(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao);

// Reads whole, by key, documents of which the pass holds only the dates: a page of them
// (Pagina keys) per statement, so that a server answers an audit in one answer per page
// rather than one per document; the same statement on both engines.
class LeitorDeDocumentos {
public:
    static constexpr int Pagina = 256;
    explicit LeitorDeDocumentos(store::Banco &banco);
    // The documents at places `quais` (each once) of the pass's `datas`, in that order.
    QVector<Documento> le(qint64 codigoOrgao, qint64 numeroLancamento, const QVector<DatasDocumento> &datas,
                          const QVector<int> &quais);

private:
    store::Banco &banco_;
    QString sql_;
};

// One row of the audit: an unjustified break.
struct Achado {
    qint64 numeroLancamento = 0, codigoOrgao = 0;
    QString orgao;           // the body's name
    QString exigibilidade;   // "CT-7 (1º sem. 2026, VINCULADO)"
    Documento pago, saltado;
    int dias = 0;
    Motivo motivo = Motivo::SemJustificativa;
};

// The unjustified breaks of an exigibilidade, in order of P's payment date.
QVector<Achado> achados(const Exigibilidade &e);
// The same, of breaks already found over e.documentos (the justified ones are left out).
QVector<Achado> achados(const Exigibilidade &e, const QVector<Quebra> &quebras);
// The same read from the database for the audit alone: the pass holds per document only its
// number, dates and whether it has a justification text, and the other fields are read for
// the documents of an unjustified break only. Its memory does not grow with the texts of a
// large exigibilidade. The body's name comes in `nomeOrgao` when asked.
QVector<Achado> audita(store::Banco &banco, qint64 numeroLancamento, qint64 codigoOrgao,
                       QString *nomeOrgao = nullptr);
QString descricao(const Exigibilidade &e);

// The list's column titles, and one row's fields, as every form of the list shows them.
QStringList titulosDosAchados();
QStringList camposDoAchado(const Achado &achado);

// The list as text lines (aligned columns) or CSV (a heading line, then one line a row).
QStringList comoTexto(const QVector<Achado> &achados);
QStringList comoCsv(const QVector<Achado> &achados);

// Prints the list through the printer layer, with a heading like the listing's.
void imprime(impressao::Impressora &impressora, const QVector<Achado> &achados, const QString &nomeOrgao,
             int exigibilidadesAuditadas);

// A CSV field: line breaks become spaces; quoted when it holds a comma, a semicolon or quotes.
QString campoCsv(QString texto);

// "NF 123" / "FT 9" / "OU": the document's kind and number as the lists show them.
QString nomeDoDocumento(const Documento &d);

} // namespace auditoria
