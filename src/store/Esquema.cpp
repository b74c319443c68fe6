#include "Esquema.h"

#include "Banco.h"
#include "Ordem.h"
#include "Valores.h"

#include "regras/RegrasValores.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <optional>

namespace store {

namespace {

// Column order matters: the send file is written with positional inserts.
const char *const TabelasDeDados = R"SQL(
CREATE TABLE Orgao (
  CodigoOrgao INTEGER NOT NULL PRIMARY KEY,
  NomeOrgao TEXT,
  UnidadeGestora TEXT
);
CREATE TABLE Contrato (
  NumeroLancamento INTEGER NOT NULL,
  CodigoOrgao INTEGER NOT NULL REFERENCES Orgao (CodigoOrgao),
  NumeroContrato TEXT,
  Exercicio TEXT,
  Semestre TEXT,
  FonteRecurso TEXT,
  PRIMARY KEY (CodigoOrgao, NumeroLancamento)
);
CREATE INDEX ContratoPorNumero ON Contrato (NumeroLancamento);
CREATE TABLE ItensContrato (
  NumeroItem INTEGER NOT NULL,
  NumeroLancamento INTEGER NOT NULL,
  CodigoOrgao INTEGER NOT NULL,
  TipoProcesso TEXT,
  NumeroProcesso TEXT,
  Fornecedor TEXT,
  CnpjCpf TEXT,
  TipoDocumento TEXT,
  NumeroDocumento TEXT,
  ValorDocumento INTEGER,
  DataDocumento TEXT,
  DataVencimento TEXT,
  DataPagamento TEXT,
  Pagamento TEXT,
  NumeroParcela TEXT,
  ParcelaUnica TEXT,
  Ordenador TEXT,
  DataPublicacaoJustificativa TEXT,
  flagDataPublicacaoJustificativa TEXT,
  TextoJustificativa TEXT,
  PRIMARY KEY (CodigoOrgao, NumeroLancamento, NumeroItem),
  FOREIGN KEY (CodigoOrgao, NumeroLancamento) REFERENCES Contrato (CodigoOrgao, NumeroLancamento)
);
CREATE INDEX ItensPorVencimento ON ItensContrato (CodigoOrgao, NumeroLancamento, DataVencimento);
)SQL";

// The indexes of the main database beyond its keys: one for each column the payment-document
// list sorts by, so that the list reads any order page by page. Each holds
// the rowid, which gives equal values a fixed order.
const char *const IndicesDoPrincipal = R"SQL(
CREATE INDEX IF NOT EXISTS ItensPorVencimento ON ItensContrato (CodigoOrgao, NumeroLancamento, DataVencimento);
CREATE INDEX IF NOT EXISTS ItensPorPagamento ON ItensContrato (CodigoOrgao, NumeroLancamento, DataPagamento);
CREATE INDEX IF NOT EXISTS ItensPorDataDocumento ON ItensContrato (CodigoOrgao, NumeroLancamento, DataDocumento);
CREATE INDEX IF NOT EXISTS ItensPorPublicacao ON ItensContrato (CodigoOrgao, NumeroLancamento, DataPublicacaoJustificativa);
CREATE INDEX IF NOT EXISTS ItensPorValor ON ItensContrato (CodigoOrgao, NumeroLancamento, ValorDocumento);
CREATE INDEX IF NOT EXISTS ItensPorCnpjCpf ON ItensContrato (CodigoOrgao, NumeroLancamento, CnpjCpf);
CREATE INDEX IF NOT EXISTS ItensPorFornecedor ON ItensContrato (CodigoOrgao, NumeroLancamento, FornecedorOrdem);
CREATE INDEX IF NOT EXISTS ItensPorDocumento ON ItensContrato (CodigoOrgao, NumeroLancamento, NumeroDocumentoOrdem);
CREATE INDEX IF NOT EXISTS ItensPorProcesso ON ItensContrato (CodigoOrgao, NumeroLancamento, NumeroProcessoOrdem);
CREATE INDEX IF NOT EXISTS ItensPorOrdenador ON ItensContrato (CodigoOrgao, NumeroLancamento, OrdenadorOrdem);
CREATE INDEX IF NOT EXISTS ItensSemOrdem ON ItensContrato (CodigoOrgao) WHERE %1;
)SQL";

// A bulk writing sets the indexes above aside (IndicesAdiados) when it brings at least one
// row for every FatorDoAdiamento rows already there. Measured with the import of 10,000
// documents (CPU of the whole command, set aside against kept up): 0.91 into an empty table,
// 1.00 into 10,000 documents, 1.32 into 40,000, 1.85 into 100,000; 100,000 into an empty table,
// 0.85. Rebuilding reads the whole table, so the crossing is where the rows are as many.
constexpr qint64 FatorDoAdiamento = 1;

// The four indexes above that are ordered by keys of order: made again after the keys, since
// an index made from sorted rows is quicker than one kept up row by row.
const char *const IndicesDeOrdem[] = {"ItensPorFornecedor", "ItensPorDocumento", "ItensPorProcesso",
                                      "ItensPorOrdenador"};

// A main database keeps, beside each text the documents list sorts by index, the text's key
// of order (store/Ordem.h), and the version of the collator that made the keys. The send file
// has none: keys are the receiver's own work.
const char *const TabelaDaOrdem = R"SQL(
CREATE TABLE OrdemDosTextos (
  Versao TEXT NOT NULL
);
)SQL";

// At the court, the CNPJ whose certificate signs the send files of a body, where the court
// recorded one (troca::Assinatura): a file of that body signed by another CNPJ is refused.
// Recorded by the body's code, also before the body's first file is received.
const char *const TabelaAssinantes = R"SQL(
CREATE TABLE AssinanteOrgao (
  CodigoOrgao INTEGER NOT NULL PRIMARY KEY CHECK (typeof(CodigoOrgao) = 'integer' AND CodigoOrgao BETWEEN 1 AND 9999999999),
  Cnpj TEXT NOT NULL CHECK (typeof(Cnpj) = 'text' AND length(Cnpj) = 14 AND Cnpj NOT GLOB '*[^0-9]*')
);
)SQL";

// At the court, the proof of the signed files received and the court's own list of refused
// certificates (troca::Assinatura). RecepcaoAssinada keeps, for each signed file received, its
// SHA-256, the signature's bytes and the signer's certificate as checked; ExigibilidadeAssinada
// ties each exigibilidade to the reception that last brought it, whose signing time a later
// file must not precede. Times are ISO 8601 in UTC ("2026-12-14T10:23:07Z").
const char *const TabelasDeProvas = R"SQL(
CREATE TABLE IF NOT EXISTS CertificadoBloqueado (
  Impressao TEXT NOT NULL PRIMARY KEY CHECK (typeof(Impressao) = 'text' AND length(Impressao) = 64 AND Impressao NOT GLOB '*[^0-9a-f]*'),
  Nome TEXT,
  BloqueadoEm TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS RecepcaoAssinada (
  Id INTEGER PRIMARY KEY,
  CodigoOrgao INTEGER NOT NULL,
  Sha256 TEXT NOT NULL,
  Assinatura BLOB NOT NULL,
  Nome TEXT,
  Cnpj TEXT,
  Serie TEXT NOT NULL,
  Emissor TEXT NOT NULL,
  Impressao TEXT NOT NULL,
  AssinadoEm TEXT,
  ConferidoEm TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS RecepcoesPorOrgao ON RecepcaoAssinada (CodigoOrgao, Id);
CREATE TABLE IF NOT EXISTS ExigibilidadeAssinada (
  CodigoOrgao INTEGER NOT NULL,
  NumeroLancamento INTEGER NOT NULL,
  Recepcao INTEGER NOT NULL REFERENCES RecepcaoAssinada (Id),
  PRIMARY KEY (CodigoOrgao, NumeroLancamento)
);
)SQL";

// At the court that receives over the internet (pravel-servidor), one protocol per file and body,
// by the file's SHA-256 (the same file sent again keeps its first protocol), numbered in the order the files
// arrived, with what became of each: "na fila", then "recebido" or "recusado". The protocol of a
// file received is marked in the reception's own transaction.
const char *const TabelaProtocolos = R"SQL(
CREATE TABLE IF NOT EXISTS Protocolo (
  Numero INTEGER PRIMARY KEY,
  Sha256 TEXT NOT NULL,
  CodigoOrgao INTEGER NOT NULL,
  Cnpj TEXT NOT NULL,
  Substituir INTEGER NOT NULL,
  Situacao TEXT NOT NULL,
  ChegouEm TEXT NOT NULL,
  ConcluidoEm TEXT,
  Exigibilidades INTEGER,
  Documentos INTEGER,
  Avisos TEXT,
  Motivo TEXT,
  UNIQUE (Sha256, CodigoOrgao)
);
CREATE INDEX IF NOT EXISTS ProtocolosPorSituacao ON Protocolo (Situacao, Numero);
)SQL";

