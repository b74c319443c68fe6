// A semester's send files received in one run (pravel-cli receber --lote) and the panorama of
// the semester, on both engines of the court's database.
#include "support/Apoio.h"
#include "support/EsquemaNoServidor.h"
#include "support/PastaTeste.h"

#include "audit/Panorama.h"
#include "exchange/Envio.h"
#include "exchange/Lote.h"
#include "exchange/Operador.h"
#include "exchange/SemOperador.h"
#include "common/Mensagens.h"
#include "reports/Impressora.h"
#include "store/Banco.h"
#include "store/BancoPostgres.h"
#include "store/Esquema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <atomic>

#include <map>

#include <unistd.h>

namespace {

// The documents of body k's exigibilidade: due a day apart; every seventh paid five days
// before its due date, ahead of the ones due before it (a break), and every other one of those
// with a justification published beforehand; the last ten unpaid.
struct Corpo {
    int documentos = 0, pagos = 0, foraDaOrdem = 0;
    qint64 valorPago = 0;
};

Corpo escreveDocumentos(store::Banco &b, qint64 orgao, qint64 lancamento, int n)
{
    Corpo c;
    c.documentos = n;
    store::Banco::Preparado insere(
        b, QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, CnpjCpf, "
                          "TipoDocumento, NumeroDocumento, ValorDocumento, DataVencimento, DataPagamento, "
                          "DataPublicacaoJustificativa, flagDataPublicacaoJustificativa, TextoJustificativa) "
                          "VALUES (?, ?, ?, ?, '11222333000181', 'NF', ?, ?, ?, ?, ?, ?, ?)"));
    const QDate inicio(2026, 1, 1);
    for (int i = 1; i <= n; ++i) {
        const QDate vencimento = inicio.addDays(i);
        const bool pago = i <= n - 10;
        const bool salta = pago && i > 7 && i % 7 == 3;
        const bool justificada = salta && i % 2 == 0;
        const QDate pagamento = !pago ? QDate() : salta ? vencimento.addDays(-5) : vencimento.addDays(2);
        const qint64 valor = 1000 + i;
        if (pago) {
            ++c.pagos;
            c.valorPago += valor;
        }
        c.foraDaOrdem += salta && !justificada;
        insere.executa({i, lancamento, orgao, QStringLiteral("FORNECEDOR %1").arg(i % 13), QString::number(i), valor,
                        vencimento.toString(Qt::ISODate),
                        pagamento.isValid() ? QVariant(pagamento.toString(Qt::ISODate)) : QVariant(),
                        justificada ? QVariant(pagamento.addDays(-1).toString(Qt::ISODate)) : QVariant(),
                        justificada ? QStringLiteral("SIM") : QStringLiteral("NÃO"),
                        justificada ? QVariant(QStringLiteral("Urgência do serviço")) : QVariant()});
    }
    return c;
}

QString sha256(const QString &arquivo)
{
    return QString::fromLatin1(QCryptographicHash::hash(teste::leArquivo(arquivo), QCryptographicHash::Sha256).toHex());
}

// The report's lines as fields (a plain report: no field holds ';' or quotes here).
std::vector<QStringList> relatorio(const QString &texto)
{
    std::vector<QStringList> r;
    for (const QString &l : texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        r.push_back(l.split(QLatin1Char(';')));
    return r;
}

class Lote : public ::testing::Test, public teste::NosMotores {
protected:
    void SetUp() override
    {
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        noServidorSePedido(tribunal.caminho(QStringLiteral("Pravel.ini")));
        store::criaBancoPrincipal(orgaos(), PastaTeste::senha());
        doOrgao = store::Banco::abrir(orgaos(), PastaTeste::senha());
    }
    void TearDown() override
    {
        doOrgao.reset();
        servidor.reset();
    }

    QString orgaos() const { return QDir(envios.path()).filePath(QStringLiteral("ORGAOS.MDB")); }
    QString noLote(const QString &nome) const { return QDir(lote.path()).filePath(nome); }

    // Body `codigo`'s send file of one exigibilidade of `documentos` documents (1st semester of
    // 2026), written as `pasta`/PrvEnvio.ZAR in the batch's folder.
    Corpo envia(qint64 codigo, const QString &nome, int documentos, const QString &pasta)
    {
        auto &b = doOrgao;
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (?, ?, NULL)"), {codigo, nome});
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, ?, ?, '2026', '1', 'VINCULADO')"),
                   {codigo, QStringLiteral("CT-%1").arg(codigo)});
        Corpo c;
        {
            store::Transacao t(*b);
            c = escreveDocumentos(*b, codigo, 1, documentos);
            t.confirmar();
        }
        QDir(lote.path()).mkpath(pasta);
        troca::gravaEnvio(*b, {{1, codigo}}, noLote(pasta));
        return c;
    }

    void escreveLote(const QString &nome, const QStringList &linhas)
    {
        QFile f(noLote(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("arquivo;codigo;nome;substituir\n" + linhas.join('\n') + '\n').toUtf8());
    }

    std::unique_ptr<store::Banco> abreTribunal() const
    {
        return servidor ? servidor->abre() : tribunal.abrePrincipal();
    }

    QTemporaryDir envios, lote;
    PastaTeste tribunal;
    std::unique_ptr<store::Banco> doOrgao;   // the bodies' own data, from which their files are sent
};

PRAVEL_NOS_DOIS_MOTORES(Lote);

} // namespace

