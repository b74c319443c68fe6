/*
 * Prints the delivery receipt piece by piece on an Impressora. cabecalho alone sets the page,
 * font, size and boldness, then prints the heading with the body's name and today's date. The
 * other functions print with whatever settings it left: one linha per exigibilidade or
 * nenhumRecebido, the warnings, the file's fingerprint, and any signer or protocol lines. The date
 * comes from hoje, which reads a clock that tests can replace. imprimeDobrada folds long warning,
 * signature and protocol lines to 95 characters and indents each continuation by two columns.
 */
#include "Recibo.h"

#include "reports/Impressora.h"

#include <cmath>

namespace troca {

namespace {
// The clock is a function-local static, so it is created on first use and shared by every call to
// hoje and defineRelogio.
std::function<QDate()> &relogio()
{
    static std::function<QDate()> r;
    return r;
}
} // namespace

QDate hoje()
{
    // An empty function falls back to the computer's date, whether it is the default or was set by
    // defineRelogio with {}.
    return relogio() ? relogio()() : QDate::currentDate();
}

void defineRelogio(std::function<QDate()> r)
{
    relogio() = std::move(r);
}

// Only the trimmed length counts, so padding spaces do not move the column. For example, "DARVO"
// in 90 columns gives (90 − 5) / 2 = 42.5, which rounds to 42. A text longer than the width gives
// a negative column, which is raised to 1.
int colunaCentrada(const QString &texto, int largura)
{
    // nearbyint rounds a half to the even neighbour under the default rounding mode.
    const int coluna = int(std::nearbyint((double(largura) - double(texto.trimmed().size())) / 2.0));
    return std::max(1, coluna);
}

QString fonteNoRecibo(const QString &fonteRecurso)
{
    // The value is trimmed and upper-cased before the comparison, so " vinculado " prints
    // VINCULADO; any other value, including an empty one, prints NÃO VINCULADO.
    return fonteRecurso.trimmed().toUpper() == QLatin1String("VINCULADO") ? QStringLiteral("VINCULADO")
                                                                          : QStringLiteral("NÃO VINCULADO");
}

namespace recibo {

using impressao::Coluna;

void cabecalho(impressao::Impressora &p, const QString &nomeOrgao)
{
    p.defineOrientacao(impressao::Retrato);
    p.definePropriedade(QStringLiteral("ModoCor"), 1);
    p.definePropriedade(QStringLiteral("Papel"), 4);
    p.defineFonte(QStringLiteral("Courier New"));
    p.defineTamanho(10);
    p.defineNegrito(false);
    const QString darvo = QStringLiteral("DARVO");
    p.imprime({Coluna{1}, QStringLiteral("DI-VELMORA"), Coluna{colunaCentrada(darvo, 90)}, darvo, Coluna{86},
               hoje().toString(QStringLiteral("dd/MM/yyyy"))});
    p.linhaVazia();
    const QString titulo = QStringLiteral("PRAVEL - ORDEM CRONOLÓGICA DE PAGAMENTO");
    p.imprime({Coluna{colunaCentrada(titulo, 95)}, titulo});
    p.linhaVazia();
    const QString recibo = QStringLiteral("Recibo de Entrega da Ordem Cronológica de Pagamento");
    p.imprime({Coluna{colunaCentrada(recibo, 95)}, recibo});
    p.linhaVazia();
    const QString orgao = QStringLiteral("ÓRGÃO/ENTIDADE: ") + nomeOrgao;
    // Bold is switched off right after this line, so only the body's name line is bold.
    p.defineNegrito(true);
    p.imprime({Coluna{colunaCentrada(orgao, 95)}, orgao});
    p.defineNegrito(false);
    p.linhaVazia();
    p.imprime({Coluna{1}, QStringLiteral("Semestre"), Coluna{12}, QStringLiteral("Exercício"), Coluna{38},
               QStringLiteral("Fonte/Recurso"), Coluna{68}, QStringLiteral("N° Contrato/Convênio/CAE")});
    p.imprime({Coluna{1}, QString(137, QLatin1Char('='))});
    p.linhaVazia();
    p.linhaVazia();
}

void linha(impressao::Impressora &p, const QString &semestre, const QString &exercicio, const QString &fonteRecurso,
           const QString &numeroContrato)
{
    p.imprime({Coluna{1}, semestre, Coluna{16}, exercicio, Coluna{38}, fonteNoRecibo(fonteRecurso), Coluna{75},
               numeroContrato});
    p.linhaVazia();
}

void nenhumRecebido(impressao::Impressora &p)
{
    p.imprime({Coluna{1}, QStringLiteral("Nenhum Contrato foi recebido.")});
}

namespace {

// A line of the receipt folded to the page's width, the following lines indented.
void imprimeDobrada(impressao::Impressora &p, const QString &linha)
{
    constexpr int Largura = 95;   // characters of a line of the receipt's page, as its titles are centred
    QString resto = linha;
    bool primeira = true;
    while (!resto.isEmpty()) {
        // Continuation lines start at column 3, so they hold two characters fewer.
        const int largura = primeira ? Largura : Largura - 2;
        int corte = int(resto.size());
        if (corte > largura) {
            // lastIndexOf searches backward from index largura and finds the last space at or
            // before it. For example, a 120-character warning whose last such space is at index 90
            // prints 90 characters; the 29 that remain after trimming go on one indented line.
            // With no space (−1) or only a leading one (0), the cut falls at the width itself and
            // splits a word.
            corte = int(resto.lastIndexOf(QLatin1Char(' '), largura));
            if (corte <= 0)
                corte = largura;
        }
        p.imprime({Coluna{primeira ? 1 : 3}, resto.left(corte).trimmed()});
        // Trimming the rest drops the space at the cut, and it ends the loop when only blanks
        // remain.
        resto = resto.mid(corte).trimmed();
        primeira = false;
    }
}

} // namespace

void avisos(impressao::Impressora &p, const QStringList &avisos)
{
    p.imprime({Coluna{1}, QStringLiteral("Valores recebidos como estavam, a conferir pelo Órgão/Entidade:")});
    for (const QString &aviso : avisos)
        imprimeDobrada(p, aviso);
    p.linhaVazia();
}

void impressaoDigital(impressao::Impressora &p, const QString &sha256)
{
    p.imprime({Coluna{1}, QStringLiteral("SHA-256 do arquivo recebido: ") + sha256});
}

void assinatura(impressao::Impressora &p, const QStringList &linhas)
{
    // A signer's lines are folded and indented exactly as linhas does it.
    recibo::linhas(p, linhas);
}

void linhas(impressao::Impressora &p, const QStringList &linhas)
{
    for (const QString &l : linhas)
        imprimeDobrada(p, l);
}

} // namespace recibo

} // namespace troca
