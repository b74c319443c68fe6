// The court receiving over the internet: pravel-servidor started on a free port of the
// loopback, bodies sending with pravel-cli enviar --para, with curl, with raw sockets that
// misbehave, and from the page in a real browser; on both engines of the court's database.
#include "support/Apoio.h"
#include "support/Certificados.h"
#include "support/EsquemaNoServidor.h"
#include "support/PastaTeste.h"
#include "support/ProcessoServidor.h"

#include "exchange/Assinatura.h"
#include "exchange/Envio.h"
#include "exchange/Recepcao.h"
#include "store/Banco.h"
#include "store/Esquema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <signal.h>

namespace {

using teste::Certificados;
using teste::ProcessoServidor;

struct Http {
    int status = 0;
    QByteArray corpo;
    QJsonObject json() const { return QJsonDocument::fromJson(corpo).object(); }
};

// curl, as a body's script would call it; the status and the body of the answer.
Http curl(const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral("curl"), QStringList{"-s", "-S", "-o", "-", "-w", "\n%{http_code}", "--max-time", "60"}
                                        + argumentos);
    p.waitForFinished(90000);
    QByteArray saida = p.readAllStandardOutput();
    const qsizetype fim = saida.lastIndexOf('\n');
    Http h;
    h.status = saida.mid(fim + 1).toInt();
    h.corpo = saida.left(std::max<qsizetype>(fim, 0));
    return h;
}

// Bytes written as they are to the server, and what it answered until it closed (or the wait
// ran out): the requests no well-behaved client makes.
QByteArray cru(int porta, const QList<QByteArray> &partes, bool fechaNoMeio = false, int esperaMs = 15000)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(porta));
    if (!s.waitForConnected(5000))
        return "sem conexão";
    for (const QByteArray &p : partes) {
        s.write(p);
        s.waitForBytesWritten(5000);
    }
    if (fechaNoMeio) {
        s.abort();
        return QByteArray();
    }
    QByteArray r;
    QDeadlineTimer prazo(esperaMs);
    while (!prazo.hasExpired() && s.state() == QAbstractSocket::ConnectedState) {
        if (s.waitForReadyRead(200))
            r += s.readAll();
        if (r.contains("\r\n\r\n") && !r.startsWith("HTTP/1.1 100"))
            break;
    }
    r += s.readAll();
    return r;
}

