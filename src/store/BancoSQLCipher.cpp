/*
 * Opens and drives the program's SQLCipher-encrypted files behind the Banco interface. abreConexao
 * applies the key, page size, cache, the PTBR collation and two SQL functions, then probes the key
 * by reading the schema; abrir and criar wrap the resulting handle in a BancoSQLCipher. Each query
 * builds a Comando, which prepares, binds every value and steps, and any failing return code goes
 * through falha, which maps it with numeroDoErro to the program's error numbers and throws.
 * Prepared statements reuse one Comando across calls, and derivaChave rebuilds a file's raw key
 * from its password and the salt in its first bytes.
 */
#include "BancoSQLCipher.h"

#include <cstring>

#include <sqlite3.h>
#include <unicode/ustring.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <unistd.h>

#include "Arquivos.h"
#include "Ordem.h"

#include <QFile>
#include <QFileInfo>


namespace store {

namespace {


// SQLite's storage class of the current row's column picks the QVariant type; NULL and anything
// unknown give an invalid QVariant. The text is fetched before its byte count, so the count is the
// one for the UTF-8 form just read.
QVariant valorDaColuna(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

} // namespace

// The primary code picks the case, and only constraint failures look at the extended code.
// SQLITE_ERROR and any other unlisted code fall to the default, where the English message decides:
// "no such table: x" gives TabelaNaoEncontrada.
int numeroDoErro(int codigo, int estendido, const QString &mensagem)
{
    switch (codigo) {
    case SQLITE_CONSTRAINT:
        if (estendido == SQLITE_CONSTRAINT_FOREIGNKEY)
            return erro::DependenciaViolada;
        if (estendido == SQLITE_CONSTRAINT_PRIMARYKEY || estendido == SQLITE_CONSTRAINT_UNIQUE)
            return erro::ChaveDuplicada;
        if (estendido == SQLITE_CONSTRAINT_NOTNULL)
            return 3314;   // a required field holds no value
        return 3317;       // a validation rule was broken
    case SQLITE_NOTADB:
        return erro::SenhaInvalida;
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
        return erro::BancoCorrompido;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return erro::BancoEmUso;
    case SQLITE_READONLY:
        return 3051;       // the file is read-only
    case SQLITE_FULL:
        return erro::DiscoCheio;
    case SQLITE_IOERR:
        return erro::ErroEntradaSaida;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return erro::PermissaoNegada;
    case SQLITE_MISUSE:
        return erro::ObjetoInvalido;
    default:
        if (mensagem.startsWith(QLatin1String("no such table")))
            return erro::TabelaNaoEncontrada;
        if (mensagem.startsWith(QLatin1String("no such column")))
            return 3265;   // item not found in this collection
        return erro::ErroReservado;
    }
}

// ---------------------------------------------------------------- the connection

struct BancoSQLCipher::Comando {
    BancoSQLCipher &banco;
    sqlite3_stmt *st = nullptr;

    // Prepares through the other constructor first, then binds every value, so a statement is
    // never stepped with values missing.
    Comando(BancoSQLCipher &b, const QString &sql, const QVariantList &parametros) : Comando(b, sql)
    {
        ligaTodos(parametros);
    }
    Comando(BancoSQLCipher &b, const QString &sql) : banco(b)
    {
        banco.verificaAberto();
        const QByteArray texto = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(banco.db_, texto.constData(), int(texto.size()), &st, nullptr);
        if (rc != SQLITE_OK)
            banco.falha(rc, QString());
    }
    ~Comando() { sqlite3_finalize(st); }

    void ligaTodos(const QVariantList &parametros)
    {
        // The count SQLite reports is the highest parameter index, so "?1 … ?1" expects one value
        // and "?1 … ?2" expects two; any other list size is refused before anything is bound.
        if (sqlite3_bind_parameter_count(st) != parametros.size())
            throw ErroBanco(3061, QStringLiteral("Número de parâmetros diferente do esperado."));
        for (int i = 0; i < parametros.size(); ++i)
            liga(i + 1, parametros[i]);
    }

    // Ready to run again (the values bound stay until bound anew).
    void recomeca() { sqlite3_reset(st); }

