#include "EsquemaPostgres.h"

#include "BancoPostgres.h"
#include "Esquema.h"

#include "regras/RegrasValores.h"

#include <libpq-fe.h>

#include <QStringList>

namespace store {

namespace {

// What the server needs before the tables: the Brazilian order (ICU, pt-BR, numbers by value,
// as the SQLCipher file's collator) and the test of a real date that the rules of the date
// columns call.
const char *const Preparacao = R"SQL(
CREATE COLLATION ptbr (provider = icu, locale = 'pt-BR-u-kn-true');
CREATE FUNCTION pravel_data_valida(t text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
BEGIN
  IF t !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' THEN
    RETURN false;
  END IF;
  RETURN to_char(t::date, 'YYYY-MM-DD') = t;
EXCEPTION WHEN others THEN
  RETURN false;
END
$f$;
)SQL";

// The indexes the documents list and the listing sort by, the texts in the Brazilian order,
// each ending with the document's number, which breaks ties on a server (an index gives the
// whole order, so a list of a million equal values reads its first page at once). Due dates
// keep the empty ones first, as the listing orders them. Then the court's other tables and the
// version.
const char *const Restante = R"SQL(
CREATE INDEX ContratoPorNumero ON Contrato (NumeroLancamento);
CREATE INDEX ItensPorVencimento ON ItensContrato (CodigoOrgao, NumeroLancamento, DataVencimento NULLS FIRST, NumeroItem);
CREATE INDEX ItensPorPagamento ON ItensContrato (CodigoOrgao, NumeroLancamento, DataPagamento, NumeroItem);
CREATE INDEX ItensPorDataDocumento ON ItensContrato (CodigoOrgao, NumeroLancamento, DataDocumento, NumeroItem);
CREATE INDEX ItensPorPublicacao ON ItensContrato (CodigoOrgao, NumeroLancamento, DataPublicacaoJustificativa, NumeroItem);
CREATE INDEX ItensPorValor ON ItensContrato (CodigoOrgao, NumeroLancamento, ValorDocumento, NumeroItem);
CREATE INDEX ItensPorCnpjCpf ON ItensContrato (CodigoOrgao, NumeroLancamento, CnpjCpf, NumeroItem);
CREATE INDEX ItensPorFornecedor ON ItensContrato (CodigoOrgao, NumeroLancamento, Fornecedor COLLATE ptbr, NumeroItem);
CREATE INDEX ItensPorDocumento ON ItensContrato (CodigoOrgao, NumeroLancamento, NumeroDocumento COLLATE ptbr, NumeroItem);
CREATE INDEX ItensPorProcesso ON ItensContrato (CodigoOrgao, NumeroLancamento, NumeroProcesso COLLATE ptbr, NumeroItem);
CREATE INDEX ItensPorOrdenador ON ItensContrato (CodigoOrgao, NumeroLancamento, Ordenador COLLATE ptbr, NumeroItem);
CREATE TABLE Importacao (
  Linha TEXT
);
CREATE TABLE AssinanteOrgao (
  CodigoOrgao BIGINT NOT NULL PRIMARY KEY CHECK (CodigoOrgao BETWEEN 1 AND 9999999999),
  Cnpj TEXT NOT NULL CHECK (Cnpj ~ '^[0-9]{14}$')
);
CREATE TABLE VersaoEsquema (
  Versao INTEGER NOT NULL
);
INSERT INTO VersaoEsquema (Versao) VALUES (1);
)SQL";

// Version 2: the CHECKs of the three tables test only the form of a value (a key's sign, a real
// date); what is only odd is received and listed as a warning. Every CHECK of the tables is
// dropped and the rules' own are added.
QString soRegrasDeForma()
{
    QString script = QStringLiteral(R"SQL(
DO $m$
DECLARE r record;
BEGIN
  FOR r IN SELECT conrelid::regclass AS tabela, conname FROM pg_constraint
           WHERE contype = 'c' AND conrelid IN ('orgao'::regclass, 'contrato'::regclass, 'itenscontrato'::regclass)
  LOOP
    EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', r.tabela, r.conname);
  END LOOP;
END
$m$;
)SQL");
    // One ALTER TABLE a table: the server checks the rows against all its new CHECKs in one pass.
    for (const auto t : {regras::Tabela::Orgao, regras::Tabela::Contrato, regras::Tabela::ItensContrato}) {
        QStringList novas;
        for (int i = 0; i < regras::colunas(t).size(); ++i) {
            const QString condicao = regras::condicaoPostgres(t, i);
            if (!condicao.isEmpty())
                novas << QStringLiteral("ADD CHECK (%1)").arg(condicao);
        }
        if (!novas.isEmpty())
            script += QStringLiteral("ALTER TABLE %1 %2;\n").arg(regras::nomeDaTabela(t), novas.join(QStringLiteral(", ")));
    }
    return script;
}

// Each migration takes the schema from its index's version to the next; the first creates it.
QStringList migracoes()
{
    return {QString::fromLatin1(Preparacao) + tabelasDeDadosPostgres() + QString::fromLatin1(Restante),
            soRegrasDeForma()};
}

// Applies the migrations after version `desde`, in one transaction. Two copies migrating at
// once run one after the other (a lock of the transaction).
void migraDesde(Banco &banco, int desde)
{
    const QStringList m = migracoes();
    Transacao t(banco);
    banco.executaScript(QStringLiteral("SELECT pg_advisory_xact_lock(7277283569);"));
    if (versaoPostgres(banco) != desde)
        throw ErroBanco(erro::BancoEmUso, QStringLiteral("Outra cópia do programa mudou as tabelas agora: tente de novo."));
    for (int i = desde; i < m.size(); ++i) {
        banco.executaScript(m[i]);
        if (i > 0)
            banco.executa(QStringLiteral("UPDATE VersaoEsquema SET Versao = ?"), {i + 1});
    }
    t.confirmar();
}

[[noreturn]] void recusaVersao(const QString &texto)
{
    throw ErroBanco(erro::VersaoDoEsquema, texto);
}

// The connection as the server's, for the work only a server does (its tables, COPY).
BancoPostgres &servidor(Banco &banco)
{
    auto *pg = dynamic_cast<BancoPostgres *>(&banco);
    if (!pg)
        throw ErroBanco(erro::ObjetoInvalido, QStringLiteral("Esta operação é feita só num servidor PostgreSQL."));
    return *pg;
}

// The rows `consulta` reads from `origem` (with `parametros`) copied into `colunas` of
// `tabela` through COPY … FROM STDIN, in the server's text form. The number copied.
qint64 copiaLinhas(Banco &origem, const QString &consulta, const QVariantList &parametros, Banco &destino,
                   const QString &tabela, const QStringList &colunas)
{
    PGconn *conn = servidor(destino).conexao();
    const QByteArray comando = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(tabela, colunas.join(QLatin1String(", "))).toUtf8();
    PGresult *r = PQexec(conn, comando.constData());
    const bool pronto = PQresultStatus(r) == PGRES_COPY_IN;
    const QString motivo = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!pronto)
        throw ErroBanco(erro::ErroReservado, motivo);
    QByteArray bloco;
    qint64 n = 0;
    auto envia = [&](bool fim) {
        if ((fim || bloco.size() > (1 << 20)) && !bloco.isEmpty()) {
            if (PQputCopyData(conn, bloco.constData(), int(bloco.size())) != 1)
                throw ErroBanco(erro::ErroReservado, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
            bloco.clear();
        }
    };
    try {
        origem.percorre(consulta, parametros, [&](const Registros &linha) {
                            const auto &valores = linha.valores(0);
                            for (int i = 0; i < valores.size(); ++i) {
                                if (i)
                                    bloco += '\t';
                                const QVariant &v = valores[i];
                                if (v.isNull()) {
                                    bloco += "\\N";
                                    continue;
                                }
                                for (const char c : v.toString().toUtf8()) {
                                    switch (c) {
                                    case '\\': bloco += "\\\\"; break;
                                    case '\t': bloco += "\\t"; break;
                                    case '\n': bloco += "\\n"; break;
                                    case '\r': bloco += "\\r"; break;
                                    default: bloco += c;
                                    }
                                }
                            }
                            bloco += '\n';
                            ++n;
                            envia(false);
                        });
        envia(true);
    } catch (...) {
        PQputCopyEnd(conn, "cancelada");
        while (PGresult *x = PQgetResult(conn))
            PQclear(x);
        throw;
    }
    PQputCopyEnd(conn, nullptr);
    QString falha;
    int numero = 0;
    while (PGresult *x = PQgetResult(conn)) {
        if (PQresultStatus(x) != PGRES_COMMAND_OK && falha.isEmpty()) {
            falha = QString::fromUtf8(PQresultErrorMessage(x)).trimmed();
            numero = numeroDoSqlState(QString::fromLatin1(PQresultErrorField(x, PG_DIAG_SQLSTATE)));
        }
        PQclear(x);
    }
    if (!falha.isEmpty())
        throw ErroBanco(numero, falha);
    return n;
}

QStringList colunasDe(Banco &banco, const QString &tabela)
{
    return banco.consulta(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(tabela)).colunas();
}

// One table's rows copied whole.
qint64 copiaTabela(Banco &origem, Banco &destino, const QString &tabela)
{
    const QStringList colunas = colunasDe(destino, tabela);
    return copiaLinhas(origem, QStringLiteral("SELECT %1 FROM %2").arg(colunas.join(QLatin1String(", ")), tabela), {},
                       destino, tabela, colunas);
}

} // namespace

