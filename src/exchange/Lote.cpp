#include "Lote.h"

#include "common/Mensagens.h"
#include "reports/Impressora.h"
#include "reports/Pdf.h"
#include "store/Banco.h"
#include "store/Erros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

namespace troca {

namespace {

const QStringList Cabecalho{QStringLiteral("arquivo"), QStringLiteral("codigo"), QStringLiteral("nome"),
                            QStringLiteral("substituir")};

// The records of a ';'-separated file: fields may be quoted ("a;b", with "" for a quote), and a
// quoted field may hold a line break. Each record comes with the line it starts on.
QVector<std::pair<int, QStringList>> registros(const QString &texto)
{
    QVector<std::pair<int, QStringList>> r;
    QStringList campos;
    QString campo;
    bool aspas = false, temAlgo = false;
    int linha = 1, inicio = 1;
    auto fechaRegistro = [&] {
        if (temAlgo || !campos.isEmpty()) {
            campos << campo;
            r.push_back({inicio, campos});
        }
        campos.clear();
        campo.clear();
        temAlgo = false;
    };
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (aspas) {
            if (c == u'"' && i + 1 < texto.size() && texto.at(i + 1) == u'"') {
                campo += c;
                ++i;
            } else if (c == u'"') {
                aspas = false;
            } else {
                if (c == u'\n')
                    ++linha;
                campo += c;
            }
            continue;
        }
        if (c == u'"') {
            aspas = true;
            temAlgo = true;
        } else if (c == u';') {
            campos << campo;
            campo.clear();
            temAlgo = true;
        } else if (c == u'\n') {
            fechaRegistro();
            inicio = ++linha;
        } else if (c != u'\r') {
            campo += c;
            temAlgo = true;
        }
    }
    fechaRegistro();
    return r;
}

QString campoDoRelatorio(QString t)
{
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')))
        t = QLatin1Char('"') + t.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return t;
}

// Whether `caminho` (absolute, clean) lies inside `pasta` (canonical), links resolved: those of
// the file itself, and of the folders on its way even when the file is not there.
bool dentroDaPasta(const QString &caminho, const QString &pasta)
{
    QString existente = caminho, resto;
    while (!QFileInfo::exists(existente) && !QFileInfo(existente).isSymLink()) {
        const int barra = int(existente.lastIndexOf(QLatin1Char('/')));
        if (barra <= 0)
            return false;
        resto.prepend(existente.mid(barra));
        existente.truncate(barra);
    }
    const QString real = QFileInfo(existente).canonicalFilePath();
    if (real.isEmpty())   // a link to nowhere
        return false;
    return (real + resto).startsWith(pasta + QLatin1Char('/'));
}

// Answers the reception's questions for one line of the batch, and keeps what it was told.
class RespostasDoLote : public msg::Servico {
public:
    void prepara(const LinhaDoLote &linha, bool recibo)
    {
        linha_ = &linha;
        recibo_ = recibo;
        mostradas.clear();
    }
    msg::Resposta mostra(const msg::Mensagem &m) override
    {
        if (m.texto == PerguntaSubstituir)
            return linha_->substituir ? msg::Resposta::Sim : msg::Resposta::Nao;
        if (m.texto == PerguntaRecibo)
            return recibo_ ? msg::Resposta::Sim : msg::Resposta::Nao;
        mostradas << m.texto.simplified();
        return m.padrao;
    }
    std::optional<QString> pergunta(const msg::Entrada &e) override
    {
        if (e.texto == PerguntaCodigo)
            return linha_->codigo;
        if (e.texto == PerguntaNome)
            return linha_->nome.isEmpty() ? e.padrao : linha_->nome;
        mostradas << e.texto.simplified();
        return std::nullopt;
    }
    QStringList mostradas;

private:
    const LinhaDoLote *linha_ = nullptr;
    bool recibo_ = false;
};

// Without a folder for the receipts, they go nowhere.
class SemRecibo : public impressao::Saida {
public:
    void entrega(const impressao::Documento &) override {}
};

QString nomeDoRecibo(const LinhaDoLote &l)
{
    // Named by the line, and by the code only when it is one: nothing of the batch's text
    // becomes part of a path.
    const bool digitos = !l.codigo.isEmpty() && l.codigo.size() <= 10
        && std::all_of(l.codigo.begin(), l.codigo.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digitos ? QStringLiteral("recibo-%1-linha%2.pdf").arg(l.codigo.toLongLong(), 10, 10, QLatin1Char('0')).arg(l.linha)
                   : QStringLiteral("recibo-linha%1.pdf").arg(l.linha);
}

ResultadoDoLote recebeUm(store::Banco &banco, const LinhaDoLote &linha, RespostasDoLote &respostas,
                         const OpcoesDoLote &opcoes)
{
    ResultadoDoLote r;
    r.linha = linha;
    impressao::Impressora impressora;
    QString recibo;
    if (opcoes.pastaRecibos.isEmpty()) {
        impressora.defineSaida(std::make_unique<SemRecibo>());
    } else {
        recibo = QDir(opcoes.pastaRecibos).absoluteFilePath(nomeDoRecibo(linha));
        impressora.defineSaida(std::make_unique<impressao::SaidaPdf>(recibo));
    }
    respostas.prepara(linha, !recibo.isEmpty());
    ResultadoRecepcao rr;
    try {
        rr = recebe(banco, linha.caminho, impressora);
    } catch (const store::ErroBanco &e) {
        respostas.mostradas << e.texto();
    } catch (const std::exception &e) {
        // Never out of a worker: the file is refused with what went wrong, and the run goes on.
        respostas.mostradas << QString::fromLocal8Bit(e.what());
    }
    r.codigo = rr.codigo;
    r.nome = rr.nome;
    r.sha256 = rr.sha256;
    if (!rr.recebidos.isEmpty()) {
        r.situacao = Situacao::Recebido;
        r.exigibilidades = rr.recebidos.size();
        for (const auto &c : std::as_const(rr.recebidos))
            r.documentos += c.documentos;
        // Received as they are; the receipt lists them.
        if (!rr.avisos.isEmpty())
            r.mensagem = QStringLiteral("Recebido com %1 aviso(s) de valores incomuns: %2")
                             .arg(rr.avisos.size())
                             .arg(rr.avisos.first());
    } else if (rr.concluido) {
        r.situacao = Situacao::NadaNovo;
        r.mensagem = QStringLiteral("Nenhuma exigibilidade nova: as do arquivo já tinham sido recebidas.");
    } else {
        r.situacao = Situacao::Recusado;
        QStringList m = respostas.mostradas;
        // The window's refusal already says why; the report says it once, on one line.
        if (!rr.motivoDaRecusa.isEmpty() && !m.join(QLatin1Char(' ')).contains(rr.motivoDaRecusa))
            m << rr.motivoDaRecusa;
        r.mensagem = m.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
        if (r.mensagem.isEmpty())
            r.mensagem = QStringLiteral("Arquivo não recebido.");
    }
    if (r.situacao != Situacao::Recusado && !recibo.isEmpty()) {
        if (rr.falhaDoRecibo.isEmpty())
            r.recibo = recibo;
        else
            r.mensagem = (r.mensagem + QStringLiteral(" O recibo não foi gravado: ") + rr.falhaDoRecibo).trimmed();
    }
    return r;
}

} // namespace

Lote leLote(const QString &caminhoDoLote)
{
    Lote lote;
    QFile f(caminhoDoLote);
    const QFileInfo info(caminhoDoLote);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        lote.erros << QStringLiteral("Não foi possível ler o lote %1.").arg(QDir::toNativeSeparators(caminhoDoLote));
        return lote;
    }
    QString texto = QString::fromUtf8(f.readAll());
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    const QString pasta = info.dir().canonicalPath();
    const auto regs = registros(texto);
    if (regs.isEmpty() || [&] {
            QStringList c;
            for (const QString &campo : regs.first().second)
                c << campo.trimmed().toLower();
            return c != Cabecalho;
        }()) {
        lote.erros << QStringLiteral("Linha 1: o lote começa pela linha de cabeçalho arquivo;codigo;nome;substituir.");
        return lote;
    }
    for (qsizetype i = 1; i < regs.size(); ++i) {
        const auto &[numero, campos] = regs.at(i);
        const QString erro = QStringLiteral("Linha %1: ").arg(numero);
        if (campos.size() != Cabecalho.size()) {
            lote.erros << erro + QStringLiteral("são esperados 4 campos separados por ';' (arquivo;codigo;nome;substituir), "
                                                "e há %1.")
                                     .arg(campos.size());
            continue;
        }
        LinhaDoLote l;
        l.linha = numero;
        l.arquivo = campos.at(0).trimmed();
        l.codigo = campos.at(1).trimmed();
        l.nome = campos.at(2).trimmed();
        const QString substituir = campos.at(3).trimmed().toLower();
        if (l.arquivo.isEmpty() || l.codigo.isEmpty()) {
            lote.erros << erro + QStringLiteral("informe o arquivo e o código do órgão.");
            continue;
        }
        if (substituir == QLatin1String("sim")) {
            l.substituir = true;
        } else if (!substituir.isEmpty() && substituir != QLatin1String("nao") && substituir != QStringLiteral("não")) {
            lote.erros << erro + QStringLiteral("substituir deve ser sim ou nao, e não \"%1\".").arg(campos.at(3).trimmed());
            continue;
        }
        l.caminho = QDir::cleanPath(QDir(pasta).filePath(l.arquivo));
        if (QDir::isAbsolutePath(l.arquivo) || !dentroDaPasta(l.caminho, pasta)) {
            lote.erros << erro + QStringLiteral("o arquivo %1 não está na pasta do lote.").arg(l.arquivo);
            continue;
        }
        lote.linhas << l;
    }
    if (lote.erros.isEmpty() && lote.linhas.isEmpty())
        lote.erros << QStringLiteral("O lote não tem nenhum arquivo.");
    return lote;
}

