// pravel-cli: the batch forms of the program's work, for the same program folder as the
// windows (PRAVEL_HOME, or the folder of the executable).
//   pravel-cli verificar [--todos] [--formato texto|csv] ARQUIVO
//   pravel-cli importar ARQUIVO
//   pravel-cli enviar --exigibilidade N [--exigibilidade N ...] [--orgao C] --pasta PASTA
//                     [--certificado ARQUIVO.pfx]
//   pravel-cli receber ARQUIVO.ZAR --codigo C [--nome NOME] [--substituir sim|nao] [--recibo SAIDA.pdf]
//   pravel-cli receber --lote LOTE.csv [--relatorio SAIDA.csv] [--recibos PASTA] [--paralelo N]
//   pravel-cli orgao assinante --codigo C [--cnpj N | --remover]
//   pravel-cli banco criar|migrar [--conexao CONEXAO]
//   pravel-cli banco copiar --de PRV.MDB [--conexao CONEXAO]
//   pravel-cli listagem --exigibilidade N [--orgao C] --pdf SAIDA.pdf
//   pravel-cli auditoria [--exigibilidade N ...] [--orgao C] [--formato texto|csv]
//   pravel-cli publicacao --mes AAAA-MM [--orgao C] --formato csv|html
//   pravel-cli panorama --semestre 1|2 --exercicio AAAA --formato csv|html
//   pravel-cli conferir
// Exit status: 0 success, 1 input refused (nothing written), 2 wrong usage or a file that
// cannot be read.
#include "audit/Auditoria.h"
#include "audit/Panorama.h"
#include "audit/Publicacao.h"
#include "common/Mensagens.h"
#include "regras/Regras.h"
#include "exchange/Assinatura.h"
#include "exchange/Envio.h"
#include "exchange/Lote.h"
#include "exchange/Recepcao.h"
#include "import/Gravacao.h"
#include "reports/Impressora.h"
#include "reports/ListagemCronologica.h"
#include "reports/Pdf.h"
#include "import/Verificacao.h"
#include "store/Arquivos.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/BancoPrincipal.h"
#include "store/Esquema.h"
#include "store/EsquemaPostgres.h"
#include "store/Trava.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTextStream>
#include <QTranslator>

#include <cerrno>
#include <mutex>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

QTextStream &saida()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &erros()
{
    static QTextStream s(stderr);
    return s;
}

QString csv(const QString &t)
{
    QString r = importacao::comQuebrasDeLinha(t).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (r.contains(QLatin1Char(',')) || r.contains(QLatin1Char('"')))
        r = QLatin1Char('"') + r.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return r;
}

void mostraMensagens(const importacao::Falha &f)
{
    for (const auto &m : f.mensagens)
        saida() << importacao::comQuebrasDeLinha(m.texto) << '\n';
}

std::function<bool(qint64, qint64)> progressoNoTerminal(const char *o_que)
{
    if (!::isatty(STDERR_FILENO))
        return {};
    return [o_que](qint64 lidos, qint64 total) {
        erros() << '\r' << o_que << ": " << (total > 0 ? lidos * 100 / total : 100) << "%" << Qt::flush;
        return true;
    };
}

int verificar(const QString &arquivo, bool todos, const QString &formato,
              importacao::Codificacao *codificacao = nullptr,
              QByteArray *resumo = nullptr)
{
    const auto r = importacao::verificaArquivo(arquivo, todos, progressoNoTerminal("verificando"));
    if (codificacao)
        *codificacao = r.codificacao;
    if (resumo)
        *resumo = r.resumo;
    if (::isatty(STDERR_FILENO))
        erros() << '\r' << QString(30, QLatin1Char(' ')) << '\r' << Qt::flush;
    if (!todos) {
        if (!r.falhas.isEmpty()) {
            mostraMensagens(r.falhas.first());
            return 1;
        }
    } else if (!r.falhas.isEmpty()) {
        if (formato == QLatin1String("csv"))
            saida() << "linha,registro,campo,mensagem\n";
        for (const auto &f : r.falhas) {
            const QString mensagem = f.mensagens.last().texto;
            if (formato == QLatin1String("csv"))
                saida() << f.linha << ',' << f.registro << ',' << csv(f.campo) << ',' << csv(mensagem) << '\n';
            else
                saida() << "linha " << f.linha << ", registro " << f.registro << ", " << f.campo << ": "
                        << importacao::comQuebrasDeLinha(mensagem).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
        }
        return 1;
    }
    if (!r.completo()) {
        saida() << importacao::ArquivoIncompleto << '\n';
        return 1;
    }
    for (const auto &a : r.avisos)
        saida() << a.linhaDeAviso() << '\n';
    saida() << importacao::ConcluidaComSucesso << '\n';
    return 0;
}

