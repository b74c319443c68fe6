/*
 * Runs the "Panorama do semestre" command. It asks for a semester until one parses or the user
 * cancels, then asks where to save the page. It reads the semester from the database behind a
 * progress window whose Cancel stops the reading. The page is streamed piece by piece into a file
 * output that is committed only after the last piece. Any database or file error ends in one error
 * box instead of the closing message.
 */
#include "PanoramaDoSemestre.h"

#include "PublicacaoMensal.h"

#include "audit/Panorama.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/Portugues.h"
#include "store/Arquivos.h"
#include "store/Erros.h"

#include <QDate>
#include <QDir>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>

namespace panorama {

std::optional<std::pair<int, int>> semestreDigitado(const QString &texto)
{
    // Semester 1 or 2, a slash, then a four-digit year, with blanks allowed around each part: " 2
    // / 2025 " gives (2, 2025), while "3/2025" or a year below 1901 gives nothing. The pair is
    // (semester, year).
    static const QRegularExpression forma(QStringLiteral("^\\s*([12])\\s*/\\s*(\\d{4})\\s*$"));
    const auto m = forma.match(texto);
    if (!m.hasMatch() || m.captured(2).toInt() < 1901)
        return std::nullopt;
    return std::make_pair(m.captured(1).toInt(), m.captured(2).toInt());
}

void panoramaDoSemestre(QWidget *dono)
{
    const QString titulo = QStringLiteral("Panorama do semestre");
    // The semester that ended last: the one a court is receiving.
    const QDate hoje = QDate::currentDate();
    // Through June the default is the second semester of the previous year; from July on it is the
    // first semester of the current one.
    const QString anterior = hoje.month() <= 6 ? QStringLiteral("2/%1").arg(hoje.year() - 1)
                                               : QStringLiteral("1/%1").arg(hoje.year());
    std::optional<std::pair<int, int>> escolhido;
    // Repeats until the text parses; a cancelled input box leaves the command without writing
    // anything.
    while (!escolhido) {
        const auto texto = msg::InputBox(QStringLiteral("Semestre e exercício (s/aaaa):"), titulo, anterior);
        if (!texto)
            return;
        escolhido = semestreDigitado(*texto);
        if (!escolhido)
            msg::MsgBox(QStringLiteral("Semestre informado incorretamente. Use s/aaaa, por exemplo %1.").arg(anterior),
                        msg::Botoes::Ok, msg::Icone::Critico, titulo);
    }
    const auto [semestre, exercicio] = *escolhido;
    const QString sugerido = QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
                                 .filePath(QStringLiteral("panorama-%1-%2.html").arg(exercicio).arg(semestre));
    const QString caminho = portugues::paginaParaSalvar(dono, titulo, sugerido);
    if (caminho.isEmpty())
        return;
    try {
        publicacao::exigePaginaGravavel(caminho);
        auto &banco = Module1::banco();
        auto progresso = janelaDeProgresso(titulo, QStringLiteral("Lendo as exigibilidades do semestre..."), 0, dono);
        // The callback resizes the bar on each report and returns false once Cancel has been
        // pressed; an interrupted reading writes no file.
        const Semestre s = le(banco, semestre, exercicio, [&](qint64 feitas, qint64 total) {
            progresso->setMaximum(int(total));
            progresso->setValue(int(feitas));
            return !progresso->wasCanceled();
        });
        if (s.interrompido)
            return;
        progresso->setLabelText(QStringLiteral("Gravando a página..."));
        try {
            store::SaidaDeArquivo arquivo(caminho);
            QIODevice *d = arquivo.dispositivo();
            comoHtml(banco, s, [&](const QString &pedaco) { d->write(pedaco.toUtf8()); });
            // The progress window is closed before confirma, so that only the commit remains after
            // the last piece has been written.
            progresso.reset();
            arquivo.confirma();
        } catch (const store::ErroDeArquivo &e) {
            // The file's error number is kept and the path is shown with the system's separators,
            // so that the single handler below reports both kinds of failure.
            throw store::ErroBanco(e.numero(), QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                                   .arg(QDir::toNativeSeparators(caminho), e.causa()));
        }
    } catch (const store::ErroBanco &e) {
        msg::MsgBox(e.texto(), msg::Botoes::Ok, msg::Icone::Critico, titulo);
        return;
    }
    msg::MsgBox(QStringLiteral("%1 gravado em %2.").arg(panorama::titulo({semestre, exercicio, {}, {}, false}),
                                                      QDir::toNativeSeparators(caminho)),
                msg::Botoes::Ok, msg::Icone::Informacao, titulo);
}

} // namespace panorama