QVector<ResultadoDoLote> recebeLote(const Lote &lote, const std::function<std::unique_ptr<store::Banco>()> &abre,
                                    const OpcoesDoLote &opcoes)
{
    const int total = int(lote.linhas.size());
    QVector<ResultadoDoLote> resultados(total);
    std::atomic<int> proxima{0}, feitos{0};
    auto trabalha = [&] {
        RespostasDoLote respostas;
        msg::ServicoDaThread servico(respostas);
        std::unique_ptr<store::Banco> banco;
        QString semBanco;
        try {
            banco = abre();
        } catch (const store::ErroBanco &e) {
            semBanco = e.texto();
        } catch (const std::exception &e) {
            semBanco = QString::fromLocal8Bit(e.what());
        }
        for (int i; (i = proxima++) < total;) {
            if (banco) {
                resultados[i] = recebeUm(*banco, lote.linhas.at(i), respostas, opcoes);
            } else {
                resultados[i].linha = lote.linhas.at(i);
                resultados[i].mensagem = semBanco;
            }
            const int n = ++feitos;
            if (opcoes.progresso)
                opcoes.progresso(n, total);
        }
    };
    const int conexoes = std::clamp(opcoes.conexoes, 1, std::max(total, 1));
    if (conexoes == 1) {
        trabalha();
        return resultados;
    }
    std::vector<std::thread> trabalhadores;
    for (int k = 0; k < conexoes; ++k)
        trabalhadores.emplace_back(trabalha);
    for (auto &t : trabalhadores)
        t.join();
    return resultados;
}

