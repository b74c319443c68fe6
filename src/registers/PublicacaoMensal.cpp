/*
 * Runs the "Publicação mensal" command and the pieces it shares. A month parser accepts two
 * spellings, and the path check fails with a message naming the file. gravaHtml builds the body's
 * whole page for the month in memory and writes it through a file output committed only after the
 * write. publicacaoMensal asks for the month until it parses, suggests a file in the home folder,
 * calls gravaHtml for the current body and then reports either the error or where the page went.
 */
#include "PublicacaoMensal.h"

#include "audit/Publicacao.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/Portugues.h"
#include "store/Arquivos.h"
#include "store/Erros.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace publicacao {

std::optional<std::pair<int, int>> mesDigitado(const QString &texto)
{
    // Accepts "M/YYYY", "MM/YYYY" or ISO "YYYY-MM", and every form gives (year, month): "3/2024"
    // and "2024-03" both give (2024, 3), while "2024-13" fails the range check below.
    static const QRegularExpression brasileiro(QStringLiteral("^\\s*(\\d{1,2})/(\\d{4})\\s*$"));
    static const QRegularExpression iso(QStringLiteral("^\\s*(\\d{4})-(\\d{2})\\s*$"));
    int ano = 0, mes = 0;
    if (const auto m = brasileiro.match(texto); m.hasMatch()) {
        mes = m.captured(1).toInt();
        ano = m.captured(2).toInt();
    } else if (const auto m = iso.match(texto); m.hasMatch()) {
        ano = m.captured(1).toInt();
        mes = m.captured(2).toInt();
    } else {
        return std::nullopt;
    }
    if (mes < 1 || mes > 12 || ano < 1901)
        return std::nullopt;
    return std::make_pair(ano, mes);
}

void exigePaginaGravavel(const QString &caminho)
{
    try {
        store::exigeSaidaComum(caminho);
    } catch (const store::ErroBanco &e) {
        // The store's error number is kept; only the text is replaced by one naming the path with
        // the system's separators.
        throw store::ErroBanco(e.numero(), QStringLiteral("Não foi possível gravar o arquivo %1: o nome é de uma pasta, "
                                                          "de um link, de um arquivo somente para leitura ou de outra "
                                                          "coisa que não um arquivo comum.")
                                               .arg(QDir::toNativeSeparators(caminho)));
    }
}

void gravaHtml(qint64 codigoOrgao, int ano, int mes, const QString &caminho)
{
    // Checked before the database is read, so that a path that cannot be written fails without the
    // cost of building the page.
    exigePaginaGravavel(caminho);
    const QByteArray pagina = comoHtml(le(Module1::banco(), codigoOrgao, ano, mes)).toUtf8();
    try {
        store::SaidaDeArquivo arquivo(caminho);
        arquivo.grava(pagina);
        arquivo.confirma();
    } catch (const store::ErroDeArquivo &e) {
        throw store::ErroBanco(e.numero(), QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                               .arg(QDir::toNativeSeparators(caminho), e.causa()));
    }
}

void publicacaoMensal(QWidget *dono)
{
    // addMonths carries January back to December of the year before, so the default is always a
    // whole previous month.
    const QDate anterior = QDate::currentDate().addMonths(-1);
    const QString titulo = QStringLiteral("Publicação mensal");
    std::optional<std::pair<int, int>> mes;
    while (!mes) {
        const auto texto = msg::InputBox(QStringLiteral("Mês dos pagamentos (mm/aaaa):"), titulo,
                                         anterior.toString(QStringLiteral("MM/yyyy")));
        if (!texto)
            return;
        mes = mesDigitado(*texto);
        if (!mes)
            msg::MsgBox(QStringLiteral("Mês informado incorretamente. Use mm/aaaa, por exemplo %1.")
                            .arg(anterior.toString(QStringLiteral("MM/yyyy"))),
                        msg::Botoes::Ok, msg::Icone::Critico, titulo);
    }
    const auto [ano, numero] = *mes;
    const QString sugerido = QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
                                 .filePath(QStringLiteral("pagamentos-%1-%2.html").arg(ano).arg(numero, 2, 10, QLatin1Char('0')));
    const QString caminho = portugues::paginaParaSalvar(dono, titulo, sugerido);
    if (caminho.isEmpty())
        return;
    try {
        gravaHtml(Module1::OrgaoCorrente.CodigoOrgao.toLongLong(), ano, numero, caminho);
    } catch (const store::ErroBanco &e) {
        msg::MsgBox(e.texto(), msg::Botoes::Ok, msg::Icone::Critico, titulo);
        return;
    }
    msg::MsgBox(QStringLiteral("Publicação de %1 gravada em %2.").arg(nomeDoMes(ano, numero), QDir::toNativeSeparators(caminho)),
                msg::Botoes::Ok, msg::Icone::Informacao, titulo);
}

} // namespace publicacao
