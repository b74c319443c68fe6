// The body's side of a send over the internet: what pravel-cli enviar --para asks of the
// court, and what the user reads and the exit code once the court has concluded, against a
// court whose answers the test writes.
#include "support/Apoio.h"
#include "support/Certificados.h"
#include "support/PastaTeste.h"
#include "support/TribunalFalso.h"

#include "exchange/Internet.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using teste::TribunalFalso;

// The upload answered with protocol 7 in the queue; protocol 7 then concluded as `concluido`
// says; its receipt, when asked, a PDF.
TribunalFalso::Responde tribunalQueConclui(const QByteArray &concluido)
{
    return [concluido](const TribunalFalso::Pedido &p, int) -> TribunalFalso::Resposta {
        if (p.metodo == "POST" && p.caminho == "/api/envios")
            return {202, R"({"protocolo": 7, "sha256": "ab", "orgao": "0000000012", "situacao": "na fila",
                             "enviado_em": "2026-03-02T10:00:00", "avisos": []})"};
        if (p.metodo == "GET" && p.caminho == "/api/envios/7")
            return {200, concluido};
        if (p.metodo == "GET" && p.caminho == "/api/envios/7/recibo.pdf")
            return {200, "%PDF-1.4\n% recibo do protocolo 7\n", "application/pdf"};
        return {404, R"({"erro": "Não há esse caminho."})"};
    };
}

class EnvioPelaInternet : public ::testing::Test {
protected:
    void SetUp() override
    {
        senhaAntes_ = qgetenv("PRAVEL_SENHA_CERTIFICADO");
        qputenv("PRAVEL_SENHA_CERTIFICADO", teste::Certificados::Senha);
        auto b = orgao.abrePrincipal();
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (12, 'PREFEITURA DE TESTE', NULL)"));
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 12, 'CT-1', '2026', '1', 'VINCULADO')"));
        b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                  "CnpjCpf, NumeroDocumento, ValorDocumento, DataVencimento) "
                                  "VALUES (1, 1, 12, 'FORNECEDOR', '11222333000181', '1', 100, '2026-02-01')"));
    }
    void TearDown() override { qputenv("PRAVEL_SENHA_CERTIFICADO", senhaAntes_); }

    // Body 12's exigibilidade 1, written and signed in `pasta`, sent to `para`.
    QStringList enviar(const QString &pasta, const QString &para) const
    {
        return {"enviar",        "--exigibilidade", "1",    "--orgao", "12", "--pasta", pasta, "--certificado",
                certificados.pfx(teste::Certificados::Valido), "--para", para};
    }

    PastaTeste orgao;
    QTemporaryDir chaves;
    const teste::Certificados certificados{chaves.path()};

private:
    QByteArray senhaAntes_;
};