QString textoDaSituacao(Situacao s)
{
    switch (s) {
    case Situacao::Recebido:
        return QStringLiteral("recebido");
    case Situacao::NadaNovo:
        return QStringLiteral("nada novo");
    case Situacao::Recusado:
        break;
    }
    return QStringLiteral("recusado");
}

QString relatorioDoLote(const QVector<ResultadoDoLote> &resultados)
{
    QString t = QStringLiteral("linha;arquivo;codigo;nome;sha256;exigibilidades;documentos;situacao;mensagem;recibo\n");
    for (const auto &r : resultados) {
        const bool recebeu = r.situacao != Situacao::Recusado;
        t += QStringList{QString::number(r.linha.linha), campoDoRelatorio(r.linha.arquivo),
                         campoDoRelatorio(r.codigo.isEmpty() ? r.linha.codigo : r.codigo), campoDoRelatorio(r.nome),
                         r.sha256, recebeu ? QString::number(r.exigibilidades) : QString(),
                         recebeu ? QString::number(r.documentos) : QString(), textoDaSituacao(r.situacao),
                         campoDoRelatorio(r.mensagem), campoDoRelatorio(r.recibo)}
                 .join(QLatin1Char(';'))
            + QLatin1Char('\n');
    }
    return t;
}

} // namespace troca
