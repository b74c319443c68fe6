#include "Esquema.h"

#include "Banco.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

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
CREATE INDEX IF NOT EXISTS ItensPorFornecedor ON ItensContrato (CodigoOrgao, NumeroLancamento, Fornecedor COLLATE PTBR);
CREATE INDEX IF NOT EXISTS ItensPorDocumento ON ItensContrato (CodigoOrgao, NumeroLancamento, NumeroDocumento COLLATE PTBR);
CREATE INDEX IF NOT EXISTS ItensPorProcesso ON ItensContrato (CodigoOrgao, NumeroLancamento, NumeroProcesso COLLATE PTBR);
CREATE INDEX IF NOT EXISTS ItensPorOrdenador ON ItensContrato (CodigoOrgao, NumeroLancamento, Ordenador COLLATE PTBR);
)SQL";

const char *const TabelaImportacao = R"SQL(
CREATE TABLE Importacao (
  Linha TEXT
);
)SQL";

void cria(const QString &caminho, const QString &senha, bool principal)
{
    auto banco = Banco::criar(caminho, senha);
    try {
        Transacao t(*banco);
        banco->executaScript(QString::fromLatin1(TabelasDeDados));
        if (principal) {
            banco->executaScript(QString::fromLatin1(TabelaImportacao));
            banco->executaScript(QString::fromLatin1(IndicesDoPrincipal));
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

bool garanteIndices(Banco &banco)
{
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
    banco.executaScript(QString::fromLatin1(IndicesDoPrincipal));
    t.confirmar();
    return true;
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

// Opens a file from outside read-only and checks it holds exactly these tables with their
// columns in stored order, and nothing that runs code (views, triggers, virtual tables).
void verificaArquivo(const QString &caminho, const QString &senha, const QMap<QString, QStringList> &esperado)
{
    auto banco = Banco::abrir(caminho, senha, Banco::Modo::SomenteLeitura);
    auto recusa = [](const QString &motivo) { throw ErroBanco(erro::BancoCorrompido, motivo); };
    // A damaged page fails its authentication when read: the engine then refuses the check
    // itself with a general error, which here means a damaged file.
    Registros verificacao;
    try {
        verificacao = banco->consulta(QStringLiteral("PRAGMA quick_check"));
    } catch (const ErroBanco &e) {
        if (e.numero() != erro::ErroReservado)
            throw;
        recusa(QStringLiteral("O arquivo está danificado: %1").arg(e.texto()));
    }
    if (verificacao.quantidade() != 1 || verificacao.valor(0, verificacao.colunas().value(0)).toString() != QLatin1String("ok"))
        recusa(QStringLiteral("O arquivo está danificado."));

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
    QStringList nomesEsperados = esperado.keys();
    nomesEsperados.sort();
    if (tabelas != nomesEsperados)
        recusa(QStringLiteral("O arquivo não tem as tabelas do Pravel."));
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
    banco->fechar();
}

} // namespace

void verificaBancoPrincipal(const QString &caminho, const QString &senha)
{
    verificaArquivo(caminho, senha,
                    {{QStringLiteral("Orgao"), ColunasOrgao},
                     {QStringLiteral("Contrato"), ColunasContrato},
                     {QStringLiteral("ItensContrato"), ColunasItens},
                     {QStringLiteral("Importacao"), {"Linha"}}});
}

void verificaBancoEnvio(const QString &caminho, const QString &senha)
{
    verificaArquivo(caminho, senha,
                    {{QStringLiteral("Orgao"), ColunasOrgao},
                     {QStringLiteral("Contrato"), ColunasContrato},
                     {QStringLiteral("ItensContrato"), ColunasItens}});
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