TEST(LeituraDoLote, LinhasQueNaoServemSaoApontadasAntesDeQualquerRecepcao)
{
    QTemporaryDir dir, fora;
    QDir(dir.path()).mkpath("sub");
    QFile(QDir(dir.path()).filePath("sub/a.zar")).open(QIODevice::WriteOnly);
    QFile::link(fora.path(), QDir(dir.path()).filePath("atalho"));
    const auto le = [&](const QByteArray &texto) {
        QFile f(QDir(dir.path()).filePath("lote.csv"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(texto);
        f.close();
        return troca::leLote(f.fileName());
    };

    // A good batch: a BOM, CRLF, a quoted name with ';' and quotes, sim/não in any case.
    auto l = le("\xEF\xBB\xBF" "Arquivo;Codigo;Nome;Substituir\r\n"
                "sub/a.zar;12;\"CAMARA; \"\"CENTRO\"\"\";SIM\r\n"
                "\r\n"
                "./sub/../sub/a.zar; 7 ;;Não\r\n");
    EXPECT_TRUE(l.erros.isEmpty()) << l.erros.join('\n').toStdString();
    ASSERT_EQ(l.linhas.size(), 2);
    EXPECT_EQ(l.linhas[0].linha, 2);
    EXPECT_EQ(l.linhas[0].nome, "CAMARA; \"CENTRO\"");
    EXPECT_TRUE(l.linhas[0].substituir);
    EXPECT_EQ(l.linhas[0].caminho, QDir(dir.path()).filePath("sub/a.zar"));
    EXPECT_EQ(l.linhas[1].linha, 4);
    EXPECT_EQ(l.linhas[1].codigo, "7");
    EXPECT_FALSE(l.linhas[1].substituir);

    // Every bad line is named, and nothing of the batch is usable.
    l = le("arquivo;codigo;nome;substituir\n"
           "sub/a.zar;12;X\n"
           "../fora.zar;12;;nao\n" +
           QDir(dir.path()).filePath("sub/a.zar").toUtf8() + ";12;;nao\n"
           "atalho/x.zar;12;;nao\n"
           ";12;;nao\n"
           "sub/a.zar;;;nao\n"
           "sub/a.zar;12;;talvez\n"
           "sub/a.zar;12;;nao\n");
    EXPECT_EQ(l.erros, (QStringList{
                           "Linha 2: são esperados 4 campos separados por ';' (arquivo;codigo;nome;substituir), e há 3.",
                           "Linha 3: o arquivo ../fora.zar não está na pasta do lote.",
                           "Linha 4: o arquivo " + QDir(dir.path()).filePath("sub/a.zar") + " não está na pasta do lote.",
                           "Linha 5: o arquivo atalho/x.zar não está na pasta do lote.",
                           "Linha 6: informe o arquivo e o código do órgão.",
                           "Linha 7: informe o arquivo e o código do órgão.",
                           "Linha 8: substituir deve ser sim ou nao, e não \"talvez\".",
                       }));
    EXPECT_EQ(le("arquivo;codigo;nome\nsub/a.zar;12;X\n").erros,
              QStringList{"Linha 1: o lote começa pela linha de cabeçalho arquivo;codigo;nome;substituir."});

    // The code is 1 to 10 digits; the name has no control character and fits the register.
    l = le("arquivo;codigo;nome;substituir\n"
           "sub/a.zar;12345678901;;nao\n"
           "sub/a.zar;1a;;nao\n"
           "sub/a.zar;0;;nao\n"
           "sub/a.zar;12;\"CAMARA\nCENTRO\";nao\n"
           "sub/a.zar;12;" + QByteArray(1, '\0') + ";nao\n"
           "sub/a.zar;12;" + QByteArray(256, 'N') + ";nao\n"
           "sub/a.zar;12;" + QByteArray(255, 'N') + ";nao\n");
    EXPECT_EQ(l.erros, (QStringList{
                           "Linha 2: o código do órgão tem de 1 a 10 algarismos, e não \"12345678901\".",
                           "Linha 3: o código do órgão tem de 1 a 10 algarismos, e não \"1a\".",
                           "Linha 4: o código do órgão tem de 1 a 10 algarismos, e não \"0\".",
                           "Linha 5: o nome do órgão tem caracteres de controle (uma quebra de linha, uma tabulação ou "
                           "outro).",
                           "Linha 7: o nome do órgão tem caracteres de controle (uma quebra de linha, uma tabulação ou "
                           "outro).",
                           "Linha 8: o nome do órgão tem 256 caracteres; o máximo é 255.",
                       }));
    // A batch file too large to be one is refused before it is read whole.
    {
        QFile f(QDir(dir.path()).filePath("grande.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(troca::MaiorLote + 1));
    }
    const auto grande = troca::leLote(QDir(dir.path()).filePath("grande.csv"));
    ASSERT_EQ(grande.erros.size(), 1);
    EXPECT_TRUE(grande.erros[0].endsWith("grande.csv é grande demais.")) << grande.erros[0].toStdString();
    EXPECT_EQ(le("arquivo;codigo;nome;substituir\n").erros, QStringList{"O lote não tem nenhum arquivo."});
}

// A file of the batch is opened at its turn, beneath the batch's folder: replaced meanwhile by a
// link to a file outside, or listed as a second name (a hard link) of one, it is refused and
// nothing of the outside file is received.
TEST_P(Lote, ArquivoTrocadoPorLinkDuranteOLoteEhRecusado)
{
    // The first file, the files opened ahead of it while it is written, one more, and a hard link.
    const int adiantados = troca::arquivosAdiantados();
    QStringList linhas;
    QStringList esperados;
    for (int k = 0; k <= adiantados + 1; ++k) {
        const QString pasta = QStringLiteral("o%1").arg(k);
        envia(k + 1, QStringLiteral("ÓRGÃO %1").arg(k), 10, pasta);
        linhas << pasta + QStringLiteral("/PrvEnvio.ZAR;%1;;nao").arg(k + 11);
        if (k <= adiantados)
            esperados << QStringLiteral("%1|ÓRGÃO %2|<null>").arg(k + 11).arg(k);
    }
    envia(99, "FORA", 10, "fora");
    // The outside file lies outside the batch's folder.
    QTemporaryDir outra;
    const QString fora = QDir(outra.path()).filePath("PrvEnvio.ZAR");
    ASSERT_TRUE(QFile::rename(noLote("fora/PrvEnvio.ZAR"), fora));
    QDir(lote.path()).mkpath("d");
    ASSERT_EQ(::link(QFile::encodeName(fora).constData(), QFile::encodeName(noLote("d/PrvEnvio.ZAR")).constData()), 0);
    escreveLote("lote.csv", linhas + QStringList{"d/PrvEnvio.ZAR;99;;nao"});
    const troca::Lote l = troca::leLote(noLote("lote.csv"));
    ASSERT_TRUE(l.erros.isEmpty()) << l.erros.join('\n').toStdString();
    troca::OpcoesDoLote opcoes;
    opcoes.progresso = [&](int feitos, int) {
        // After the first file, every other is swapped for a link to the outside file. Those
        // opened while the first was written (prepared beside the writing) are received from
        // what was opened, never read by their names again; the next was not opened yet: the
        // link is refused.
        if (feitos == 1) {
            for (int k = 1; k <= adiantados + 1; ++k) {
                const QString n = noLote(QStringLiteral("o%1/PrvEnvio.ZAR").arg(k));
                QFile::remove(n);
                ASSERT_TRUE(QFile::link(fora, n));
            }
        }
    };
    const auto r = troca::recebeLote(l, [&] { return abreTribunal(); }, opcoes);
    ASSERT_EQ(r.size(), adiantados + 3);
    for (int k = 0; k <= adiantados; ++k)
        EXPECT_EQ(r[k].situacao, troca::Situacao::Recebido) << k << ": " << r[k].mensagem.toStdString();
    EXPECT_EQ(r[adiantados + 1].situacao, troca::Situacao::Recusado);
    EXPECT_TRUE(r[adiantados + 1].mensagem.contains("Não é um arquivo comum")) << r[adiantados + 1].mensagem.toStdString();
    EXPECT_EQ(r[adiantados + 2].situacao, troca::Situacao::Recusado);
    EXPECT_TRUE(r[adiantados + 2].mensagem.contains("link físico")) << r[adiantados + 2].mensagem.toStdString();
    auto banco = abreTribunal();
    EXPECT_EQ(teste::linhas(*banco, "Orgao"), esperados);
}

// One table of outcomes through each caller of the reception on this computer: the window (its
// operator's answers), the single command (its options) and the batch (its lines). Each row's
// body is prepared as the row says, under a code of its own per caller, and every caller tells
// the same outcome; nothing is written where nothing was to be.
TEST_P(Lote, CadaCaminhoDizOMesmoDesfecho)
{
    using Tipo = troca::Desfecho::Tipo;
    using Razao = troca::Desfecho::Razao;
    using Categoria = troca::Desfecho::Categoria;
    enum class Caminho { Janela, Receber, Lote };
    enum class Preparo { Nada, MesmoConteudo, OutroConteudo, ValorRecusado, Ocupado };
    struct Linha {
        const char *nome;
        Preparo preparo;
        bool substituir;
        Tipo tipo;
        Razao razao;
        Categoria categoria;
        const char *campo;      // where the refused value is
        int saida;              // pravel-cli receber's exit status
        const char *palavras;   // part of what the window or the command says
    };
    const Linha linhas[] = {
        {"novo", Preparo::Nada, false, Tipo::Recebido, Razao::Nenhuma, Categoria::Nenhuma, "", 0, ""},
        {"mesmo conteúdo", Preparo::MesmoConteudo, false, Tipo::NadaNovo, Razao::MesmoConteudo, Categoria::Nenhuma, "",
         1, "as do arquivo já tinham sido recebidas"},
        {"outro conteúdo", Preparo::OutroConteudo, false, Tipo::NadaNovo, Razao::OutroConteudo, Categoria::Nenhuma, "",
         1, "com outro conteúdo as exigibilidades"},
        {"outro conteúdo, substituir", Preparo::OutroConteudo, true, Tipo::Recebido, Razao::Nenhuma,
         Categoria::Nenhuma, "", 0, ""},
        {"valor recusado", Preparo::ValorRecusado, false, Tipo::Recusado, Razao::Nenhuma, Categoria::Arquivo,
         "DataVencimento", 1, "campo Data de vencimento"},
        {"órgão ocupado", Preparo::Ocupado, false, Tipo::NaoProcessado, Razao::Nenhuma, Categoria::Nenhuma, "", 2, ""},
    };
    // A body held by another reception is waited for one second, not two minutes.
    QSettings(tribunal.caminho(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("BancoDeDados/EsperaDeTrava"), 1);
    auto recebeDireto = [&](const QString &arquivo, qint64 codigo) {
        auto banco = abreTribunal();
        troca::DecisoesFixas d;
        d.codigoDado = QString::number(codigo);
        impressao::Impressora impressora;
        impressora.defineSaida(std::make_unique<impressao::SaidaGravada>());
        return troca::recebe(*banco, arquivo, impressora, d);
    };
    auto fornecedores = [&](qint64 codigo) {
        auto banco = abreTribunal();
        return banco->consulta(QStringLiteral("SELECT DISTINCT Fornecedor FROM ItensContrato WHERE CodigoOrgao = ? "
                                              "ORDER BY Fornecedor"),
                               {codigo})
            .texto(0, QStringLiteral("Fornecedor"));
    };
    for (const Caminho caminho : {Caminho::Janela, Caminho::Receber, Caminho::Lote}) {
        for (int i = 0; i < int(std::size(linhas)); ++i) {
            const Linha &l = linhas[i];
            const qint64 codigo = 10 * (int(caminho) + 1) + i;
            SCOPED_TRACE(QStringLiteral("caminho %1, %2").arg(int(caminho)).arg(QString::fromUtf8(l.nome)).toStdString());
            const QString pasta = QStringLiteral("o%1").arg(codigo);
            envia(codigo, QStringLiteral("ÓRGÃO %1").arg(codigo), 5, pasta);
            QString arquivo = noLote(pasta + QStringLiteral("/PrvEnvio.ZAR"));
            std::unique_ptr<store::Banco> ocupante;
            switch (l.preparo) {
            case Preparo::Nada:
                break;
            case Preparo::MesmoConteudo:
                ASSERT_TRUE(recebeDireto(arquivo, codigo).desfecho.recebido());
                break;
            case Preparo::OutroConteudo:
                ASSERT_TRUE(recebeDireto(arquivo, codigo).desfecho.recebido());
                doOrgao->executa(QStringLiteral("UPDATE ItensContrato SET Fornecedor = 'CORRIGIDO' WHERE CodigoOrgao = ?"),
                                 {codigo});
                QDir(lote.path()).mkpath(pasta + QStringLiteral("b"));
                arquivo = troca::gravaEnvio(*doOrgao, {{1, codigo}}, noLote(pasta + QStringLiteral("b"))).arquivo;
                break;
            case Preparo::ValorRecusado: {
                auto b = store::Banco::abrir(arquivo, PastaTeste::senha());
                b->executaScript(QStringLiteral("PRAGMA ignore_check_constraints = ON; UPDATE ItensContrato SET "
                                                "DataVencimento = '10/02/2026' WHERE NumeroItem = 2;"));
                b->fechar();
                break;
            }
            case Preparo::Ocupado:
                // Another reception holds the body (on a server) or the database's writing (the file).
                ocupante = abreTribunal();
                if (noServidor()) {
                    ocupante->executaScript(QStringLiteral("BEGIN;"));
                    ocupante->consulta(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {codigo});
                } else {
                    ocupante->executaScript(QStringLiteral("BEGIN IMMEDIATE;"));
                }
                break;
            }

            troca::Desfecho d;
            QString palavras;
            if (caminho == Caminho::Janela) {
                msg::ServicoTesteInstalado mensagens;
                mensagens->textos = {QString::number(codigo)};
                if (l.preparo == Preparo::MesmoConteudo || l.preparo == Preparo::OutroConteudo)
                    mensagens->respostas.push_back(l.substituir ? msg::Resposta::Sim : msg::Resposta::Nao);
                mensagens->respostas.push_back(msg::Resposta::Nao);   // no receipt printed
                auto banco = abreTribunal();
                impressao::Impressora impressora;
                impressora.defineSaida(std::make_unique<impressao::SaidaGravada>());
                const auto r = troca::recebePeloOperador(*banco, arquivo, impressora);
                d = r.desfecho;
                // Nothing new is said on the receipt, not in a box.
                palavras = mensagens->textosMostrados().join(u'\n') + u'\n' + d.texto;
            } else if (caminho == Caminho::Receber) {
                const auto e = teste::rodaCli({"receber", arquivo, "--codigo", QString::number(codigo), "--substituir",
                                               l.substituir ? "sim" : "nao"});
                EXPECT_EQ(e.codigo, l.saida) << e.erro.toStdString();
                palavras = e.erro;
            } else {
                escreveLote(QStringLiteral("lote%1.csv").arg(codigo),
                            {QStringLiteral("%1;%2;;%3")
                                 .arg(QDir(lote.path()).relativeFilePath(arquivo))
                                 .arg(codigo)
                                 .arg(l.substituir ? "sim" : "nao")});
                const troca::Lote lido = troca::leLote(noLote(QStringLiteral("lote%1.csv").arg(codigo)));
                ASSERT_TRUE(lido.erros.isEmpty()) << lido.erros.join('\n').toStdString();
                troca::OpcoesDoLote opcoes;
                const auto r = troca::recebeLote(lido, [&] { return abreTribunal(); }, opcoes);
                ASSERT_EQ(r.size(), 1);
                d = r[0].desfecho;
                palavras = r[0].mensagem;
                EXPECT_EQ(r[0].situacao, l.tipo == Tipo::Recebido   ? troca::Situacao::Recebido
                                         : l.tipo == Tipo::NadaNovo ? troca::Situacao::NadaNovo
                                         : l.tipo == Tipo::Recusado ? troca::Situacao::Recusado
                                                                    : troca::Situacao::NaoProcessado);
            }
            ocupante.reset();
            if (caminho != Caminho::Receber) {
                EXPECT_EQ(d.tipo, l.tipo) << d.texto.toStdString();
                EXPECT_EQ(d.razao, l.razao);
                if (l.categoria != Categoria::Nenhuma)
                    EXPECT_EQ(d.categoria, l.categoria);
                EXPECT_EQ(d.campo, QString::fromUtf8(l.campo));
            }
            EXPECT_TRUE(palavras.contains(QString::fromUtf8(l.palavras))) << palavras.toStdString();
            // What the court holds afterwards.
            auto banco = abreTribunal();
            const qint64 exigibilidades =
                banco->inteiros(QStringLiteral("SELECT count(*) FROM Contrato WHERE CodigoOrgao = ?"), {codigo}).value(0);
            EXPECT_EQ(exigibilidades, l.preparo == Preparo::Nada || l.preparo == Preparo::MesmoConteudo
                                              || l.preparo == Preparo::OutroConteudo
                                          ? 1
                                          : 0);
            if (l.preparo == Preparo::OutroConteudo)
                EXPECT_EQ(fornecedores(codigo), l.substituir ? "CORRIGIDO" : "FORNECEDOR 1");
        }
    }
}

// The same file listed for two bodies (a court that files one body's data under two codes) is
// received for each; listed again for the same body, once.
TEST_P(Lote, MesmoArquivoParaOutroCodigoEhRecebidoParaEle)
{
    envia(1, "PREFEITURA", 10, "a");
    escreveLote("lote.csv", {"a/PrvEnvio.ZAR;11;;nao", "a/PrvEnvio.ZAR;16;;nao", "a/PrvEnvio.ZAR;11;;nao"});
    const troca::Lote l = troca::leLote(noLote("lote.csv"));
    ASSERT_TRUE(l.erros.isEmpty());
    const auto r = troca::recebeLote(l, [&] { return abreTribunal(); }, {});
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].situacao, troca::Situacao::Recebido);
    EXPECT_EQ(r[1].situacao, troca::Situacao::Recebido) << r[1].mensagem.toStdString();
    EXPECT_EQ(r[1].codigo, "0000000016");
    EXPECT_EQ(r[1].documentos, 10);
    EXPECT_EQ(r[2].situacao, troca::Situacao::NadaNovo);
    EXPECT_EQ(r[2].mensagem, "O mesmo arquivo (mesmo SHA-256) da linha 2 do lote: recebido uma vez só.");
    auto banco = abreTribunal();
    EXPECT_EQ(banco->inteiros("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = 16").value(0), 10);
    EXPECT_EQ(banco->inteiros("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao = 11").value(0), 10);
}

// An existing receipt is never replaced: the report says the receipt was not written, and
// the batch says so in its exit status.
TEST_P(Lote, ReciboExistenteNuncaEhSubstituido)
{
    envia(1, "PREFEITURA", 10, "a");
    escreveLote("lote.csv", {"a/PrvEnvio.ZAR;11;;nao"});
    QDir(lote.path()).mkdir("recibos");
    const troca::Lote l = troca::leLote(noLote("lote.csv"));
    ASSERT_TRUE(l.erros.isEmpty());
    // The name this run gives its receipt, already taken (an earlier receipt, a folder).
    const QString nome = noLote("recibos/recibo-0000000011-" + l.lido.toString("yyyyMMdd-HHmmss") + "-linha2.pdf");
    ASSERT_TRUE(QDir().mkdir(nome));
    troca::OpcoesDoLote opcoes;
    opcoes.pastaRecibos = noLote("recibos");
    const auto r = troca::recebeLote(l, [&] { return abreTribunal(); }, opcoes);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].situacao, troca::Situacao::Recebido);
    EXPECT_EQ(r[0].recibo, "");
    EXPECT_EQ(r[0].mensagem, "O recibo não foi gravado: é uma pasta") << r[0].mensagem.toStdString();
    EXPECT_TRUE(QFileInfo(nome).isDir());
    EXPECT_EQ(QDir(noLote("recibos")).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_P(Lote, ArquivosRecusadosSaoRelatadosEOLoteSegue)
{
    const Corpo a = envia(1, "PREFEITURA DE AÇAÍ", 40, "pref");
    const Corpo b = envia(2, "camara", 25, "camara");
    envia(3, "FORJADO", 20, "forjado");
    envia(4, "CORTADO", 20, "cortado");
    {
        // A forged file: a page of the database overwritten after it was written.
        QFile f(noLote("forjado/PrvEnvio.ZAR"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(4096 + 100);
        f.write(QByteArray(512, 'X'));
    }
    {
        // An unreadable one: cut in half on its way.
        QFile f(noLote("cortado/PrvEnvio.ZAR"));
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    escreveLote("lote.csv", {"pref/PrvEnvio.ZAR;11;;nao", "camara/PrvEnvio.ZAR;12;Câmara Municipal;nao",
                             "forjado/PrvEnvio.ZAR;13;;nao", "pref/PrvEnvio.ZAR;11;;nao",
                             "cortado/PrvEnvio.ZAR;14;;nao", "forjado/PrvEnvio.ZAR;15;;nao"});
    QDir(lote.path()).mkdir("recibos");
    const auto e = teste::rodaCli({"receber", "--lote", noLote("lote.csv"), "--relatorio", noLote("relatorio.csv"),
                                   "--recibos", noLote("recibos"), "--paralelo", "3"});
    EXPECT_EQ(e.codigo, 1) << e.erro.toStdString();
    EXPECT_EQ(e.saida, "");
    EXPECT_TRUE(e.erro.endsWith("Lote: 6 arquivos, 2 recebido(s), 1 sem nada novo, 3 recusado(s).\n")) << e.erro.toStdString();
    EXPECT_EQ(e.erro.startsWith("O banco SQLCipher recebe um arquivo de cada vez: o lote é recebido com uma conexão, e não 3."),
              !noServidor());

    const auto r = relatorio(QString::fromUtf8(teste::leArquivo(noLote("relatorio.csv"))));
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].join(';'), "linha;arquivo;codigo;nome;sha256;exigibilidades;documentos;situacao;mensagem;recibo;"
                              "cnpj_assinante;impressao_certificado");
    // Receipts named by the code, the run's date and time and the line: another run never takes
    // the same name.
    const QString recibo11 = r[1].value(9), recibo12 = r[2].value(9);
    const QRegularExpression nomeDoRecibo("^" + QRegularExpression::escape(noLote("recibos/"))
                                          + "recibo-00000000(11-\\d{8}-\\d{6}-linha2|12-\\d{8}-\\d{6}-linha3)\\.pdf$");
    EXPECT_TRUE(nomeDoRecibo.match(recibo11).hasMatch()) << recibo11.toStdString();
    EXPECT_TRUE(nomeDoRecibo.match(recibo12).hasMatch()) << recibo12.toStdString();
    EXPECT_EQ(r[1], (QStringList{"2", "pref/PrvEnvio.ZAR", "0000000011", "PREFEITURA DE AÇAÍ", sha256(noLote("pref/PrvEnvio.ZAR")),
                                 "1", "40", "recebido", "", recibo11, "", ""}));
    EXPECT_EQ(r[2], (QStringList{"3", "camara/PrvEnvio.ZAR", "0000000012", "CÂMARA MUNICIPAL",
                                 sha256(noLote("camara/PrvEnvio.ZAR")), "1", "25", "recebido", "", recibo12, "", ""}));
    EXPECT_EQ(r[3].mid(0, 3), (QStringList{"4", "forjado/PrvEnvio.ZAR", "13"}));
    EXPECT_EQ(r[3][7], "recusado");
    // The same file listed again is received once, and said so.
    EXPECT_EQ(r[4], (QStringList{"5", "pref/PrvEnvio.ZAR", "0000000011", "", sha256(noLote("pref/PrvEnvio.ZAR")), "0",
                                 "0", "nada novo",
                                 "O mesmo arquivo (mesmo SHA-256) da linha 2 do lote: recebido uma vez só.", recibo11, "",
                                 ""}));
    EXPECT_EQ(r[5].mid(0, 3), (QStringList{"6", "cortado/PrvEnvio.ZAR", "14"}));
    EXPECT_EQ(r[5][7], "recusado");
    // The refused file listed again under another body's code is that body's reception: refused
    // for what it is, as under the first code.
    EXPECT_EQ(r[6].mid(0, 3), (QStringList{"7", "forjado/PrvEnvio.ZAR", "15"}));
    EXPECT_EQ(r[6].mid(7, 2), (QStringList{"recusado", r[3][8]}));
    // Each refusal says what the single reception says of the same file.
    for (const int i : {3, 5}) {
        SCOPED_TRACE(r[i][1].toStdString());
        const auto so = teste::rodaCli({"receber", noLote(r[i][1]), "--codigo", r[i][2]});
        EXPECT_EQ(so.codigo, 1);
        EXPECT_FALSE(r[i][8].isEmpty());
        EXPECT_EQ(r[i][8], so.erro.simplified());
    }

    // The received files are whole, the refused ones left nothing, receipts only for the first.
    auto banco = abreTribunal();
    EXPECT_EQ(teste::linhas(*banco, "Orgao"), (QStringList{"11|PREFEITURA DE AÇAÍ|<null>", "12|CÂMARA MUNICIPAL|<null>"}));
    EXPECT_EQ(teste::conta(*banco, "Contrato"), 2);
    EXPECT_EQ(banco->consulta("SELECT count(*) AS n FROM ItensContrato WHERE CodigoOrgao = 11").inteiro(0, "n"), a.documentos);
    EXPECT_EQ(banco->consulta("SELECT count(*) AS n FROM ItensContrato WHERE CodigoOrgao = 12").inteiro(0, "n"), b.documentos);
    EXPECT_TRUE(teste::textoDoPdf(recibo11).contains("PREFEITURA DE AÇAÍ"));
    EXPECT_TRUE(teste::textoDoPdf(recibo12).contains("CÂMARA MUNICIPAL"));
    EXPECT_EQ(QDir(noLote("recibos")).entryList(QDir::Files),
              (QStringList{QFileInfo(recibo11).fileName(), QFileInfo(recibo12).fileName()}));

    // Wrong usage: nothing received.
    escreveLote("ruim.csv", {"camara/PrvEnvio.ZAR;15;;nao", "../x;16;;nao"});
    const auto ruim = teste::rodaCli({"receber", "--lote", noLote("ruim.csv")});
    EXPECT_EQ(ruim.codigo, 2);
    EXPECT_EQ(ruim.erro, "Linha 3: o arquivo ../x não está na pasta do lote.\nNenhum arquivo do lote foi recebido.\n");
    EXPECT_EQ(teste::rodaCli({"receber", "--lote", noLote("lote.csv"), "--paralelo", "0"}).codigo, 2);
    EXPECT_EQ(teste::rodaCli({"receber", "--lote", noLote("lote.csv"), "--relatorio", lote.path()}).codigo, 2);
    EXPECT_EQ(teste::conta(*banco, "Orgao"), 2);
}

TEST_P(Lote, InterrompidoERecomecadoRecebeCadaArquivoUmaVez)
{
    const int orgaos = 6, documentos = 1000;
    QStringList linhas;
    for (int k = 1; k <= orgaos; ++k) {
        envia(k, QStringLiteral("ÓRGÃO %1").arg(k), documentos, QStringLiteral("o%1").arg(k));
        linhas << QStringLiteral("o%1/PrvEnvio.ZAR;%2;;nao").arg(k).arg(100 + k);
    }
    escreveLote("lote.csv", linhas);

    // Killed once the first files are in.
    QProcess p;
    p.start(QStringLiteral(PRAVEL_CLI_TESTE), {"receber", "--lote", noLote("lote.csv")});
    ASSERT_TRUE(p.waitForStarted());
    qint64 antes = 0;
    {
        auto banco = abreTribunal();
        const bool viu = QTest::qWaitFor([&] {
            try {
                antes = banco->consulta("SELECT count(*) AS n FROM Contrato").inteiro(0, "n");
            } catch (const store::ErroBanco &) {
                // The file is being written: asked again in a moment.
            }
            return antes >= 2 || p.state() == QProcess::NotRunning;
        }, 20000);
        ASSERT_TRUE(viu);
    }
    p.kill();
    p.waitForFinished();
    auto banco = abreTribunal();
    antes = teste::conta(*banco, "Contrato");
    EXPECT_GE(antes, 2);
    EXPECT_LT(antes, orgaos) << "o lote terminou antes de ser interrompido";
    // Whatever was committed is whole.
    EXPECT_EQ(teste::conta(*banco, "ItensContrato"), antes * documentos);

    const auto e = teste::rodaCli({"receber", "--lote", noLote("lote.csv")});
    EXPECT_EQ(e.codigo, 0) << e.erro.toStdString();
    const auto r = relatorio(e.saida);
    ASSERT_EQ(r.size(), size_t(orgaos + 1));
    int nadaNovo = 0;
    for (size_t i = 1; i < r.size(); ++i)
        nadaNovo += r[i][7] == "nada novo";
    EXPECT_EQ(nadaNovo, antes);
    EXPECT_EQ(teste::conta(*banco, "Contrato"), orgaos);
    EXPECT_EQ(banco->consulta("SELECT count(*) AS n FROM (SELECT CodigoOrgao FROM ItensContrato GROUP BY CodigoOrgao "
                              "HAVING count(*) = ?) x",
                              {documentos})
                  .inteiro(0, "n"),
              orgaos);
}

TEST_P(Lote, PanoramaDoSemestreConfereComAAuditoriaDeCadaOrgao)
{
    std::map<qint64, Corpo> esperado;
    QStringList linhas;
    const int tamanhos[] = {60, 15, 200, 8};
    for (int k = 0; k < 4; ++k) {
        esperado[21 + k] = envia(k + 1, QStringLiteral("ÓRGÃO %1").arg(QChar('A' + k)), tamanhos[k],
                                 QStringLiteral("o%1").arg(k));
        linhas << QStringLiteral("o%1/PrvEnvio.ZAR;%2;;nao").arg(k).arg(21 + k);
    }
    escreveLote("lote.csv", linhas);
    ASSERT_EQ(teste::rodaCli({"receber", "--lote", noLote("lote.csv")}).codigo, 0);
    {
        // A body with nothing in the semester, and an exigibilidade of another semester.
        auto banco = abreTribunal();
        banco->executa("INSERT INTO Orgao VALUES (30, 'SEM NADA', NULL)");
        banco->executa("INSERT INTO Contrato VALUES (2, 21, 'OUTRO', '2026', '2', 'VINCULADO')");
        escreveDocumentos(*banco, 21, 2, 30);
    }
    esperado[30] = Corpo{};

    const auto csv = teste::rodaCli({"panorama", "--semestre", "1", "--exercicio", "2026", "--formato", "csv"});
    ASSERT_EQ(csv.codigo, 0) << csv.erro.toStdString();
    const QStringList l = csv.saida.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(l.size(), 6);
    EXPECT_EQ(l[0], "Código,Órgão/Entidade,Exigibilidades,Documentos,Pagamentos,Valor pago,"
                    "Fora da ordem sem justificativa,Parcela");
    double anterior = 2.0;
    QStringList ordem;
    for (int i = 1; i < l.size(); ++i) {
        static const QRegularExpression forma("^(\\d+),([^,]+),(\\d+),(\\d+),(\\d+),\"([\\d.]+,\\d\\d)\",(\\d+),\"(\\d+,\\d)%\"$");
        const auto m = forma.match(l[i]);
        ASSERT_TRUE(m.hasMatch()) << l[i].toStdString();
        const qint64 codigo = m.captured(1).toLongLong();
        ordem << m.captured(1);
        SCOPED_TRACE(codigo);
        const Corpo &c = esperado.at(codigo);
        EXPECT_EQ(m.captured(3).toInt(), codigo == 30 ? 0 : 1);
        EXPECT_EQ(m.captured(4).toInt(), c.documentos);
        EXPECT_EQ(m.captured(5).toInt(), c.pagos);
        EXPECT_EQ(m.captured(6), QLocale(QLocale::Portuguese, QLocale::Brazil).toString(c.valorPago / 100.0, 'f', 2));
        // The payments out of order: as many as the audit's rows for the body's exigibilidade.
        EXPECT_EQ(m.captured(7).toInt(), c.foraDaOrdem);
        if (codigo != 30) {
            const auto auditoria = teste::rodaCli({"auditoria", "--orgao", m.captured(1), "--exigibilidade", "1",
                                                   "--formato", "csv"});
            EXPECT_EQ(auditoria.saida.count('\n') - 1, c.foraDaOrdem);
        }
        const double parcela = c.pagos ? double(c.foraDaOrdem) / c.pagos : 0;
        EXPECT_EQ(m.captured(8), QLocale(QLocale::Portuguese, QLocale::Brazil).toString(parcela * 100, 'f', 1));
        EXPECT_LE(parcela, anterior);
        anterior = parcela;
    }
    EXPECT_EQ(ordem.last(), "30");

    // The page read back as XML: the table's rows and the chart's bars in the same order, each
    // body with breaks linking to a section holding its audit rows.
    const auto pagina = teste::rodaCli({"panorama", "--semestre", "1", "--exercicio", "2026", "--formato", "html"});
    ASSERT_EQ(pagina.codigo, 0);
    EXPECT_TRUE(pagina.saida.startsWith("<!DOCTYPE html>\n<html lang=\"pt-BR\">"));
    EXPECT_FALSE(pagina.saida.contains("<script"));
    // (HTML's void <meta> is the one element XML would not read.)
    QXmlStreamReader x(QString(pagina.saida).remove("<!DOCTYPE html>\n").remove("<meta charset=\"utf-8\">"));
    QStringList barras, linhasDaTabela, secoes, links;
    std::map<QString, int> linhasDaSecao;
    QString secao;
    bool naTabela = false;
    while (!x.atEnd()) {
        if (!x.readNext() || !x.isStartElement())
            continue;
        const auto n = x.name();
        if (n == u"g" && x.attributes().hasAttribute("data-orgao"))
            barras << x.attributes().value("data-orgao").toString();
        else if (n == u"tbody")
            naTabela = secao.isEmpty();
        else if (n == u"section")
            secoes << (secao = x.attributes().value("id").toString());
        else if (n == u"a" && naTabela)
            links << x.attributes().value("href").toString();
        else if (n == u"tr" && !secao.isEmpty())
            ++linhasDaSecao[secao];
        else if (n == u"td" && naTabela && secao.isEmpty() && linhasDaTabela.size() < 100)
            linhasDaTabela << x.readElementText();
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(barras, ordem);
    QStringList codigosDaTabela;
    for (int i = 0; i < linhasDaTabela.size(); i += 7)
        codigosDaTabela << linhasDaTabela[i];
    EXPECT_EQ(codigosDaTabela, ordem);
    QStringList comQuebras;
    for (const QString &c : std::as_const(ordem))
        if (esperado.at(c.toLongLong()).foraDaOrdem > 0)
            comQuebras << "orgao-" + c;
    EXPECT_EQ(secoes, comQuebras);
    EXPECT_EQ(links, QStringList(comQuebras).replaceInStrings(QRegularExpression("^"), "#"));
    for (const QString &s : std::as_const(secoes))
        EXPECT_EQ(linhasDaSecao[s] - 1, esperado.at(s.mid(6).toLongLong()).foraDaOrdem) << s.toStdString();

    EXPECT_EQ(teste::rodaCli({"panorama", "--semestre", "3", "--exercicio", "2026", "--formato", "csv"}).codigo, 2);
}

TEST(PanoramaEmHtml, NomesSaoTextoMesmoComSinaisDaPagina)
{
    // A body's name is the sender's text: markers like "%5" and HTML's signs stay text.
    PastaTeste pasta;
    auto banco = pasta.abrePrincipal();
    panorama::Semestre s;
    s.exercicio = 2026;
    panorama::Orgao o;
    o.codigo = 7;
    o.nome = QStringLiteral("ÓRGÃO %5 %2 <B> & \"C\"");
    o.pagamentos = 4;
    o.foraDaOrdem = 1;
    s.orgaos = {o};
    QString pagina;
    panorama::comoHtml(*banco, s, [&](const QString &p) { pagina += p; });
    const QString nome = QStringLiteral("ÓRGÃO %5 %2 &lt;B&gt; &amp; &quot;C&quot;");
    EXPECT_TRUE(pagina.contains("<g data-orgao=\"7\"><title>" + nome + ": 25,0%</title><text x=\"292\" y=\"19\" "
                                "text-anchor=\"end\">" + nome + "</text><rect x=\"300\" y=\"7\" width=\"480\" "
                                "height=\"14\" fill=\"#8b1a1a\"/><text x=\"786\" y=\"19\">25,0%</text></g>"))
        << pagina.toStdString();
    EXPECT_TRUE(pagina.contains("<tr><th scope=\"row\">" + nome + "</th><td class=\"numero\">7</td>"));
}

TEST(PanoramaSemOrgao, ExigibilidadeSemOrgaoFicaApartEBancoVazioDizQueNaoHaNada)
{
    PastaTeste pasta;
    auto banco = pasta.abrePrincipal();
    // An empty court: a page that says there is nothing, and a CSV with its header only.
    panorama::Semestre vazio = panorama::le(*banco, 1, 2026);
    EXPECT_TRUE(vazio.orgaos.isEmpty());
    QString pagina;
    panorama::comoHtml(*banco, vazio, [&](const QString &p) { pagina += p; });
    EXPECT_TRUE(pagina.contains(panorama::NadaNoSemestre)) << pagina.toStdString();
    EXPECT_TRUE(pagina.endsWith("</html>\n"));

    // Body 9's exigibilidade whose body row is missing (the rules let no door write it; an
    // old file can hold it): counted for no body, named apart.
    banco->executa("INSERT INTO Orgao VALUES (1, 'ABACAXI', NULL)");
    banco->executa("INSERT INTO Contrato VALUES (1, 1, 'CT', '2026', '1', 'VINCULADO')");
    banco->executaScript("PRAGMA foreign_keys = OFF;");
    banco->executa("INSERT INTO Contrato VALUES (5, 9, 'CT', '2026', '1', 'VINCULADO')");
    banco->executa("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, ValorDocumento, "
                   "DataVencimento, DataPagamento) VALUES (1, 5, 9, 100, '2026-01-02', '2026-01-03')");
    const panorama::Semestre s = panorama::le(*banco, 1, 2026);
    ASSERT_EQ(s.orgaos.size(), 1);
    EXPECT_EQ(s.orgaos[0].exigibilidades, 1);
    EXPECT_EQ(s.orgaos[0].documentos, 0);
    EXPECT_EQ(s.orgaos[0].valorPago, 0);
    EXPECT_EQ(s.orfas, (QVector<std::pair<qint64, qint64>>{{9, 5}}));
    const QString orfas = "Exigibilidades sem órgão/entidade no banco de dados, fora das contas acima: 5 (órgão 9).";
    EXPECT_TRUE(panorama::comoCsv(s).endsWith(",\"" + orfas + "\"\n") || panorama::comoCsv(s).endsWith("," + orfas + "\n"))
        << panorama::comoCsv(s).toStdString();
    pagina.clear();
    panorama::comoHtml(*banco, s, [&](const QString &p) { pagina += p; });
    EXPECT_TRUE(pagina.contains(orfas));
}

namespace {

// Send files of bodies 1 to `orgaos` (one exigibilidade of `documentos` documents each) written
// as o<N>/PrvEnvio.ZAR in `lote`, from a bodies' database in `envios`; the batch's lines.
QStringList enviosDosOrgaos(const QString &envios, const QString &lote, int orgaos, int documentos)
{
    store::criaBancoPrincipal(QDir(envios).filePath("O.MDB"), PastaTeste::senha());
    auto b = store::Banco::abrir(QDir(envios).filePath("O.MDB"), PastaTeste::senha());
    QStringList linhas;
    for (int k = 1; k <= orgaos; ++k) {
        b->executa("INSERT INTO Orgao VALUES (?, ?, NULL)", {k, QStringLiteral("ÓRGÃO %1").arg(k)});
        b->executa("INSERT INTO Contrato VALUES (1, ?, 'CT', '2026', '1', 'VINCULADO')", {k});
        {
            store::Transacao t(*b);
            escreveDocumentos(*b, k, 1, documentos);
            t.confirmar();
        }
        const QString pasta = QStringLiteral("o%1").arg(k);
        QDir(lote).mkpath(pasta);
        troca::gravaEnvio(*b, {{1, k}}, QDir(lote).filePath(pasta));
        linhas << QStringLiteral("%1/PrvEnvio.ZAR;%2;;nao").arg(pasta).arg(k);
    }
    return linhas;
}

} // namespace

TEST(LoteNoServidor, DoisLotesDeOrgaosDiferentesAoMesmoTempoFicamInteiros)
{
    if (qEnvironmentVariableIsEmpty("PRAVEL_TESTE_POSTGRES"))
        GTEST_SKIP() << teste::MotivoSemServidor;
    teste::EsquemaNoServidor servidor;
    PastaTeste tribunal;
    servidor.nomeiaNoIni(tribunal.caminho("Pravel.ini"));
    QTemporaryDir envios, lote;
    const int documentos = 1500;
    QStringList linhas[2];
    const QStringList todas = enviosDosOrgaos(envios.path(), lote.path(), 8, documentos);
    for (int k = 1; k <= 8; ++k)
        linhas[k % 2] << todas[k - 1];
    QProcess processos[2];
    for (int i = 0; i < 2; ++i) {
        QFile f(QDir(lote.path()).filePath(QStringLiteral("lote%1.csv").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("arquivo;codigo;nome;substituir\n" + linhas[i].join('\n') + '\n').toUtf8());
        f.close();
        processos[i].start(QStringLiteral(PRAVEL_CLI_TESTE), {"receber", "--lote", f.fileName(), "--paralelo", "2"});
    }
    for (auto &p : processos) {
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).count(";recebido;"), 4);
    }
    auto banco = servidor.abre();
    EXPECT_EQ(teste::conta(*banco, "Orgao"), 8);
    EXPECT_EQ(teste::conta(*banco, "Contrato"), 8);
    EXPECT_EQ(banco->consulta("SELECT count(*) AS n FROM (SELECT CodigoOrgao FROM ItensContrato GROUP BY CodigoOrgao "
                              "HAVING count(*) = ?) x",
                              {documentos})
                  .inteiro(0, "n"),
              8);
}

// The server's connection lost in the middle of a batch (its session ended by the server, as a
// restart ends it): the file is received again on a new connection. A server that stays away
// leaves the rest of the batch "não processado", never "recusado", with nothing of it written.
TEST(LoteNoServidor, ConexaoPerdidaNoMeioNuncaRecusaArquivo)
{
    if (qEnvironmentVariableIsEmpty("PRAVEL_TESTE_POSTGRES"))
        GTEST_SKIP() << teste::MotivoSemServidor;
    teste::EsquemaNoServidor servidor;
    PastaTeste tribunal;
    servidor.nomeiaNoIni(tribunal.caminho("Pravel.ini"));
    QTemporaryDir envios, lote;
    const QStringList linhas = enviosDosOrgaos(envios.path(), lote.path(), 6, 200);
    // The batch's sessions by a name of their own, which the test ends from another session.
    const QString nome = QStringLiteral("lote_perdido_%1").arg(QCoreApplication::applicationPid());
    const QString conexao = servidor.conexao() + QStringLiteral(" application_name=") + nome;
    std::atomic<bool> fora{false};
    auto abre = [&]() -> std::unique_ptr<store::Banco> {
        if (fora)
            throw store::ErroBanco(store::erro::ConexaoRecusada, "Não foi possível conectar ao banco de dados PostgreSQL");
        return store::BancoPostgres::conecta(conexao);
    };
    auto admin = servidor.abre();
    auto encerraSessoes = [&] {
        admin->consulta("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = ?",
                        {nome});
    };
    auto roda = [&](const QStringList &deste, bool ficaFora) {
        QFile f(QDir(lote.path()).filePath("lote.csv"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("arquivo;codigo;nome;substituir\n" + deste.join('\n') + '\n').toUtf8());
        f.close();
        const troca::Lote l = troca::leLote(f.fileName());
        EXPECT_TRUE(l.erros.isEmpty());
        troca::OpcoesDoLote opcoes;
        opcoes.pausaAntesDeTentarDeNovo = std::chrono::milliseconds(20);
        opcoes.progresso = [&](int feitos, int) {
            if (feitos == 1) {
                encerraSessoes();
                fora = ficaFora;
            }
        };
        return troca::recebeLote(l, abre, opcoes);
    };

    // The server back at once: every file received, each once.
    const auto r = roda(linhas.mid(0, 3), false);
    ASSERT_EQ(r.size(), 3);
    for (const auto &x : r)
        EXPECT_EQ(x.situacao, troca::Situacao::Recebido) << x.linha.linha << ": " << x.mensagem.toStdString();

    // The server away for good: the first file received, the others not processed.
    const auto s = roda(linhas.mid(3), true);
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].situacao, troca::Situacao::Recebido) << s[0].mensagem.toStdString();
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(s[i].situacao, troca::Situacao::NaoProcessado) << i << ": " << s[i].mensagem.toStdString();
        EXPECT_FALSE(s[i].mensagem.isEmpty());
    }
    EXPECT_TRUE(troca::relatorioDoLote(s).contains(";não processado;"));

    auto banco = servidor.abre();
    EXPECT_EQ(teste::linhas(*banco, "Orgao").size(), 4);
    EXPECT_EQ(banco->inteiros("SELECT count(*) FROM ItensContrato").value(0), 4 * 200);
    EXPECT_EQ(banco->inteiros("SELECT count(*) FROM ItensContrato WHERE CodigoOrgao > 4").value(0), 0);
}

namespace {

// The test command's throwaway server (pg_virtualenv's "regress" cluster, which it marks as
// its own), stopped, started or restarted by pg_ctlcluster.
class ServidorDescartavel {
public:
    ServidorDescartavel()
        : versao_(qEnvironmentVariable("PGVERSION")),
          marca_(qEnvironmentVariable("PG_CLUSTER_CONF_ROOT", QStringLiteral("/etc/postgresql")) + QLatin1Char('/')
                 + versao_ + QStringLiteral("/regress/.by_pg_virtualenv"))
    {
    }
    bool existe() const { return !versao_.isEmpty() && QFile::exists(marca_); }
    bool age(const char *acao)
    {
        const bool inicia = qstrcmp(acao, "start") == 0;
        QStringList argumentos;
        if (!inicia)
            argumentos << QStringLiteral("-m") << QStringLiteral("fast");
        argumentos << versao_ << QStringLiteral("regress") << QString::fromLatin1(acao);
        QProcess p;
        p.start(QStringLiteral("pg_ctlcluster"), argumentos);
        if (!p.waitForFinished(60000))
            return false;
        // 2 from "start": the server was already running.
        return p.exitCode() == 0 || (inicia && p.exitCode() == 2);
    }

private:
    QString versao_, marca_;
};

// The bodies the server holds so far, through a connection of its own (none while it is away).
qint64 orgaosGravados(const teste::EsquemaNoServidor &servidor)
{
    try {
        return servidor.abre()->inteiros("SELECT count(*) FROM Orgao").value(0);
    } catch (const store::ErroBanco &) {
        return -1;
    }
}

} // namespace

// The server really restarted in the middle of a "pravel-cli receber --lote": the batch takes
// the file it was writing again on a new connection and ends whole (exit 0); a server stopped
// for good leaves the rest "não processado" (exit 4), never "recusado", with nothing of those
// files written. It restarts the server every test uses: it runs alone, as its own CTest entry
// (reinicio_do_servidor, RUN_SERIAL), and is skipped elsewhere.
TEST(LoteNoServidor, ServidorReiniciadoNoMeioDoLote)
{
    if (qEnvironmentVariableIsEmpty("PRAVEL_TESTE_POSTGRES") || qEnvironmentVariableIsEmpty("PRAVEL_TESTE_REINICIO"))
        GTEST_SKIP() << "reinicia o servidor de teste: roda só sozinho, na entrada reinicio_do_servidor do CTest";
    ServidorDescartavel cluster;
    if (!cluster.existe())
        GTEST_SKIP() << "sem o servidor descartável do pg_virtualenv";
    teste::EsquemaNoServidor servidor;
    // The server running again when the test ends, whatever it found, before the schema goes.
    struct Religa {
        ServidorDescartavel &c;
        ~Religa() { c.age("start"); }
    } religa{cluster};
    PastaTeste tribunal;
    servidor.nomeiaNoIni(tribunal.caminho("Pravel.ini"));
    QTemporaryDir envios, lote;
    constexpr int Documentos = 4000;
    const QStringList linhas = enviosDosOrgaos(envios.path(), lote.path(), 12, Documentos);
    auto rodaLote = [&](const QStringList &deste, qint64 gravadosAntes, const char *acao) {
        QFile f(QDir(lote.path()).filePath("lote.csv"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("arquivo;codigo;nome;substituir\n" + deste.join('\n') + '\n').toUtf8());
        f.close();
        QProcess p;
        p.start(QStringLiteral(PRAVEL_CLI_TESTE), {"receber", "--lote", f.fileName()});
        // Once two of this batch's files are whole on the server, while it writes the third.
        QElapsedTimer espera;
        espera.start();
        while (orgaosGravados(servidor) < gravadosAntes + 2 && p.state() != QProcess::NotRunning
               && espera.elapsed() < 60000)
            QThread::msleep(20);
        EXPECT_NE(p.state(), QProcess::NotRunning) << "o lote acabou antes do reinício";
        EXPECT_TRUE(cluster.age(acao)) << acao;
        EXPECT_TRUE(p.waitForFinished(120000));
        return teste::Execucao{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                               QString::fromUtf8(p.readAllStandardError())};
    };

    // A file whose commit the restart cut after the server made it durable is found whole when
    // taken again: "nada novo", which is right too.
    const auto reiniciado = rodaLote(linhas.mid(0, 6), 0, "restart");
    EXPECT_EQ(reiniciado.codigo, 0) << reiniciado.erro.toStdString();
    EXPECT_EQ(reiniciado.saida.count(";recebido;") + reiniciado.saida.count(";nada novo;"), 6)
        << reiniciado.saida.toStdString();
    EXPECT_GE(reiniciado.saida.count(";recebido;"), 5) << reiniciado.saida.toStdString();

    const auto parado = rodaLote(linhas.mid(6), 6, "stop");
    EXPECT_EQ(parado.codigo, 4) << parado.erro.toStdString();
    EXPECT_EQ(parado.saida.count(";recusado;"), 0) << parado.saida.toStdString();
    const int naoProcessados = int(parado.saida.count(";não processado;"));
    EXPECT_GE(naoProcessados, 1) << parado.saida.toStdString();
    EXPECT_EQ(parado.saida.count(";recebido;") + naoProcessados, 6) << parado.saida.toStdString();

    // Back up: each body the server holds is whole, and only the received ones are there (and
    // perhaps the one whose commit the stop made durable without its answer reaching the batch:
    // said "não processado", it comes as "nada novo" when the batch runs again).
    ASSERT_TRUE(cluster.age("start"));
    qint64 orgaos = -1;
    for (int i = 0; i < 500 && (orgaos = orgaosGravados(servidor)) < 0; ++i)
        QThread::msleep(20);
    EXPECT_GE(orgaos, 12 - naoProcessados);
    EXPECT_LE(orgaos, 12 - naoProcessados + 1);
    auto banco = servidor.abre();
    EXPECT_EQ(banco->inteiros("SELECT count(*) FROM ItensContrato").value(0), orgaos * Documentos);
    EXPECT_EQ(banco->inteiros("SELECT count(*) FROM (SELECT CodigoOrgao FROM ItensContrato GROUP BY CodigoOrgao "
                              "HAVING count(*) <> ?) x",
                              {Documentos})
                  .value(0),
              0);
}
