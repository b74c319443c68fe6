#include "Esquema.h"

#include "Banco.h"
#include "Ordem.h"

#include "common/RegrasValores.h"

#include <QFile>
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

const char *const TabelaImportacao = R"SQL(
CREATE TABLE Importacao (
  Linha TEXT
);
)SQL";

// The version of the tables kept in the file (PRAGMA user_version): 2 since each column
// carries the CHECK of its value rules; 3 for a main database whose documents keep their keys
// of order (the send file stays at 2); 4 for a main database with the table of recorded signers.
constexpr int VersaoComRegras = 2;
constexpr int VersaoComOrdem = 3;
constexpr int VersaoComAssinantes = 4;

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
            if (i >= 0) {
                const bool virgula = l.endsWith(QLatin1Char(','));
                if (virgula)
                    l.chop(1);
                l += QStringLiteral(" CHECK (%1)")
                         .arg(postgres ? regras::condicaoPostgres(tabela, i) : regras::condicaoSql(tabela, i));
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

void cria(const QString &caminho, const QString &senha, bool principal)
{
    auto banco = Banco::criar(caminho, senha);
    try {
        Transacao t(*banco);
        banco->executaScript(tabelasComRegras());
        banco->executaScript(QStringLiteral("PRAGMA user_version = %1;").arg(VersaoComRegras));
        if (principal) {
            banco->executaScript(QString::fromLatin1(TabelaImportacao));
            poeChavesDeOrdem(*banco);
            poeAssinantes(*banco);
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

void percorreRecusas(Banco &banco, const std::function<bool(const ValorRecusado &)> &visita)
{
    using regras::Tabela;
    static const QStringList chaves[] = {{"CodigoOrgao"},
                                         {"CodigoOrgao", "NumeroLancamento"},
                                         {"CodigoOrgao", "NumeroLancamento", "NumeroItem"}};
    for (const Tabela tabela : {Tabela::Orgao, Tabela::Contrato, Tabela::ItensContrato}) {
        const QString nome = regras::nomeDaTabela(tabela);
        const QStringList &colunas = regras::colunas(tabela);
        const QStringList &chave = chaves[int(tabela)];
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
                    ValorRecusado x{nome, linha, {}, recusa->coluna, recusa->motivo};
                    QStringList partes;
                    for (const QString &c : chave)
                        partes << c + QLatin1Char(' ') + v.value(int(colunas.indexOf(c))).toString();
                    x.chave = partes.join(QStringLiteral(", "));
                    if (!visita(x))
                        throw ValorRecusado(x);   // stops the reading at once
                });
        } catch (const ValorRecusado &) {
            return;
        }
    }
}

QString ValorRecusado::texto() const
{
    return QStringLiteral("Tabela %1, linha %2 (%3), coluna %4: %5").arg(tabela).arg(linha).arg(chave, coluna, motivo);
}

// Makes the tables of a file written before the value rules again with them (version 2), in
// one transaction that keeps every row.
static void poeRegras(Banco &banco)
{
    // Values the rules refuse would make the new tables refuse their own rows: the file is
    // left as it is and the user told where to see them.
    qint64 recusados = 0;
    percorreRecusas(banco, [&](const ValorRecusado &) {
        ++recusados;
        return true;
    });
    if (recusados > 0)
        throw ErroBanco(erro::ValorRecusado,
                        QStringLiteral("O banco de dados %1 tem %2 valor(es) que as regras do programa recusam e não "
                                       "pode ser atualizado. Para vê-los: pravel-cli conferir")
                            .arg(QFileInfo(banco.caminho()).fileName())
                            .arg(recusados));
    // The tables are made again with their CHECKs and every row copied, in one transaction;
    // the references between them are checked before it ends.
    banco.executaScript(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    try {
        Transacao t(banco);
        banco.executaScript(tabelasComRegras(QStringLiteral("_novo")));
        banco.executaScript(QStringLiteral(
            "INSERT INTO Orgao_novo SELECT * FROM Orgao; INSERT INTO Contrato_novo SELECT * FROM Contrato; "
            "INSERT INTO ItensContrato_novo SELECT * FROM ItensContrato; "
            "DROP TABLE ItensContrato; DROP TABLE Contrato; DROP TABLE Orgao; "
            "ALTER TABLE Orgao_novo RENAME TO Orgao; ALTER TABLE Contrato_novo RENAME TO Contrato; "
            "ALTER TABLE ItensContrato_novo RENAME TO ItensContrato;"));
        QStringList indices;
        for (const QString &l : QString::fromLatin1(TabelasDeDados).split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("CREATE INDEX")))
                indices << l;
        banco.executaScript(indices.join(QLatin1Char('\n')));
        if (!banco.consulta(QStringLiteral("PRAGMA foreign_key_check")).vazio())
            throw ErroBanco(erro::DependenciaViolada, QStringLiteral("Linhas que dependem de linhas que não existem."));
        banco.executaScript(QStringLiteral("PRAGMA user_version = %1;").arg(VersaoComRegras));
        t.confirmar();
    } catch (...) {
        banco.executaScript(QStringLiteral("PRAGMA foreign_keys = ON;"));
        throw;
    }
    banco.executaScript(QStringLiteral("PRAGMA foreign_keys = ON;"));
}

bool garanteEsquema(Banco &banco)
{
    const int versao = banco.consulta(QStringLiteral("PRAGMA user_version")).valores(0).value(0).toInt();
    const bool principal = !banco.consulta(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                                          "AND name = 'Importacao'"))
                                .vazio();
    bool mudou = false;
    if (versao < VersaoComRegras) {
        poeRegras(banco);
        mudou = true;
    }
    if (principal && versao < VersaoComOrdem) {
        Transacao t(banco);
        poeChavesDeOrdem(banco);
        poeAssinantes(banco);
        t.confirmar();
        return true;
    }
    if (principal && versao < VersaoComAssinantes) {
        Transacao t(banco);
        poeAssinantes(banco);
        t.confirmar();
        mudou = true;
    }
    if (principal)
        mudou |= garanteChaves(banco);
    return mudou;
}

