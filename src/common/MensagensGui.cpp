// The windowed form of the message service: QMessageBox and QInputDialog with Portuguese
// buttons.
#include "Janelas.h"
#include "Mensagens.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace msg {

namespace {

// Maps a default answer to its standard button; Ok, and any value not listed, gives Ok.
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

Resposta ServicoGui::mostra(const Mensagem &m)
{
    // Lives on the stack and is parented to the active window, so it is modal over that window and
    // destroyed when this method returns.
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
    // With no Cancel button Escape would have no clear target, so here it answers Não.
    if (m.botoes == Botoes::SimNao)
        caixa.setEscapeButton(QMessageBox::No);
    switch (caixa.exec()) {
    case QMessageBox::Yes:
        return Resposta::Sim;
    case QMessageBox::No:
        return Resposta::Nao;
    case QMessageBox::Cancel:
        return Resposta::Cancelar;
    // Ok, and any other code exec() returns.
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
    if (e.senha)
        caixa.setTextEchoMode(QLineEdit::Password);
    caixa.setOkButtonText(QStringLiteral("OK"));
    caixa.setCancelButtonText(QStringLiteral("Cancelar"));
    // Wide enough for the title bar to show the whole title beside its buttons.
    alargaParaOTitulo(&caixa);
    // Cancel, Escape or closing the box all give nullopt. An accepted empty text is still returned
    // as a text, not treated as a cancel.
    if (caixa.exec() != QDialog::Accepted)
        return std::nullopt;
    return caixa.textValue();
}

} // namespace msg
