#include "BancoPostgres.h"

#include <libpq-fe.h>

#include <QDate>
#include <QSysInfo>

#include <vector>

namespace store {

namespace {

// Type identifiers of the server's built-in types (pg_type.oid), which never change.
enum Oid_ : Oid {
    OidBool = 16,
    OidBytea = 17,
    OidInt8 = 20,
    OidInt2 = 21,
    OidInt4 = 23,
    OidOid = 26,
    OidFloat4 = 700,
    OidFloat8 = 701,
    OidNumeric = 1700,
};

struct Resultado {
    PGresult *r = nullptr;
    explicit Resultado(PGresult *p = nullptr) : r(p) {}
    ~Resultado() { PQclear(r); }
    Resultado(const Resultado &) = delete;
    Resultado &operator=(const Resultado &) = delete;
    PGresult *get() const { return r; }
};

// The values of one statement in the form libpq takes: texts, except a blob, sent as bytes.
struct Parametros {
    std::vector<QByteArray> dados;
    std::vector<const char *> valores;
    std::vector<int> tamanhos, formatos;
    std::vector<Oid> tipos;

    explicit Parametros(const QVariantList &lista)
    {
        const auto n = size_t(lista.size());
        dados.resize(n);
        valores.resize(n);
        tamanhos.resize(n);
        formatos.resize(n);
        tipos.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const QVariant &v = lista[int(i)];
            tipos[i] = 0;   // the server infers the type from where the value goes
            formatos[i] = 0;
            if (v.isNull()) {
                valores[i] = nullptr;
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
                dados[i] = v.toBool() ? "1" : "0";
                break;
            case QMetaType::QDate:
                dados[i] = v.toDate().toString(Qt::ISODate).toUtf8();
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                dados[i] = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::QByteArray:
                dados[i] = v.toByteArray();
                formatos[i] = 1;
                tipos[i] = OidBytea;
                break;
            default:
                dados[i] = v.toString().toUtf8();
            }
            valores[i] = dados[i].constData();
            tamanhos[i] = int(dados[i].size());
        }
    }
    int n() const { return int(valores.size()); }
};

QVariant valorDaColuna(const PGresult *r, int linha, int coluna)
{
    if (PQgetisnull(r, linha, coluna))
        return {};
    const char *texto = PQgetvalue(r, linha, coluna);
    switch (PQftype(r, coluna)) {
    case OidInt8:
    case OidInt2:
    case OidInt4:
    case OidOid:
        return QVariant(qlonglong(QByteArray::fromRawData(texto, PQgetlength(r, linha, coluna)).toLongLong()));
    case OidBool:
        return QVariant(qlonglong(texto[0] == 't' ? 1 : 0));
    case OidFloat4:
    case OidFloat8:
    case OidNumeric:
        return QVariant(QByteArray(texto).toDouble());
    case OidBytea: {
        size_t tamanho = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(texto), &tamanho);
        QVariant v(QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(tamanho)));
        PQfreemem(bytes);
        return v;
    }
    default:
        return QVariant(QString::fromUtf8(texto, PQgetlength(r, linha, coluna)));
    }
}

QStringList colunasDe(const PGresult *r)
{
    QStringList colunas;
    for (int i = 0; i < PQnfields(r); ++i)
        colunas << QString::fromUtf8(PQfname(r, i));
    return colunas;
}

int linhasMudadas(const PGresult *r)
{
    return QByteArray(PQcmdTuples(const_cast<PGresult *>(r))).toInt();
}

} // namespace

QString paraPostgres(const QString &sql)
{
    QString r;
    r.reserve(sql.size() + 16);
    QChar aspas;   // inside '…' or "…" when not null
    int proximo = 1;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!aspas.isNull()) {
            if (c == aspas)
                aspas = QChar();   // a doubled quote closes and opens again: the same result
            r += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspas = c;
            r += c;
        } else if (c == QLatin1Char('?')) {
            qsizetype fim = i + 1;
            while (fim < sql.size() && sql.at(fim).isDigit())
                ++fim;
            if (fim > i + 1) {
                r += QLatin1Char('$') + sql.mid(i + 1, fim - i - 1);
                i = fim - 1;
            } else {
                r += QLatin1Char('$') + QString::number(proximo++);
            }
        } else {
            r += c;
        }
    }
    return r;
}

