#pragma once
// The tables of the delivered database files. Only the install step creates them; the
// running program only brings a database of an earlier version up to date: the indexes it
// lacks, and its tables made again with the value rules (garanteEsquema).
#include "Erros.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace store {

// Writes a new, empty main database (Orgao, Contrato, ItensContrato, Importacao).
void criaBancoPrincipal(const QString &caminho, const QString &senha);
// Writes a new, empty send database (Orgao, Contrato, ItensContrato only).
void criaBancoEnvio(const QString &caminho, const QString &senha);

class Banco;

// A file that opens and is whole, but is not what a copy of the program writes: other tables
// or columns, a value its column's rules refuse, a broken key. Raised as 3049, as a damaged
// file is, so that a caller that does not tell them apart treats both alike; `motivo` says
// which table, row and column.
struct ValorRecusado;
class FormaInesperada : public ErroBanco {
public:
    explicit FormaInesperada(const QString &motivo);
    // A refused value: the table, row and column it is in, for whoever names them apart.
    explicit FormaInesperada(const ValorRecusado &valor);
    const ValorRecusado *valor() const { return valor_.get(); }

private:
    std::shared_ptr<const ValorRecusado> valor_;
};


// The documents of an exigibilidade read whole in some other order (due date for the listing):
// through the primary key, in the order they were stored, and sorted by the engine. Through
// the due-date index instead, each row would be looked up on a page of its own, and a list of
// a million documents would decrypt a page for almost every row. (A PostgreSQL server plans
// that itself: the table alone.)
inline const QString DocumentosNaOrdemDaTabela =
    QStringLiteral("ItensContrato INDEXED BY sqlite_autoindex_ItensContrato_1");
QString documentosNaOrdemDaTabela(Banco &banco);
// The documents of one exigibilidade (its number, then the body's code, as parameters) read
// whole: "<table> WHERE NumeroLancamento = ? AND CodigoOrgao = ? ORDER BY NumeroItem". In the
// order of their numbers on both engines, whatever order a server reads its rows in (the file
// reads them so through its primary key, with no sort).
QString documentosDaExigibilidade(Banco &banco);

// The few places where the two engines' SQL differs, each said once.
// Whether the database has table `nome`.
bool temTabela(Banco &banco, const QString &nome);
// The characters trim() takes off both ends of a justification, as an SQL text expression.
QString espacosEmBranco(Banco &banco);
// The tie-breaker of documents with equal values in a sorted list: the order they were stored
// in (rowid) on SQLCipher, their own key on a server.
QString desempateDosDocumentos(Banco &banco);
// After a sorted nullable column: nulls first, as SQLite sorts them (a server puts them last).
QString nulosPrimeiro(Banco &banco);
// "LIMIT … OFFSET ?" without a limit.
QString semLimite(Banco &banco);

// A value a user should look at: odd where it is stored (a warning of the value rules), or
// malformed and put aside by an opening (ValoresARevisar), its column left null or its row
// taken out.
struct ValorARevisar {
    QString tabela, coluna, motivo;
    QVariant codigoOrgao, numeroLancamento, numeroItem;   // the row's key (null beyond the table's)
    QVariant valor;             // as stored; put aside: its original bytes
    QString tipoOriginal;       // put aside: the engine's type of the value ("text", "real", …)
    bool postoDeLado = false;
    bool linhaInteira = false;  // its row was taken out
    qint64 id = 0;              // its entry in ValoresARevisar
    // Names the user knows, where the rows are there: the body's name, the exigibilidade's
    // number (NumeroContrato), the document's number.
    QString nomeOrgao, numeroContrato, numeroDocumento;
    QString rotulo() const;         // the field as the user knows it
    QString valorMostrado() const;  // dates as dd/mm/aaaa, amounts as 1.234,50
    QString onde() const;           // "Órgão 1 (PREFEITURA), exigibilidade CT-1 (lançamento 3), …"
    QString texto() const;          // where, the field, the value and why, on one line
};
// Every value to review of the main database: those put aside first, then the odd values of
// Orgao, Contrato and ItensContrato, in table order, every column of a row. `visita` returns
// false to stop.
void percorreValoresARevisar(Banco &banco, const std::function<bool(const ValorARevisar &)> &visita);
// What was put aside (only what the window has not yet told of, when asked): values whose
// column was left empty, and whole rows taken out; and the mark that the window told of them.
struct PostosDeLado {
    qint64 valores = 0, linhas = 0;
    bool vazio() const { return valores == 0 && linhas == 0; }
};
PostosDeLado valoresPostosDeLado(Banco &banco, bool soNaoAvisados = false);
void marcaValoresAvisados(Banco &banco);
// What the program says of what was put aside: where to see it in the window (`naJanela`) or
// on the command line.
QString avisoDeValoresPostosDeLado(const PostosDeLado &postos, bool naJanela);
// Takes an entry of ValoresARevisar away (the user has dealt with it).
void descartaValorPostoDeLado(Banco &banco, qint64 id);