int versaoPostgresDoPrograma()
{
    return int(migracoes().size());
}

int versaoPostgres(Banco &banco)
{
    if (banco.consulta(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                                      "AND table_name = ?"),
                       {QStringLiteral("versaoesquema")})
            .vazio())
        return 0;
    return int(banco.inteiros(QStringLiteral("SELECT max(Versao) FROM VersaoEsquema")).value(0));
}

void criaEsquemaPostgres(Banco &banco)
{
    servidor(banco);
    if (versaoPostgres(banco) != 0)
        recusaVersao(QStringLiteral("O banco de dados PostgreSQL já tem as tabelas do Pravel (versão %1).")
                         .arg(versaoPostgres(banco)));
    migraDesde(banco, 0);
}

bool migraEsquemaPostgres(Banco &banco)
{
    servidor(banco);
    const int versao = versaoPostgres(banco);
    if (versao == 0)
        recusaVersao(QStringLiteral("O banco de dados PostgreSQL não tem as tabelas do Pravel: rode pravel-cli banco "
                                    "criar."));
    if (versao > versaoPostgresDoPrograma())
        recusaVersao(QStringLiteral("O banco de dados PostgreSQL está na versão %1, mais nova que a deste programa "
                                    "(%2): atualize o Pravel.")
                         .arg(versao)
                         .arg(versaoPostgresDoPrograma()));
    if (versao == versaoPostgresDoPrograma())
        return false;
    migraDesde(banco, versao);
    return true;
}

