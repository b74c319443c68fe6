/*
 * Sends the file functions to the SQLCipher engine and a connection string to PostgreSQL.
 * Registros keeps a snapshot of rows with an index of column names. Transacao begins on
 * construction and rolls back on destruction unless confirmed. Preparado passes each run to the
 * engine's own statement. CacheDePaginas changes the SQLCipher page cache for its lifetime and
 * then puts the old value back.
 */
#include "Banco.h"

#include "BancoPostgres.h"
#include "BancoSQLCipher.h"
#include "Valores.h"

namespace store {

// ---------------------------------------------------------------- the engines

std::unique_ptr<Banco> Banco::abrir(const QString &caminho, const QString &senha, Modo modo)
{
    return BancoSQLCipher::abrir(caminho, senha, modo);
}

std::unique_ptr<Banco> Banco::criar(const QString &caminho, const QString &senha)
{
    return BancoSQLCipher::criar(caminho, senha);
}

std::unique_ptr<Banco> Banco::conecta(const QString &conexao, const QString &esquema)
{
    return BancoPostgres::conecta(conexao, esquema);
}

// ---------------------------------------------------------------- Registros

Registros::Registros(QStringList colunas, QVector<QVector<QVariant>> linhas)
    : colunas_(std::move(colunas)), linhas_(std::move(linhas))
{
    // Each column is stored under its lowercase key and under its own spelling. When two columns
    // fold to the same key, the later column wins that key.
    for (int i = 0; i < colunas_.size(); ++i) {
        // Columns are found by their name as written, or in any letter case.
        porNome_.insert(colunas_[i].toLower(), i);
        porNome_.insert(colunas_[i], i);
    }
}

int Registros::indice(const QString &coluna) const
{
    // The exact spelling is tried first, then the lowercase form, so "ID" finds a column written
    // "Id" through the key "id".
    auto it = porNome_.constFind(coluna);
    if (it == porNome_.constEnd())
        it = porNome_.constFind(coluna.toLower());
    if (it == porNome_.constEnd())
        throw ErroBanco(3265, QStringLiteral("Coluna não encontrada: %1").arg(coluna));
    return *it;
}

QVariant Registros::valor(int linha, const QString &coluna) const
{
    // The column is resolved before the row is checked, so an unknown column raises 3265 even when
    // the row is out of range.
    const int i = indice(coluna);
    if (linha < 0 || linha >= linhas_.size())
        throw ErroBanco(3021, QStringLiteral("Não há registro atual."));
    return linhas_[linha][i];
}

QString Registros::texto(int linha, const QString &coluna) const
{
    const QVariant v = valor(linha, coluna);
    return v.isNull() ? QString() : v.toString();
}

qint64 Registros::inteiro(int linha, const QString &coluna) const
{
    return valor(linha, coluna).toLongLong();
}

QDate Registros::data(int linha, const QString &coluna) const
{
    return dataDoBanco(valor(linha, coluna));
}

// ---------------------------------------------------------------- Transacao

Transacao::~Transacao()
{
    // Only a transaction still open is rolled back. Errors are swallowed because a destructor may
    // run during unwinding.
    if (ativa_ && banco_.emTransacao()) {
        try {
            banco_.desfazTransacao();
        } catch (const ErroBanco &) {
        }
    }
}

void Transacao::confirmar()
{
    banco_.confirmaTransacao();
    // This flag is cleared only after the commit succeeds, so if the commit throws, the destructor
    // still rolls back.
    ativa_ = false;
}


Banco::Preparado::Preparado(Banco &banco, const QString &sql) : comando_(banco.prepara(sql))
{
}

Banco::Preparado::~Preparado() = default;

int Banco::Preparado::executa(const QVariantList &parametros)
{
    return comando_->executa(parametros);
}

QVariant Banco::Preparado::valor(const QVariantList &parametros)
{
    return comando_->valor(parametros);
}

QVector<QVariant> Banco::Preparado::linha(const QVariantList &parametros)
{
    return comando_->linha(parametros);
}

CacheDePaginas::CacheDePaginas(Banco &banco, int kib)
    : banco_(banco), ativo_(banco.motor() == Banco::Motor::SQLCipher),
      anterior_(ativo_ ? banco.inteiros(QStringLiteral("PRAGMA cache_size")).value(0) : 0)
{
    if (ativo_)
        banco_.executaScript(QStringLiteral("PRAGMA cache_size = %1;").arg(-qint64(kib)));
}

CacheDePaginas::~CacheDePaginas()
{
    if (!ativo_)
        return;
    try {
        banco_.executaScript(QStringLiteral("PRAGMA cache_size = %1;").arg(anterior_));
    } catch (...) {
    }
}

} // namespace store
