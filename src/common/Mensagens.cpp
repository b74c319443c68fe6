/*
 * Routes every message box and input box through one replaceable Servico. A service set for the
 * calling thread by ServicoDaThread comes first; otherwise the installed one is used, created on
 * first use as the command-line form. MsgBox, InputBox and PedeSenha resolve the title and the
 * default before handing them on. The command-line form prints and answers with the default; the
 * test form records each call and answers from its queues.
 */
#include "Mensagens.h"

#include <QDir>
#include <QStringList>
#include <QTextStream>

namespace msg {

namespace {

std::unique_ptr<Servico> &atual()
{
    static std::unique_ptr<Servico> s;
    // The windowed program installs its boxes at start; until then, and in the command line,
    // messages go to standard error.
    if (!s)
        s = std::make_unique<ServicoLinhaComando>();
    return s;
}

// Not owned: it points at the service of the innermost ServicoDaThread. Each of those restores the
// one before it, so nested scopes unwind in order.
thread_local Servico *daThread = nullptr;

} // namespace

QString unidadeComSeparador(const QString &unidade)
{
    QString u = QDir::toNativeSeparators(unidade);
    // For example, "E:" becomes "E:\" on Windows; an empty text gives the separator alone.
    if (!u.endsWith(QDir::separator()))
        u += QDir::separator();
    return u;
}

QString mensagemDeArquivo(int numero, const QString &unidade)
{
    // Only the first group uses unidade, placed directly before the text, which is why callers
    // pass it with its separator.
    switch (numero) {
    case 52:
    case 68:
    case 71:
        return unidade + QStringLiteral("não está acessível.\nO dispositivo não está pronto");
    case 53:
    case 54:
    case 55:
    case 58:
        return QStringLiteral("Um arquivo não foi encontrado.");
    case 57:
        return QStringLiteral("Erro de Leitura/Gravação.");
    case 75:
    case 76:
        return QStringLiteral("Caminho não encontrado ou sem acesso.");
    case 3024:
    case 3045:
    case 3049:
        return QStringLiteral("Banco de dados não reconhecido.");
    default:
        return {};
    }
}

void instalaServico(std::unique_ptr<Servico> s)
{
    atual() = std::move(s);
}

Servico &servico()
{
    return daThread ? *daThread : *atual();
}

ServicoDaThread::ServicoDaThread(Servico &servico) : anterior_(daThread)
{
    daThread = &servico;
}

ServicoDaThread::~ServicoDaThread()
{
    daThread = anterior_;
}

Resposta MsgBox(const QString &texto, Botoes botoes, Icone icone, const QString &titulo, Resposta padrao)
{
    // An Ok-only box always defaults to Ok. With Sim/Não buttons the parameter's own default Ok
    // becomes Sim, so MsgBox(t, Botoes::SimNao) defaults to Sim.
    if (botoes == Botoes::Ok)
        padrao = Resposta::Ok;
    else if (padrao == Resposta::Ok)
        padrao = Resposta::Sim;
    return servico().mostra({texto, botoes, icone, titulo.isEmpty() ? tituloPadrao() : titulo, padrao});
}

std::optional<QString> InputBox(const QString &texto, const QString &titulo, const QString &padrao)
{
    return servico().pergunta({texto, titulo.isEmpty() ? tituloPadrao() : titulo, padrao});
}

std::optional<QString> PedeSenha(const QString &texto, const QString &titulo)
{
    return servico().pergunta({texto, titulo.isEmpty() ? tituloPadrao() : titulo, QString(), true});
}

// ---------------------------------------------------------------- command line

Resposta ServicoLinhaComando::mostra(const Mensagem &m)
{
    QTextStream(stderr) << m.titulo << ": " << m.texto << "\n";
    // No input is read: the default button is the answer, so runs without a user carry on.
    return m.padrao;
}

std::optional<QString> ServicoLinhaComando::pergunta(const Entrada &e)
{
    QTextStream(stderr) << e.titulo << ": " << e.texto << "\n";
    return e.padrao;
}

// ---------------------------------------------------------------- tests

Resposta ServicoTeste::mostra(const Mensagem &m)
{
    // Recorded before aoMostrar runs, so the hook already finds the message in mostradas.
    mostradas.push_back(m);
    if (aoMostrar)
        aoMostrar(m);
    if (respostas.empty())
        return m.padrao;
    const Resposta r = respostas.front();
    respostas.pop_front();
    return r;
}

std::optional<QString> ServicoTeste::pergunta(const Entrada &e)
{
    perguntadas.push_back(e);
    // A queued nullopt answers the question as a cancel.
    if (textos.empty())
        return e.padrao;
    auto t = textos.front();
    textos.pop_front();
    return t;
}

QStringList ServicoTeste::textosMostrados() const
{
    QStringList l;
    for (const auto &m : mostradas)
        l << m.texto;
    return l;
}

ServicoTesteInstalado::ServicoTesteInstalado()
{
    auto s = std::make_unique<ServicoTeste>();
    servico_ = s.get();
    instalaServico(std::move(s));
}

ServicoTesteInstalado::~ServicoTesteInstalado()
{
    // The next call to servico() then recreates the command-line form.
    instalaServico(nullptr);
}

} // namespace msg
