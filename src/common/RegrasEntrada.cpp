/*
 * Binds the windowless rules of Regras.h to a QLineEdit. Each leave check asks those rules, then
 * either rewrites the field or shows a msg::MsgBox and hands the focus back through devolveFoco,
 * so a wrong value keeps the user in the field. TeclaData and SelecionaTexto only reshape the
 * field's text and selection.
 */
#include "RegrasEntrada.h"

#include "regras/Regras.h"

#include "Mensagens.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {
const QString MsgInvalido = QStringLiteral(" Número de inscrição no CNPJ/CPF inválido!");
} // namespace





// Length is counted after trimming: 11 characters take the CPF branch, 12 or more the CNPJ branch,
// so "12.345.678/0001-90" (18 characters) is read as a CNPJ from its digits.
bool ValidaCnpjCpf(QLineEdit *campo)
{
    const QString texto = campo->text();
    // Exact match before any trimming; the special value leaves the field and its "tag" untouched.
    if (texto == QLatin1String("99999999999999"))
        return true;
    const int n = int(texto.trimmed().size());
    if (n <= 10) {
        msg::MsgBox(MensagemDigitosCnpjCpf);
        devolveFoco(campo);
        return false;
    }
    if (n == 11) {
        const QString cpf = texto.trimmed();
        if (cpfValido(cpf)) {
            campo->setProperty("tag", texto);
            campo->setText(formaCpf(cpf));
            return true;
        }
    } else {
        const QString digitos = ExtraiDigitos(texto);
        // The digits are written before the check, so a refused CNPJ leaves the field holding only
        // its digits.
        campo->setText(digitos);
        if (cnpjValido(digitos)) {
            campo->setProperty("tag", digitos);
            campo->setText(formaCnpj(digitos));
            return true;
        }
    }
    msg::MsgBox(MsgInvalido, msg::Botoes::Ok, msg::Icone::Critico);
    devolveFoco(campo);
    return false;
}




void TeclaData(int tecla, QLineEdit *campo)
{
    if (tecla == 8)
        return;
    const int n = int(campo->text().trimmed().size());
    // After "12" or "12/05" a slash is appended and the cursor moved past it, so the key being
    // typed lands after the slash.
    if (n == 2 || n == 5) {
        campo->setText(campo->text() + QLatin1Char('/'));
        campo->setCursorPosition(int(campo->text().size()));
    }
}



bool ValidaData(QLineEdit *campo)
{
    const QString problema = problemaDaData(campo->text());
    if (problema.isEmpty())
        return true;
    msg::MsgBox(problema, msg::Botoes::Ok, msg::Icone::Exclamacao);
    devolveFoco(campo);
    return false;
}

bool DataInvalida(const QString &data, const QString &mensagem)
{
    if (dataDeTexto(data).isValid())
        return false;
    msg::MsgBox(mensagem, msg::Botoes::Ok, msg::Icone::Informacao, QStringLiteral("Aviso"));
    return true;
}

void SelecionaTexto(QLineEdit *campo)
{
    campo->setCursorPosition(0);
    campo->setSelection(0, int(campo->text().size()));
}


void devolveFoco(QWidget *campo)
{
    campo->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> p(campo);
    // The focus is set now and again on the next event-loop pass, which a focus change still under
    // way would otherwise override; the QPointer skips the second call for a widget destroyed by
    // then.
    QTimer::singleShot(0, campo, [p] {
        if (p && p->isEnabled() && p->isVisible())
            p->setFocus(Qt::OtherFocusReason);
    });
}

QString FormataCnpjCpf(const QString &texto)
{
    bool digitosErrados = false;
    const QString forma = formaCnpjCpf(texto, &digitosErrados);
    if (digitosErrados)
        msg::MsgBox(MensagemDigitosCnpjCpf);
    return forma;
}