// At the court that receives over the internet, what became of each protocol in terms a program
// reads (Desfecho, JSON), and the receipts received files are still owed: a receipt whose file
// could not be written is kept here, as its pages, until the server writes it.
const char *const TabelaRecibos = R"SQL(
CREATE TABLE IF NOT EXISTS ReciboPendente (
  Protocolo INTEGER NOT NULL PRIMARY KEY,
  Causa TEXT NOT NULL,
  Documento BLOB NOT NULL
);
)SQL";

const char *const TabelaImportacao = R"SQL(
CREATE TABLE Importacao (
  Linha TEXT
);
)SQL";

// The version of the tables kept in the file (PRAGMA user_version): 2 since each column
// carried the CHECK of its value rules; 3 for a main database whose documents keep their keys
// of order; 4 for a main database with the table of recorded signers; 5 since the CHECKs refuse
// only malformed values (odd ones are warnings) and a main database keeps the values it had to
// put aside in ValoresARevisar; 6 below.
constexpr int VersaoComOrdem = 3;
constexpr int VersaoComAssinantes = 4;
constexpr int VersaoSoComForma = 5;
// 6 for a main database with the tables of the signatures' proof. A send file stays at 5.
constexpr int VersaoComProvas = 6;
// 7 for a main database with the protocols of the files received over the internet.
constexpr int VersaoComProtocolos = 7;
// 8 for a main database with each protocol's outcome and the receipts still to be written.
constexpr int VersaoComRecibos = 8;

// The values an opening found malformed (a text in a number column, a date that is none, a
// NUL), kept with where they were and their original bytes; the stored column is left null,
// or, where the malformed value is a key or the row's exigibilidade or body is missing, the
// whole row is taken out and each of its values kept here (LinhaInteira = 1). Avisado records
// that the window said so.
const char *const TabelaRevisao = R"SQL(
CREATE TABLE ValoresARevisar (
  Id INTEGER PRIMARY KEY,
  Tabela TEXT NOT NULL,
  CodigoOrgao,
  NumeroLancamento,
  NumeroItem,
  Coluna TEXT NOT NULL,
  Valor BLOB,
  Tipo TEXT NOT NULL,
  Motivo TEXT NOT NULL,
  LinhaInteira INTEGER NOT NULL DEFAULT 0,
  Avisado INTEGER NOT NULL DEFAULT 0
);
)SQL";

// Rows whose text has no key of order: written by another tool, or left by an older program.
QString semChave()
{
    QStringList partes;
    for (const ColunaDeOrdem &c : colunasDeOrdem())
        partes << QStringLiteral("(%1 IS NULL AND %2 IS NOT NULL)").arg(c.chave, c.texto);
    return partes.join(QStringLiteral(" OR "));
}

QString indicesDoPrincipal()
{
    return QString::fromLatin1(IndicesDoPrincipal).arg(semChave());
}

// "FornecedorOrdem = pravel_ordem(Fornecedor), …"
QString chavesFeitasDeNovo()
{
    QStringList partes;
    for (const ColunaDeOrdem &c : colunasDeOrdem())
        partes << QStringLiteral("%1 = %2(%3)").arg(c.chave, QString::fromLatin1(FuncaoDeOrdem), c.texto);
    return partes.join(QStringLiteral(", "));
}

// The tables with the CHECK of each column's rules (RegrasValores) added to its definition;
// `sufixo` names them for a rebuild ("Orgao_novo"). For a PostgreSQL server the whole numbers
// are BIGINT (a court's code has ten digits) and the conditions are the server's.
QString tabelasComRegras(const QString &sufixo = QString(), bool postgres = false)
{
    const QStringList linhas = QString::fromLatin1(TabelasDeDados).split(QLatin1Char('\n'));
    QStringList r;
    regras::Tabela tabela = regras::Tabela::Orgao;
    bool dentro = false;   // inside the definition of one of the three tables
    for (QString l : linhas) {
        if (l.startsWith(QLatin1String("CREATE TABLE "))) {
            const QString nome = l.mid(13).section(QLatin1Char(' '), 0, 0);
            dentro = false;
            for (const auto t : {regras::Tabela::Orgao, regras::Tabela::Contrato, regras::Tabela::ItensContrato})
                if (regras::nomeDaTabela(t) == nome) {
                    tabela = t;
                    dentro = true;
                }
            l.replace(13, nome.size(), nome + sufixo);
        } else if (dentro && l.startsWith(QLatin1String("  "))) {
            if (postgres)
                l.replace(QLatin1String(" INTEGER"), QLatin1String(" BIGINT"));
            const QString coluna = l.trimmed().section(QLatin1Char(' '), 0, 0);
            const int i = int(regras::colunas(tabela).indexOf(coluna));
            const QString condicao = i < 0 ? QString()
                                     : postgres ? regras::condicaoPostgres(tabela, i)
                                                : regras::condicaoSql(tabela, i);
            if (!condicao.isEmpty()) {
                const bool virgula = l.endsWith(QLatin1Char(','));
                if (virgula)
                    l.chop(1);
                l += QStringLiteral(" CHECK (%1)").arg(condicao);
                if (virgula)
                    l += QLatin1Char(',');
            }
        } else if (l.startsWith(QLatin1String("CREATE INDEX"))) {
            if (!sufixo.isEmpty() || postgres)
                continue;   // made again after the rebuild, on the final names; a server has its own
        }
        r << l;
    }
    return r.join(QLatin1Char('\n'));
}

// Makes every document's keys of order again, under the collator of this program, and
// records its version. Inside the caller's transaction.
void refazChaves(Banco &banco)
{
    for (const char *indice : IndicesDeOrdem)
        banco.executaScript(QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QString::fromLatin1(indice)));
    banco.executa(QStringLiteral("UPDATE ItensContrato SET ") + chavesFeitasDeNovo());
    banco.executa(QStringLiteral("DELETE FROM OrdemDosTextos"));
    banco.executa(QStringLiteral("INSERT INTO OrdemDosTextos (Versao) VALUES (?)"), {versaoDaOrdem()});
    banco.executaScript(indicesDoPrincipal());
}

// Gives a main database of version 2 the keys of order (columns, table, indexes), inside the
// caller's transaction. The indexes of the same names that a version 2 file orders by a
// collation are replaced.
void poeChavesDeOrdem(Banco &banco)
{
    QString script;
    if (!temChavesDeOrdem(banco))
        for (const ColunaDeOrdem &c : colunasDeOrdem())
            script += QStringLiteral("ALTER TABLE ItensContrato ADD COLUMN %1 BLOB;\n").arg(c.chave);
    banco.executaScript(script + QString::fromLatin1(TabelaDaOrdem));
    refazChaves(banco);
    banco.executaScript(QStringLiteral("PRAGMA user_version = %1;").arg(VersaoComOrdem));
}

// The keys of order of a main database of version 3 under this program's collator: all made
// again when the collator's version differs from the one recorded, those missing made
// otherwise. False when nothing was missing.
bool garanteChaves(Banco &banco)
{
    const auto gravada = banco.consulta(QStringLiteral("SELECT Versao FROM OrdemDosTextos"));
    if (gravada.quantidade() != 1 || gravada.texto(0, QStringLiteral("Versao")) != versaoDaOrdem()) {
        Transacao t(banco);
        refazChaves(banco);
        t.confirmar();
        return true;
    }
    if (chavesCompletas(banco))
        return false;
    Transacao t(banco);
    banco.executa(QStringLiteral("UPDATE ItensContrato SET ") + chavesFeitasDeNovo() + QStringLiteral(" WHERE ")
                  + semChave());
    t.confirmar();
    return true;
}

// Gives a main database of version 3 the table of recorded signers, inside the caller's
// transaction.
void poeAssinantes(Banco &banco)
{
    banco.executaScript(QString::fromLatin1(TabelaAssinantes)
                        + QStringLiteral("PRAGMA user_version = %1;").arg(VersaoComAssinantes));
}

// Gives a main database the tables of the signatures' proof, inside the caller's transaction.
void poeProvas(Banco &banco)
{
    banco.executaScript(QString::fromLatin1(TabelasDeProvas)
                        + QStringLiteral("PRAGMA user_version = %1;").arg(VersaoComProvas));
}

// Gives a main database the table of protocols, inside the caller's transaction.
void poeProtocolos(Banco &banco)
{
    banco.executaScript(QString::fromLatin1(TabelaProtocolos)
                        + QStringLiteral("PRAGMA user_version = %1;").arg(VersaoComProtocolos));
}