// The main database of the program's folder, with this copy's shared hold on the folder. A
// database of an earlier version is brought up to date first, as the windows do (another copy
// using it meanwhile: next time); values it had to put aside are told on standard error.
struct BancoDaPasta {
    store::TravaPasta trava{store::pastaPrograma()};
    std::unique_ptr<store::Banco> banco;
    BancoDaPasta()
    {
        trava.compartilha(10000);
        banco = store::abreBancoPrincipal();
        if (banco->motor() != store::Banco::Motor::SQLCipher)
            return;
        try {
            if (store::garanteEsquema(*banco)) {
                if (const auto postos = store::valoresPostosDeLado(*banco, true); !postos.vazio())
                    erros() << store::avisoDeValoresPostosDeLado(postos, false) << '\n';
            }
        } catch (const store::ErroBanco &e) {
            if (e.numero() != store::erro::BancoEmUso)
                throw;
        }
    }
};

// Lists every value of the main database to review: those an opening put aside, then the odd
// ones where they are stored, each with the names the user knows. 0 when there is none, 1
// otherwise.
int conferir()
{
    BancoDaPasta b;
    qint64 n = 0;
    store::percorreValoresARevisar(*b.banco, [&](const store::ValorARevisar &v) {
        saida() << (v.postoDeLado ? "Guardado à parte: " : "Aviso: ") << v.texto() << '\n';
        ++n;
        return true;
    });
    if (n == 0) {
        saida() << "Nenhum valor a revisar.\n";
        return 0;
    }
    erros() << n << " valor(es) a revisar.\n";
    return 1;
}

// The check, then what importing the file would do to the program's database (when it has one).
int verificarEContar(const QString &arquivo, bool todos, const QString &formato)
{
    importacao::Codificacao codificacao;
    if (const int r = verificar(arquivo, todos, formato, &codificacao))
        return r;
    if (!store::existeArquivo(store::arquivoPrograma(QStringLiteral("PRV.MDB"))))
        return 0;
    BancoDaPasta b;
    saida() << importacao::planeja(*b.banco, arquivo, codificacao).texto() << '\n';
    return 0;
}

int importar(const QString &arquivo)
{
    importacao::Codificacao codificacao;
    QByteArray resumo;
    if (verificar(arquivo, false, QString(), &codificacao, &resumo) != 0)
        return 1;
    BancoDaPasta b;
    auto &banco = b.banco;
    try {
        const auto g = importacao::grava(*banco, arquivo, progressoNoTerminal("importando"), codificacao, resumo);
        if (::isatty(STDERR_FILENO))
            erros() << '\n';
        saida() << "Importação efetuada com sucesso!\n" << g.contagem.texto() << '\n';
    } catch (const importacao::ErroGravacao &e) {
        erros() << importacao::comQuebrasDeLinha(e.mensagem()) << '\n' << e.texto << '\n';
        return 1;
    }
    return 0;
}

// The body given with --orgao: 0 when none was given or it exists (its code in `codigo`);
// otherwise 2 after telling why, so that a slip never audits, lists or sends nothing as if
// all were well.
int orgaoInformado(store::Banco &banco, const QString &texto, qint64 &codigo)
{
    if (texto.isEmpty())
        return 0;
    bool ok = !texto.contains(QLatin1Char('+')) && !texto.contains(QLatin1Char('-'));
    codigo = ok ? texto.toLongLong(&ok) : 0;
    if (!ok || codigo < 1) {
        erros() << "Código de órgão inválido: " << texto << '\n';
        return 2;
    }
    if (banco.inteiros(QStringLiteral("SELECT CodigoOrgao FROM Orgao WHERE CodigoOrgao = ?"), {codigo}).isEmpty()) {
        erros() << "O órgão " << texto << " não existe.\n";
        return 2;
    }
    return 0;
}

// Finds exigibilidade `texto` (of body `orgao` when given). Returns 0 with its body's code,
// or the exit status after telling why: 1 when it does not exist (or, with `comDocumentos`,
// has no documents), 2 when the number is not one or is shared by several bodies.
int achaExigibilidade(store::Banco &banco, const QString &texto, const QString &orgao, qint64 &numero,
                      qint64 &codigoOrgao, const char *semDocumentos = nullptr)
{
    bool ok = false;
    numero = texto.toLongLong(&ok);
    if (!ok) {
        erros() << "Número de exigibilidade inválido: " << texto << '\n';
        return 2;
    }
    QString sql = QStringLiteral("SELECT C.CodigoOrgao, EXISTS (SELECT 1 FROM ItensContrato I "
                                 "WHERE I.CodigoOrgao = C.CodigoOrgao AND I.NumeroLancamento = C.NumeroLancamento) "
                                 "AS ComDocumentos FROM Contrato C WHERE C.NumeroLancamento = ?");
    QVariantList parametros{numero};
    if (!orgao.isEmpty()) {
        sql += QStringLiteral(" AND C.CodigoOrgao = ?");
        parametros << orgao.toLongLong();
    }
    const auto achadas = banco.consulta(sql, parametros);
    if (achadas.vazio()) {
        erros() << "A exigibilidade " << numero << " não existe.\n";
        return 1;
    }
    if (achadas.quantidade() > 1) {
        erros() << "A exigibilidade " << numero << " existe em mais de um órgão: informe --orgao.\n";
        return 2;
    }
    if (semDocumentos && achadas.inteiro(0, QStringLiteral("ComDocumentos")) == 0) {
        erros() << "A exigibilidade " << numero << semDocumentos << '\n';
        return 1;
    }
    codigoOrgao = achadas.inteiro(0, QStringLiteral("CodigoOrgao"));
    return 0;
}