bool garanteIndices(Banco &banco)
{
    if (!temChavesDeOrdem(banco))
        return false;   // a file garanteEsquema could not bring up to date
    const auto existentes = banco.consulta(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    QSet<QString> nomes;
    for (int i = 0; i < existentes.quantidade(); ++i)
        nomes.insert(existentes.texto(i, QStringLiteral("name")));
    static const QRegularExpression criacao(QStringLiteral("CREATE INDEX IF NOT EXISTS (\\w+)"));
    bool faltava = false;
    for (const auto &m : criacao.globalMatch(QString::fromLatin1(IndicesDoPrincipal)))
        faltava |= !nomes.contains(m.captured(1));
    if (!faltava)
        return false;
    Transacao t(banco);
    banco.executaScript(indicesDoPrincipal());
    t.confirmar();
    return true;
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
    // The engine tests each row by the columns' SQL conditions and the program tests each
    // distinct CNPJ/CPF's check digits: a whole file is judged at the engine's speed. Only a
    // file found wrong is read row by row, to say where.
    using regras::Tabela;
    bool suspeito = false;
    for (const Tabela tabela : {Tabela::Orgao, Tabela::Contrato, Tabela::ItensContrato}) {
        QStringList condicoes;
        for (int i = 0; i < regras::colunas(tabela).size(); ++i) {
            condicoes << QLatin1Char('(') + regras::condicaoSql(tabela, i) + QLatin1Char(')');
            // A NUL inside a text, which the conditions cannot see: its bytes are searched.
            condicoes << QStringLiteral("(typeof(%1) <> 'text' OR instr(%1, char(0)) = 0)")
                             .arg(regras::colunas(tabela).at(i));
        }
        suspeito |= !banco.consulta(QStringLiteral("SELECT 1 FROM %1 WHERE NOT coalesce(%2, 0) LIMIT 1")
                                        .arg(regras::nomeDaTabela(tabela), condicoes.join(QStringLiteral(" AND "))))
                         .vazio();
    }
    if (!suspeito) {
        const int coluna = int(regras::colunas(Tabela::ItensContrato).indexOf(QStringLiteral("CnpjCpf")));
        banco.percorre(QStringLiteral("SELECT DISTINCT CnpjCpf FROM ItensContrato"), {}, [&](const Registros &r) {
            suspeito = suspeito || !regras::recusaDoValor(Tabela::ItensContrato, coluna, r.valores(0).value(0)).isEmpty();
        });
    }
    std::optional<ValorRecusado> primeiro;
    if (suspeito)
        percorreRecusas(banco, [&](const ValorRecusado &v) {
            primeiro = v;
            return false;
        });
    if (primeiro)
        throw FormaInesperada(QStringLiteral("Tabela %1, linha %2, coluna %3: %4")
                                  .arg(primeiro->tabela)
                                  .arg(primeiro->linha)
                                  .arg(primeiro->coluna, primeiro->motivo));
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

    const auto objetos = banco->consulta(QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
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
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        const auto colunas = banco->consulta(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {it.key()});
        QStringList nomes;
        for (int i = 0; i < colunas.quantidade(); ++i)
            nomes << colunas.texto(i, QStringLiteral("name"));
        if (nomes != it.value())
            recusa(QStringLiteral("A tabela %1 não tem as colunas do Pravel.").arg(it.key()));
    }
    if (!banco->consulta(QStringLiteral("PRAGMA foreign_key_check")).vazio())
        recusa(QStringLiteral("O arquivo tem linhas que dependem de linhas que não existem."));
    if (envio)
        verificaValores(*banco);
    return banco;
}

} // namespace

FormaInesperada::FormaInesperada(const QString &motivo) : ErroBanco(erro::BancoCorrompido, motivo)
{
}

QString documentosNaOrdemDaTabela(Banco &banco)
{
    return banco.motor() == Banco::Motor::PostgreSQL ? QStringLiteral("ItensContrato") : DocumentosNaOrdemDaTabela;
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

QString igualSemCaixa(Banco &banco, const QString &coluna)
{
    if (banco.motor() != Banco::Motor::PostgreSQL)
        return coluna + QStringLiteral(" = ? COLLATE NOCASE");
    static const QString maiusculas = QStringLiteral("'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"),
                         minusculas = QStringLiteral("'abcdefghijklmnopqrstuvwxyz'");
    return QStringLiteral("translate(%1, %2, %3) = translate(?, %2, %3)").arg(coluna, maiusculas, minusculas);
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
    verificaArquivo(caminho, senha, {comAssinantes, atual, anterior}, false)->fechar();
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