    // Parameters are numbered from 1. Every bind passes SQLITE_TRANSIENT, so SQLite copies the
    // bytes and the temporary QByteArray can go when the call returns.
    void liga(int n, const QVariant &v)
    {
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, n);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Long:
            case QMetaType::Short:
            // Bool goes in as the integer 0 or 1.
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(st, n, v.toLongLong());
                break;
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(st, n, qint64(v.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, n, v.toDouble());
                break;
            // Dates are stored as ISO text (YYYY-MM-DD), which keeps them comparable as text.
            case QMetaType::QDate:
                rc = sqlite3_bind_text(st, n, v.toDate().toString(Qt::ISODate).toUtf8().constData(),
                                       -1, SQLITE_TRANSIENT);
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            // Every other type is bound as its QVariant text form in UTF-8.
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            banco.falha(rc, QString());
    }

    // True for each row, false once the statement is done; any other code is raised through falha.
    bool passo()
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        banco.falha(rc, QString());
    }
};

BancoSQLCipher::BancoSQLCipher(sqlite3 *db, QString caminho, QString senha)
    : db_(db), caminho_(std::move(caminho)), senha_(std::move(senha)), foiAberto_(true)
{
}

BancoSQLCipher::~BancoSQLCipher()
{
    // sqlite3_close_v2 lets the handle go even while statements are still unfinalized; it is freed
    // once they are.
    if (db_)
        sqlite3_close_v2(db_);
}

// ORDER BY ... COLLATE PTBR: the text order of the program's lists (store/Ordem.h).
static int comparaColacao(void *, int n1, const void *t1, int n2, const void *t2)
{
    // Equal texts (most comparisons of a column with few distinct values) need no collator.
    if (n1 == n2 && std::memcmp(t1, t2, size_t(n1)) == 0)
        return 0;
    // The collation is registered as UTF-16, so lengths arrive in bytes: a two-letter text is 4
    // bytes and 2 code units.
    return comparaTexto(QStringView(static_cast<const char16_t *>(t1), n1 / 2),
                        QStringView(static_cast<const char16_t *>(t2), n2 / 2));
}

// pravel_ordem(texto): the text's key of order (store/Ordem.h), null for null.
static void funcaoDeOrdem(sqlite3_context *contexto, int, sqlite3_value **argumentos)
{
    // A NULL argument gives NULL, not the key of an empty text.
    if (sqlite3_value_type(argumentos[0]) == SQLITE_NULL) {
        sqlite3_result_null(contexto);
        return;
    }
    const auto *texto = static_cast<const char16_t *>(sqlite3_value_text16(argumentos[0]));
    const int bytes = sqlite3_value_bytes16(argumentos[0]);
    const QByteArray chave = chaveDeOrdem(QStringView(texto, bytes / 2));
    sqlite3_result_blob(contexto, chave.constData(), int(chave.size()), SQLITE_TRANSIENT);
}

// pravel_utf8_valido(valor): 1 unless a text's bytes are not valid UTF-8 (ICU's conversion
// is asked only to measure it).
static void funcaoUtf8Valido(sqlite3_context *contexto, int, sqlite3_value **argumentos)
{
    if (sqlite3_value_type(argumentos[0]) != SQLITE_TEXT) {
        sqlite3_result_int(contexto, 1);
        return;
    }
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(argumentos[0]));
    const int tamanho = sqlite3_value_bytes(argumentos[0]);
    UErrorCode estado = U_ZERO_ERROR;
    int32_t unidades = 0;
    // A null buffer of capacity zero only measures the conversion. A valid text then ends in a
    // buffer-overflow state, which is not one of the two invalid-character states and so gives 1.
    u_strFromUTF8(nullptr, 0, &unidades, bytes, tamanho, &estado);
    sqlite3_result_int(contexto, estado == U_INVALID_CHAR_FOUND || estado == U_ILLEGAL_CHAR_FOUND ? 0 : 1);
}