// A stored value the rules of its column refuse (RegrasValores): where it is and why.
struct ValorRecusado {
    QString tabela;
    qint64 linha = 0;   // the row's place in the table, from 1
    QString chave;      // the row's key, as "CodigoOrgao 7, NumeroLancamento 3"
    QString coluna, motivo;
    QString onde;       // in the user's words: "Órgão 7 (CÂMARA), exigibilidade CT-1 (lançamento 3), …"
    // "Exigibilidade …, documento …, campo Data de vencimento: … (tabela …, linha …, coluna …)"
    QString texto() const;
};
// Every refused value of Orgao, Contrato and ItensContrato, in table order; `visita` returns
// false to stop.
void percorreRecusas(Banco &banco, const std::function<bool(const ValorRecusado &)> &visita);

// Brings the tables of an open database (main or send model) of an earlier version to this
// one's: each column with the CHECK of its rules, made again in one transaction that keeps
// every row. A value no rule of this version lets in (written by another tool) never stops
// the opening: in a main database it is put aside (ValoresARevisar, valoresPostosDeLado); an
// empty-text date becomes null. A main database then gets its documents' keys of order, and
// has them made again when the collator's version changed or some are missing (rows written
// by another tool). False when nothing had to change.
bool garanteEsquema(Banco &banco);

// The texts of a document that the documents list sorts by index, each beside the column of
// its key of order (store/Ordem.h) in a main database: "Fornecedor" and "FornecedorOrdem", …
// The row writers fill the keys; garanteEsquema makes them again when the collator's version
// changes and makes those that another tool left out.
struct ColunaDeOrdem {
    QString texto, chave;
};
const QVector<ColunaDeOrdem> &colunasDeOrdem();
// True when the database's ItensContrato keeps keys of order (a main database of this version).
bool temChavesDeOrdem(Banco &banco);
// True when it keeps them and no document lacks one (found through a partial index, at once).
// Rows written meanwhile by another tool lack them until the next opening.
bool chavesCompletas(Banco &banco);

// The definitions of Orgao, Contrato and ItensContrato (with their keys, references, rules and
// first indexes) for a PostgreSQL server: the same columns, BIGINT for whole numbers.
QString tabelasDeDadosPostgres();

// Adds to an open main database the indexes its lists read by, where missing (a database of an
// earlier version, a restored backup). Changes no data. True when it created any.
bool garanteIndices(Banco &banco);

// The documents' secondary indexes set aside for a bulk writing, inside the caller's
// transaction, and made again by refaz() before it ends: made once from the rows, they cost
// less than kept up row by row. A transaction rolled back brings them back as they were.
class IndicesAdiados {
public:
    explicit IndicesAdiados(Banco &banco);
    void refaz();

private:
    Banco &banco_;
};
// Whether writing `novos` documents into a table that holds `existentes` pays best with the
// indexes set aside (IndicesAdiados).
bool compensaAdiarIndices(qint64 novos, qint64 existentes);

// Checks a main-database file that comes from outside (a backup to restore) before it is
// used: it opens read-only with the password, passes SQLite's quick check, and holds exactly
// the main database's tables with their columns, and no views or triggers. Raises 3031 when
// the password is refused or the file is no database, 3049 for anything else wrong.
void verificaBancoPrincipal(const QString &caminho, const QString &senha);
// The same check for a send file (exactly the tables Orgao, Contrato and ItensContrato),
// and more, since a send file comes from another body: its size is exactly its pages (3049
// otherwise, as for a damaged file: bytes after the last page); every value passes the rules of its column;
// keys are unique, every exigibilidade has its body and every document its exigibilidade
// (FormaInesperada otherwise). Gives the file's connection, read-only, as checked: opening it
// again would derive its key again, the costly part of a small file's reception.
std::unique_ptr<Banco> verificaBancoEnvio(const QString &caminho, const QString &senha);

} // namespace store