// Gives a main database the protocols' outcomes and the pending receipts, inside the caller's
// transaction.
void poeRecibos(Banco &banco)
{
    // A table of protocols made by this version already has the column.
    if (banco.consulta(QStringLiteral("SELECT 1 FROM pragma_table_info('Protocolo') WHERE name = 'Desfecho'")).vazio())
        banco.executaScript(QStringLiteral("ALTER TABLE Protocolo ADD COLUMN Desfecho TEXT;"));
    banco.executaScript(QString::fromLatin1(TabelaRecibos)
                        + QStringLiteral("PRAGMA user_version = %1;").arg(VersaoComRecibos));
}

void cria(const QString &caminho, const QString &senha, bool principal)
{
    auto banco = Banco::criar(caminho, senha);
    try {
        Transacao t(*banco);
        banco->executaScript(tabelasComRegras());
        if (principal) {
            banco->executaScript(QString::fromLatin1(TabelaImportacao));
            poeChavesDeOrdem(*banco);
            poeAssinantes(*banco);
            banco->executaScript(QString::fromLatin1(TabelaRevisao));
        }
        banco->executaScript(QStringLiteral("PRAGMA user_version = %1;").arg(VersaoSoComForma));
        if (principal) {
            poeProvas(*banco);
            poeProtocolos(*banco);
            poeRecibos(*banco);
        }
        t.confirmar();
        banco->fechar();
    } catch (...) {
        banco.reset();
        QFile::remove(caminho);
        throw;
    }
}

} // namespace

namespace {

struct Parar {};   // thrown from a visit to stop a walk at once

const QStringList &chaveDaTabela(regras::Tabela tabela)
{
    static const QStringList chaves[] = {{"CodigoOrgao"},
                                         {"CodigoOrgao", "NumeroLancamento"},
                                         {"CodigoOrgao", "NumeroLancamento", "NumeroItem"}};
    return chaves[int(tabela)];
}


QString chaveDeExigibilidade(const QVariant &orgao, const QVariant &lancamento)
{
    return orgao.toString() + QLatin1Char('/') + lancamento.toString();
}

// Where a row is, in the names the user knows.
QString ondeEstaALinha(const QVariant &orgao, const QString &nomeOrgao, const QVariant &lancamento,
                       const QString &numeroContrato, const QVariant &item, const QString &numeroDocumento)
{
    QStringList partes;
    partes << QStringLiteral("Órgão %1").arg(orgao.toString())
                  + (nomeOrgao.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(nomeOrgao));
    if (!lancamento.isNull())
        partes << QStringLiteral("exigibilidade %1(lançamento %2)")
                      .arg(numeroContrato.isEmpty() ? QString() : numeroContrato + QLatin1Char(' '), lancamento.toString());
    if (!item.isNull())
        partes << QStringLiteral("documento %1(item %2)")
                      .arg(numeroDocumento.isEmpty() ? QString() : numeroDocumento + QLatin1Char(' '), item.toString());
    return partes.join(QStringLiteral(", "));
}

// The field as the user knows it.
QString rotuloNaTabela(const QString &tabela, const QString &coluna)
{
    for (const auto t : {regras::Tabela::Orgao, regras::Tabela::Contrato, regras::Tabela::ItensContrato})
        if (regras::nomeDaTabela(t) == tabela)
            return regras::rotuloDaColuna(t, coluna);
    return coluna;
}

// The bodies' names and the exigibilidades' numbers of a database, read once.
struct Nomes {
    QHash<QString, QString> orgaos, contratos;
    explicit Nomes(Banco &banco)
    {
        banco.percorre(QStringLiteral("SELECT CodigoOrgao, NomeOrgao FROM Orgao"), {}, [&](const Registros &r) {
            orgaos.insert(r.valores(0).value(0).toString(), r.valores(0).value(1).toString());
        });
        banco.percorre(QStringLiteral("SELECT CodigoOrgao, NumeroLancamento, NumeroContrato FROM Contrato"), {},
                       [&](const Registros &r) {
                           const auto &v = r.valores(0);
                           contratos.insert(chaveDeExigibilidade(v.value(0), v.value(1)), v.value(2).toString());
                       });
    }
    QString onde(const QVariant &orgao, const QVariant &lancamento, const QVariant &item,
                 const QString &numeroDocumento) const
    {
        return ondeEstaALinha(orgao, orgaos.value(orgao.toString()), lancamento,
                              lancamento.isNull() ? QString() : contratos.value(chaveDeExigibilidade(orgao, lancamento)),
                              item, numeroDocumento);
    }
};

} // namespace

void percorreRecusas(Banco &banco, const std::function<bool(const ValorRecusado &)> &visita)
{
    using regras::Tabela;
    const Nomes nomes(banco);   // bodies and exigibilidades are few
    for (const Tabela tabela : {Tabela::Orgao, Tabela::Contrato, Tabela::ItensContrato}) {
        const QString nome = regras::nomeDaTabela(tabela);
        const QStringList &colunas = regras::colunas(tabela);
        const QStringList &chave = chaveDaTabela(tabela);
        auto coluna = [&](const QVector<QVariant> &v, const char *c) {
            const qsizetype i = colunas.indexOf(QLatin1String(c));
            return i < 0 ? QVariant() : v.value(int(i));
        };
        qint64 linha = 0;
        try {
            banco.percorre(
                QStringLiteral("SELECT %1 FROM %2").arg(colunas.join(QStringLiteral(", ")), nome), {},
                [&](const Registros &r) {
                    ++linha;
                    const QVector<QVariant> &v = r.valores(0);
                    const auto recusa = regras::confereLinha(tabela, QVariantList(v.begin(), v.end()));
                    if (!recusa)
                        return;
                    ValorRecusado x{nome, linha, {}, recusa->coluna, recusa->motivo, {}};
                    QStringList partes;
                    for (const QString &c : chave)
                        partes << c + QLatin1Char(' ') + v.value(int(colunas.indexOf(c))).toString();
                    x.chave = partes.join(QStringLiteral(", "));
                    x.onde = nomes.onde(coluna(v, "CodigoOrgao"), coluna(v, "NumeroLancamento"),
                                        tabela == Tabela::ItensContrato ? coluna(v, "NumeroItem") : QVariant(),
                                        coluna(v, "NumeroDocumento").toString());
                    if (!visita(x))
                        throw Parar{};
                });
        } catch (const Parar &) {
            return;
        }
    }
}

QString ValorRecusado::texto() const
{
    return QStringLiteral("%1, campo %2: %3 (tabela %4, linha %5, coluna %6)")
        .arg(onde, rotuloNaTabela(tabela, coluna), motivo, tabela)
        .arg(linha)
        .arg(coluna);
}

QString ValorARevisar::rotulo() const
{
    return rotuloNaTabela(tabela, coluna);
}

QString ValorARevisar::valorMostrado() const
{
    if (valor.isNull())
        return QStringLiteral("(vazio)");
    if (postoDeLado) {
        const QByteArray bytes = valor.toByteArray();
        const QString texto = QString::fromUtf8(bytes);
        // Bytes that are no text are shown as hexadecimal, a NUL as \0.
        if (texto.toUtf8() != bytes)
            return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex());
        return QLatin1Char('"') + QString(texto).replace(QChar(0), QStringLiteral("\\0")) + QLatin1Char('"');
    }
    // Exact whatever its size: centavos never pass through a double on their way to the text.
    if (coluna == QLatin1String("ValorDocumento"))
        return textoDeCentavos(valor.toLongLong());
    if (coluna.startsWith(QLatin1String("Data"))) {
        const QDate d = QDate::fromString(valor.toString(), Qt::ISODate);
        if (d.isValid())
            return d.toString(QStringLiteral("dd/MM/yyyy"));
    }
    const QString t = valor.toString();
    return QLatin1Char('"') + (t.size() > 60 ? t.left(60) + QStringLiteral("…") : t) + QLatin1Char('"');
}

QString ValorARevisar::onde() const
{
    return ondeEstaALinha(codigoOrgao, nomeOrgao, numeroLancamento, numeroContrato, numeroItem, numeroDocumento);
}

QString ValorARevisar::texto() const
{
    return QStringLiteral("%1, campo %2: %3 — %4%5")
        .arg(onde(), rotulo(), valorMostrado(), motivo,
             postoDeLado ? (linhaInteira ? QStringLiteral(" (linha retirada e guardada)")
                                         : QStringLiteral(" (valor guardado; o campo ficou vazio)"))
                         : QString());
}