int statusDe(const QByteArray &resposta)
{
    static const QRegularExpression linha(QStringLiteral("^HTTP/1\\.[01] ([0-9]{3})"));
    const auto m = linha.match(QString::fromLatin1(resposta.left(40)));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString sha256De(const QString &arquivo)
{
    return QString::fromLatin1(QCryptographicHash::hash(teste::leArquivo(arquivo), QCryptographicHash::Sha256).toHex());
}

class ServidorInternet : public ::testing::Test, public teste::NosMotores {
protected:
    void SetUp() override
    {
        if (semServidor())
            GTEST_SKIP() << teste::MotivoSemServidor;
        noServidorSePedido(tribunal.caminho(QStringLiteral("Pravel.ini")));
        certificados = std::make_unique<Certificados>(chaves.path());
        configura(QStringLiteral("Assinatura/AutoridadesConfiaveis"), certificados->confiaveis());
        configura(QStringLiteral("Servidor/Porta"), QStringLiteral("0"));
        configura(QStringLiteral("Servidor/Fila"), fila());
        store::criaBancoPrincipal(orgaos(), PastaTeste::senha());
        doOrgao = store::Banco::abrir(orgaos(), PastaTeste::senha());
        // Body 12 signs with the valid certificate's CNPJ.
        auto t = abreTribunal();
        troca::registraAssinante(*t, 12, QStringLiteral("11222333000181"));
    }
    void TearDown() override
    {
        processo.reset();
        doOrgao.reset();
        servidor.reset();
    }

    void configura(const QString &chave, const QString &valor)
    {
        QSettings(tribunal.caminho(QStringLiteral("Pravel.ini")), QSettings::IniFormat).setValue(chave, valor);
    }
    QString fila() const { return QDir(trabalho.path()).filePath(QStringLiteral("fila")); }
    QString orgaos() const { return QDir(trabalho.path()).filePath(QStringLiteral("ORGAOS.MDB")); }
    std::unique_ptr<store::Banco> abreTribunal() const
    {
        return servidor ? servidor->abre() : tribunal.abrePrincipal();
    }

    int inicia()
    {
        processo = std::make_unique<ProcessoServidor>(QStringLiteral(PRAVEL_SERVIDOR_TESTE), tribunal.pasta());
        const int porta = processo->inicia();
        EXPECT_GT(porta, 0) << qPrintable(processo->registro());
        return porta;
    }

    // Body `codigo`'s exigibilidade `numero` with `documentos` documents, written as a send file
    // in its own folder beneath the work folder, signed with `pfx` when given. The file's path.
    QString envia(qint64 codigo, qint64 numero, int documentos, const QString &pfx = QString(),
                  const QString &nome = QStringLiteral("PREFEITURA DE TESTE"))
    {
        auto &b = *doOrgao;
        if (b.consulta(QStringLiteral("SELECT 1 FROM Orgao WHERE CodigoOrgao = ?"), {codigo}).vazio())
            b.executa(QStringLiteral("INSERT INTO Orgao VALUES (?, ?, NULL)"), {codigo, nome});
        b.executa(QStringLiteral("INSERT INTO Contrato VALUES (?, ?, ?, '2026', '1', 'VINCULADO')"),
                  {numero, codigo, QStringLiteral("CT-%1-%2").arg(codigo).arg(numero)});
        {
            store::Transacao t(b);
            store::Banco::Preparado insere(
                b, QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                  "CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, DataVencimento) "
                                  "VALUES (?, ?, ?, 'FORNECEDOR', '11222333000181', 'NF', ?, ?, ?)"));
            for (int i = 1; i <= documentos; ++i)
                insere.executa({i, numero, codigo, QString::number(i), 1000 + i,
                                QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate)});
            t.confirmar();
        }
        const QString pasta = QDir(trabalho.path()).filePath(QStringLiteral("envio-%1-%2").arg(codigo).arg(numero));
        QDir().mkpath(pasta);
        std::optional<troca::Certificado> c;
        if (!pfx.isEmpty()) {
            troca::Senha senha;
            for (char ch : Certificados::Senha)
                senha.acrescenta(ch);
            c.emplace(troca::Certificado::carrega(pfx, senha));
        }
        return troca::gravaEnvio(b, {{numero, codigo}}, pasta, c ? &*c : nullptr).arquivo;
    }

    // The body's own program folder, where its operator runs pravel-cli: body 12 with its
    // exigibilidade 1 ("CT-1") of `documentos` documents.
    static void dadosDoOrgao(const PastaTeste &orgao, int documentos)
    {
        auto b = orgao.abrePrincipal();
        b->executa(QStringLiteral("INSERT INTO Orgao VALUES (12, 'PREFEITURA DE TESTE', NULL)"));
        b->executa(QStringLiteral("INSERT INTO Contrato VALUES (1, 12, 'CT-1', '2026', '1', 'VINCULADO')"));
        for (int i = 1; i <= documentos; ++i)
            b->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                      "CnpjCpf, TipoDocumento, NumeroDocumento, ValorDocumento, DataVencimento) "
                                      "VALUES (?, 1, 12, 'FORNECEDOR', '11222333000181', 'NF', ?, 100, '2026-02-01')"),
                       {i, QString::number(i)});
    }
    // pravel-cli started in the body's folder, the certificate's password in its environment.
    static void iniciaNoOrgao(QProcess &cli, const PastaTeste &orgao, const QStringList &argumentos)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRAVEL_HOME"), orgao.pasta());
        env.insert(QStringLiteral("PRAVEL_SENHA_CERTIFICADO"), QString::fromLatin1(Certificados::Senha));
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(PRAVEL_CLI_TESTE), argumentos);
    }
    // Body 12's exigibilidade 1 written and signed in `pasta`, sent to `para`, its reception awaited.
    QStringList enviaPara(const QString &pasta, const QString &para) const
    {
        return {"enviar", "--exigibilidade", "1", "--orgao", "12", "--pasta", pasta, "--certificado",
                certificados->pfx(Certificados::Valido), "--para", para, "--aguardar", "60"};
    }

    Http sobe(const QString &arquivo, const QString &assinatura = QString(), const QStringList &mais = {})
    {
        QStringList a{QStringLiteral("-F"), QStringLiteral("arquivo=@") + arquivo};
        if (!assinatura.isEmpty())
            a << QStringLiteral("-F") << QStringLiteral("assinatura=@") + assinatura;
        return curl(a + mais + QStringList{processo->url() + QStringLiteral("/api/envios")});
    }

    // Waits until protocol `n` leaves the queue; its last answer.
    QJsonObject aguarda(qint64 n, int segundos = 60)
    {
        QDeadlineTimer prazo(segundos * 1000);
        QJsonObject o;
        do {
            o = curl({processo->url() + QStringLiteral("/api/envios/%1").arg(n)}).json();
            if (o.value(QStringLiteral("situacao")).toString() != QLatin1String("na fila"))
                return o;
            QThread::msleep(100);
        } while (!prazo.hasExpired());
        return o;
    }

    QStringList naFila(const QString &sub) const
    {
        return QDir(QDir(fila()).filePath(sub)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir chaves, trabalho;
    PastaTeste tribunal;
    std::unique_ptr<Certificados> certificados;
    std::unique_ptr<store::Banco> doOrgao;
    std::unique_ptr<ProcessoServidor> processo;
};

PRAVEL_NOS_DOIS_MOTORES(ServidorInternet);

// A body's operator sends from the command line: the protocol at once, then the reception, the
// receipt with the protocol on it, and the rows at the court. The same file sent again keeps
// its first protocol and brings nothing twice.
TEST_P(ServidorInternet, EnviaPelaLinhaDeComandoERecebeORecibo)
{
    const int porta = inicia();
    ASSERT_GT(porta, 0);
    // The body's own folder, with its data and its certificate.
    PastaTeste orgao;
    dadosDoOrgao(orgao, 30);
    QTemporaryDir saida;
    QProcess cli;
    iniciaNoOrgao(cli, orgao, enviaPara(saida.path(), processo->url()));
    ASSERT_TRUE(cli.waitForFinished(120000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    ASSERT_EQ(cli.exitCode(), 0) << qPrintable(out + err + processo->registro());
    EXPECT_TRUE(out.contains(QStringLiteral("Protocolo: 1\n"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("Situação: recebido\n"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("Exigibilidades: 1\nDocumentos: 30\n"))) << qPrintable(out);
    const QString recibo = QDir(saida.path()).filePath(QStringLiteral("recibo-1.pdf"));
    EXPECT_TRUE(out.contains(QStringLiteral("Recibo: ") + recibo)) << qPrintable(out);
    const QString texto = teste::textoDoPdf(recibo);
    EXPECT_TRUE(texto.contains(QStringLiteral("Protocolo: 1"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("CT-1"))) << qPrintable(texto);

    auto t = abreTribunal();
    EXPECT_EQ(teste::conta(*t, QStringLiteral("ItensContrato")), 30);
    EXPECT_EQ(teste::conta(*t, QStringLiteral("Protocolo")), 1);
    EXPECT_EQ(t->consulta(QStringLiteral("SELECT Situacao FROM Protocolo")).texto(0, QStringLiteral("Situacao")),
              QStringLiteral("recebido"));

    // Sent again (a body that lost the answer): the first protocol, and nothing doubled.
    const QString arquivo = QDir(saida.path()).filePath(QStringLiteral("PrvEnvio.ZAR"));
    const Http de_novo = sobe(arquivo, arquivo + QStringLiteral(".p7s"));
    EXPECT_EQ(de_novo.status, 200) << de_novo.corpo.constData();
    EXPECT_EQ(de_novo.json().value(QStringLiteral("protocolo")).toInt(), 1);
    EXPECT_EQ(de_novo.json().value(QStringLiteral("situacao")).toString(), QStringLiteral("recebido"));
    EXPECT_EQ(de_novo.json().value(QStringLiteral("sha256")).toString(), sha256De(arquivo));
    EXPECT_EQ(teste::conta(*t, QStringLiteral("ItensContrato")), 30);
    EXPECT_TRUE(naFila(QStringLiteral("arquivos")).isEmpty());
    // Sent again asking to replace: the same protocol goes back to the queue and replaces what
    // it brought; that request retried changes nothing more.
    const Http substitui = sobe(arquivo, arquivo + QStringLiteral(".p7s"), {"-F", "substituir=sim"});
    EXPECT_EQ(substitui.status, 202) << substitui.corpo.constData();
    EXPECT_EQ(substitui.json().value(QStringLiteral("protocolo")).toInt(), 1);
    const QJsonObject substituido = aguarda(1);
    EXPECT_EQ(substituido.value(QStringLiteral("situacao")).toString(), QStringLiteral("recebido"));
    EXPECT_EQ(substituido.value(QStringLiteral("exigibilidades")).toInt(), 1);
    EXPECT_EQ(sobe(arquivo, arquivo + QStringLiteral(".p7s"), {"-F", "substituir=sim"}).status, 200);
    EXPECT_EQ(teste::conta(*t, QStringLiteral("Protocolo")), 1);
    EXPECT_EQ(teste::conta(*t, QStringLiteral("ItensContrato")), 30);
    // Asked later, from the body's program: the situation and the receipt; a protocol that does not
    // exist and one that is no number are said so.
    auto protocolo = [&](const QStringList &a) {
        QProcess p;
        iniciaNoOrgao(p, orgao, QStringList{"protocolo"} + a + QStringList{"--para", processo->url()});
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    const QString outroRecibo = QDir(saida.path()).filePath(QStringLiteral("de-novo.pdf"));
    const auto [codigo, texto1] = protocolo({"1", "--recibo", outroRecibo});
    EXPECT_EQ(codigo, 0) << qPrintable(texto1);
    EXPECT_TRUE(texto1.startsWith(QStringLiteral("Protocolo: 1\nSituação: recebido\nÓrgão/Entidade: 0000000012\n")))
        << qPrintable(texto1);
    EXPECT_TRUE(teste::textoDoPdf(outroRecibo).contains(QStringLiteral("Protocolo: 1")));
    const auto [inexistente, texto2] = protocolo({"99"});
    EXPECT_EQ(inexistente, 2);
    EXPECT_EQ(texto2, QStringLiteral("Não há protocolo 99.\n"));
    EXPECT_EQ(protocolo({"abc"}).first, 2);
    // The log has one line per request, with the protocol and the body.
    EXPECT_TRUE(processo->registro().contains(QRegularExpression(
        QStringLiteral("POST /api/envios 202 protocolo=1 sha256=[0-9a-f]{16} orgao=0000000012 situacao=na fila"))))
        << qPrintable(processo->registro());
}

// What became of each file is in its protocol as the reception said it: received; the same data
// again; other data without and then with the replacement asked (the same protocol again); a file
// with one exigibilidade twice, refused whole and naming both; and a receipt whose file cannot be
// written, owed and said so until the server writes it.
TEST_P(ServidorInternet, ProtocoloDizODesfechoDaRecepcao)
{
    const int porta = inicia();
    ASSERT_GT(porta, 0);
    const QString pfx = certificados->pfx(Certificados::Valido);
    auto sobeEAguarda = [&](const QString &arquivo, bool substituir = false) {
        const Http h = sobe(arquivo, arquivo + QStringLiteral(".p7s"),
                            substituir ? QStringList{"-F", "substituir=sim"} : QStringList{});
        const qint64 n = h.json().value(QStringLiteral("protocolo")).toInteger();
        EXPECT_GT(n, 0) << h.corpo.constData();
        return aguarda(n);
    };
    // Body 12's exigibilidades `chaves`, written again and signed in a folder of their own.
    auto assinado = [&](const QString &nome, const QVector<troca::ChaveExigibilidade> &chaves) {
        const QString pasta = QDir(trabalho.path()).filePath(nome);
        QDir().mkpath(pasta);
        troca::Senha senha;
        for (char ch : Certificados::Senha)
            senha.acrescenta(ch);
        const auto c = troca::Certificado::carrega(pfx, senha);
        return troca::gravaEnvio(*doOrgao, chaves, pasta, &c).arquivo;
    };
    auto desfecho = [](const QJsonObject &o) { return o.value(QStringLiteral("desfecho")).toObject(); };
    auto fornecedores = [&] {
        auto t = abreTribunal();
        return t->consulta(QStringLiteral("SELECT DISTINCT Fornecedor FROM ItensContrato WHERE CodigoOrgao = 12"))
            .texto(0, QStringLiteral("Fornecedor"));
    };

    const QString primeiro = envia(12, 1, 3, pfx);
    const QJsonObject recebido = sobeEAguarda(primeiro);
    EXPECT_EQ(recebido.value(QStringLiteral("situacao")).toString(), "recebido");
    EXPECT_EQ(desfecho(recebido), (QJsonObject{{"tipo", "recebido"}}));

    // The same data in a new file (another salt, another SHA-256): nothing new, and why.
    const QString mesmo = assinado("mesmo", {{1, 12}});
    const QJsonObject igual = sobeEAguarda(mesmo);
    EXPECT_EQ(igual.value(QStringLiteral("situacao")).toString(), "recebido");
    EXPECT_EQ(desfecho(igual).value("tipo").toString(), "nada novo");
    EXPECT_EQ(desfecho(igual).value("razao").toString(), "mesmo conteudo");

    // Corrected at the body and sent again: the court says it holds other data and kept it...
    doOrgao->executa(QStringLiteral("UPDATE ItensContrato SET Fornecedor = 'CORRIGIDO' WHERE CodigoOrgao = 12"));
    const QString arquivoCorrigido = assinado("corrigido", {{1, 12}});
    const QJsonObject outro = sobeEAguarda(arquivoCorrigido);
    EXPECT_EQ(desfecho(outro).value("tipo").toString(), "nada novo");
    EXPECT_EQ(desfecho(outro).value("razao").toString(), "outro conteudo");
    EXPECT_TRUE(desfecho(outro).value("texto").toString().contains("com outro conteúdo"))
        << qPrintable(desfecho(outro).value("texto").toString());
    EXPECT_EQ(fornecedores(), "FORNECEDOR");
    // ... until the replacement is asked: the same protocol, received again.
    const QJsonObject substituido = sobeEAguarda(arquivoCorrigido, true);
    EXPECT_EQ(substituido.value(QStringLiteral("protocolo")), outro.value(QStringLiteral("protocolo")));
    EXPECT_EQ(desfecho(substituido), (QJsonObject{{"tipo", "recebido"}}));
    EXPECT_EQ(substituido.value(QStringLiteral("exigibilidades")).toInt(), 1);
    EXPECT_EQ(fornecedores(), "CORRIGIDO");

    // One exigibilidade twice in a file (its number in either case): refused whole, both named.
    doOrgao->executa(QStringLiteral("INSERT INTO Contrato VALUES (7, 12, 'ct-77', '2026', '1', 'VINCULADO')"));
    doOrgao->executa(QStringLiteral("INSERT INTO Contrato VALUES (8, 12, 'CT-77', '2026', '1', 'VINCULADO')"));
    for (const int n : {7, 8})
        doOrgao->executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, Fornecedor, "
                                        "ValorDocumento, DataVencimento) VALUES (1, ?, 12, 'F', 10, '2026-03-01')"),
                         {n});
    const QJsonObject recusado = sobeEAguarda(assinado("duplo", {{7, 12}, {8, 12}}));
    EXPECT_EQ(recusado.value(QStringLiteral("situacao")).toString(), "recusado");
    EXPECT_EQ(desfecho(recusado).value("categoria").toString(), "integridade");
    EXPECT_TRUE(recusado.value(QStringLiteral("motivo")).toString().contains("lançamento 7 e a de lançamento 8"))
        << qPrintable(recusado.value(QStringLiteral("motivo")).toString());
    {
        auto t = abreTribunal();
        EXPECT_TRUE(t->consulta(QStringLiteral("SELECT 1 FROM Contrato WHERE NumeroLancamento IN (7, 8)")).vazio());
    }

    // The receipts' folder cannot be written in (a file in its place): the file is received, its
    // receipt owed and said so; once the folder is back the server writes it by itself.
    doOrgao->executa(QStringLiteral("DELETE FROM ItensContrato WHERE NumeroLancamento = 8"));
    doOrgao->executa(QStringLiteral("DELETE FROM Contrato WHERE NumeroLancamento = 8"));
    const QString pendente = assinado("pendente", {{7, 12}});
    QDir pastaDaFila(fila());
    ASSERT_TRUE(pastaDaFila.rename("recibos", "recibos-guardados"));
    {
        QFile tampa(pastaDaFila.filePath("recibos"));
        ASSERT_TRUE(tampa.open(QIODevice::WriteOnly));
    }
    const QJsonObject devido = sobeEAguarda(pendente);
    const qint64 n = devido.value(QStringLiteral("protocolo")).toInteger();
    EXPECT_EQ(devido.value(QStringLiteral("situacao")).toString(), "recebido");
    EXPECT_FALSE(devido.value(QStringLiteral("recibo_pendente")).toString().isEmpty())
        << qPrintable(QJsonDocument(devido).toJson());
    EXPECT_FALSE(devido.contains(QStringLiteral("recibo")));
    const QString rotaDoRecibo = processo->url() + QStringLiteral("/api/envios/%1/recibo.pdf").arg(n);
    const Http semRecibo = curl({rotaDoRecibo});
    EXPECT_EQ(semRecibo.status, 503);
    EXPECT_TRUE(semRecibo.json().value("erro").toString().startsWith(
        QStringLiteral("O arquivo do protocolo %1 foi recebido, e o seu recibo ainda não pôde ser gravado").arg(n)))
        << semRecibo.corpo.constData();
    EXPECT_TRUE(processo->registro().contains(QStringLiteral("fila protocolo=%1: recibo pendente").arg(n)))
        << qPrintable(processo->registro());
    ASSERT_TRUE(QFile::remove(pastaDaFila.filePath("recibos")));
    ASSERT_TRUE(pastaDaFila.rename("recibos-guardados", "recibos"));
    QDeadlineTimer prazo(60000);
    Http comRecibo;
    do {
        QThread::msleep(250);
        comRecibo = curl({rotaDoRecibo});
    } while (comRecibo.status != 200 && !prazo.hasExpired());
    ASSERT_EQ(comRecibo.status, 200) << comRecibo.corpo.constData();
    EXPECT_TRUE(comRecibo.corpo.startsWith("%PDF"));
    EXPECT_TRUE(teste::textoDoPdf(pastaDaFila.filePath(QStringLiteral("recibos/%1.pdf").arg(n)))
                    .contains(QStringLiteral("Protocolo: %1").arg(n)));
    EXPECT_FALSE(aguarda(n).contains(QStringLiteral("recibo_pendente")));
}

// A court that is not up yet when the body sends: the command line tries again, with growing
// pauses, and delivers once the server answers.
TEST_P(ServidorInternet, EnvioTentaDeNovoAteOServidorAtender)
{
    int porta = 0;
    {
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
        porta = livre.serverPort();
    }
    configura(QStringLiteral("Servidor/Porta"), QString::number(porta));
    PastaTeste orgao;
    dadosDoOrgao(orgao, 1);
    QTemporaryDir saida;
    QProcess cli;
    iniciaNoOrgao(cli, orgao, enviaPara(saida.path(), QStringLiteral("http://127.0.0.1:%1").arg(porta)));
    // The body's file is written and its first tries find nobody.
    QDeadlineTimer prazo(60000);
    while (!QFileInfo::exists(QDir(saida.path()).filePath(QStringLiteral("PrvEnvio.ZAR.p7s"))) && !prazo.hasExpired())
        QThread::msleep(20);
    QThread::msleep(1500);
    ASSERT_EQ(inicia(), porta);
    ASSERT_TRUE(cli.waitForFinished(120000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("Protocolo: 1\n"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("Situação: recebido"))) << qPrintable(out);
    auto t = abreTribunal();
    EXPECT_EQ(teste::conta(*t, QStringLiteral("Protocolo")), 1);
}

// What the court cannot take is answered at once, with the reason, and nothing of it is kept:
// no file in the queue, no protocol.
TEST_P(ServidorInternet, RecusasImediatasNaoGuardamNada)
{
    configura(QStringLiteral("Servidor/TamanhoMaximo"), QStringLiteral("2M"));
    ASSERT_GT(inicia(), 0);
    const QString valido = envia(12, 1, 20, certificados->pfx(Certificados::Valido));
    const QString p7s = valido + QStringLiteral(".p7s");
    // Body 13's file signed by a CNPJ the court never recorded.
    const QString outro = envia(13, 2, 20, certificados->pfx(Certificados::OutroCnpj), QStringLiteral("CAMARA"));
    // A signature of another file.
    const QString trocada = envia(12, 3, 20, certificados->pfx(Certificados::Valido));
    // A file over the limit (2 MiB), signed.
    const QString grande = envia(12, 4, 30000, certificados->pfx(Certificados::Valido));
    ASSERT_GT(QFileInfo(grande).size(), 2 * 1024 * 1024);
    auto t = abreTribunal();

    struct Caso {
        const char *nome;
        std::function<Http()> pedido;
        int status;
        QString trecho;
    };
    const std::vector<Caso> casos{
        {"sem assinatura", [&] { return sobe(valido); }, 422, QStringLiteral("Arquivo sem assinatura digital")},
        {"CNPJ sem Órgão/Entidade registrado", [&] { return sobe(outro, outro + QStringLiteral(".p7s")); }, 422,
         QStringLiteral("não está registrado como assinante de nenhum Órgão/Entidade")},
        {"assinatura de outro arquivo", [&] { return sobe(valido, trocada + QStringLiteral(".p7s")); }, 422,
         QStringLiteral("Assinatura digital")},
        {"revogado",
         [&] {
             certificados->escreveListas({Certificados::Valido});
             configura(QStringLiteral("Assinatura/ListasDeRevogacao"), certificados->listas());
             const Http h = sobe(valido, p7s);
             configura(QStringLiteral("Assinatura/ListasDeRevogacao"), QString());
             return h;
         },
         422, QStringLiteral("revogado")},
        {"bloqueado pelo DARVO",
         [&] {
             const QString impressao = troca::impressaoDoCertificado(certificados->certificadoDer(Certificados::Valido));
             troca::bloqueiaCertificado(*t, impressao, QStringLiteral("teste"));
             const Http h = sobe(valido, p7s);
             troca::desbloqueiaCertificado(*t, impressao);
             return h;
         },
         422, QStringLiteral("bloqueados")},
        {"acima do limite", [&] { return sobe(grande, grande + QStringLiteral(".p7s")); }, 413,
         QStringLiteral("mais que o máximo")},
        {"não é multipart",
         [&] {
             return curl({"--data-binary", "@" + valido, "-H", "Content-Type: application/octet-stream",
                          processo->url() + "/api/envios"});
         },
         415, QStringLiteral("multipart/form-data")},
        {"falta o arquivo", [&] { return curl({"-F", "assinatura=@" + p7s, processo->url() + "/api/envios"}); }, 400,
         QStringLiteral("Falta o campo arquivo")},
        {"substituir sem sentido", [&] { return sobe(valido, p7s, {"-F", "substituir=talvez"}); }, 400,
         QStringLiteral("substituir deve ser sim ou nao")},
        {"GET no envio", [&] { return curl({processo->url() + "/api/envios"}); }, 405, QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const Http h = c.pedido();
        EXPECT_EQ(h.status, c.status) << h.corpo.constData();
        EXPECT_TRUE(h.json().value(QStringLiteral("erro")).toString().contains(c.trecho)) << h.corpo.constData();
        EXPECT_TRUE(naFila(QStringLiteral("arquivos")).isEmpty());
        EXPECT_TRUE(naFila(QStringLiteral("entrada")).isEmpty());
        EXPECT_EQ(teste::conta(*t, QStringLiteral("Protocolo")), 0);
    }
    // The same file well signed is taken, then received.
    const Http aceito = sobe(valido, p7s);
    ASSERT_EQ(aceito.status, 202) << aceito.corpo.constData();
    EXPECT_EQ(aceito.json().value(QStringLiteral("situacao")).toString(), QStringLiteral("na fila"));
    EXPECT_EQ(aceito.json().value(QStringLiteral("orgao")).toString(), QStringLiteral("0000000012"));
    EXPECT_EQ(aguarda(aceito.json().value(QStringLiteral("protocolo")).toInt()).value(QStringLiteral("situacao")).toString(),
              QStringLiteral("recebido"));
}

// Requests no client of the program makes: each answered with a 4xx, and the server goes on.
TEST_P(ServidorInternet, PedidosHostisRecebemRespostaEOServidorContinua)
{
    configura(QStringLiteral("Servidor/TempoLimite"), QStringLiteral("5"));
    const int porta = inicia();
    ASSERT_GT(porta, 0);
    const QByteArray cabecalhoEnorme = "GET /saude HTTP/1.1\r\nHost: x\r\nX-Grande: " + QByteArray(1024 * 1024, 'a')
                                       + "\r\n\r\n";
    const QByteArray semFim = "--fronteira\r\nContent-Disposition: form-data; name=\"arquivo\"; filename=\"a\"\r\n\r\n"
                              + QByteArray(200000, 'z');
    const QByteArray multipartSemFim = "POST /api/envios HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                                       "boundary=fronteira\r\nContent-Length: "
                                       + QByteArray::number(semFim.size()) + "\r\nConnection: close\r\n\r\n" + semFim;
    struct Caso {
        const char *nome;
        QByteArray pedido;
    };
    const std::vector<Caso> casos{
        {"cabeçalho de 1 MB", cabecalhoEnorme},
        {"multipart que nunca fecha", multipartSemFim},
        {"caminho com ..", "GET /api/envios/../../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"},
        {"recibo com ..", "GET /api/envios/1/../../recibo.pdf HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"},
        {"protocolo que não é número", "GET /api/envios/abc HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"},
        {"protocolo negativo", "GET /api/envios/-1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"},
        {"protocolo enorme", "GET /api/envios/99999999999999999999999 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"},
        {"método estranho", "DELETE /api/envios/1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray r = cru(porta, {c.pedido});
        const int status = statusDe(r);
        EXPECT_GE(status, 400) << r.left(300).constData();
        EXPECT_LT(status, 500) << r.left(300).constData();
        EXPECT_EQ(curl({processo->url() + "/saude"}).status, 200);
    }
    EXPECT_TRUE(naFila(QStringLiteral("entrada")).isEmpty());
    // A client that sends its request a little and then nothing is cut after TempoLimite.
    {
        QTcpSocket lento;
        lento.connectToHost(QStringLiteral("127.0.0.1"), quint16(porta));
        ASSERT_TRUE(lento.waitForConnected(5000));
        lento.write("POST /api/envios HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; bound");
        lento.waitForBytesWritten(5000);
        QElapsedTimer relogio;
        relogio.start();
        while (lento.state() == QAbstractSocket::ConnectedState && relogio.elapsed() < 30000)
            lento.waitForDisconnected(500);
        EXPECT_EQ(lento.state(), QAbstractSocket::UnconnectedState);
        EXPECT_LT(relogio.elapsed(), 15000);
        EXPECT_GE(relogio.elapsed(), 3000);
    }
    // A line break in the path never forges a line of the log.
    EXPECT_EQ(statusDe(cru(porta, {"GET /x%0A2026-01-01T00:00:00Z%20POST%20/api/envios%20202 HTTP/1.1\r\nHost: x\r\n"
                                   "Connection: close\r\n\r\n"})),
              404);
    EXPECT_FALSE(processo->registro().contains(QStringLiteral("\n2026-01-01T00:00:00Z")));
    // A second server on the same queue does not start.
    ProcessoServidor segundo(QStringLiteral(PRAVEL_SERVIDOR_TESTE), tribunal.pasta());
    EXPECT_EQ(segundo.inicia(), 0);
    EXPECT_TRUE(segundo.registro().contains(QStringLiteral("Outro pravel-servidor já usa a fila"))) << qPrintable(segundo.registro());
    const QJsonObject saude = curl({processo->url() + "/saude"}).json();
    EXPECT_EQ(saude.value(QStringLiteral("banco")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(saude.value(QStringLiteral("fila")).toInt(-1), 0);
}

// A client whose connection drops in the middle of its upload leaves nothing in the queue, and
// its retry gets one protocol.
TEST_P(ServidorInternet, ConexaoCaidaNoMeioNaoDeixaNadaEARepeticaoTemUmProtocolo)
{
    const int porta = inicia();
    ASSERT_GT(porta, 0);
    const QString arquivo = envia(12, 1, 50, certificados->pfx(Certificados::Valido));
    const QByteArray bytes = teste::leArquivo(arquivo);
    const QByteArray inicio = "--fronteira\r\nContent-Disposition: form-data; name=\"arquivo\"; filename=\"PrvEnvio.ZAR\"\r\n"
                              "Content-Type: application/octet-stream\r\n\r\n";
    const QByteArray cabecalho = "POST /api/envios HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                                 "boundary=fronteira\r\nContent-Length: "
                                 + QByteArray::number(inicio.size() + bytes.size() + 4096) + "\r\n\r\n";
    cru(porta, {cabecalho, inicio, bytes.left(bytes.size() / 2)}, true);
    // The server sees the connection go and removes what it had written.
    QDeadlineTimer prazo(20000);
    while (!naFila(QStringLiteral("entrada")).isEmpty() && !prazo.hasExpired())
        QThread::msleep(50);
    EXPECT_TRUE(naFila(QStringLiteral("entrada")).isEmpty());
    EXPECT_TRUE(naFila(QStringLiteral("arquivos")).isEmpty());
    auto t = abreTribunal();
    EXPECT_EQ(teste::conta(*t, QStringLiteral("Protocolo")), 0);
    const Http a = sobe(arquivo, arquivo + QStringLiteral(".p7s"));
    const Http b = sobe(arquivo, arquivo + QStringLiteral(".p7s"));
    EXPECT_EQ(a.status, 202) << a.corpo.constData();
    EXPECT_EQ(b.status, 200) << b.corpo.constData();
    EXPECT_EQ(a.json().value(QStringLiteral("protocolo")), b.json().value(QStringLiteral("protocolo")));
    EXPECT_EQ(aguarda(a.json().value(QStringLiteral("protocolo")).toInt()).value(QStringLiteral("situacao")).toString(),
              QStringLiteral("recebido"));
    EXPECT_EQ(teste::conta(*t, QStringLiteral("Protocolo")), 1);
    EXPECT_EQ(teste::conta(*t, QStringLiteral("ItensContrato")), 50);
}

// SIGTERM while a file is being received: the file is received whole, then the server stops.
TEST_P(ServidorInternet, SigtermTerminaOArquivoEmMaos)
{
    const QString arquivo = envia(12, 1, 40000, certificados->pfx(Certificados::Valido));
    ASSERT_GT(inicia(), 0);
    const Http h = sobe(arquivo, arquivo + QStringLiteral(".p7s"));
    ASSERT_EQ(h.status, 202) << h.corpo.constData();
    // The reception's private copy in the program's folder: the file is in hand.
    QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired()
           && QDir(tribunal.pasta()).entryList({QStringLiteral("PrvEnvio-*.rec")}, QDir::Files).isEmpty())
        QThread::msleep(5);
    ASSERT_FALSE(prazo.hasExpired());
    EXPECT_EQ(processo->termina(), 0) << qPrintable(processo->registro());
    auto t = abreTribunal();
    EXPECT_EQ(t->consulta(QStringLiteral("SELECT Situacao FROM Protocolo")).texto(0, QStringLiteral("Situacao")),
              QStringLiteral("recebido"));
    EXPECT_EQ(teste::conta(*t, QStringLiteral("ItensContrato")), 40000);
    EXPECT_TRUE(naFila(QStringLiteral("arquivos")).isEmpty());
    EXPECT_TRUE(processo->registro().contains(QStringLiteral("pravel-servidor: parado")));
}

// The court speaking HTTPS itself: the body's client checks its certificate against the authority
// Pravel.ini names ([Tribunal] Autoridade), and without it (an authority the system does not
// know) refuses to send; nothing is sent to a court it cannot trust.
TEST_P(ServidorInternet, HttpsComAutoridadeDoTribunal)
{
    const QDir d(chaves.path());
    auto openssl = [](const QStringList &a) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), a);
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
    };
    // An authority of the court and the server's certificate for 127.0.0.1, issued by it.
    ASSERT_EQ(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d.filePath("ac.key"), "-out",
                       d.filePath("ac.pem"), "-days", "30", "-subj", "/CN=AC DO TRIBUNAL DE TESTE"}),
              QString());
    ASSERT_EQ(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d.filePath("servidor.key"), "-out",
                       d.filePath("servidor.csr"), "-subj", "/CN=127.0.0.1"}),
              QString());
    {
        QFile ext(d.filePath("ext.cnf"));
        ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
    }
    ASSERT_EQ(openssl({"x509", "-req", "-in", d.filePath("servidor.csr"), "-CA", d.filePath("ac.pem"), "-CAkey",
                       d.filePath("ac.key"), "-CAcreateserial", "-out", d.filePath("servidor.pem"), "-days", "30",
                       "-extfile", d.filePath("ext.cnf")}),
              QString());
    configura(QStringLiteral("Servidor/Certificado"), d.filePath("servidor.pem"));
    configura(QStringLiteral("Servidor/Chave"), d.filePath("servidor.key"));
    ASSERT_GT(inicia(), 0);
    const QString https = processo->url().replace(QStringLiteral("http://"), QStringLiteral("https://"));
    EXPECT_TRUE(processo->registro().contains(QStringLiteral("atendendo em https://")));

    PastaTeste orgao;
    dadosDoOrgao(orgao, 1);
    QTemporaryDir saida;
    auto envia = [&] {
        QProcess cli;
        iniciaNoOrgao(cli, orgao, enviaPara(saida.path(), https));
        cli.waitForFinished(120000);
        return std::make_pair(cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError()));
    };
    const auto [semAutoridade, textoSem] = envia();
    EXPECT_EQ(semAutoridade, 2) << qPrintable(textoSem);
    EXPECT_TRUE(textoSem.contains(QStringLiteral("O certificado do DARVO não é confiável"))) << qPrintable(textoSem);
    auto t = abreTribunal();
    EXPECT_EQ(teste::conta(*t, QStringLiteral("Protocolo")), 0);

    QSettings(orgao.caminho(QStringLiteral("Pravel.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("Tribunal/Autoridade"), d.filePath("ac.pem"));
    const auto [comAutoridade, textoCom] = envia();
    EXPECT_EQ(comAutoridade, 0) << qPrintable(textoCom + processo->registro());
    EXPECT_TRUE(textoCom.contains(QStringLiteral("Situação: recebido"))) << qPrintable(textoCom);
    EXPECT_TRUE(QFileInfo::exists(QDir(saida.path()).filePath(QStringLiteral("recibo-1.pdf"))));
}

// A deadline day: 200 uploads from 8 clients at once, files of 10 bodies, and the server killed
// with SIGKILL in the middle and started again. Every file ends with one protocol, received once;
// the protocols are unique; nothing is left half written.
TEST_P(ServidorInternet, CargaDeDezOrgaosComOServidorMortoNoMeio)
{
    constexpr int Orgaos = 10, PorOrgao = 20, Clientes = 8;
    // Each body signs with a certificate of its own CNPJ, recorded at the court.
    std::vector<QString> arquivos;
    {
        auto t = abreTribunal();
        for (int o = 1; o <= Orgaos; ++o) {
            const qint64 codigo = 100 + o;
            const QString cnpj = Certificados::cnpjCom(QStringLiteral("%1").arg(50000000 + o, 8, 10, QLatin1Char('0'))
                                                       + QStringLiteral("0001"));
            const QString pfx = certificados->pfxDoCnpj(cnpj, QStringLiteral("ORGAO %1").arg(o));
            troca::registraAssinante(*t, codigo, cnpj);
            for (int e = 1; e <= PorOrgao; ++e)
                arquivos.push_back(envia(codigo, e, 5, pfx, QStringLiteral("ORGAO %1").arg(o)));
        }
    }
    ASSERT_GT(inicia(), 0);
    QElapsedTimer relogio;
    relogio.start();
    std::mutex trava;
    QString url = processo->url();
    std::map<QString, std::set<int>> protocolosPorArquivo;   // every protocol a file was ever given
    std::atomic<int> proximo{0}, aceitos{0};
    std::atomic<bool> reiniciando{false};
    auto cliente = [&] {
        for (int i; (i = proximo++) < int(arquivos.size());) {
            // Sent until the court answers with a protocol, as the program's client does.
            for (int tentativa = 0; tentativa < 200; ++tentativa) {
                QString alvo;
                {
                    std::lock_guard<std::mutex> g(trava);
                    alvo = url;
                }
                const Http h = curl({"-F", "arquivo=@" + arquivos[size_t(i)], "-F",
                                     "assinatura=@" + arquivos[size_t(i)] + ".p7s", alvo + "/api/envios"});
                if (h.status == 202 || h.status == 200) {
                    std::lock_guard<std::mutex> g(trava);
                    protocolosPorArquivo[arquivos[size_t(i)]].insert(h.json().value(QStringLiteral("protocolo")).toInt());
                    ++aceitos;
                    break;
                }
                QThread::msleep(100);
            }
        }
    };
    std::vector<std::thread> clientes;
    for (int k = 0; k < Clientes; ++k)
        clientes.emplace_back(cliente);
    // Killed once some files are accepted and while others are being sent and received.
    while (aceitos < 60)
        QThread::msleep(10);
    processo->mata();
    reiniciando = true;
    {
        std::lock_guard<std::mutex> g(trava);
        ASSERT_GT(inicia(), 0);
        url = processo->url();
    }
    for (auto &c : clientes)
        c.join();
    // Every file accepted, each with one protocol, all different.
    ASSERT_EQ(protocolosPorArquivo.size(), arquivos.size());
    std::set<int> todos;
    for (const auto &[arquivo, ps] : protocolosPorArquivo) {
        EXPECT_EQ(ps.size(), 1u) << qPrintable(arquivo);
        todos.insert(ps.begin(), ps.end());
    }
    EXPECT_EQ(todos.size(), arquivos.size());
    // The queue drains: each protocol received, each exigibilidade once.
    auto t = abreTribunal();
    QDeadlineTimer prazo(240000);
    while (!prazo.hasExpired()
           && t->inteiros(QStringLiteral("SELECT count(*) FROM Protocolo WHERE Situacao = 'na fila'")).value(0) > 0)
        QThread::msleep(200);
    const double segundos = relogio.elapsed() / 1000.0;
    EXPECT_EQ(t->inteiros(QStringLiteral("SELECT count(*) FROM Protocolo WHERE Situacao = 'recebido'")).value(0),
              qint64(arquivos.size()))
        << qPrintable(QStringList(teste::linhas(*t, QStringLiteral("Protocolo"), QStringLiteral("WHERE Situacao <> 'recebido'"))).join('\n'));
    EXPECT_EQ(teste::conta(*t, QStringLiteral("Contrato")), qint64(arquivos.size()));
    EXPECT_EQ(teste::conta(*t, QStringLiteral("ItensContrato")), qint64(arquivos.size()) * 5);
    EXPECT_EQ(t->inteiros(QStringLiteral("SELECT count(DISTINCT Sha256) FROM Protocolo")).value(0), qint64(arquivos.size()));
    EXPECT_TRUE(naFila(QStringLiteral("arquivos")).isEmpty());
    EXPECT_TRUE(naFila(QStringLiteral("entrada")).isEmpty());
    EXPECT_EQ(naFila(QStringLiteral("recibos")).size(), arquivos.size());
    std::printf("[ carga ] %zu envios de %d clientes, servidor morto e reiniciado: %.1f s; memória de pico do servidor "
                "reiniciado: %lld KiB\n",
                arquivos.size(), Clientes, segundos, processo->memoriaDePico());
    // SIGTERM: the server stops cleanly.
    EXPECT_EQ(processo->termina(), 0) << qPrintable(processo->registro());
}

// A body without the program sends from the page, in a real browser (headless Chromium driven
// by Selenium): the two files chosen, the protocol's page, the receipt.
TEST_P(ServidorInternet, PaginaNoNavegador)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty())
        GTEST_SKIP() << "sem chromium-driver (o scripts/testar.sh o instala)";
    ASSERT_GT(inicia(), 0);
    const QString arquivo = envia(12, 1, 10, certificados->pfx(Certificados::Valido));
    QProcess py;
    py.setProcessChannelMode(QProcess::MergedChannels);
    // Debian's own Python, which python3-selenium is installed for.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PRAVEL_TESTES) + "/servidor/pagina.py", processo->url(), arquivo,
                                         arquivo + ".p7s", QDir(trabalho.path()).filePath("recibo-pagina.pdf")});
    ASSERT_TRUE(py.waitForFinished(240000));
    const QString saida = QString::fromUtf8(py.readAll());
    ASSERT_EQ(py.exitCode(), 0) << qPrintable(saida + processo->registro());
    EXPECT_TRUE(saida.contains(QStringLiteral("protocolo 1 recebido"))) << qPrintable(saida);
    EXPECT_TRUE(teste::textoDoPdf(QDir(trabalho.path()).filePath("recibo-pagina.pdf")).contains(QStringLiteral("Protocolo: 1")));
    auto t = abreTribunal();
    EXPECT_EQ(teste::conta(*t, QStringLiteral("ItensContrato")), 10);
}

} // namespace
