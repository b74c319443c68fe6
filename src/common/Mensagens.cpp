#include "Mensagens.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTextStream>

namespace msg {

namespace {

std::unique_ptr<Servico> &atual()
{
    static std::unique_ptr<Servico> s;
    if (!s) {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            s = std::make_unique<ServicoGui>();
        else
            s = std::make_unique<ServicoLinhaComando>();
    }
    return s;
}

QMessageBox::StandardButton botaoQt(Resposta r)
{
    switch (r) {
    case Resposta::Sim:
        return QMessageBox::Yes;
    case Resposta::Nao:
        return QMessageBox::No;
    case Resposta::Cancelar:
        return QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

} // namespace

void instalaServico(std::unique_ptr<Servico> s)
{
    atual() = std::move(s);
}

Servico &servico()
{
    return *atual();
}

Resposta MsgBox(const QString &texto, Botoes botoes, Icone icone, const QString &titulo, Resposta padrao)
{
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

// ---------------------------------------------------------------- GUI

Resposta ServicoGui::mostra(const Mensagem &m)
{
    QMessageBox caixa(QApplication::activeWindow());
    caixa.setWindowTitle(m.titulo);
    caixa.setText(m.texto);
    switch (m.icone) {
    case Icone::Critico:
        caixa.setIcon(QMessageBox::Critical);
        break;
    case Icone::Pergunta:
        caixa.setIcon(QMessageBox::Question);
        break;
    case Icone::Exclamacao:
        caixa.setIcon(QMessageBox::Warning);
        break;
    case Icone::Informacao:
        caixa.setIcon(QMessageBox::Information);
        break;
    case Icone::Nenhum:
        caixa.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct Botao {
        QMessageBox::StandardButton qt;
        const char *texto;
    };
    std::vector<Botao> botoes;
    switch (m.botoes) {
    case Botoes::Ok:
        botoes = {{QMessageBox::Ok, "OK"}};
        break;
    case Botoes::SimNao:
        botoes = {{QMessageBox::Yes, "&Sim"}, {QMessageBox::No, "&Não"}};
        break;
    case Botoes::SimNaoCancelar:
        botoes = {{QMessageBox::Yes, "&Sim"}, {QMessageBox::No, "&Não"}, {QMessageBox::Cancel, "Cancelar"}};
        break;
    }
    for (const auto &b : botoes)
        caixa.addButton(b.qt)->setText(QString::fromUtf8(b.texto));
    caixa.setDefaultButton(botaoQt(m.padrao));
    if (m.botoes == Botoes::SimNao)
        caixa.setEscapeButton(QMessageBox::No);
    switch (caixa.exec()) {
    case QMessageBox::Yes:
        return Resposta::Sim;
    case QMessageBox::No:
        return Resposta::Nao;
    case QMessageBox::Cancel:
        return Resposta::Cancelar;
    default:
        return Resposta::Ok;
    }
}

std::optional<QString> ServicoGui::pergunta(const Entrada &e)
{
    QInputDialog caixa(QApplication::activeWindow());
    caixa.setWindowTitle(e.titulo);
    caixa.setLabelText(e.texto);
    caixa.setTextValue(e.padrao);
    caixa.setOkButtonText(QStringLiteral("OK"));
    caixa.setCancelButtonText(QStringLiteral("Cancelar"));
    if (caixa.exec() != QDialog::Accepted)
        return std::nullopt;
    return caixa.textValue();
}

// ---------------------------------------------------------------- command line

Resposta ServicoLinhaComando::mostra(const Mensagem &m)
{
    QTextStream(stderr) << m.titulo << ": " << m.texto << "\n";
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
    mostradas.push_back(m);
    if (respostas.empty())
        return m.padrao;
    const Resposta r = respostas.front();
    respostas.pop_front();
    return r;
}

std::optional<QString> ServicoTeste::pergunta(const Entrada &e)
{
    perguntadas.push_back(e);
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
    instalaServico(nullptr);
}

} // namespace msg