void percorreValoresARevisar(Banco &banco, const std::function<bool(const ValorARevisar &)> &visita)
{
    using regras::Tabela;
    const Nomes nomes(banco);   // bodies and exigibilidades are few
    auto nomeia = [&](ValorARevisar &x) {
        x.nomeOrgao = nomes.orgaos.value(x.codigoOrgao.toString());
        if (!x.numeroLancamento.isNull())
            x.numeroContrato = nomes.contratos.value(chaveDeExigibilidade(x.codigoOrgao, x.numeroLancamento));
    };

    // A value put aside left its column empty: that emptiness is no second warning.
    QSet<QString> guardados;
    auto lugar = [](const QString &tabela, const QVariant &orgao, const QVariant &lancamento, const QVariant &item,
                    const QString &coluna) {
        return QStringList{tabela, orgao.toString(), lancamento.toString(), item.toString(), coluna}.join(QChar(0x1F));
    };
    if (temTabela(banco, QStringLiteral("ValoresARevisar"))) {
        const auto r = banco.consulta(QStringLiteral(
            "SELECT Id, Tabela, CodigoOrgao, NumeroLancamento, NumeroItem, Coluna, Valor, Tipo, Motivo, LinhaInteira "
            "FROM ValoresARevisar ORDER BY Id"));
        for (int i = 0; i < r.quantidade(); ++i) {
            ValorARevisar x;
            x.id = r.inteiro(i, QStringLiteral("Id"));
            x.tabela = r.texto(i, QStringLiteral("Tabela"));
            x.codigoOrgao = r.valor(i, QStringLiteral("CodigoOrgao"));
            x.numeroLancamento = r.valor(i, QStringLiteral("NumeroLancamento"));
            x.numeroItem = r.valor(i, QStringLiteral("NumeroItem"));
            x.coluna = r.texto(i, QStringLiteral("Coluna"));
            x.valor = r.valor(i, QStringLiteral("Valor"));
            x.tipoOriginal = r.texto(i, QStringLiteral("Tipo"));
            x.motivo = r.texto(i, QStringLiteral("Motivo"));
            x.linhaInteira = r.inteiro(i, QStringLiteral("LinhaInteira")) != 0;
            x.postoDeLado = true;
            guardados.insert(lugar(x.tabela, x.codigoOrgao, x.numeroLancamento, x.numeroItem, x.coluna));
            nomeia(x);
            // The document may have gone since (deleted, replaced by an import).
            if (!x.numeroItem.isNull() && !x.linhaInteira) {
                const auto d = banco.consulta(QStringLiteral("SELECT NumeroDocumento FROM ItensContrato WHERE "
                                                             "CodigoOrgao = ? AND NumeroLancamento = ? AND NumeroItem = ?"),
                                              {x.codigoOrgao, x.numeroLancamento, x.numeroItem});
                if (!d.vazio())
                    x.numeroDocumento = d.texto(0, QStringLiteral("NumeroDocumento"));
            }
            if (!visita(x))
                return;
        }
    }

    const bool sqlcipher = banco.motor() == Banco::Motor::SQLCipher;
    try {
        for (const Tabela tabela : {Tabela::Orgao, Tabela::Contrato, Tabela::ItensContrato}) {
            const QString nome = regras::nomeDaTabela(tabela);
            const QStringList &colunas = regras::colunas(tabela);
            auto confere = [&](const Registros &r) {
                const QVector<QVariant> &v = r.valores(0);
                const QVariantList valores(v.begin(), v.end());
                for (const regras::Recusa &a : regras::avisosDaLinha(tabela, valores)) {
                    ValorARevisar x;
                    x.tabela = nome;
                    x.coluna = a.coluna;
                    x.motivo = a.motivo;
                    x.valor = valores.value(int(colunas.indexOf(a.coluna)));
                    x.codigoOrgao = valores.value(int(colunas.indexOf(QStringLiteral("CodigoOrgao"))));
                    if (tabela != Tabela::Orgao)
                        x.numeroLancamento = valores.value(int(colunas.indexOf(QStringLiteral("NumeroLancamento"))));
                    if (tabela == Tabela::ItensContrato) {
                        x.numeroItem = valores.value(0);
                        x.numeroDocumento = valores.value(int(colunas.indexOf(QStringLiteral("NumeroDocumento")))).toString();
                    }
                    if (guardados.contains(lugar(x.tabela, x.codigoOrgao, x.numeroLancamento, x.numeroItem, x.coluna)))
                        continue;
                    nomeia(x);
                    if (!visita(x))
                        throw Parar{};
                }
            };
            const QString selecao = QStringLiteral("SELECT %1 FROM %2").arg(colunas.join(QStringLiteral(", ")), nome);
            if (!sqlcipher) {
                banco.percorre(selecao, {}, confere);
                continue;
            }
            // On the file the engine finds the odd rows, and the program judges each distinct
            // CNPJ/CPF's check digits; only the rows found are read.
            QStringList condicoes;
            for (int i = 0; i < colunas.size(); ++i)
                condicoes << QLatin1Char('(') + regras::condicaoSemAvisoSql(tabela, i) + QLatin1Char(')');
            const QString semAviso = QStringLiteral("coalesce(%1, 0)").arg(condicoes.join(QStringLiteral(" AND ")));
            banco.percorre(selecao + QStringLiteral(" WHERE NOT ") + semAviso, {}, confere);
            if (tabela != Tabela::ItensContrato)
                continue;
            const int cnpj = int(colunas.indexOf(QStringLiteral("CnpjCpf")));
            QVariantList errados;
            banco.percorre(QStringLiteral("SELECT DISTINCT CnpjCpf FROM ItensContrato WHERE ") + semAviso, {},
                           [&](const Registros &r) {
                               if (!regras::avisoDoValor(tabela, cnpj, r.valores(0).value(0)).isEmpty())
                                   errados << r.valores(0).value(0);
                           });
            for (const QVariant &c : errados)
                banco.percorre(selecao + QStringLiteral(" WHERE CnpjCpf = ? AND ") + semAviso, {c}, confere);
        }
    } catch (const Parar &) {
    }
}

void descartaValorPostoDeLado(Banco &banco, qint64 id)
{
    banco.executa(QStringLiteral("DELETE FROM ValoresARevisar WHERE Id = ?"), {id});
}


