// pravel-cli banco criar|migrar [--conexao CONEXAO] [--esquema ESQUEMA]
// pravel-cli banco copiar --de PRV.MDB [--conexao CONEXAO] [--esquema ESQUEMA]
#include "Comando.h"
#include "Terminal.h"

#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/EsquemaPostgres.h"

#include <QFileInfo>

namespace cli {

namespace {

// The court's database on a PostgreSQL server: its tables made (criar) or brought up to date
// (migrar), or the rows of a SQLCipher main database copied into it (copiar). The connection
// is the option's or Pravel.ini's Conexao, in the option's or Pravel.ini's Esquema (else the
// role's own path). Exit 1 when the server's tables refuse the work
// (another version, data already there), 2 when the server cannot be reached.
int banco(const QString &acao, QString conexao, QString esquema, const QString &de)
{
    const store::ConfiguracaoDoBanco configuracao = store::configuracaoDoBanco();
    if (conexao.isEmpty())
        conexao = configuracao.conexao;
    if (esquema.trimmed().isEmpty())
        esquema = configuracao.esquema;
    if (conexao.isEmpty()) {
        erros() << "Informe a conexão do PostgreSQL: --conexao ou Conexao na seção [BancoDeDados] de Pravel.ini.\n";
        return 2;
    }
    std::unique_ptr<store::Banco> pg;
    try {
        pg = store::Banco::conecta(conexao, esquema.trimmed());
    } catch (const store::ErroBanco &e) {
        erros() << e.texto() << '\n';
        return 2;
    }
    try {
        if (acao == QLatin1String("criar")) {
            store::criaEsquemaPostgres(*pg);
            saida() << "Tabelas do Pravel criadas no PostgreSQL (versão " << store::versaoPostgresDoPrograma() << ").\n";
        } else if (acao == QLatin1String("migrar")) {
            if (store::migraEsquemaPostgres(*pg))
                saida() << "Tabelas do Pravel migradas para a versão " << store::versaoPostgresDoPrograma() << ".\n";
            else
                saida() << "As tabelas do Pravel já estão na versão " << store::versaoPostgresDoPrograma() << ".\n";
        } else {
            const QFileInfo origem(de);
            if (!origem.isFile()) {
                erros() << "Arquivo não encontrado: " << de << '\n';
                return 2;
            }
            auto arquivo = store::Banco::abrir(origem.absoluteFilePath(), store::senhaBanco(),
                                               store::Banco::Modo::SomenteLeitura);
            const auto c = store::copiaParaPostgres(*arquivo, *pg);
            saida() << "Copiado para o PostgreSQL:\nÓrgãos: " << c.orgaos << "\nExigibilidades: " << c.exigibilidades
                    << "\nDocumentos: " << c.documentos << "\nAssinantes: " << c.assinantes << '\n';
        }
    } catch (const store::ErroBanco &e) {
        erros() << e.texto() << '\n';
        return e.numero() == store::erro::ConexaoRecusada ? 2 : 1;
    }
    return 0;
}

class BancoNoServidor : public Comando {
public:
    QString nome() const override { return QStringLiteral("banco"); }
    QString argumentos() const override { return QStringLiteral("criar|migrar|copiar"); }
    QString resumo() const override
    {
        return QStringLiteral("cria, atualiza ou preenche as tabelas do Pravel num banco PostgreSQL");
    }
    QString descricao() const override
    {
        return QStringLiteral("banco criar|migrar: cria ou atualiza as tabelas do Pravel num banco PostgreSQL; banco "
                              "copiar --de PRV.MDB copia para ele, numa só transação, os dados de um PRV.MDB.");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("conexao"), QStringLiteral("conexão do PostgreSQL (padrão: Conexao em Pravel.ini)"),
                 QStringLiteral("CONEXAO")},
                {QStringLiteral("esquema"),
                 QStringLiteral("esquema das tabelas no PostgreSQL (padrão: Esquema em Pravel.ini; sem ele, o do papel)"),
                 QStringLiteral("ESQUEMA")},
                {QStringLiteral("de"), QStringLiteral("copiar: o PRV.MDB a copiar"), QStringLiteral("PRV.MDB")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        const QString acao = argumentos.value(0);
        const bool de = linha.isSet(QStringLiteral("de"));
        if (argumentos.size() != 1
            || !(((acao == QLatin1String("criar") || acao == QLatin1String("migrar")) && !de)
                 || (acao == QLatin1String("copiar") && de)))
            return UsoIncompleto;
        return banco(acao, linha.value(QStringLiteral("conexao")), linha.value(QStringLiteral("esquema")),
                     linha.value(QStringLiteral("de")));
    }
};

} // namespace

std::unique_ptr<Comando> comandoBanco()
{
    return std::make_unique<BancoNoServidor>();
}

} // namespace cli