// Once the court has concluded: the counts on standard output; what went wrong and what to do
// next on standard error; the exit code tells whether the court took the file's data. The
// replacement is asked only with --substituir.
TEST_F(EnvioPelaInternet, DesfechoDoDarvoNaSaidaENoCodigo)
{
    const QByteArray Recebido = R"("protocolo": 7, "sha256": "ab", "orgao": "0000000012", "situacao": "recebido",
                                  "enviado_em": "2026-03-02T10:00:00", "concluido_em": "2026-03-02T10:00:05")";
    const QString NadaNovo = "Protocolo: 7\nSituação: recebido\nÓrgão/Entidade: 0000000012\nExigibilidades: 0\n"
                             "Documentos: 0\n";
    const struct {
        const char *caso;
        QStringList mais;
        QByteArray concluido;
        int codigo;
        QString fimDaSaida;   // %1: the receipt's path
        QString erro;
        bool recibo;          // asked for and written beside the file
    } casos[] = {
        {"outro conteúdo",
         {"--aguardar", "5"},
         "{" + Recebido + R"(, "exigibilidades": 0, "documentos": 0, "avisos": [],
            "observacao": "Nenhuma exigibilidade nova: as do arquivo já tinham sido recebidas.",
            "desfecho": {"tipo": "nada novo", "razao": "outro conteudo",
                         "texto": "A exigibilidade CT-1 já foi recebida com outro conteúdo."},
            "recibo": "/api/envios/7/recibo.pdf"})",
         1, NadaNovo,
         "Observação: A exigibilidade CT-1 já foi recebida com outro conteúdo.\n"
         "O DARVO já tem estas exigibilidades com outro conteúdo e não as substituiu: envie de novo pedindo a "
         "substituição (--substituir).\n",
         false},
        {"DARVO com dados mais novos",
         {"--substituir", "--aguardar", "5"},
         "{" + Recebido + R"(, "exigibilidades": 0, "documentos": 0, "avisos": [],
            "desfecho": {"tipo": "nada novo", "razao": "tribunal mais novo",
                         "texto": "O DARVO tem dados da exigibilidade CT-1 assinados depois deste arquivo."}})",
         1, NadaNovo,
         "Observação: O DARVO tem dados da exigibilidade CT-1 assinados depois deste arquivo.\n"
         "O DARVO tem destas exigibilidades dados assinados depois deste arquivo e ficou com eles. Se os dados deste "
         "arquivo são os corretos, envie de novo pedindo a substituição (--substituir).\n",
         false},
        {"mesmo conteúdo",
         {"--aguardar", "5"},
         "{" + Recebido + R"(, "exigibilidades": 0, "documentos": 0, "avisos": [],
            "desfecho": {"tipo": "nada novo", "razao": "mesmo conteudo",
                         "texto": "O DARVO já tem exatamente estes dados."},
            "recibo": "/api/envios/7/recibo.pdf"})",
         0, NadaNovo + "Observação: O DARVO já tem exatamente estes dados.\nRecibo: %1\n", "", true},
        // A court that does not say how it concluded: as it always was.
        {"DARVO anterior ao desfecho",
         {"--aguardar", "5"},
         "{" + Recebido + R"(, "exigibilidades": 0, "documentos": 0, "avisos": [],
            "observacao": "Nenhuma exigibilidade nova: as do arquivo já tinham sido recebidas.",
            "recibo": "/api/envios/7/recibo.pdf"})",
         0, NadaNovo + "Observação: Nenhuma exigibilidade nova: as do arquivo já tinham sido recebidas.\nRecibo: %1\n",
         "", true},
        {"recibo ainda não gravado",
         {"--substituir", "--aguardar", "5"},
         "{" + Recebido + R"(, "exigibilidades": 1, "documentos": 1, "avisos": ["Um aviso do DARVO."],
            "desfecho": {"tipo": "recebido"}, "recibo_pendente": "disco cheio"})",
         3, "Exigibilidades: 1\nDocumentos: 1\nUm aviso do DARVO.\n",
         "O recibo ainda não está pronto (disco cheio): o DARVO o grava mais tarde; obtenha-o com pravel-cli "
         "protocolo 7 --recibo ARQUIVO.pdf.\n",
         false},
        {"recusado",
         {"--aguardar", "5"},
         R"({"protocolo": 7, "sha256": "ab", "orgao": "0000000012", "situacao": "recusado", "avisos": [],
             "motivo": "Valor do documento inválido.",
             "desfecho": {"tipo": "recusado", "categoria": "valor", "texto": "Valor do documento inválido.",
                          "tabela": "ItensContrato", "linha": 3, "campo": "ValorDocumento"}})",
         1, "Situação: recusado\nÓrgão/Entidade: 0000000012\n",
         "Motivo: Valor do documento inválido.\nNo arquivo: tabela ItensContrato, linha 3, campo ValorDocumento\n",
         false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        TribunalFalso tribunal(tribunalQueConclui(c.concluido));
        QTemporaryDir pasta;
        const QString recibo = QDir(pasta.path()).filePath("recibo-7.pdf");
        const teste::Execucao e = teste::rodaCli(enviar(pasta.path(), tribunal.url()) + c.mais);
        EXPECT_EQ(e.codigo, c.codigo) << qPrintable(e.saida + e.erro);
        EXPECT_TRUE(e.saida.contains("\nProtocolo: 7\n")) << qPrintable(e.saida);
        EXPECT_TRUE(e.saida.endsWith(QString(c.fimDaSaida).replace("%1", recibo))) << qPrintable(e.saida);
        EXPECT_EQ(e.erro, c.erro);
        QStringList rotas{"POST /api/envios", "GET /api/envios/7"};
        if (c.recibo)
            rotas << "GET /api/envios/7/recibo.pdf";
        EXPECT_EQ(tribunal.rotas(), rotas);
        ASSERT_FALSE(tribunal.pedidos().empty());
        EXPECT_EQ(tribunal.pedidos()[0].campo("substituir"), c.mais.contains("--substituir") ? "sim" : "nao");
        EXPECT_EQ(QFileInfo::exists(recibo), c.recibo);
        if (c.recibo) {
            EXPECT_EQ(teste::leArquivo(recibo), "%PDF-1.4\n% recibo do protocolo 7\n");
        }
    }
}

// The replacement is asked of the court only, and only over the internet; receber's own
// --substituir, which takes a value, reads as before in both of its spellings.
TEST_F(EnvioPelaInternet, SubstituirSoComPara)
{
    QTemporaryDir pasta;
    const teste::Execucao semPara =
        teste::rodaCli({"enviar", "--exigibilidade", "1", "--orgao", "12", "--pasta", pasta.path(), "--substituir"});
    EXPECT_EQ(semPara.codigo, 2);
    EXPECT_TRUE(semPara.erro.contains("--substituir")) << qPrintable(semPara.erro);   // the command's help
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());

    const QString zar = QDir(pasta.path()).filePath("nenhum.ZAR");
    const teste::Execucao separado = teste::rodaCli({"receber", zar, "--codigo", "1", "--substituir", "sim"});
    const teste::Execucao junto = teste::rodaCli({"receber", zar, "--codigo", "1", "--substituir=sim"});
    // Past the reading of the line: no help, no complaint about the option.
    EXPECT_NE(separado.codigo, 0);
    EXPECT_FALSE(separado.erro.isEmpty());
    EXPECT_FALSE(separado.erro.contains("substituir")) << qPrintable(separado.erro);
    EXPECT_EQ(junto.codigo, separado.codigo);
    EXPECT_EQ(junto.erro, separado.erro);
}

} // namespace