int numeroDoSqlState(const QString &estado)
{
    if (estado == QLatin1String("23505"))
        return erro::ChaveDuplicada;
    if (estado == QLatin1String("23503"))
        return erro::DependenciaViolada;
    if (estado == QLatin1String("23502"))
        return 3314;   // a required field holds no value
    if (estado == QLatin1String("23514") || estado.startsWith(QLatin1String("22")))
        return erro::ValorRecusado;   // a rule of the column, or a value of the wrong form
    if (estado == QLatin1String("40001") || estado == QLatin1String("40P01") || estado == QLatin1String("55P03"))
        return erro::BancoEmUso;   // a serialization failure, a deadlock, a lock not available
    if (estado == QLatin1String("42P01"))
        return erro::TabelaNaoEncontrada;
    if (estado == QLatin1String("42703"))
        return 3265;   // item not found in this collection
    if (estado == QLatin1String("42501") || estado.startsWith(QLatin1String("28")))
        return erro::PermissaoNegada;
    if (estado == QLatin1String("53100"))
        return erro::DiscoCheio;
    if (estado == QLatin1String("58030"))
        return erro::ErroEntradaSaida;
    if (estado.startsWith(QLatin1String("08")) || estado.startsWith(QLatin1String("57P")))
        return erro::ConexaoRecusada;
    return erro::ErroReservado;
}

// ---------------------------------------------------------------- connection

BancoPostgres::BancoPostgres(PGconn *conn) : conn_(conn), foiAberto_(true) {}

BancoPostgres::~BancoPostgres()
{
    if (conn_)
        PQfinish(conn_);
}

namespace {
QString nomeDaSessao = QStringLiteral("pravel");
}

void Banco::defineNomeDaSessao(const QString &nome)
{
    nomeDaSessao = nome;
}

