#pragma once
// The program's own database files: SQLite encrypted by SQLCipher under a password, with the
// Brazilian text order (PTBR) and the key of order (pravel_ordem) registered on every
// connection. A file from outside is opened read-only and its schema never runs code.
#include "Banco.h"

struct sqlite3;

namespace store {

class BancoSQLCipher : public Banco {
public:
    // What Banco::abrir and Banco::criar do for a file.
    static std::unique_ptr<BancoSQLCipher> abrir(const QString &caminho, const QString &senha, Modo modo);
    static std::unique_ptr<BancoSQLCipher> criar(const QString &caminho, const QString &senha);
    ~BancoSQLCipher() override;

    Motor motor() const override { return Motor::SQLCipher; }
    QString caminho() const override { return caminho_; }
    bool aberto() const override { return db_ != nullptr; }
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

    void compactaPara(const QString &destino) override;

protected:
    std::unique_ptr<ComandoPreparado> prepara(const QString &sql) override;

private:
    struct Comando;
    struct ComandoSqlite;
    BancoSQLCipher(sqlite3 *db, QString caminho, QString senha);
    [[noreturn]] void falha(int codigoSqlite, const QString &contexto);
    void verificaAberto() const;

    sqlite3 *db_ = nullptr;
    QString caminho_;
    QString senha_;
    bool foiAberto_ = false;
};

// Translates a SQLite result code and message into the system's error number.
int numeroDoErro(int codigoSqlite, int codigoEstendido, const QString &mensagem);

} // namespace store
