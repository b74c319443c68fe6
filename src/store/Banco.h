#pragma once
// The database layer: read-only queries with rows in order, statements that either run whole
// or change nothing, transactions and compaction, on whichever engine holds the data.
// Every value reaches SQL as a bound parameter.
#include "Erros.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace store {

// The page size of every database file of the program (set before the key is applied, also
// for a file attached to a connection).
constexpr int TamanhoPaginaCifrada = 65536;

// Name of the SQL function registered on every SQLCipher connection that tells a text whose
// bytes are valid UTF-8 (1) from one that is not (0); any other value (a number, a blob, null)
// gives 1. A file's text is stored as its bytes: this is how its form is checked.
inline constexpr const char *FuncaoUtf8Valido = "pravel_utf8_valido";

// Rows of one query, read whole (a snapshot); columns are found by name, ignoring case.
class Registros {
public:
    Registros() = default;
    Registros(QStringList colunas, QVector<QVector<QVariant>> linhas);

    int quantidade() const { return int(linhas_.size()); }
    bool vazio() const { return linhas_.isEmpty(); }
    const QStringList &colunas() const { return colunas_; }

    // Values of row `linha` (0-based). Unknown columns raise 3265-like error 3078.
    QVariant valor(int linha, const QString &coluna) const;
    bool nulo(int linha, const QString &coluna) const { return valor(linha, coluna).isNull(); }
    QString texto(int linha, const QString &coluna) const;     // null -> empty text
    qint64 inteiro(int linha, const QString &coluna) const;    // null -> 0
    QDate data(int linha, const QString &coluna) const;        // null -> invalid date
    // Every value of row `linha`, in the order of the query's columns.
    const QVector<QVariant> &valores(int linha) const { return linhas_.at(linha); }

private:
    friend class Banco;
    int indice(const QString &coluna) const;
    QStringList colunas_;
    QHash<QString, int> porNome_;
    QVector<QVector<QVariant>> linhas_;
};

struct ErroRegistrado {
    int numero = 0;
    QString descricao;
};

// A statement of an engine prepared once, run with new values each time (Banco::Preparado).
class ComandoPreparado {
public:
    virtual ~ComandoPreparado() = default;
    virtual int executa(const QVariantList &parametros) = 0;
    virtual QVariant valor(const QVariantList &parametros) = 0;
    virtual QVector<QVariant> linha(const QVariantList &parametros) = 0;
};

// A connection to the program's data, whatever engine holds it: the program's own
// password-protected SQLCipher files (BancoSQLCipher.h) or a court's PostgreSQL server
// (BancoPostgres.h). Both answer the same calls with the same rows and the same numbers of
// failure, and the SQL the program writes is common to both: "?" parameters, standard
// statements, the PTBR collation. The rest of the program holds a Banco and asks the
// functions below for one; it never names an engine.
class Banco {
public:
    enum class Modo { LeituraEscrita, SomenteLeitura };
    enum class Motor { SQLCipher, PostgreSQL };

    // Opens an existing file of the program. 3024 when it does not exist, 3031 when the
    // password is refused (or the file is not a database), 3045 when it is locked, 3049 when
    // it cannot be opened.
    static std::unique_ptr<Banco> abrir(const QString &caminho, const QString &senha,
                                        Modo modo = Modo::LeituraEscrita);
    // Creates a new, empty file (58 when it already exists).
    static std::unique_ptr<Banco> criar(const QString &caminho, const QString &senha);
    // Connects to a PostgreSQL server with a libpq connection string ("host=… dbname=…",
    // "service=pravel" or a URI); the password comes from libpq's own password file, service
    // file or environment. erro::ConexaoRecusada with libpq's reason when it fails. With an
    // `esquema`, that schema is the connection's only search path (ConexaoRecusada when the
    // server has no such schema, PermissaoNegada when the role may not use it); without, the
    // path the role's settings give.
    static std::unique_ptr<Banco> conecta(const QString &conexao, const QString &esquema = {});
    // How this program names its sessions on a server (application_name), before the computer's
    // name: the program and its command ("pravel-cli receber"). "pravel" until it is set; set
    // once, when the program starts.
    static void defineNomeDaSessao(const QString &nome);

    virtual ~Banco() = default;
    Banco(const Banco &) = delete;
    Banco &operator=(const Banco &) = delete;