static sqlite3 *abreConexao(const QString &caminho, const QString &senha, int flags)
{
    sqlite3 *db = nullptr;
    // The path goes through QFile::encodeName so the file system sees the name in its own
    // encoding.
    int rc = sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, flags, nullptr);
    // When a handle exists, its own message and extended code replace the ones passed in; the
    // handle is closed before the throw so that no failed open keeps a connection.
    auto desiste = [&](int codigo, const QString &texto) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : texto;
        const int ext = db ? sqlite3_extended_errcode(db) : codigo;
        sqlite3_close_v2(db);
        throw ErroBanco(numeroDoErro(codigo, ext, msg), msg);
    };
    if (rc != SQLITE_OK)
        desiste(rc, QString());
    const QByteArray chave = senha.toUtf8();
    rc = sqlite3_key(db, chave.constData(), int(chave.size()));
    if (rc != SQLITE_OK)
        desiste(rc, QString());
    const QByteArray ajustes = QStringLiteral(
        "PRAGMA cipher_log_level = NONE; PRAGMA cipher_page_size = %1;").arg(TamanhoPaginaCifrada).toUtf8();
    rc = sqlite3_exec(db, ajustes.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        desiste(rc, QString());
    // With 64 KiB pages the default cache holds only 31 of them, and every page read beyond
    // it is decrypted again: give reads in key or date order room to stay in memory.
    rc = sqlite3_exec(db, "PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        desiste(rc, QString());
    // A locked file is retried for up to 2000 ms before SQLITE_BUSY is returned and mapped to
    // BancoEmUso.
    sqlite3_busy_timeout(db, 2000);
    rc = sqlite3_create_collation_v2(db, ColacaoBrasileira, SQLITE_UTF16_ALIGNED, nullptr, comparaColacao, nullptr);
    if (rc != SQLITE_OK)
        desiste(rc, QString());
    // Called by the program's own statements only, never from a schema.
    rc = sqlite3_create_function_v2(db, FuncaoUtf8Valido, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                    nullptr, funcaoUtf8Valido, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        desiste(rc, QString());
    rc = sqlite3_create_function_v2(db, FuncaoDeOrdem, 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                    nullptr, funcaoDeOrdem, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        desiste(rc, QString());
    // Only read-only openings get these two settings; files opened for writing keep SQLite's
    // defaults.
    if (flags & SQLITE_OPEN_READONLY) {
        // A file from outside: its schema is never trusted to run code.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
    // The key is only checked when the first page is read: probe it now.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        desiste(rc, QString());
    // Foreign keys are switched on only for writable connections, since a read-only one never
    // changes rows.
    if (!(flags & SQLITE_OPEN_READONLY)) {
        rc = sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            desiste(rc, QString());
    }
    return db;
}

std::unique_ptr<BancoSQLCipher> BancoSQLCipher::abrir(const QString &caminho, const QString &senha, Modo modo)
{
    const QFileInfo info(caminho);
    if (!info.exists())
        throw ErroBanco(erro::BancoNaoEncontrado,
                        QStringLiteral("Arquivo não encontrado: %1").arg(caminho));
    // SQLite would open an empty file as a new, empty database, so a zero-length file is refused
    // here as not a database.
    if (info.isDir() || info.size() == 0)
        throw ErroBanco(erro::BancoCorrompido,
                        QStringLiteral("Não é um banco de dados: %1").arg(caminho));
    // CREATE only lets ATTACH write a compacted copy; the file itself was checked above.
    const int flags = modo == Modo::SomenteLeitura ? SQLITE_OPEN_READONLY
                                                   : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3 *db = abreConexao(caminho, senha, flags);
    return std::unique_ptr<BancoSQLCipher>(new BancoSQLCipher(db, caminho, senha));
}

std::unique_ptr<BancoSQLCipher> BancoSQLCipher::criar(const QString &caminho, const QString &senha)
{
    // A new file is never written over: an existing path is refused before anything is opened.
    if (QFileInfo::exists(caminho))
        throw ErroBanco(erro::ArquivoJaExiste, QStringLiteral("Arquivo já existe: %1").arg(caminho));
    sqlite3 *db = abreConexao(caminho, senha, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return std::unique_ptr<BancoSQLCipher>(new BancoSQLCipher(db, caminho, senha));
}

void BancoSQLCipher::verificaAberto() const
{
    // After fechar the error is ObjetoInvalido; ObjetoNaoDefinido is given only when foiAberto_ is
    // false, which this class's constructor never leaves.
    if (!db_)
        throw ErroBanco(foiAberto_ ? erro::ObjetoInvalido : erro::ObjetoNaoDefinido,
                        QStringLiteral("O banco de dados está fechado."));
}

void BancoSQLCipher::fechar()
{
    // A second fechar throws, because db_ is already null.
    verificaAberto();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void BancoSQLCipher::falha(int codigo, const QString &contexto)
{
    // With no open handle the message passed in is used, and the primary code also stands in for
    // the extended one.
    const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : contexto;
    const int ext = db_ ? sqlite3_extended_errcode(db_) : codigo;
    // The failure is kept in ultimoErro_ before it is thrown, so it can still be read after the
    // exception is handled.
    ultimoErro_ = {numeroDoErro(codigo, ext, msg), msg};
    throw ErroBanco(ultimoErro_.numero, ultimoErro_.descricao);
}

Registros BancoSQLCipher::consulta(const QString &sql, const QVariantList &parametros)
{
    Comando c(*this, sql, parametros);
    QStringList colunas;
    // Column names are read from the prepared statement, so they are there even when no row comes
    // back.
    const int n = sqlite3_column_count(c.st);
    for (int i = 0; i < n; ++i)
        colunas << QString::fromUtf8(sqlite3_column_name(c.st, i));
    QVector<QVector<QVariant>> linhas;
    while (c.passo()) {
        QVector<QVariant> linha(n);
        for (int i = 0; i < n; ++i)
            linha[i] = valorDaColuna(c.st, i);
        linhas.push_back(std::move(linha));
    }
    return Registros(std::move(colunas), std::move(linhas));
}

void BancoSQLCipher::percorre(const QString &sql, const QVariantList &parametros,
                     const std::function<void(const Registros &linha)> &visita)
{
    Comando c(*this, sql, parametros);
    QStringList colunas;
    const int n = sqlite3_column_count(c.st);
    for (int i = 0; i < n; ++i)
        colunas << QString::fromUtf8(sqlite3_column_name(c.st, i));
    // One Registros is reused for every row and overwritten in place, so a visitor that keeps
    // values must copy them before returning.
    Registros linha(std::move(colunas), {QVector<QVariant>(n)});
    while (c.passo()) {
        for (int i = 0; i < n; ++i)
            linhaUnica(linha)[i] = valorDaColuna(c.st, i);
        visita(linha);
    }
}

QVector<qint64> BancoSQLCipher::inteiros(const QString &sql, const QVariantList &parametros)
{
    Comando c(*this, sql, parametros);
    QVector<qint64> r;
    // Only the first column is read; NULL becomes 0 under SQLite's conversion.
    while (c.passo())
        r.push_back(sqlite3_column_int64(c.st, 0));
    return r;
}

int BancoSQLCipher::executa(const QString &sql, const QVariantList &parametros)
{
    Comando c(*this, sql, parametros);
    // The statement is stepped to the end, and rows it returns are discarded.
    while (c.passo()) {
    }
    // sqlite3_changes counts the rows of the most recent INSERT, UPDATE or DELETE on the
    // connection, so after any other statement it still holds an earlier count.
    return sqlite3_changes(db_);
}

void BancoSQLCipher::executaScript(const QString &sql)
{
    verificaAberto();
    // sqlite3_exec runs every statement in the text in turn and takes no parameters; it stops at
    // the first failure.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        falha(rc, QString());
}

// IMMEDIATE takes the write lock at the start, so a busy file fails here rather than at the
// transaction's first write.
void BancoSQLCipher::iniciaTransacao() { executa(QStringLiteral("BEGIN IMMEDIATE")); }
void BancoSQLCipher::confirmaTransacao() { executa(QStringLiteral("COMMIT")); }
void BancoSQLCipher::desfazTransacao() { executa(QStringLiteral("ROLLBACK")); }

bool BancoSQLCipher::emTransacao() const
{
    // SQLite leaves autocommit mode while a transaction is open; a closed connection counts as not
    // in a transaction.
    return db_ && !sqlite3_get_autocommit(db_);
}

void BancoSQLCipher::compactaPara(const QString &destino)
{
    verificaAberto();
    if (QFileInfo::exists(destino))
        throw ErroBanco(erro::ArquivoJaExiste, QStringLiteral("Arquivo já existe: %1").arg(destino));
    // The destination is opened under the same password, so the copy can be opened with it.
    executa(QStringLiteral("ATTACH DATABASE ?1 AS compacta KEY ?2"), {destino, senha_});
    try {
        executaScript(QStringLiteral("PRAGMA compacta.cipher_page_size = %1;").arg(TamanhoPaginaCifrada));
        // One read transaction: a snapshot, whatever another connection writes meanwhile.
        Transacao t(*this);
        // sqlcipher_export copies the schema and all rows of main into the attached database,
        // written with the page size set just before.
        consulta(QStringLiteral("SELECT sqlcipher_export('compacta')"));
        // The version of the tables goes along: the copy is not taken for an older file.
        const qint64 versao = inteiros(QStringLiteral("PRAGMA main.user_version")).value(0);
        executaScript(QStringLiteral("PRAGMA compacta.user_version = %1;").arg(versao));
        t.confirmar();
        executa(QStringLiteral("DETACH DATABASE compacta"));
    } catch (...) {
        try {
            executa(QStringLiteral("DETACH DATABASE compacta"));
        } catch (const ErroBanco &) {
        }
        QFile::remove(destino);
        throw;
    }
    // Reached only after the copy was committed and detached.
    sincronizaArquivo(destino);
}

// The SQLite form of a prepared statement: run again after a reset, with the new values bound.
struct BancoSQLCipher::ComandoSqlite : ComandoPreparado {
    // Prepared once, when prepara is called, and reused by each call.
    Comando c;
    ComandoSqlite(BancoSQLCipher &banco, const QString &sql) : c(banco, sql) {}

    void comeca(const QVariantList &parametros)
    {
        // The connection may have been closed since the statement was prepared, so each call
        // checks it again before using the handle.
        c.banco.verificaAberto();
        c.recomeca();
        c.ligaTodos(parametros);
    }
    int executa(const QVariantList &parametros) override
    {
        comeca(parametros);
        while (c.passo()) {
        }
        // The reset after the last step leaves the statement idle between calls rather than still
        // running.
        c.recomeca();
        return sqlite3_changes(c.banco.db_);
    }
    QVariant valor(const QVariantList &parametros) override
    {
        comeca(parametros);
        QVariant v;
        // Only the first row is read; the reset below drops any others. With no row the result is
        // an invalid QVariant.
        if (c.passo())
            v = valorDaColuna(c.st, 0);
        c.recomeca();
        return v;
    }
    QVector<QVariant> linha(const QVariantList &parametros) override
    {
        comeca(parametros);
        QVector<QVariant> v;
        // An empty vector means no row was found.
        if (c.passo()) {
            const int n = sqlite3_column_count(c.st);
            v.reserve(n);
            for (int i = 0; i < n; ++i)
                v.push_back(valorDaColuna(c.st, i));
        }
        c.recomeca();
        return v;
    }
};

std::unique_ptr<ComandoPreparado> BancoSQLCipher::prepara(const QString &sql)
{
    return std::make_unique<ComandoSqlite>(*this, sql);
}

QByteArray salDoArquivo(int descritor)
{
    // A SQLCipher file begins with its 16-byte salt.
    constexpr int Sal = 16;
    QByteArray sal(Sal, Qt::Uninitialized);
    // pread reads at offset 0 without moving the descriptor's position; a short read gives an
    // empty array, taken as a file too small to be a database.
    return ::pread(descritor, sal.data(), Sal, 0) == Sal ? sal : QByteArray();
}

ChaveDerivada derivaChave(const QString &senha, int descritor)
{
    // SQLCipher 4's defaults, which every file of the program is written with.
    constexpr int Iteracoes = 256000, TamanhoDaChave = 32;
    ChaveDerivada d;
    d.sal = salDoArquivo(descritor);
    if (d.sal.isEmpty())
        throw ErroBanco(erro::SenhaInvalida, QStringLiteral("O arquivo é curto demais para ser um banco de dados."));
    const QByteArray frase = senha.toUtf8();
    unsigned char chave[TamanhoDaChave];
    // PBKDF2-HMAC-SHA512 over the password's UTF-8 bytes and the file's salt yields a 32-byte key.
    if (PKCS5_PBKDF2_HMAC(frase.constData(), int(frase.size()), reinterpret_cast<const unsigned char *>(d.sal.constData()),
                          int(d.sal.size()), Iteracoes, EVP_sha512(), TamanhoDaChave, chave)
        != 1)
        throw ErroBanco(erro::ErroReservado, QStringLiteral("A chave do arquivo não pôde ser derivada."));
    // The key is written as a blob literal x'…' of 64 hex digits, the form SQLCipher takes as a
    // raw key instead of deriving one from a password again.
    d.chave = QStringLiteral("x'%1'").arg(
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(chave), TamanhoDaChave).toHex()));
    // The stack buffer is wiped; the hex copy in d.chave remains for the caller.
    OPENSSL_cleanse(chave, sizeof chave);
    return d;
}

QString chaveDoArquivo(const QString &senha, int descritor)
{
    // Only the key is returned; the salt is discarded.
    return derivaChave(senha, descritor).chave;
}

} // namespace store