namespace {

// SQL true for a row of `tabela` whose every value is well formed, NUL included (which the
// CHECK conditions cannot see: its bytes are searched).
QString linhaBemFormada(regras::Tabela tabela)
{
    QStringList condicoes;
    for (int i = 0; i < regras::colunas(tabela).size(); ++i) {
        condicoes << QLatin1Char('(') + regras::condicaoSql(tabela, i) + QLatin1Char(')');
        condicoes << QStringLiteral("(typeof(%1) <> 'text' OR instr(%1, char(0)) = 0)").arg(regras::colunas(tabela).at(i));
    }
    return QStringLiteral("coalesce(%1, 0)").arg(condicoes.join(QStringLiteral(" AND ")));
}

// Keeps value `coluna` of the row `rowid` of `tabela` in ValoresARevisar, with the row's key
// as read and the value's own bytes.
void guardaValor(Banco &banco, regras::Tabela tabela, qint64 rowid, const QString &coluna, const QString &motivo,
                 bool linhaInteira)
{
    const QStringList &chave = chaveDaTabela(tabela);
    auto parte = [&](const char *c) {
        return chave.contains(QLatin1String(c)) ? QString::fromLatin1(c) : QStringLiteral("NULL");
    };
    banco.executa(QStringLiteral("INSERT INTO ValoresARevisar (Tabela, CodigoOrgao, NumeroLancamento, NumeroItem, "
                                 "Coluna, Valor, Tipo, Motivo, LinhaInteira) SELECT ?, %1, %2, %3, ?, "
                                 "CAST(%4 AS BLOB), typeof(%4), ?, ? FROM %5 WHERE rowid = ?")
                      .arg(parte("CodigoOrgao"), parte("NumeroLancamento"), parte("NumeroItem"), coluna,
                           regras::nomeDaTabela(tabela)),
                  {regras::nomeDaTabela(tabela), coluna, motivo, linhaInteira ? 1 : 0, rowid});
}

// Takes row `rowid` of `tabela` out, each of its values kept in ValoresARevisar.
void guardaLinha(Banco &banco, regras::Tabela tabela, qint64 rowid, const QVector<QVariant> &valores,
                 const QString &coluna, const QString &motivo)
{
    const QStringList &colunas = regras::colunas(tabela);
    for (int i = 0; i < colunas.size(); ++i) {
        if (valores.value(i).isNull() && colunas.at(i) != coluna)
            continue;
        const QString proprio = regras::recusaDoValor(tabela, i, valores.value(i));
        guardaValor(banco, tabela, rowid, colunas.at(i),
                    colunas.at(i) == coluna ? motivo
                    : proprio.isEmpty()     ? QStringLiteral("linha retirada: %1").arg(motivo)
                                            : proprio,
                    true);
    }
    // A value of this row put aside before it was taken out goes with the row.
    const QStringList &chave = chaveDaTabela(tabela);
    QVariantList onde{regras::nomeDaTabela(tabela)};
    for (const char *c : {"CodigoOrgao", "NumeroLancamento", "NumeroItem"})
        onde << (chave.contains(QLatin1String(c)) ? valores.value(int(colunas.indexOf(QLatin1String(c)))) : QVariant());
    banco.executa(QStringLiteral("UPDATE ValoresARevisar SET LinhaInteira = 1 WHERE Tabela = ? AND CodigoOrgao IS ? "
                                 "AND NumeroLancamento IS ? AND NumeroItem IS ?"),
                  onde);
    banco.executa(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(regras::nomeDaTabela(tabela)), {rowid});
}

// Puts aside, inside the caller's transaction, every malformed value of the three tables of a
// main database (see TabelaRevisao) and every row whose body or exigibilidade is missing. The
// engine finds the rows; only those are read. The number of values kept.
qint64 poeDeLado(Banco &banco)
{
    using regras::Tabela;
    const qint64 antes = banco.inteiros(QStringLiteral("SELECT count(*) FROM ValoresARevisar")).value(0);
    for (const Tabela tabela : {Tabela::Orgao, Tabela::Contrato, Tabela::ItensContrato}) {
        const QString nome = regras::nomeDaTabela(tabela);
        const QStringList &colunas = regras::colunas(tabela);
        const auto linhas = banco.consulta(QStringLiteral("SELECT rowid AS pravel_linha, %1 FROM %2 WHERE NOT %3")
                                               .arg(colunas.join(QStringLiteral(", ")), nome, linhaBemFormada(tabela)));
        for (int l = 0; l < linhas.quantidade(); ++l) {
            const QVector<QVariant> &v = linhas.valores(l);
            const qint64 rowid = v.value(0).toLongLong();
            const QVector<QVariant> valores = v.mid(1);
            QString chaveRuim, motivoDaChave;
            for (const QString &c : chaveDaTabela(tabela)) {
                const QString m = regras::recusaDoValor(tabela, c, valores.value(int(colunas.indexOf(c))));
                if (!m.isEmpty() && chaveRuim.isEmpty()) {
                    chaveRuim = c;
                    motivoDaChave = m;
                }
            }
            if (!chaveRuim.isEmpty()) {
                guardaLinha(banco, tabela, rowid, valores, chaveRuim, motivoDaChave);
                continue;
            }
            for (int i = 0; i < colunas.size(); ++i) {
                const QString m = regras::recusaDoValor(tabela, i, valores.value(i));
                if (m.isEmpty())
                    continue;
                guardaValor(banco, tabela, rowid, colunas.at(i), m, false);
                banco.executa(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE rowid = ?").arg(nome, colunas.at(i)), {rowid});
            }
        }
        // A row whose body or exigibilidade is missing (written by another tool) cannot stay.
        const QString orfas = tabela == Tabela::Contrato
            ? QStringLiteral("NOT EXISTS (SELECT 1 FROM Orgao o WHERE o.CodigoOrgao = t.CodigoOrgao)")
            : QStringLiteral("NOT EXISTS (SELECT 1 FROM Contrato c WHERE c.CodigoOrgao = t.CodigoOrgao "
                             "AND c.NumeroLancamento = t.NumeroLancamento)");
        if (tabela == Tabela::Orgao)
            continue;
        const auto sem = banco.consulta(QStringLiteral("SELECT t.rowid AS pravel_linha, %1 FROM %2 t WHERE %3")
                                            .arg(colunas.join(QStringLiteral(", ")), nome, orfas));
        for (int l = 0; l < sem.quantidade(); ++l) {
            const QVector<QVariant> &v = sem.valores(l);
            // The column that names the missing row: the body's code, or the exigibilidade's number.
            guardaLinha(banco, tabela, v.value(0).toLongLong(), v.mid(1), colunas.at(1),
                        tabela == Tabela::Contrato ? QStringLiteral("exigibilidade sem o seu órgão")
                                                   : QStringLiteral("documento sem a sua exigibilidade"));
        }
    }
    return banco.inteiros(QStringLiteral("SELECT count(*) FROM ValoresARevisar")).value(0) - antes;
}

// The names of the columns of `tabela` as the file has them.
QStringList colunasDoArquivo(Banco &banco, const QString &tabela)
{
    const auto r = banco.consulta(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {tabela});
    QStringList nomes;
    for (int i = 0; i < r.quantidade(); ++i)
        nomes << r.texto(i, QStringLiteral("name"));
    return nomes;
}

// The columns of table `tabela` of schema `esquema` as the engine reads its definition: name,
// declared type, NOT NULL, default and place in the primary key.
QStringList formaDaTabela(Banco &banco, const QString &esquema, const QString &tabela)
{
    const auto r = banco.consulta(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                                 "pragma_table_info(?, ?)"),
                                  {tabela, esquema});
    QStringList colunas;
    for (int i = 0; i < r.quantidade(); ++i) {
        QStringList partes;
        for (const QVariant &v : r.valores(i))
            partes << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        colunas << partes.join(QLatin1Char('|'));
    }
    return colunas;
}

// Gives the three tables the CHECKs of this version by writing their definitions anew in the
// schema, without copying a row: the engine allows it for CHECK constraints when every row
// already meets them, and poeDeLado has just put aside every value that would not (its
// conditions are these CHECKs). A database of a million documents is brought up to date in
// a moment. False, with nothing changed, when a table's columns are not exactly those of the
// new definition (a file made some other way): the tables are then made again.
bool trocaAsRegras(Banco &banco)
{
    QMap<QString, QString> definicoes;   // table -> its CREATE TABLE text
    for (const QString &bloco : tabelasComRegras().split(QLatin1Char(';'))) {
        const QString t = bloco.trimmed();
        if (!t.startsWith(QLatin1String("CREATE TABLE ")))
            continue;
        definicoes.insert(t.mid(13).section(QLatin1Char(' '), 0, 0), t);
    }
    const bool comChaves = temChavesDeOrdem(banco);
    for (auto it = definicoes.begin(); it != definicoes.end(); ++it) {
        // The columns the engine's ALTER TABLE ADD COLUMN added, written where it writes them:
        // after the last column, before the table's keys.
        if (it.key() == QLatin1String("ItensContrato") && comChaves)
            for (const ColunaDeOrdem &c : colunasDeOrdem()) {
                const qsizetype fim = it.value().indexOf(QLatin1String(",\n  PRIMARY KEY"));
                if (fim < 0)
                    return false;
                it.value() = it.value().left(fim) + QStringLiteral(", %1 BLOB").arg(c.chave) + it.value().mid(fim);
            }
        // The new definition, made as a temporary table, must read as the file's own.
        QString prova = it.value();
        prova.replace(0, 13 + it.key().size(), QStringLiteral("CREATE TEMP TABLE pravel_forma"));
        banco.executaScript(prova + QLatin1Char(';'));
        const bool igual = formaDaTabela(banco, QStringLiteral("temp"), QStringLiteral("pravel_forma"))
                           == formaDaTabela(banco, QStringLiteral("main"), it.key());
        banco.executaScript(QStringLiteral("DROP TABLE temp.pravel_forma;"));
        if (!igual)
            return false;
    }
    const qint64 versao = banco.inteiros(QStringLiteral("PRAGMA schema_version")).value(0);
    banco.executaScript(QStringLiteral("PRAGMA writable_schema = ON;"));
    try {
        for (auto it = definicoes.cbegin(); it != definicoes.cend(); ++it)
            banco.executa(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"),
                          {it.value(), it.key()});
        banco.executaScript(QStringLiteral("PRAGMA schema_version = %1;").arg(versao + 1));
    } catch (...) {
        banco.executaScript(QStringLiteral("PRAGMA writable_schema = OFF;"));
        throw;
    }
    banco.executaScript(QStringLiteral("PRAGMA writable_schema = OFF;"));
    return true;
}

// Makes the three tables again with the CHECK of each column's rules, inside the caller's
// transaction, every row copied with its rowid (the order documents were stored in breaks ties
// in the lists). A main database's documents get the columns of their keys of order.
void refazTabelas(Banco &banco, bool principal)
{
    banco.executaScript(tabelasComRegras(QStringLiteral("_novo")));
    if (principal)
        for (const ColunaDeOrdem &c : colunasDeOrdem())
            banco.executaScript(QStringLiteral("ALTER TABLE ItensContrato_novo ADD COLUMN %1 BLOB;").arg(c.chave));
    for (const char *t : {"Orgao", "Contrato", "ItensContrato"}) {
        const QString tabela = QString::fromLatin1(t);
        const QStringList antigas = colunasDoArquivo(banco, tabela);
        QStringList comuns;
        for (const QString &c : colunasDoArquivo(banco, tabela + QStringLiteral("_novo")))
            if (antigas.contains(c))
                comuns << c;
        // Orgao's key is its rowid already.
        const QString rowid = tabela == QLatin1String("Orgao") ? QString() : QStringLiteral("rowid, ");
        banco.executa(QStringLiteral("INSERT INTO %1_novo (%2%3) SELECT %2%3 FROM %1")
                          .arg(tabela, rowid, comuns.join(QStringLiteral(", "))));
    }
    banco.executaScript(QStringLiteral(
        "DROP TABLE ItensContrato; DROP TABLE Contrato; DROP TABLE Orgao; "
        "ALTER TABLE Orgao_novo RENAME TO Orgao; ALTER TABLE Contrato_novo RENAME TO Contrato; "
        "ALTER TABLE ItensContrato_novo RENAME TO ItensContrato;"));
    QStringList indices;
    for (const QString &l : QString::fromLatin1(TabelasDeDados).split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("CREATE INDEX")))
            indices << l;
    banco.executaScript(indices.join(QLatin1Char('\n')));
}

} // namespace