    virtual Motor motor() const = 0;
    // The file's path; empty on a server.
    virtual QString caminho() const = 0;
    virtual bool aberto() const = 0;
    virtual void fechar() = 0;   // closing a closed database raises 91

    virtual Registros consulta(const QString &sql, const QVariantList &parametros = {}) = 0;
    // Reads the rows one at a time without holding them all: `visita` receives each row as
    // row 0 of a one-row Registros.
    virtual void percorre(const QString &sql, const QVariantList &parametros,
                          const std::function<void(const Registros &linha)> &visita) = 0;
    // The first column of every row as integers (null as 0): a long list of keys read without
    // building a row object for each.
    virtual QVector<qint64> inteiros(const QString &sql, const QVariantList &parametros = {}) = 0;
    // Runs one statement with fail-on-error; returns the number of rows changed.
    virtual int executa(const QString &sql, const QVariantList &parametros = {}) = 0;
    // Several statements, no parameters (schema only).
    virtual void executaScript(const QString &sql) = 0;

    virtual void iniciaTransacao() = 0;
    virtual void confirmaTransacao() = 0;
    virtual void desfazTransacao() = 0;
    virtual bool emTransacao() const = 0;

    // Writes a compacted copy of this database into `destino` (which must not exist), under
    // the same password and page size; the copy is flushed to disk before this returns.
    // A file only: a server keeps and compacts its own (ObjetoInvalido).
    virtual void compactaPara(const QString &destino) = 0;

    const ErroRegistrado &ultimoErro() const { return ultimoErro_; }

    // A statement prepared once and run again and again with new values: bulk work (an
    // import of a million lines) runs at the engine's speed.
    class Preparado {
    public:
        Preparado(Banco &banco, const QString &sql);
        ~Preparado();
        Preparado(const Preparado &) = delete;
        Preparado &operator=(const Preparado &) = delete;
        // Runs it with these values, failing on any error; the number of rows changed.
        int executa(const QVariantList &parametros);
        // Runs a query that gives one value (a maximum, a count); null when it gives none.
        QVariant valor(const QVariantList &parametros = {});
        // The first row's values in column order; empty when it gives no row.
        QVector<QVariant> linha(const QVariantList &parametros = {});

    private:
        std::unique_ptr<ComandoPreparado> comando_;
    };

protected:
    Banco() = default;
    // The engine's form of a prepared statement.
    virtual std::unique_ptr<ComandoPreparado> prepara(const QString &sql) = 0;
    // Rows given whole to a Registros by an engine's reading.
    static QVector<QVariant> &linhaUnica(Registros &r) { return r.linhas_[0]; }
    ErroRegistrado ultimoErro_;
};

// The connection's page cache set to `kib` KiB while the object lives, then as it was: a
// reading done once needs little, a bulk writing into large indexes much more. Nothing on
// another engine.
class CacheDePaginas {
public:
    CacheDePaginas(Banco &banco, int kib);
    ~CacheDePaginas();
    CacheDePaginas(const CacheDePaginas &) = delete;
    CacheDePaginas &operator=(const CacheDePaginas &) = delete;

private:
    Banco &banco_;
    bool ativo_;   // a SQLCipher connection; another engine keeps its own cache
    qint64 anterior_;
};

// The key of a program's file open as `descritor`, derived from `senha` and the file's own salt
// (its first 16 bytes) as the engine itself derives it (PBKDF2-HMAC-SHA512, 256,000
// iterations), in the engine's form of a key given whole ("x'…'"): a file opened or attached
// with it costs no derivation of its own. A file checked, then attached, pays one instead of
// two. ErroBanco (SenhaInvalida) for a file too short to hold a salt.
QString chaveDoArquivo(const QString &senha, int descritor);
// The same with the salt it was derived from, so that a copy of the file can be told to take
// the same key (its first 16 bytes the same) before the key is used on it.
struct ChaveDerivada {
    QByteArray sal;
    QString chave;
};
ChaveDerivada derivaChave(const QString &senha, int descritor);
// The salt of the file open as `descritor`; empty when it is too short to hold one.
QByteArray salDoArquivo(int descritor);

// Rolls back unless confirmar() was called.
class Transacao {
public:
    explicit Transacao(Banco &banco) : banco_(banco) { banco_.iniciaTransacao(); }
    ~Transacao();
    void confirmar();
    Transacao(const Transacao &) = delete;
    Transacao &operator=(const Transacao &) = delete;

private:
    Banco &banco_;
    bool ativa_ = true;
};

} // namespace store