// The certificate's password: PRAVEL_SENHA_CERTIFICADO, or else asked on the terminal without
// echo. Nothing when neither is there. It is never printed.
std::optional<QByteArray> senhaDoCertificado()
{
    if (qEnvironmentVariableIsSet("PRAVEL_SENHA_CERTIFICADO"))
        return qgetenv("PRAVEL_SENHA_CERTIFICADO");
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    erros() << "Senha do certificado digital: " << Qt::flush;
    termios antes{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        termios semEco = antes;
        semEco.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    }
    QByteArray senha;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        senha += c;
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    erros() << '\n' << Qt::flush;
    return senha;
}

int enviar(const QStringList &numeros, const QString &orgao, const QString &pasta, QString certificado)
{
    BancoDaPasta b;
    qint64 codigoOrgao = 0;
    if (const int r = orgaoInformado(*b.banco, orgao, codigoOrgao))
        return r;
    QVector<troca::ChaveExigibilidade> chaves;
    for (const QString &n : numeros) {
        qint64 numero = 0, codigo = 0;
        if (const int r = achaExigibilidade(*b.banco, n, orgao, numero, codigo,
                                            " não tem documentos de pagamento e não pode ser enviada."))
            return r;
        chaves.push_back({numero, codigo});
    }
    // The body's certificate: the option's, or the one Pravel.ini names for the send window.
    if (certificado.isEmpty())
        certificado = troca::configuracaoAssinatura().certificado;
    std::optional<troca::Certificado> assinador;
    troca::ResultadoEnvio r;
    try {
        if (!certificado.isEmpty()) {
            std::optional<QByteArray> senha = senhaDoCertificado();
            if (!senha) {
                erros() << "Informe a senha do certificado digital na variável de ambiente PRAVEL_SENHA_CERTIFICADO.\n";
                return 2;
            }
            assinador = troca::Certificado::carrega(QFileInfo(certificado).absoluteFilePath(), *senha);
            senha->fill('\0');
        }
        r = troca::gravaEnvio(*b.banco, chaves, pasta, assinador ? &*assinador : nullptr);
    } catch (const troca::FalhaAssinatura &e) {
        erros() << e.texto() << '\n';
        return 1;
    } catch (const store::ErroBanco &e) {
        erros() << troca::mensagemDaFalhaEnvio(e.numero(), QStorageInfo(pasta).rootPath()) << '\n';
        return 1;
    }
    if (r.erroCompactacao)
        erros() << r.erroCompactacao << " - Erro ao Finalizar\n";
    saida() << "Arquivo gravado com sucesso.\n"
            << "Arquivo: " << r.arquivo << "\nÓrgãos: " << r.orgaos << "\nExigibilidades: " << r.exigibilidades
            << "\nDocumentos: " << r.documentos << '\n';
    if (!r.assinatura.isEmpty())
        saida() << "Assinatura: " << r.assinatura << "\nAssinado por: " << r.assinante.descricao() << '\n';
    return 0;
}