void exigeVersaoPostgres(Banco &banco)
{
    const int versao = versaoPostgres(banco);
    if (versao == versaoPostgresDoPrograma())
        return;
    if (versao == 0)
        recusaVersao(QStringLiteral("O banco de dados PostgreSQL não tem as tabelas do Pravel: rode pravel-cli banco "
                                    "criar."));
    if (versao < versaoPostgresDoPrograma())
        recusaVersao(QStringLiteral("O banco de dados PostgreSQL está na versão %1, e este programa usa a versão %2: "
                                    "rode pravel-cli banco migrar.")
                         .arg(versao)
                         .arg(versaoPostgresDoPrograma()));
    recusaVersao(QStringLiteral("O banco de dados PostgreSQL está na versão %1, mais nova que a deste programa (%2): "
                                "atualize o Pravel.")
                     .arg(versao)
                     .arg(versaoPostgresDoPrograma()));
}

Copiados copiaParaPostgres(Banco &origem, Banco &destino,
                           const std::function<void(const QString &tabela)> &progresso)
{
    exigeVersaoPostgres(destino);
    Transacao t(destino);
    for (const char *tabela : {"ItensContrato", "Contrato", "Orgao", "AssinanteOrgao"})
        if (!destino.consulta(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(tabela))).vazio())
            throw ErroBanco(erro::ArquivoJaExiste,
                            QStringLiteral("O banco de dados PostgreSQL já tem dados (tabela %1): a cópia só é feita "
                                           "num banco vazio.")
                                .arg(QLatin1String(tabela)));
    const bool comAssinantes = temTabela(origem, QStringLiteral("AssinanteOrgao"));
    Copiados c;
    const struct {
        const char *tabela;
        qint64 *contagem;
    } tabelas[] = {{"Orgao", &c.orgaos},
                   {"Contrato", &c.exigibilidades},
                   {"ItensContrato", &c.documentos},
                   {"AssinanteOrgao", &c.assinantes}};
    for (const auto &x : tabelas) {
        const QString tabela = QLatin1String(x.tabela);
        if (tabela == QLatin1String("AssinanteOrgao") && !comAssinantes)
            continue;
        if (progresso)
            progresso(tabela);
        *x.contagem = copiaTabela(origem, destino, tabela);
        const qint64 naOrigem = origem.inteiros(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)).value(0);
        const qint64 noDestino = destino.inteiros(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)).value(0);
        if (naOrigem != *x.contagem || noDestino != naOrigem)
            throw ErroBanco(erro::ErroReservado,
                            QStringLiteral("A cópia da tabela %1 não confere: %2 linhas no arquivo, %3 no servidor.")
                                .arg(tabela)
                                .arg(naOrigem)
                                .arg(noDestino));
    }
    t.confirmar();
    return c;
}

qint64 copiaDocumentosRecebidos(Banco &envio, Banco &destino, qint64 numeroLancamento, qint64 codigoOrigem,
                                qint64 codigoDestino)
{
    QStringList colunas = colunasDe(destino, QStringLiteral("ItensContrato"));
    QStringList selecionadas = colunas;
    selecionadas[selecionadas.indexOf(QStringLiteral("codigoorgao"))] = QStringLiteral("? AS CodigoOrgao");
    // An empty-text date of a file from an earlier version means no date.
    for (QString &c : selecionadas)
        if (c.startsWith(QLatin1String("data")))
            c = QStringLiteral("NULLIF(%1, '') AS %1").arg(c);
    return copiaLinhas(envio,
                       QStringLiteral("SELECT %1 FROM ItensContrato WHERE CodigoOrgao = ? AND NumeroLancamento = ? "
                                      "ORDER BY NumeroItem")
                           .arg(selecionadas.join(QLatin1String(", "))),
                       {codigoDestino, codigoOrigem, numeroLancamento}, destino, QStringLiteral("ItensContrato"), colunas);
}

} // namespace store