std::unique_ptr<BancoPostgres> BancoPostgres::conecta(const QString &conexao, const QString &esquema)
{
    // The program, its command and its computer in the server's list of sessions (a reception
    // that waits for another names it so), and a bounded wait for a server that does not
    // answer; the court's own words in the connection win over both. The server keeps 63 bytes
    // of the name: cut where a character ends.
    QString sessao = nomeDaSessao + QLatin1Char(' ') + QSysInfo::machineHostName();
    while (sessao.toUtf8().size() > 63 || (!sessao.isEmpty() && sessao.back().isHighSurrogate()))
        sessao.chop(1);
    const QByteArray nome = sessao.toUtf8();
    const QByteArray texto = conexao.toUtf8();
    const char *const chaves[] = {"application_name", "connect_timeout", "dbname", nullptr};
    const char *const valores[] = {nome.constData(), "10", texto.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(chaves, valores, 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const QString motivo = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
        PQfinish(conn);
        throw ErroBanco(erro::ConexaoRecusada,
                        QStringLiteral("Não foi possível conectar ao banco de dados PostgreSQL: %1").arg(motivo));
    }
    PQsetClientEncoding(conn, "UTF8");
    auto banco = std::unique_ptr<BancoPostgres>(new BancoPostgres(conn));
    // Notices (a table that already exists, and the like) are not the user's business. A
    // transaction left open and idle (a workstation that stopped midway) is ended by the server
    // after ten minutes, so that it never holds a body's lock for good; a DBA's own setting
    // for the role or the database is kept.
    banco->executaScript(QStringLiteral(
        "SET client_min_messages = warning; "
        "SELECT set_config('idle_in_transaction_session_timeout', '10min', false) "
        "WHERE current_setting('idle_in_transaction_session_timeout') = '0';"));
    if (!esquema.isEmpty())
        banco->usaEsquema(esquema);
    return banco;
}

void BancoPostgres::usaEsquema(const QString &esquema)
{
    // The name as written, or else as the server folds a name written without quotes, A to Z
    // only (Esquema=TCE for a schema made by CREATE SCHEMA tce).
    const Registros r = consulta(
        QStringLiteral("SELECT nspname, has_schema_privilege(oid, 'USAGE') AS uso, quote_ident(nspname) AS citado, "
                       "quote_ident(current_user) AS papel FROM pg_namespace "
                       "WHERE nspname IN (?, translate(?, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')) "
                       "ORDER BY nspname = ? DESC LIMIT 1"),
        {esquema, esquema, esquema});
    if (r.vazio())
        throw ErroBanco(erro::ConexaoRecusada,
                        QStringLiteral("O banco de dados PostgreSQL não tem o esquema %1, em que o Pravel procura as "
                                       "suas tabelas: confira o nome (a chave Esquema da seção [BancoDeDados] de "
                                       "Pravel.ini) ou peça ao DBA que o crie (CREATE SCHEMA).")
                            .arg(esquema));
    const QString nome = r.texto(0, QStringLiteral("nspname"));
    if (!r.valor(0, QStringLiteral("uso")).toBool())
        throw ErroBanco(erro::PermissaoNegada,
                        QStringLiteral("O papel desta conexão não pode usar o esquema %1 do banco de dados PostgreSQL: "
                                       "peça ao DBA que execute GRANT USAGE ON SCHEMA %2 TO %3.")
                            .arg(nome, r.texto(0, QStringLiteral("citado")), r.texto(0, QStringLiteral("papel"))));
    // Only that schema: a role's schema of its own, or public, never gets the court's rows.
    consulta(QStringLiteral("SELECT set_config('search_path', quote_ident(?), false)"), {nome});
    esquema_ = nome;
}

void BancoPostgres::verificaAberto() const
{
    if (!conn_)
        throw ErroBanco(foiAberto_ ? erro::ObjetoInvalido : erro::ObjetoNaoDefinido,
                        QStringLiteral("O banco de dados está fechado."));
}

void BancoPostgres::fechar()
{
    verificaAberto();
    PQfinish(conn_);
    conn_ = nullptr;
}

void BancoPostgres::falha(PGresult *resultado)
{
    QString mensagem, estado;
    if (resultado) {
        mensagem = QString::fromUtf8(PQresultErrorMessage(resultado)).trimmed();
        estado = QString::fromLatin1(PQresultErrorField(resultado, PG_DIAG_SQLSTATE));
    }
    if (mensagem.isEmpty())
        mensagem = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    if (estado.isEmpty() && PQstatus(conn_) != CONNECTION_OK)
        estado = QStringLiteral("08006");
    PQclear(resultado);
    ultimoErro_ = {numeroDoSqlState(estado), mensagem};
    throw ErroBanco(ultimoErro_.numero, ultimoErro_.descricao);
}

PGresult *BancoPostgres::roda(const QByteArray &sql, const QVariantList &parametros, const QByteArray &nome)
{
    verificaAberto();
    const Parametros p(parametros);
    PGresult *r = nome.isEmpty()
                      ? PQexecParams(conn_, sql.constData(), p.n(), p.tipos.data(), p.valores.data(),
                                     p.tamanhos.data(), p.formatos.data(), 0)
                      : PQexecPrepared(conn_, nome.constData(), p.n(), p.valores.data(), p.tamanhos.data(),
                                       p.formatos.data(), 0);
    const auto estado = PQresultStatus(r);
    if (estado != PGRES_TUPLES_OK && estado != PGRES_COMMAND_OK)
        falha(r);
    return r;
}

template<typename F>
auto BancoPostgres::protegido(F &&f)
{
    if (PQtransactionStatus(conn_) != PQTRANS_INTRANS)
        return f();
    // A failed statement would end the whole transaction on the server: under a savepoint it
    // is undone alone, and the transaction goes on.
    Resultado(PQexec(conn_, "SAVEPOINT pravel_comando"));
    try {
        auto r = f();
        Resultado(PQexec(conn_, "RELEASE SAVEPOINT pravel_comando"));
        return r;
    } catch (...) {
        Resultado(PQexec(conn_, "ROLLBACK TO SAVEPOINT pravel_comando"));
        Resultado(PQexec(conn_, "RELEASE SAVEPOINT pravel_comando"));
        throw;
    }
}

Registros BancoPostgres::consulta(const QString &sql, const QVariantList &parametros)
{
    const QByteArray texto = paraPostgres(sql).toUtf8();
    return protegido([&] {
        Resultado r(roda(texto, parametros));
        QVector<QVector<QVariant>> linhas;
        const int n = PQnfields(r.get());
        linhas.reserve(PQntuples(r.get()));
        for (int l = 0; l < PQntuples(r.get()); ++l) {
            QVector<QVariant> linha(n);
            for (int c = 0; c < n; ++c)
                linha[c] = valorDaColuna(r.get(), l, c);
            linhas.push_back(std::move(linha));
        }
        return Registros(colunasDe(r.get()), std::move(linhas));
    });
}

void BancoPostgres::percorre(const QString &sql, const QVariantList &parametros,
                             const std::function<void(const Registros &linha)> &visita)
{
    verificaAberto();
    protegido([&] {
        percorreLinhas(paraPostgres(sql).toUtf8(), parametros, visita);
        return 0;
    });
}

void BancoPostgres::percorreLinhas(const QByteArray &texto, const QVariantList &parametros,
                                   const std::function<void(const Registros &linha)> &visita)
{
    // Through a cursor, a thousand rows at a time: the rows are never all in memory, and the
    // connection is free between batches for the statements the visitor runs (a listing
    // reads its heading while it walks its documents). Outside a transaction the cursor is
    // held past the statement.
    const QByteArray cursor = "pravel_cursor_" + QByteArray::number(++cursores_);
    const bool emTransacao = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    Resultado(roda("DECLARE " + cursor + " NO SCROLL CURSOR " + (emTransacao ? "" : "WITH HOLD ") + "FOR " + texto,
                   parametros));
    auto fecha = [&] { PQclear(PQexec(conn_, QByteArray("CLOSE " + cursor).constData())); };
    try {
        constexpr int LinhasPorBusca = 1000;
        const QByteArray busca = "FETCH " + QByteArray::number(LinhasPorBusca) + " FROM " + cursor;
        Registros linha;
        bool primeira = true;
        for (;;) {
            Resultado r(roda(busca, {}));
            const int n = PQntuples(r.get()), colunas = PQnfields(r.get());
            if (n == 0)
                break;
            if (primeira) {
                linha = Registros(colunasDe(r.get()), {QVector<QVariant>(colunas)});
                primeira = false;
            }
            for (int l = 0; l < n; ++l) {
                for (int c = 0; c < colunas; ++c)
                    linhaUnica(linha)[c] = valorDaColuna(r.get(), l, c);
                visita(linha);
            }
            // A short batch is the last: no round trip to the server for an empty one.
            if (n < LinhasPorBusca)
                break;
        }
    } catch (...) {
        fecha();
        throw;
    }
    fecha();
}

QVector<qint64> BancoPostgres::inteiros(const QString &sql, const QVariantList &parametros)
{
    const Registros r = consulta(sql, parametros);
    QVector<qint64> v;
    v.reserve(r.quantidade());
    for (int i = 0; i < r.quantidade(); ++i)
        v.push_back(r.valores(i).value(0).toLongLong());
    return v;
}

int BancoPostgres::executa(const QString &sql, const QVariantList &parametros)
{
    const QByteArray texto = paraPostgres(sql).toUtf8();
    return protegido([&] {
        Resultado r(roda(texto, parametros));
        return linhasMudadas(r.get());
    });
}

void BancoPostgres::executaScript(const QString &sql)
{
    verificaAberto();
    PGresult *r = PQexec(conn_, sql.toUtf8().constData());
    const auto estado = PQresultStatus(r);
    if (estado != PGRES_TUPLES_OK && estado != PGRES_COMMAND_OK && estado != PGRES_EMPTY_QUERY)
        falha(r);
    PQclear(r);
}

void BancoPostgres::iniciaTransacao()
{
    executaScript(QStringLiteral("BEGIN"));
}

void BancoPostgres::confirmaTransacao()
{
    executaScript(QStringLiteral("COMMIT"));
}

void BancoPostgres::desfazTransacao()
{
    executaScript(QStringLiteral("ROLLBACK"));
}

bool BancoPostgres::emTransacao() const
{
    if (!conn_)
        return false;
    const auto estado = PQtransactionStatus(conn_);
    return estado == PQTRANS_INTRANS || estado == PQTRANS_INERROR;
}

void BancoPostgres::compactaPara(const QString &)
{
    throw ErroBanco(erro::ObjetoInvalido,
                    QStringLiteral("O banco de dados PostgreSQL é mantido pelo seu servidor (VACUUM, pg_dump)."));
}

// ---------------------------------------------------------------- prepared statements

struct BancoPostgres::Comando : ComandoPreparado {
    BancoPostgres &banco;
    QByteArray nome;

    Comando(BancoPostgres &b, const QString &sql) : banco(b)
    {
        banco.verificaAberto();
        nome = "pravel_" + QByteArray::number(++banco.preparados_);
        PGresult *r = PQprepare(banco.conn_, nome.constData(), paraPostgres(sql).toUtf8().constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            banco.falha(r);
        PQclear(r);
    }
    ~Comando() override
    {
        if (banco.conn_ && PQtransactionStatus(banco.conn_) != PQTRANS_INERROR)
            PQclear(PQexec(banco.conn_, QByteArray("DEALLOCATE " + nome).constData()));
    }
    int executa(const QVariantList &parametros) override
    {
        return banco.protegido([&] {
            Resultado r(banco.roda({}, parametros, nome));
            return linhasMudadas(r.get());
        });
    }
    QVector<QVariant> linha(const QVariantList &parametros) override
    {
        return banco.protegido([&] {
            Resultado r(banco.roda({}, parametros, nome));
            QVector<QVariant> v;
            if (PQntuples(r.get()) > 0)
                for (int c = 0; c < PQnfields(r.get()); ++c)
                    v.push_back(valorDaColuna(r.get(), 0, c));
            return v;
        });
    }
    QVariant valor(const QVariantList &parametros) override { return linha(parametros).value(0); }
};

std::unique_ptr<ComandoPreparado> BancoPostgres::prepara(const QString &sql)
{
    return std::make_unique<Comando>(*this, sql);
}

} // namespace store
