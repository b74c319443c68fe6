#pragma once
// The delivery receipt the court prints while it receives a send file: a heading with the
// body's name, one line per exigibilidade received, and the fingerprint of the file.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace impressao {
class Impressora;
}

namespace troca {

// Today's date for the receipt; tests set their own clock (an empty function restores the
// computer's date).
QDate hoje();
void defineRelogio(std::function<QDate()> relogio);

// Column where a centred text starts: (largura - length) / 2, halves to the even number,
// never below 1.
int colunaCentrada(const QString &texto, int largura);

// "VINCULADO" when the source of funds is "VINCULADO", otherwise "NÃO VINCULADO".
QString fonteNoRecibo(const QString &fonteRecurso);

namespace recibo {
void cabecalho(impressao::Impressora &p, const QString &nomeOrgao);
void linha(impressao::Impressora &p, const QString &semestre, const QString &exercicio, const QString &fonteRecurso,
           const QString &numeroContrato);
void nenhumRecebido(impressao::Impressora &p);
// The file's odd values, received as they are: a heading, then each "Aviso: …" line, folded to
// the page's width.
void avisos(impressao::Impressora &p, const QStringList &avisos);
// The last line: the SHA-256 of the received file in hexadecimal.
void impressaoDigital(impressao::Impressora &p, const QString &sha256);
// Under it, for a signed file: the signer and the proof (Assinante::linhasDaProva), each line
// folded to the page's width.
void assinatura(impressao::Impressora &p, const QStringList &linhas);
// Lines of the reception's own (the protocol of a file that came over the internet), folded
// the same way.
void linhas(impressao::Impressora &p, const QStringList &linhas);
} // namespace recibo

} // namespace troca