// Records, forgets or shows the CNPJ that signs a body's send files at the court.
int assinante(const QString &codigoTexto, const QString &cnpjTexto, bool remover, bool informouCnpj)
{
    const bool digitos = !codigoTexto.isEmpty() && codigoTexto.size() <= 10
                         && std::all_of(codigoTexto.begin(), codigoTexto.end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 codigo = digitos ? codigoTexto.toLongLong() : 0;
    if (codigo < 1) {
        erros() << "Código de órgão inválido: " << codigoTexto << '\n';
        return 2;
    }
    const QString cnpj = ExtraiDigitos(cnpjTexto);
    if (informouCnpj && (cnpj.size() != 14 || !cnpjValido(cnpj))) {
        erros() << "CNPJ inválido: " << cnpjTexto << '\n';
        return 2;
    }
    BancoDaPasta b;
    const QString nome = QStringLiteral("%1").arg(codigo, 10, 10, QLatin1Char('0'));
    if (remover || informouCnpj)
        troca::registraAssinante(*b.banco, codigo, remover ? QString() : cnpj);
    const QString registrado = troca::assinanteRegistrado(*b.banco, codigo);
    if (registrado.isEmpty())
        saida() << "Órgão/Entidade " << nome << ": nenhum assinante registrado.\n";
    else
        saida() << "Órgão/Entidade " << nome << ": assinado pelo CNPJ " << formaCnpj(registrado) << '\n';
    return 0;
}

// The chronological listing of one exigibilidade written as PDF, by the same code as the
// preview's "Salvar PDF".
int listar(const QString &numeroTexto, const QString &orgao, const QString &pdf)
{
    BancoDaPasta b;
    qint64 numero = 0, codigo = 0;
    if (const int r = orgaoInformado(*b.banco, orgao, codigo))
        return r;
    if (const int r = achaExigibilidade(*b.banco, numeroTexto, orgao, numero, codigo,
                                        " não tem documentos de pagamento: não há o que listar."))
        return r;
    const auto nome = b.banco->consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = ?"), {codigo});
    impressao::Impressora impressora;
    impressora.defineSaida(std::make_unique<impressao::SaidaPdf>(pdf));
    listagem::imprime(*b.banco, impressora, {{numero, codigo}},
                      nome.vazio() ? QString() : nome.texto(0, QStringLiteral("NomeOrgao")));
    saida() << "Listagem: " << pdf << '\n';
    return 0;
}

// The audit of the chronological order over the given exigibilidades, or over every one of
// the database (of one body with --orgao). Exit 0: no unjustified break; 1: some.
int auditar(const QStringList &numeros, const QString &orgao, const QString &formato)
{
    BancoDaPasta b;
    qint64 codigoOrgao = 0;
    if (const int r = orgaoInformado(*b.banco, orgao, codigoOrgao))
        return r;
    QVector<QPair<qint64, qint64>> chaves;
    if (numeros.isEmpty()) {
        const auto todas = orgao.isEmpty()
                               ? b.banco->consulta(QStringLiteral("SELECT NumeroLancamento, CodigoOrgao FROM Contrato "
                                                                  "ORDER BY CodigoOrgao, NumeroLancamento"))
                               : b.banco->consulta(QStringLiteral("SELECT NumeroLancamento, CodigoOrgao FROM Contrato "
                                                                  "WHERE CodigoOrgao = ? ORDER BY NumeroLancamento"),
                                                   {codigoOrgao});
        for (int i = 0; i < todas.quantidade(); ++i)
            chaves.push_back({todas.inteiro(i, QStringLiteral("NumeroLancamento")),
                              todas.inteiro(i, QStringLiteral("CodigoOrgao"))});
    }
    for (const QString &n : numeros) {
        qint64 numero = 0, codigo = 0;
        // Here 1 tells of breaks found: an exigibilidade that is not there is a usage error.
        if (achaExigibilidade(*b.banco, n, orgao, numero, codigo) != 0)
            return 2;
        chaves.push_back({numero, codigo});
    }
    QVector<auditoria::Achado> todos;
    for (const auto &[numero, codigo] : chaves)
        todos += auditoria::audita(*b.banco, numero, codigo);
    if (formato == QLatin1String("csv")) {
        for (const QString &l : auditoria::comoCsv(todos))
            saida() << l << '\n';
    } else if (todos.isEmpty()) {
        saida() << "Nenhum pagamento fora da ordem cronológica sem justificativa em " << chaves.size()
                << " exigibilidade(s).\n";
    } else {
        for (const QString &l : auditoria::comoTexto(todos))
            saida() << l << '\n';
        saida() << "Total: " << todos.size() << " pagamento(s) fora da ordem sem justificativa em " << chaves.size()
                << " exigibilidade(s) auditada(s).\n";
    }
    return todos.isEmpty() ? 0 : 1;
}

// The monthly publication of a body's payments, written on standard output.
int publicar(const QString &mes, const QString &orgao, const QString &formato)
{
    static const QRegularExpression formaDoMes(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const auto m = formaDoMes.match(mes);
    const int ano = m.captured(1).toInt(), numeroDoMes = m.captured(2).toInt();
    if (!m.hasMatch() || numeroDoMes < 1 || numeroDoMes > 12) {
        erros() << "Mês inválido: " << mes << " (use AAAA-MM).\n";
        return 2;
    }
    BancoDaPasta b;
    qint64 codigo = 0;
    if (orgao.isEmpty()) {
        const QVector<qint64> orgaos = b.banco->inteiros(QStringLiteral("SELECT CodigoOrgao FROM Orgao"));
        if (orgaos.size() != 1) {
            erros() << "Há " << orgaos.size() << " órgãos no banco de dados: informe --orgao.\n";
            return 2;
        }
        codigo = orgaos.front();
    } else if (const int r = orgaoInformado(*b.banco, orgao, codigo)) {
        return r;
    }
    publicacao::publica(*b.banco, codigo, ano, numeroDoMes, formato == QLatin1String("html"),
                        [](const QString &pedaco) { saida() << pedaco; });
    saida() << Qt::flush;
    return 0;
}

// Every body's semester at a glance, written on standard output.
int panoramaDoSemestre(const QString &semestreTexto, const QString &exercicioTexto, const QString &formato)
{
    static const QRegularExpression ano(QStringLiteral("^\\d{4}$"));
    if ((semestreTexto != QLatin1String("1") && semestreTexto != QLatin1String("2"))
        || !ano.match(exercicioTexto).hasMatch() || exercicioTexto.toInt() < 1901) {
        erros() << "Informe --semestre 1 ou 2 e --exercicio com o ano (AAAA).\n";
        return 2;
    }
    BancoDaPasta b;
    const auto s = panorama::le(*b.banco, semestreTexto.toInt(), exercicioTexto.toInt());
    if (formato == QLatin1String("csv"))
        saida() << panorama::comoCsv(s);
    else
        panorama::comoHtml(*b.banco, s, [](const QString &pedaco) { saida() << pedaco; });
    saida() << Qt::flush;
    return 0;
}

// Answers the reception's questions from the command line's options; every other message
// goes to standard error.
class RespostasDaLinhaDeComando : public msg::Servico {
public:
    QString codigo, nome;
    bool substituir = false, recibo = false;

    msg::Resposta mostra(const msg::Mensagem &m) override
    {
        if (m.texto == troca::PerguntaSubstituir)
            return substituir ? msg::Resposta::Sim : msg::Resposta::Nao;
        if (m.texto == troca::PerguntaRecibo)
            return recibo ? msg::Resposta::Sim : msg::Resposta::Nao;
        erros() << m.texto.trimmed() << '\n';
        return m.padrao;
    }
    std::optional<QString> pergunta(const msg::Entrada &e) override
    {
        if (e.texto == troca::PerguntaCodigo)
            return codigo;
        if (e.texto == troca::PerguntaNome)
            return nome.isEmpty() ? e.padrao : nome;
        return std::nullopt;
    }
};

int receber(const QString &arquivo, const QString &codigo, const QString &nome, bool substituir,
            const QString &recibo)
{
    BancoDaPasta b;
    auto respostas = std::make_unique<RespostasDaLinhaDeComando>();
    respostas->codigo = codigo;
    respostas->nome = nome;
    respostas->substituir = substituir;
    respostas->recibo = !recibo.isEmpty();
    msg::instalaServico(std::move(respostas));
    impressao::Impressora impressora;
    if (!recibo.isEmpty())
        impressora.defineSaida(std::make_unique<impressao::SaidaPdf>(recibo));
    const auto r = troca::recebe(*b.banco, arquivo, impressora);
    if (r.recebidos.isEmpty()) {
        if (r.concluido)
            erros() << "Nenhum Contrato foi recebido.\n";
        else if (!r.motivoDaRecusa.isEmpty())
            erros() << r.motivoDaRecusa << '\n';
        return 1;
    }
    saida() << "Órgão/Entidade: " << r.codigo << " - " << r.nome << '\n';
    for (const auto &c : r.recebidos)
        saida() << "Exigibilidade " << c.numeroLancamento << ": semestre " << c.semestre << ", exercício "
                << c.exercicio << ", " << c.fonteRecurso << ", contrato " << c.numeroContrato << ", "
                << c.documentos << " documentos" << (c.substituiu ? " (substituída)" : "") << '\n';
    for (const QString &a : r.avisos)
        saida() << a << '\n';
    saida() << "SHA-256 do arquivo recebido: " << r.sha256 << '\n';
    if (r.assinante)
        saida() << "Assinado por: " << r.assinante->descricao() << '\n';
    if (!r.falhaDoRecibo.isEmpty()) {
        // The data is received; only the receipt is missing, and the file cannot be sent again
        // to print it: a code of its own.
        erros() << "O recibo não foi gravado em " << recibo << ": " << r.falhaDoRecibo << '\n';
        return 3;
    }
    if (!recibo.isEmpty())
        saida() << "Recibo: " << recibo << '\n';
    return 0;
}

// A batch of send files, each received as `receber` receives one, `paralelo` at a time on a
// server. Exit 0 when every file was received (or brought nothing new), 1 when any was
// refused, 2 when the batch cannot be read, 3 when a receipt or the report could not be written.
int receberLote(const QString &caminhoDoLote, const QString &relatorio, const QString &recibos, const QString &paraleloTexto)
{
    bool ok = false;
    int paralelo = paraleloTexto.isEmpty() ? 1 : paraleloTexto.toInt(&ok);
    if (!paraleloTexto.isEmpty() && (!ok || paralelo < 1 || paralelo > 64)) {
        erros() << "--paralelo: informe de 1 a 64 conexões.\n";
        return 2;
    }
    const troca::Lote lote = troca::leLote(caminhoDoLote);
    if (!lote.erros.isEmpty()) {
        for (const QString &e : lote.erros)
            erros() << e << '\n';
        erros() << "Nenhum arquivo do lote foi recebido.\n";
        return 2;
    }
    if (!recibos.isEmpty() && !QFileInfo(recibos).isDir()) {
        erros() << "A pasta dos recibos não existe: " << recibos << '\n';
        return 2;
    }
    if (!relatorio.isEmpty()) {
        try {
            store::exigeSaidaComum(relatorio);
        } catch (const store::ErroBanco &) {
            erros() << "O relatório não pode ser gravado em " << relatorio
                    << ": o nome é de uma pasta, de um link ou de outra coisa que não um arquivo comum.\n";
            return 2;
        }
    }
    BancoDaPasta b;
    if (paralelo > 1 && b.banco->motor() != store::Banco::Motor::PostgreSQL) {
        erros() << "O banco SQLCipher recebe um arquivo de cada vez: o lote é recebido com uma conexão, e não "
                << paralelo << ".\n";
        paralelo = 1;
    }
    // The connection already open serves the first worker; the others open their own.
    std::mutex travaDasConexoes;
    auto abre = [&]() -> std::unique_ptr<store::Banco> {
        {
            std::lock_guard<std::mutex> g(travaDasConexoes);
            if (b.banco)
                return std::move(b.banco);
        }
        return store::abreBancoPrincipal();
    };
    troca::OpcoesDoLote opcoes;
    opcoes.conexoes = paralelo;
    opcoes.pastaRecibos = recibos.isEmpty() ? QString() : QFileInfo(recibos).absoluteFilePath();
    std::mutex travaDoTerminal;
    if (::isatty(STDERR_FILENO))
        opcoes.progresso = [&](int feitos, int total) {
            std::lock_guard<std::mutex> g(travaDoTerminal);
            erros() << "\rRecebendo o lote: " << feitos << " de " << total << " arquivos" << Qt::flush;
        };
    const auto resultados = troca::recebeLote(lote, abre, opcoes);
    if (opcoes.progresso)
        erros() << '\n';

    const QByteArray texto = troca::relatorioDoLote(resultados).toUtf8();
    bool semRelatorio = false;
    if (relatorio.isEmpty()) {
        saida() << QString::fromUtf8(texto) << Qt::flush;
    } else {
        QSaveFile f(relatorio);
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit()) {
            // The files are received all the same: the report goes to standard output instead.
            erros() << "O relatório não foi gravado em " << relatorio << ": " << f.errorString() << '\n';
            saida() << QString::fromUtf8(texto) << Qt::flush;
            semRelatorio = true;
        }
    }
    int recebidos = 0, nadaNovo = 0, recusados = 0, semRecibo = 0;
    for (const auto &r : resultados) {
        recebidos += r.situacao == troca::Situacao::Recebido;
        nadaNovo += r.situacao == troca::Situacao::NadaNovo;
        recusados += r.situacao == troca::Situacao::Recusado;
        semRecibo += r.situacao != troca::Situacao::Recusado && !recibos.isEmpty() && r.recibo.isEmpty();
    }
    erros() << "Lote: " << resultados.size() << (resultados.size() == 1 ? " arquivo" : " arquivos") << ", "
            << recebidos << " recebido(s), " << nadaNovo << " sem nada novo, " << recusados << " recusado(s).\n";
    if (recusados > 0)
        return 1;
    return semRecibo > 0 || semRelatorio ? 3 : 0;
}

// The court's database on a PostgreSQL server: its tables made (criar) or brought up to date
// (migrar), or the rows of a SQLCipher main database copied into it (copiar). The connection
// is the option's or Pravel.ini's Conexao. Exit 1 when the server's tables refuse the work
// (another version, data already there), 2 when the server cannot be reached.
int banco(const QString &acao, QString conexao, const QString &de)
{
    if (conexao.isEmpty())
        conexao = store::configuracaoDoBanco().conexao;
    if (conexao.isEmpty()) {
        erros() << "Informe a conexão do PostgreSQL: --conexao ou Conexao na seção [BancoDeDados] de Pravel.ini.\n";
        return 2;
    }
    std::unique_ptr<store::Banco> pg;
    try {
        pg = store::Banco::conecta(conexao);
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

} // namespace

int main(int argc, char **argv)
{
    // Writing a receipt as PDF needs fonts, which a GUI application object provides; without
    // a display it draws off screen.
    bool precisaFontes = false;
    for (int i = 1; i < argc; ++i)
        precisaFontes |= qstrcmp(argv[i], "--recibo") == 0 || qstrncmp(argv[i], "--recibo=", 9) == 0
                         || qstrcmp(argv[i], "--recibos") == 0 || qstrncmp(argv[i], "--recibos=", 10) == 0
                         || qstrcmp(argv[i], "listagem") == 0;
    if (precisaFontes && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (precisaFontes && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Without a session (a batch job, a service) Qt would warn on standard error that it
        // has no runtime folder; it gets a private one, as a session would give.
        const QByteArray pasta = QFile::encodeName(QDir::tempPath()) + "/pravel-cli-" + QByteArray::number(::getuid());
        if (::mkdir(pasta.constData(), 0700) == 0 || errno == EEXIST)
            qputenv("XDG_RUNTIME_DIR", pasta);
    }
    std::unique_ptr<QCoreApplication> aplicacao = precisaFontes ? std::make_unique<QGuiApplication>(argc, argv)
                                                                : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *aplicacao;
    QCoreApplication::setApplicationName(QStringLiteral("pravel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PRAVEL_VERSAO));
    // Qt's own texts of the help ("Usage:", "Options:") in Portuguese, as the windows have them.
    QTranslator textosDoQt;
    if (textosDoQt.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&textosDoQt);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Pravel na linha de comando: verificar e importar arquivos de texto, enviar (assinados ou não) e receber arquivos do DARVO, "
        "gravar a listagem de uma exigibilidade em PDF, auditar a ordem cronológica dos pagamentos e gerar a "
        "publicação mensal.\n\n"
        "enviar --certificado: assina PrvEnvio.ZAR com o certificado digital do órgão e grava PrvEnvio.ZAR.p7s ao "
        "lado; a senha do certificado vem da variável PRAVEL_SENHA_CERTIFICADO ou é pedida no terminal.\n"
        "orgao assinante: registra (--cnpj), retira (--remover) ou mostra o CNPJ que assina os arquivos de um órgão "
        "no DARVO.\n"
        "panorama: para cada órgão do banco, as exigibilidades, os documentos, o valor pago e os pagamentos fora da "
        "ordem cronológica sem justificativa publicada antes, no semestre; em HTML, com um gráfico de barras.\n"
        "receber --lote: recebe de uma vez os arquivos listados num CSV (arquivo;codigo;nome;substituir, os caminhos "
        "relativos à pasta do CSV), cada um na sua transação; --paralelo N recebe N de cada vez no PostgreSQL.\n"
        "banco criar|migrar: cria ou atualiza as tabelas do Pravel num banco PostgreSQL; banco copiar --de PRV.MDB "
        "copia para ele, numa só transação, os dados de um PRV.MDB.\n"
        "auditoria: sai com 0 quando nenhum pagamento foi feito fora da ordem cronológica sem justificativa "
        "publicada antes do pagamento, e com 1 quando algum foi.\n"
        "Exemplo: pravel-cli publicacao --mes 2026-03 --orgao 7 --formato html > pagamentos-2026-03.html"));
    p.addHelpOption();
    p.addVersionOption();
    p.addPositionalArgument(QStringLiteral("comando"), QStringLiteral("verificar, importar, enviar, receber, listagem, auditoria, publicacao, panorama, orgao assinante, banco criar|migrar|copiar ou conferir (lista os valores do banco a revisar: os incomuns e os guardados à parte)"));
    p.addPositionalArgument(QStringLiteral("arquivo"),
                            QStringLiteral("o arquivo de texto (.Txt) ou, em receber, o arquivo PrvEnvio.ZAR"));
    const QCommandLineOption todos(QStringLiteral("todos"), QStringLiteral("lista todas as linhas com erro"));
    const QCommandLineOption formato(QStringLiteral("formato"), QStringLiteral("texto ou csv (verificar --todos, auditoria); csv ou html (publicacao, panorama)"),
                                     QStringLiteral("formato"), QStringLiteral("texto"));
    const QCommandLineOption exigibilidade(QStringLiteral("exigibilidade"),
                                           QStringLiteral("enviar, listagem, auditoria: número da exigibilidade (enviar e auditoria: pode repetir)"),
                                           QStringLiteral("N"));
    const QCommandLineOption orgao(QStringLiteral("orgao"), QStringLiteral("enviar, listagem, auditoria, publicacao: código do órgão"),
                                   QStringLiteral("C"));
    const QCommandLineOption pasta(QStringLiteral("pasta"), QStringLiteral("enviar: pasta onde gravar PrvEnvio.ZAR"),
                                   QStringLiteral("PASTA"));
    const QCommandLineOption codigo(QStringLiteral("codigo"), QStringLiteral("receber, orgao assinante: código do órgão no DARVO"),
                                    QStringLiteral("C"));
    const QCommandLineOption nome(QStringLiteral("nome"),
                                  QStringLiteral("receber: nome do órgão (padrão: o nome do arquivo)"),
                                  QStringLiteral("NOME"));
    const QCommandLineOption substituir(QStringLiteral("substituir"),
                                        QStringLiteral("receber: substituir exigibilidades já recebidas (sim|nao)"),
                                        QStringLiteral("sim|nao"), QStringLiteral("nao"));
    const QCommandLineOption recibo(QStringLiteral("recibo"), QStringLiteral("receber: grava o recibo neste PDF"),
                                    QStringLiteral("SAIDA.pdf"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("listagem: grava a listagem neste PDF"),
                                 QStringLiteral("SAIDA.pdf"));
    const QCommandLineOption mes(QStringLiteral("mes"), QStringLiteral("publicacao: o mês dos pagamentos"),
                                 QStringLiteral("AAAA-MM"));
    const QCommandLineOption certificado(QStringLiteral("certificado"),
                                         QStringLiteral("enviar: assina o arquivo com este certificado digital (.pfx)"),
                                         QStringLiteral("ARQUIVO.pfx"));
    const QCommandLineOption cnpj(QStringLiteral("cnpj"),
                                  QStringLiteral("orgao assinante: o CNPJ que assina os arquivos do órgão"),
                                  QStringLiteral("N"));
    const QCommandLineOption remover(QStringLiteral("remover"),
                                     QStringLiteral("orgao assinante: retira o CNPJ registrado"));
    const QCommandLineOption conexao(QStringLiteral("conexao"),
                                     QStringLiteral("banco: conexão do PostgreSQL (padrão: Conexao em Pravel.ini)"),
                                     QStringLiteral("CONEXAO"));
    const QCommandLineOption de(QStringLiteral("de"), QStringLiteral("banco copiar: o PRV.MDB a copiar"),
                                QStringLiteral("PRV.MDB"));
    const QCommandLineOption lote(QStringLiteral("lote"),
                                  QStringLiteral("receber: recebe os arquivos listados neste CSV (arquivo;codigo;nome;substituir)"),
                                  QStringLiteral("LOTE.csv"));
    const QCommandLineOption relatorio(QStringLiteral("relatorio"),
                                       QStringLiteral("receber --lote: grava o relatório (uma linha por arquivo) neste CSV"),
                                       QStringLiteral("SAIDA.csv"));
    const QCommandLineOption recibos(QStringLiteral("recibos"),
                                     QStringLiteral("receber --lote: grava o recibo de cada arquivo em PDF nesta pasta"),
                                     QStringLiteral("PASTA"));
    const QCommandLineOption paralelo(QStringLiteral("paralelo"),
                                      QStringLiteral("receber --lote: arquivos recebidos ao mesmo tempo (PostgreSQL)"),
                                      QStringLiteral("N"));
    const QCommandLineOption semestre(QStringLiteral("semestre"), QStringLiteral("panorama: o semestre (1 ou 2)"),
                                      QStringLiteral("1|2"));
    const QCommandLineOption exercicio(QStringLiteral("exercicio"), QStringLiteral("panorama: o exercício"),
                                       QStringLiteral("AAAA"));
    p.addOptions({todos, formato, exigibilidade, orgao, pasta, codigo, nome, substituir, recibo, pdf, mes,
                  certificado, cnpj, remover, conexao, de, lote, relatorio, recibos, paralelo, semestre, exercicio});
    if (!p.parse(app.arguments())) {
        erros() << p.errorText() << '\n';
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        saida() << p.helpText();
        return 0;
    }
    if (p.isSet(QStringLiteral("version"))) {
        saida() << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    // Installed by the package: the user's data folder is made on the first start.
    try {
        const QStringList feitos = store::preparaPastaDoUsuario();
        if (!feitos.isEmpty())
            erros() << store::mensagemDaPastaDoUsuario(feitos) << '\n' << Qt::flush;
    } catch (const store::ErroBanco &e) {
        erros() << e.texto() << '\n';
        return 2;
    }
    const QStringList args = p.positionalArguments();
    const QString f = p.value(formato);
    const QString comando = args.value(0);
    try {
        if (comando == QLatin1String("enviar") && args.size() == 1 && p.isSet(exigibilidade) && p.isSet(pasta))
            return enviar(p.values(exigibilidade), p.value(orgao), p.value(pasta), p.value(certificado));
        if (comando == QLatin1String("banco") && args.size() == 2
            && (((args[1] == QLatin1String("criar") || args[1] == QLatin1String("migrar")) && !p.isSet(de))
                || (args[1] == QLatin1String("copiar") && p.isSet(de))))
            return banco(args[1], p.value(conexao), p.value(de));
        if (comando == QLatin1String("orgao") && args.size() == 2 && args[1] == QLatin1String("assinante")
            && p.isSet(codigo) && !(p.isSet(cnpj) && p.isSet(remover)))
            return assinante(p.value(codigo), p.value(cnpj), p.isSet(remover), p.isSet(cnpj));
        if (comando == QLatin1String("listagem") && args.size() == 1 && p.values(exigibilidade).size() == 1
            && p.isSet(pdf))
            return listar(p.value(exigibilidade), p.value(orgao), p.value(pdf));
        if (comando == QLatin1String("auditoria") && args.size() == 1
            && (f == QLatin1String("texto") || f == QLatin1String("csv")))
            return auditar(p.values(exigibilidade), p.value(orgao), f);
        if (comando == QLatin1String("publicacao") && args.size() == 1 && p.isSet(mes) && p.isSet(formato)
            && (f == QLatin1String("csv") || f == QLatin1String("html")))
            return publicar(p.value(mes), p.value(orgao), f);
        if (comando == QLatin1String("panorama") && args.size() == 1 && p.isSet(semestre) && p.isSet(exercicio)
            && p.isSet(formato) && (f == QLatin1String("csv") || f == QLatin1String("html")))
            return panoramaDoSemestre(p.value(semestre), p.value(exercicio), f);
        if (comando == QLatin1String("conferir") && args.size() == 1)
            return conferir();
        if (comando == QLatin1String("receber") && args.size() == 1 && p.isSet(lote) && !p.isSet(codigo)
            && !p.isSet(recibo))
            return receberLote(p.value(lote), p.value(relatorio), p.value(recibos), p.value(paralelo));
        const QString sub = p.value(substituir);
        if (comando == QLatin1String("receber") && args.size() == 2 && p.isSet(codigo)
            && (sub == QLatin1String("sim") || sub == QLatin1String("nao")))
            return receber(args[1], p.value(codigo), p.value(nome), sub == QLatin1String("sim"), p.value(recibo));
        if (args.size() != 2 || (f != QLatin1String("texto") && f != QLatin1String("csv"))) {
            erros() << p.helpText();
            return 2;
        }
        if (args[0] == QLatin1String("verificar"))
            return verificarEContar(args[1], p.isSet(todos), f);
        if (args[0] == QLatin1String("importar"))
            return importar(args[1]);
    } catch (const store::ErroBanco &e) {
        erros() << e.numero() << " - " << e.texto() << '\n';
        return 2;
    }
    erros() << p.helpText();
    return 2;
}
