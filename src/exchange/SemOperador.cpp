/*
 * Runs a reception that no operator watches and reports its outcome as text that a log or another
 * program can read. recebeSemOperador wraps recebe so that database errors and any other
 * std::exception become a refused or unprocessed Desfecho instead of escaping. When the server
 * refuses the connection, it reopens the database through `abre` after pauses that double each
 * time, then retries the whole reception, up to tentativas.novas times. The caller's banco pointer
 * is shared state: each successful reopen replaces it, and it is emptied when the tries run out.
 * linhaDoDesfecho and desfechoEmJson render a result as one line of text or as a JSON object.
 */
#include "SemOperador.h"

#include "store/Banco.h"
#include "store/Erros.h"

#include <thread>

namespace troca {

QString linhaDoDesfecho(const ResultadoRecepcao &r)
{
    const Desfecho &d = r.desfecho;
    QStringList partes;
    switch (d.tipo) {
    case Desfecho::Tipo::Recebido:
        if (!r.avisos.isEmpty())
            partes << QStringLiteral("Recebido com %1 aviso(s): %2").arg(r.avisos.size()).arg(r.avisos.first());
        break;
    case Desfecho::Tipo::NadaNovo:
        partes << d.texto;
        break;
    default:
        partes << (d.texto.isEmpty() ? QStringLiteral("Arquivo não recebido.") : d.texto);
        // detalhe is added only when texto does not already contain it, so the same words are not
        // said twice; desfechoEmJson follows the same rule.
        if (!d.detalhe.isEmpty() && !d.texto.contains(d.detalhe))
            partes << d.detalhe;
        break;
    }
    if (r.recibo.estado == SituacaoDoRecibo::Estado::Falhou)
        partes << QStringLiteral("O recibo não foi gravado: ") + r.recibo.causa;
    // Newlines become spaces and runs of blanks collapse, so the result always fits on a single
    // line.
    return partes.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
}

QJsonObject desfechoEmJson(const Desfecho &d)
{
    // Each array is indexed by its enum's value and must follow that enum's declaration order in
    // Desfecho; adding or moving an enumerator there needs the same change here. Index 0 of razoes
    // and categorias stands for Nenhuma, which is never written.
    static const char *const tipos[] = {"recebido", "nada novo", "recusado", "não processado", "cancelado"};
    static const char *const razoes[] = {"", "mesmo conteudo", "tribunal mais novo", "outro conteudo"};
    static const char *const categorias[] = {"",           "arquivo",    "sem exigibilidades", "sem documentos",
                                             "integridade", "codigo",     "nome",               "assinatura",
                                             "senha",       "falha"};
    QJsonObject o{{QStringLiteral("tipo"), QString::fromUtf8(tipos[int(d.tipo)])}};
    if (d.razao != Desfecho::Razao::Nenhuma)
        o.insert(QStringLiteral("razao"), QString::fromUtf8(razoes[int(d.razao)]));
    if (d.categoria != Desfecho::Categoria::Nenhuma)
        o.insert(QStringLiteral("categoria"), QString::fromUtf8(categorias[int(d.categoria)]));
    if (!d.tabela.isEmpty())
        o.insert(QStringLiteral("tabela"), d.tabela);
    // A linha of 0 means no row, so the key is left out.
    if (d.linha > 0)
        o.insert(QStringLiteral("linha"), d.linha);
    if (!d.campo.isEmpty())
        o.insert(QStringLiteral("campo"), d.campo);
    // A received outcome gets no texto key.
    if (d.tipo != Desfecho::Tipo::Recebido) {
        QString texto = d.texto;
        if (!d.detalhe.isEmpty() && !texto.contains(d.detalhe))
            texto += QLatin1Char(' ') + d.detalhe;
        o.insert(QStringLiteral("texto"), texto.replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    }
    return o;
}

ResultadoRecepcao recebeSemOperador(std::unique_ptr<store::Banco> &banco,
                                    const std::function<std::unique_ptr<store::Banco>()> &abre,
                                    const std::function<EnvioDeFora()> &arquivo, impressao::Impressora &impressora,
                                    Decisoes &decisoes, const Acompanhamento &acompanhamento,
                                    const TentativasSemOperador &tentativas)
{
    // Each try calls arquivo() again to get its own EnvioDeFora. It dereferences banco, which must
    // hold a database when this function is called.
    auto umaVez = [&] {
        ResultadoRecepcao r;
        try {
            return recebe(*banco, arquivo(), impressora, decisoes, acompanhamento);
        } catch (const store::ErroBanco &e) {
            // The file could not be opened again, or the connection failed outside the reception.
            r.desfecho.numero = e.numero();
            r.desfecho.texto = e.texto();
            r.desfecho.categoria = Desfecho::Categoria::Falha;
            // Only a refused connection or a database in use count as passing failures; any other
            // database error refuses the file.
            r.desfecho.tipo = e.numero() == store::erro::ConexaoRecusada || e.numero() == store::erro::BancoEmUso
                                  ? Desfecho::Tipo::NaoProcessado
                                  : Desfecho::Tipo::Recusado;
        } catch (const std::exception &e) {
            // Never out of an unattended reception: the file is refused with what went wrong.
            r.desfecho.categoria = Desfecho::Categoria::Falha;
            // tipo keeps its default value, Recusado, and numero stays 0.
            r.desfecho.texto = QString::fromLocal8Bit(e.what());
        }
        return r;
    };
    ResultadoRecepcao r = umaVez();
    // Only a lost connection is tried again here: a body held by another reception waited its
    // time already, and is left to whoever runs this again.
    for (int tentativa = 1; r.desfecho.passageiro() && r.desfecho.numero == store::erro::ConexaoRecusada;
         ++tentativa) {
        // With novas 3 and a pausa of 1 s, the pauses are 1, 2 and 4 s. On the fourth turn
        // tentativa is 4, which is above 3, so banco is reset and the last refusal is returned,
        // leaving the caller's pointer empty.
        if (tentativa > tentativas.novas) {
            banco.reset();
            break;
        }
        std::this_thread::sleep_for(tentativas.pausa * (1 << (tentativa - 1)));
        try {
            // A successful reopen replaces the old database in the caller's pointer, so later
            // receptions use the new one.
            banco = abre();
        } catch (const std::exception &) {
            // A failed reopen still counts as an attempt. r keeps the connection refusal, so the
            // loop goes on to the next, longer pause.
            continue;   // not back yet
        }
        r = umaVez();
    }
    return r;
}

} // namespace troca
