#pragma once
// The court's main database on PostgreSQL, through libpq: the same calls as the program's
// files (Banco.h), the same rows and the same numbers of failure. Values go as parameters of
// the extended protocol, never into the statement's text. Inside a transaction each statement
// runs under a savepoint, so that a failed statement changes nothing and the transaction goes
// on, as on SQLite.
#include "Banco.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace store {

class BancoPostgres : public Banco {
public:
    // What Banco::conecta does.
    static std::unique_ptr<BancoPostgres> conecta(const QString &conexao, const QString &esquema = {});
    ~BancoPostgres() override;

    Motor motor() const override { return Motor::PostgreSQL; }
    QString caminho() const override { return {}; }
    bool aberto() const override { return conn_ != nullptr; }
    void fechar() override;

    Registros consulta(const QString &sql, const QVariantList &parametros = {}) override;
    void percorre(const QString &sql, const QVariantList &parametros,
                  const std::function<void(const Registros &linha)> &visita) override;
    QVector<qint64> inteiros(const QString &sql, const QVariantList &parametros = {}) override;
    int executa(const QString &sql, const QVariantList &parametros = {}) override;
    void executaScript(const QString &sql) override;

    void iniciaTransacao() override;
    void confirmaTransacao() override;
    void desfazTransacao() override;
    bool emTransacao() const override;

    // The server keeps and compacts its own files: refused (ObjetoInvalido).
    void compactaPara(const QString &destino) override;

    PGconn *conexao() const { return conn_; }
    // The schema the connection was given (Banco::conecta's `esquema`, as the server names it);
    // empty when it follows the role's own path.
    const QString &esquemaIndicado() const { return esquema_; }

protected:
    std::unique_ptr<ComandoPreparado> prepara(const QString &sql) override;

private:
    struct Comando;
    explicit BancoPostgres(PGconn *conn);
    // The connection's search path made the court's schema alone (what Banco::conecta says).
    void usaEsquema(const QString &esquema);
    void verificaAberto() const;
    // Runs `sql` (already in PostgreSQL's form) with these values, or the prepared statement
    // `nome` when given; raises the failure's number. The caller owns the result.
    PGresult *roda(const QByteArray &sql, const QVariantList &parametros, const QByteArray &nome = {});
    [[noreturn]] void falha(PGresult *resultado);
    void percorreLinhas(const QByteArray &sql, const QVariantList &parametros,
                        const std::function<void(const Registros &linha)> &visita);
    // `f` under a savepoint when inside a transaction.
    template<typename F>
    auto protegido(F &&f);

    PGconn *conn_ = nullptr;
    QString esquema_;
    bool foiAberto_ = false;
    int preparados_ = 0;
    int cursores_ = 0;
};

// "?" and "?N" parameters as PostgreSQL's "$1", "$2"… (outside quoted texts and names).
QString paraPostgres(const QString &sql);
// The system's number for a PostgreSQL SQLSTATE (the numbers the SQLCipher engine gives).
int numeroDoSqlState(const QString &sqlstate);

} // namespace store
