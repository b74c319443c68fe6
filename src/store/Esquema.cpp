#include "Esquema.h"

#include "Banco.h"

#include <QFile>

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
        if (principal)
            banco->executaScript(QString::fromLatin1(TabelaImportacao));
        t.confirmar();
        banco->fechar();
    } catch (...) {
        banco.reset();
        QFile::remove(caminho);
        throw;
    }
}

} // namespace

void criaBancoPrincipal(const QString &caminho, const QString &senha)
{
    cria(caminho, senha, true);
}

void criaBancoEnvio(const QString &caminho, const QString &senha)
{
    cria(caminho, senha, false);
}

} // namespace store
