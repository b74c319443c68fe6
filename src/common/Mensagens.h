#pragma once
// The one service through which every message box and input box is shown. The GUI form
// uses QMessageBox/QInputDialog; the test form records every call and answers from a queue;
// the command-line form writes to standard error.
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace msg {

enum class Botoes { Ok, SimNao, SimNaoCancelar };
enum class Icone { Nenhum, Critico, Pergunta, Exclamacao, Informacao };
enum class Resposta { Ok, Sim, Nao, Cancelar };

struct Mensagem {
    QString texto;
    Botoes botoes = Botoes::Ok;
    Icone icone = Icone::Nenhum;
    QString titulo;   // already resolved: "Pravel" when the caller gave none
    Resposta padrao = Resposta::Ok;
};

struct Entrada {
    QString texto;
    QString titulo;
    QString padrao;
    bool senha = false;   // typed without being shown (a password field)
};

class Servico {
public:
    virtual ~Servico() = default;
    virtual Resposta mostra(const Mensagem &m) = 0;
    // nullopt when the user cancels
    virtual std::optional<QString> pergunta(const Entrada &e) = 0;
};

// The message the file-copying windows (backup, send, reception) share for a failure of a
// file operation, by error number: a drive not ready (`unidade` names it, with its
// separator), a file or path not found, an I/O error, a database not recognised. Empty for the
// numbers each window words in its own way (a full or write-protected disk, others).
QString mensagemDeArquivo(int numero, const QString &unidade);
// A drive as a message names it, ending with its separator.
QString unidadeComSeparador(const QString &unidade);

// Default title of every box that has none of its own.
inline QString tituloPadrao() { return QStringLiteral("Pravel"); }

Resposta MsgBox(const QString &texto, Botoes botoes = Botoes::Ok, Icone icone = Icone::Nenhum,
                const QString &titulo = QString(), Resposta padrao = Resposta::Ok);
std::optional<QString> InputBox(const QString &texto, const QString &titulo = QString(),
                                const QString &padrao = QString());
// An input box whose text is not shown as typed; nothing is offered as the default.
std::optional<QString> PedeSenha(const QString &texto, const QString &titulo = QString());

void instalaServico(std::unique_ptr<Servico> servico);
// The calling thread's service, or else the installed one.
Servico &servico();

// While it lives, the calling thread's messages and questions go to `servico` (a worker that
// receives files beside others, each answering for its own file); other threads are untouched.
class ServicoDaThread {
public:
    explicit ServicoDaThread(Servico &servico);
    ~ServicoDaThread();
    ServicoDaThread(const ServicoDaThread &) = delete;
    ServicoDaThread &operator=(const ServicoDaThread &) = delete;

private:
    Servico *anterior_;
};

class ServicoGui : public Servico {
public:
    Resposta mostra(const Mensagem &m) override;
    std::optional<QString> pergunta(const Entrada &e) override;
};

class ServicoLinhaComando : public Servico {
public:
    Resposta mostra(const Mensagem &m) override;
    std::optional<QString> pergunta(const Entrada &e) override;
};

// Records what was shown; answers from the queues, or with the default button (and the
// default text) when a queue is empty.
class ServicoTeste : public Servico {
public:
    Resposta mostra(const Mensagem &m) override;
    std::optional<QString> pergunta(const Entrada &e) override;

    std::vector<Mensagem> mostradas;
    std::vector<Entrada> perguntadas;
    std::deque<Resposta> respostas;
    std::deque<std::optional<QString>> textos;
    // Runs when a message is shown, before it is answered: what a user does meanwhile.
    std::function<void(const Mensagem &)> aoMostrar;

    QStringList textosMostrados() const;
    void limpa() { mostradas.clear(); perguntadas.clear(); }
};

// Installs a ServicoTeste for the lifetime of the object and gives access to it.
class ServicoTesteInstalado {
public:
    ServicoTesteInstalado();
    ~ServicoTesteInstalado();
    ServicoTeste *operator->() { return servico_; }
    ServicoTeste &operator*() { return *servico_; }

private:
    ServicoTeste *servico_;
};

} // namespace msg