bool garanteEsquema(Banco &banco)
{
    const int versao = banco.consulta(QStringLiteral("PRAGMA user_version")).valores(0).value(0).toInt();
    const bool principal = temTabela(banco, QStringLiteral("Importacao"));
    if (versao >= VersaoSoComForma) {
        if (principal && versao < VersaoComRecibos) {
            Transacao t(banco);
            if (versao < VersaoComProvas)
                poeProvas(banco);
            if (versao < VersaoComProtocolos)
                poeProtocolos(banco);
            poeRecibos(banco);
            t.confirmar();
        }
        return principal && garanteChaves(banco);
    }
    // Everything in one transaction: a failure leaves the file as it was. The references are
    // checked once, at the end.
    banco.executaScript(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    try {
        Transacao t(banco);
        if (principal) {
            if (!temTabela(banco, QStringLiteral("ValoresARevisar")))
                banco.executaScript(QString::fromLatin1(TabelaRevisao));
            poeDeLado(banco);
        } else {
            // A send model is the program's own empty file: a malformed value in it is damage.
            std::optional<ValorRecusado> primeiro;
            percorreRecusas(banco, [&](const ValorRecusado &v) {
                primeiro = v;
                return false;
            });
            if (primeiro)
                throw FormaInesperada(*primeiro);
        }
        // An empty-text date, which earlier versions could store, means no date (one pass).
        banco.executa(QStringLiteral(
            "UPDATE ItensContrato SET DataDocumento = NULLIF(DataDocumento, ''), DataVencimento = NULLIF(DataVencimento, ''), "
            "DataPagamento = NULLIF(DataPagamento, ''), DataPublicacaoJustificativa = NULLIF(DataPublicacaoJustificativa, '') "
            "WHERE DataDocumento = '' OR DataVencimento = '' OR DataPagamento = '' OR DataPublicacaoJustificativa = ''"));
        if (!trocaAsRegras(banco))
            refazTabelas(banco, principal);
        if (principal && versao < VersaoComOrdem)
            poeChavesDeOrdem(banco);
        if (principal && versao < VersaoComAssinantes)
            poeAssinantes(banco);
        if (principal)
            banco.executaScript(indicesDoPrincipal());
        if (!banco.consulta(QStringLiteral("PRAGMA foreign_key_check")).vazio())
            throw ErroBanco(erro::DependenciaViolada, QStringLiteral("Linhas que dependem de linhas que não existem."));
        banco.executaScript(QStringLiteral("PRAGMA user_version = %1;").arg(VersaoSoComForma));
        if (principal) {
            poeProvas(banco);
            poeProtocolos(banco);
            poeRecibos(banco);
        }
        t.confirmar();
    } catch (...) {
        banco.executaScript(QStringLiteral("PRAGMA foreign_keys = ON;"));
        throw;
    }
    banco.executaScript(QStringLiteral("PRAGMA foreign_keys = ON;"));
    if (principal)
        garanteChaves(banco);
    return true;
}

PostosDeLado valoresPostosDeLado(Banco &banco, bool soNaoAvisados)
{
    PostosDeLado r;
    if (!temTabela(banco, QStringLiteral("ValoresARevisar")))
        return r;
    const auto c = banco.consulta(
        QStringLiteral("SELECT count(*) FILTER (WHERE LinhaInteira = 0) AS valores, count(DISTINCT CASE WHEN "
                       "LinhaInteira = 1 THEN Tabela || '/' || quote(CodigoOrgao) || '/' || quote(NumeroLancamento) "
                       "|| '/' || quote(NumeroItem) END) AS linhas FROM ValoresARevisar WHERE Avisado = 0 OR ? = 0"),
        {soNaoAvisados ? 1 : 0});
    r.valores = c.inteiro(0, QStringLiteral("valores"));
    r.linhas = c.inteiro(0, QStringLiteral("linhas"));
    return r;
}

QString avisoDeValoresPostosDeLado(const PostosDeLado &postos, bool naJanela)
{
    QStringList partes;
    if (postos.valores > 0)
        partes << QStringLiteral("%1 valor(es) que o programa não consegue ler (gravados fora dele) foram guardados à "
                                 "parte e o campo ficou vazio")
                      .arg(postos.valores);
    if (postos.linhas > 0)
        partes << QStringLiteral("%1 linha(s) sem chave válida ou sem o seu órgão ou exigibilidade foram retiradas e "
                                 "guardadas com todos os seus valores")
                      .arg(postos.linhas);
    return QStringLiteral("Ao abrir o banco de dados, %1; todo o resto está como estava.\nPara vê-los e corrigi-los: %2")
        .arg(partes.join(QStringLiteral("; ")),
             naJanela ? QStringLiteral("menu Utilitários, Valores a revisar.") : QStringLiteral("pravel-cli conferir"));
}

void marcaValoresAvisados(Banco &banco)
{
    if (temTabela(banco, QStringLiteral("ValoresARevisar")))
        banco.executa(QStringLiteral("UPDATE ValoresARevisar SET Avisado = 1 WHERE Avisado = 0"));
}

namespace {

// The names of the indexes IndicesDoPrincipal makes.
QStringList nomesDosIndices()
{
    static const QRegularExpression criacao(QStringLiteral("CREATE INDEX IF NOT EXISTS (\\w+)"));
    QStringList nomes;
    for (const auto &m : criacao.globalMatch(QString::fromLatin1(IndicesDoPrincipal)))
        nomes << m.captured(1);
    return nomes;
}

} // namespace

bool garanteIndices(Banco &banco)
{
    if (!temChavesDeOrdem(banco))
        return false;   // a file garanteEsquema could not bring up to date
    const auto existentes = banco.consulta(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    QSet<QString> nomes;
    for (int i = 0; i < existentes.quantidade(); ++i)
        nomes.insert(existentes.texto(i, QStringLiteral("name")));
    bool faltava = false;
    for (const QString &n : nomesDosIndices())
        faltava |= !nomes.contains(n);
    if (!faltava)
        return false;
    Transacao t(banco);
    banco.executaScript(indicesDoPrincipal());
    t.confirmar();
    return true;
}

IndicesAdiados::IndicesAdiados(Banco &banco) : banco_(banco)
{
    QStringList script;
    for (const QString &n : nomesDosIndices())
        script << QStringLiteral("DROP INDEX IF EXISTS %1;").arg(n);
    banco_.executaScript(script.join(QLatin1Char('\n')));
}

void IndicesAdiados::refaz()
{
    banco_.executaScript(indicesDoPrincipal());
}

bool compensaAdiarIndices(qint64 novos, qint64 existentes)
{
    return novos >= 1000 && novos * FatorDoAdiamento >= existentes;
}

const QVector<ColunaDeOrdem> &colunasDeOrdem()
{
    static const QVector<ColunaDeOrdem> colunas{
        {QStringLiteral("Fornecedor"), QStringLiteral("FornecedorOrdem")},
        {QStringLiteral("NumeroDocumento"), QStringLiteral("NumeroDocumentoOrdem")},
        {QStringLiteral("NumeroProcesso"), QStringLiteral("NumeroProcessoOrdem")},
        {QStringLiteral("Ordenador"), QStringLiteral("OrdenadorOrdem")},
    };
    return colunas;
}

bool chavesCompletas(Banco &banco)
{
    // The condition is the partial index ItensSemOrdem's own, so the engine reads that index,
    // which holds only such rows.
    return temChavesDeOrdem(banco)
           && banco.consulta(QStringLiteral("SELECT 1 FROM ItensContrato WHERE %1 LIMIT 1").arg(semChave())).vazio();
}

bool temChavesDeOrdem(Banco &banco)
{
    if (banco.motor() == Banco::Motor::PostgreSQL)
        return false;   // the server sorts by the texts themselves, under its collation
    return !banco.consulta(QStringLiteral("SELECT 1 FROM pragma_table_info('ItensContrato') WHERE name = ?"),
                           {colunasDeOrdem().first().chave})
                .vazio();
}

namespace {

const QStringList ColunasOrgao{"CodigoOrgao", "NomeOrgao", "UnidadeGestora"};
const QStringList ColunasContrato{"NumeroLancamento", "CodigoOrgao", "NumeroContrato", "Exercicio", "Semestre",
                                  "FonteRecurso"};
const QStringList ColunasItens{"NumeroItem", "NumeroLancamento", "CodigoOrgao", "TipoProcesso", "NumeroProcesso",
                               "Fornecedor", "CnpjCpf", "TipoDocumento", "NumeroDocumento", "ValorDocumento",
                               "DataDocumento", "DataVencimento", "DataPagamento", "Pagamento", "NumeroParcela",
                               "ParcelaUnica", "Ordenador", "DataPublicacaoJustificativa",
                               "flagDataPublicacaoJustificativa", "TextoJustificativa"};

// The rows of a send file, each through the rules of its columns; then its keys.
void verificaValores(Banco &banco)
{
    // The engine tests each row by the columns' SQL conditions: a whole file is judged at the
    // engine's speed. Only a file found wrong is read row by row, to say where. (What is only
    // odd is no refusal: the reception lists it as warnings.)
    using regras::Tabela;
    bool suspeito = false;
    for (const Tabela tabela : {Tabela::Orgao, Tabela::Contrato, Tabela::ItensContrato})
        suspeito |= !banco.consulta(QStringLiteral("SELECT 1 FROM %1 WHERE NOT %2 LIMIT 1")
                                        .arg(regras::nomeDaTabela(tabela), linhaBemFormada(tabela)))
                         .vazio();
    std::optional<ValorRecusado> primeiro;
    if (suspeito)
        percorreRecusas(banco, [&](const ValorRecusado &v) {
            primeiro = v;
            return false;
        });
    if (primeiro)
        throw FormaInesperada(*primeiro);
    // A text whose bytes are not UTF-8 would be kept as those bytes on the file and changed by
    // a server: malformed, and refused alike whatever the court's engine. The engine finds the
    // row; only it is read, to say where.
    for (const Tabela tabela : {Tabela::Orgao, Tabela::Contrato, Tabela::ItensContrato}) {
        const QString nome = regras::nomeDaTabela(tabela);
        const QStringList &colunas = regras::colunas(tabela);
        QStringList validas;
        for (const QString &c : colunas)
            validas << QStringLiteral("%1(%2)").arg(QString::fromLatin1(FuncaoUtf8Valido), c);
        const auto r = banco.consulta(QStringLiteral("SELECT rowid AS pravel_linha, %1 FROM %2 WHERE NOT (%3) LIMIT 1")
                                          .arg(validas.join(QStringLiteral(", ")), nome,
                                               validas.join(QStringLiteral(" AND "))));
        if (r.vazio())
            continue;
        const QVector<QVariant> &v = r.valores(0);
        const qint64 rowid = v.value(0).toLongLong();
        const QString coluna = colunas.value(int(std::find_if(v.begin() + 1, v.end(), [](const QVariant &x) {
                                                     return x.toLongLong() == 0;
                                                 }) - v.begin() - 1));
        const auto linha = banco.consulta(QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE rowid <= ?) AS pravel_lugar, "
                                                         "%2 FROM %1 WHERE rowid = ?")
                                              .arg(nome, colunas.join(QStringLiteral(", "))),
                                          {rowid, rowid});
        const QVector<QVariant> valores = linha.valores(0).mid(1);
        auto valor = [&](const char *c) {
            const qsizetype i = colunas.indexOf(QLatin1String(c));
            return i < 0 ? QVariant() : valores.value(int(i));
        };
        ValorRecusado x{nome, linha.inteiro(0, QStringLiteral("pravel_lugar")), {}, coluna,
                        QStringLiteral("texto que não é UTF-8 válido"), {}};
        QStringList partes;
        for (const QString &c : chaveDaTabela(tabela))
            partes << c + QLatin1Char(' ') + valores.value(int(colunas.indexOf(c))).toString();
        x.chave = partes.join(QStringLiteral(", "));
        x.onde = Nomes(banco).onde(valor("CodigoOrgao"), valor("NumeroLancamento"),
                                   tabela == Tabela::ItensContrato ? valor("NumeroItem") : QVariant(),
                                   valor("NumeroDocumento").toString());
        throw FormaInesperada(x);
    }
    // A file rebuilt without its keys: the keys are checked here, not left to its schema.
    const struct {
        const char *sql;
        const char *motivo;
    } chaves[] = {
        {"SELECT CodigoOrgao FROM Orgao GROUP BY CodigoOrgao HAVING count(*) > 1",
         "Tabela Orgao: código de órgão repetido"},
        {"SELECT 1 FROM Contrato GROUP BY CodigoOrgao, NumeroLancamento HAVING count(*) > 1",
         "Tabela Contrato: exigibilidade repetida (CodigoOrgao, NumeroLancamento)"},
        {"SELECT 1 FROM ItensContrato GROUP BY CodigoOrgao, NumeroLancamento, NumeroItem HAVING count(*) > 1",
         "Tabela ItensContrato: documento repetido (CodigoOrgao, NumeroLancamento, NumeroItem)"},
        {"SELECT 1 FROM Contrato c WHERE NOT EXISTS (SELECT 1 FROM Orgao o WHERE o.CodigoOrgao = c.CodigoOrgao)",
         "Tabela Contrato: exigibilidade sem o seu órgão"},
        {"SELECT 1 FROM ItensContrato i WHERE NOT EXISTS (SELECT 1 FROM Contrato c WHERE "
         "c.CodigoOrgao = i.CodigoOrgao AND c.NumeroLancamento = i.NumeroLancamento)",
         "Tabela ItensContrato: documento sem a sua exigibilidade"},
    };
    for (const auto &c : chaves)
        if (!banco.consulta(QString::fromLatin1(c.sql) + QStringLiteral(" LIMIT 1")).vazio())
            throw FormaInesperada(QString::fromUtf8(c.motivo));
}

// Opens a file from outside read-only and checks it holds exactly these tables with their
// columns in stored order, and nothing that runs code (views, triggers, virtual tables); a
// send file also has its size and values checked.
std::unique_ptr<Banco> verificaArquivo(const QString &caminho, const QString &senha,
                                       const QVector<QMap<QString, QStringList>> &formas, bool envio)
{
    auto banco = Banco::abrir(caminho, senha, Banco::Modo::SomenteLeitura);
    auto danificado = [](const QString &motivo) { throw ErroBanco(erro::BancoCorrompido, motivo); };
    auto recusa = [](const QString &motivo) { throw FormaInesperada(motivo); };
    // A damaged page fails its authentication when read: the engine then refuses the check
    // itself with a general error, which here means a damaged file.
    Registros verificacao;
    try {
        verificacao = banco->consulta(QStringLiteral("PRAGMA quick_check"));
    } catch (const ErroBanco &e) {
        if (e.numero() != erro::ErroReservado)
            throw;
        danificado(QStringLiteral("O arquivo está danificado: %1").arg(e.texto()));
    }
    if (verificacao.quantidade() != 1 || verificacao.valor(0, verificacao.colunas().value(0)).toString() != QLatin1String("ok"))
        danificado(QStringLiteral("O arquivo está danificado."));
    if (envio) {
        // Bytes after the last page are no part of the database, and the hash printed on the
        // receipt would cover them.
        const qint64 paginas = banco->consulta(QStringLiteral("PRAGMA page_count")).valores(0).value(0).toLongLong();
        const qint64 tamanho = banco->consulta(QStringLiteral("PRAGMA page_size")).valores(0).value(0).toLongLong();
        if (QFileInfo(caminho).size() != paginas * tamanho)
            danificado(QStringLiteral("O tamanho do arquivo não é o das suas páginas."));
    }

    const auto objetos = banco->consulta(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    QStringList tabelas;
    for (int i = 0; i < objetos.quantidade(); ++i) {
        const QString tipo = objetos.texto(i, QStringLiteral("type"));
        const bool virtual_ = objetos.texto(i, QStringLiteral("sql")).simplified().startsWith(
            QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
        if (tipo == QLatin1String("table") && !virtual_)
            tabelas << objetos.texto(i, QStringLiteral("name"));
        else if (tipo != QLatin1String("index"))
            recusa(QStringLiteral("O arquivo contém objetos que não pertencem ao Pravel."));
    }
    tabelas.sort();
    // The tables of one version of the file, which the opening brings up to date.
    const QMap<QString, QStringList> *forma = nullptr;
    for (const auto &f : formas)
        if (QStringList(f.keys()) == tabelas)   // keys() is sorted
            forma = &f;
    if (!forma)
        recusa(QStringLiteral("O arquivo não tem as tabelas do Pravel."));
    const QMap<QString, QStringList> &esperado = *forma;
    // Every column, the hidden and generated ones too (table_info leaves those out): a column
    // computed by an expression of the sender would run that expression at every reading.
    // A default value is a plain literal, as the program's own are.
    static const QRegularExpression literal(QStringLiteral("^('([^']|'')*'|[-+]?[0-9]+(\\.[0-9]+)?|NULL)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        const auto colunas =
            banco->consulta(QStringLiteral("SELECT name, hidden, dflt_value FROM pragma_table_xinfo(?)"), {it.key()});
        QStringList nomes;
        for (int i = 0; i < colunas.quantidade(); ++i) {
            nomes << colunas.texto(i, QStringLiteral("name"));
            const QVariant padrao = colunas.valor(i, QStringLiteral("dflt_value"));
            if (colunas.inteiro(i, QStringLiteral("hidden")) != 0
                || (!padrao.isNull() && !literal.match(padrao.toString().trimmed()).hasMatch()))
                nomes << QString();   // never the program's
        }
        if (nomes != it.value())
            recusa(QStringLiteral("A tabela %1 não tem as colunas do Pravel.").arg(it.key()));
    }
    // A send file's indexes are on the columns themselves: no expression, no condition of the
    // sender's.
    for (int i = 0; envio && i < objetos.quantidade(); ++i) {
        if (objetos.texto(i, QStringLiteral("type")) != QLatin1String("index"))
            continue;
        const QString nome = objetos.texto(i, QStringLiteral("name"));
        const bool parcial = !banco->consulta(QStringLiteral("SELECT 1 FROM pragma_index_list(?) WHERE name = ? AND partial = 1"),
                                              {objetos.texto(i, QStringLiteral("tbl_name")), nome})
                                  .vazio();
        const bool deExpressao = !banco->consulta(QStringLiteral("SELECT 1 FROM pragma_index_xinfo(?) WHERE cid = -2"),
                                                  {nome})
                                      .vazio();
        if (parcial || deExpressao)
            recusa(QStringLiteral("O arquivo contém objetos que não pertencem ao Pravel."));
    }
    if (!banco->consulta(QStringLiteral("PRAGMA foreign_key_check")).vazio())
        recusa(QStringLiteral("O arquivo tem linhas que dependem de linhas que não existem."));
    if (envio)
        verificaValores(*banco);
    return banco;
}

} // namespace

FormaInesperada::FormaInesperada(const ValorRecusado &valor)
    : ErroBanco(erro::BancoCorrompido, valor.texto()), valor_(std::make_shared<const ValorRecusado>(valor))
{
}

FormaInesperada::FormaInesperada(const QString &motivo) : ErroBanco(erro::BancoCorrompido, motivo)
{
}

QString documentosNaOrdemDaTabela(Banco &banco)
{
    return banco.motor() == Banco::Motor::PostgreSQL ? QStringLiteral("ItensContrato") : DocumentosNaOrdemDaTabela;
}

QString documentosDaExigibilidade(Banco &banco)
{
    return documentosNaOrdemDaTabela(banco)
           + QStringLiteral(" WHERE NumeroLancamento = ? AND CodigoOrgao = ? ORDER BY NumeroItem");
}

bool temTabela(Banco &banco, const QString &nome)
{
    if (banco.motor() == Banco::Motor::PostgreSQL)
        return !banco.consulta(QStringLiteral("SELECT 1 FROM information_schema.tables "
                                              "WHERE table_schema = current_schema() AND table_name = lower(?)"),
                               {nome})
                    .vazio();
    return !banco.consulta(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {nome})
                .vazio();
}

QString espacosEmBranco(Banco &banco)
{
    return banco.motor() == Banco::Motor::PostgreSQL ? QStringLiteral("' ' || chr(9) || chr(10) || chr(11) || chr(12) || chr(13)")
                                                     : QStringLiteral("' ' || char(9, 10, 11, 12, 13)");
}

QString desempateDosDocumentos(Banco &banco)
{
    return banco.motor() == Banco::Motor::PostgreSQL ? QStringLiteral("ItensContrato.NumeroItem")
                                                     : QStringLiteral("ItensContrato.rowid");
}

QString nulosPrimeiro(Banco &banco)
{
    return banco.motor() == Banco::Motor::PostgreSQL ? QStringLiteral(" NULLS FIRST") : QString();
}

QString semLimite(Banco &banco)
{
    return banco.motor() == Banco::Motor::PostgreSQL ? QStringLiteral("LIMIT ALL") : QStringLiteral("LIMIT -1");
}

QString tabelasDeDadosPostgres()
{
    return tabelasComRegras(QString(), true);
}

void verificaBancoPrincipal(const QString &caminho, const QString &senha)
{
    QMap<QString, QStringList> anterior{{QStringLiteral("Orgao"), ColunasOrgao},
                                        {QStringLiteral("Contrato"), ColunasContrato},
                                        {QStringLiteral("ItensContrato"), ColunasItens},
                                        {QStringLiteral("Importacao"), {"Linha"}}};
    QMap<QString, QStringList> atual = anterior;
    for (const ColunaDeOrdem &c : colunasDeOrdem())
        atual[QStringLiteral("ItensContrato")] << c.chave;
    atual.insert(QStringLiteral("OrdemDosTextos"), {"Versao"});
    QMap<QString, QStringList> comAssinantes = atual;
    comAssinantes.insert(QStringLiteral("AssinanteOrgao"), {"CodigoOrgao", "Cnpj"});
    QMap<QString, QStringList> comRevisao = comAssinantes;
    comRevisao.insert(QStringLiteral("ValoresARevisar"),
                      {"Id", "Tabela", "CodigoOrgao", "NumeroLancamento", "NumeroItem", "Coluna", "Valor", "Tipo",
                       "Motivo", "LinhaInteira", "Avisado"});
    QMap<QString, QStringList> comProvas = comRevisao;
    comProvas.insert(QStringLiteral("CertificadoBloqueado"), {"Impressao", "Nome", "BloqueadoEm"});
    comProvas.insert(QStringLiteral("RecepcaoAssinada"), {"Id", "CodigoOrgao", "Sha256", "Assinatura", "Nome", "Cnpj",
                                                          "Serie", "Emissor", "Impressao", "AssinadoEm", "ConferidoEm"});
    comProvas.insert(QStringLiteral("ExigibilidadeAssinada"), {"CodigoOrgao", "NumeroLancamento", "Recepcao"});
    QMap<QString, QStringList> comProtocolos = comProvas;
    comProtocolos.insert(QStringLiteral("Protocolo"),
                         {"Numero", "Sha256", "CodigoOrgao", "Cnpj", "Substituir", "Situacao", "ChegouEm", "ConcluidoEm",
                          "Exigibilidades", "Documentos", "Avisos", "Motivo"});
    QMap<QString, QStringList> comRecibos = comProtocolos;
    comRecibos[QStringLiteral("Protocolo")] << QStringLiteral("Desfecho");
    comRecibos.insert(QStringLiteral("ReciboPendente"), {"Protocolo", "Causa", "Documento"});
    verificaArquivo(caminho, senha, {comRecibos, comProtocolos, comProvas, comRevisao, comAssinantes, atual, anterior},
                    false)
        ->fechar();
}

std::unique_ptr<Banco> verificaBancoEnvio(const QString &caminho, const QString &senha)
{
    return verificaArquivo(caminho, senha,
                    {{{QStringLiteral("Orgao"), ColunasOrgao},
                      {QStringLiteral("Contrato"), ColunasContrato},
                      {QStringLiteral("ItensContrato"), ColunasItens}}},
                    true);
}

void criaBancoPrincipal(const QString &caminho, const QString &senha)
{
    cria(caminho, senha, true);
}

void criaBancoEnvio(const QString &caminho, const QString &senha)
{
    cria(caminho, senha, false);
}

} // namespace store
