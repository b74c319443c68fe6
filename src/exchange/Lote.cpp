#include "Lote.h"

#include "SemOperador.h"

#include "regras/Csv.h"
#include "regras/Regras.h"
#include "reports/Impressora.h"
#include "reports/Pdf.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Erros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <mutex>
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

QString campoDoRelatorio(const QString &t)
{
    return regras::celulaCsv(t, u";");
}

// Without a folder for the receipts, they go nowhere.
class SemRecibo : public impressao::Saida {
public:
    void entrega(const impressao::Documento &) override {}
};

bool soDigitos(const QString &t, int maximo)
{
    return !t.isEmpty() && t.size() <= maximo
           && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString nomeDoRecibo(const LinhaDoLote &l, const QDateTime &lido)
{
    // Named by the code (checked to be digits when the batch was read), the run and the line:
    // nothing else of the batch's text becomes part of a path, and another run never takes
    // the same name.
    return QStringLiteral("recibo-%1-%2-linha%3.pdf")
        .arg(l.codigo.toLongLong(), 10, 10, QLatin1Char('0'))
        .arg(lido.toString(QStringLiteral("yyyyMMdd-HHmmss")))
        .arg(l.linha);
}

// The files of the batch already claimed by a line, by their SHA-256 and the body's code: the
// same file listed twice for one body is received once; for another body it is that body's.
class Vistos {
public:
    // -1 when the file is new for body `codigo` (now claimed by line `indice` of the batch) or
    // already that line's (a new attempt); otherwise the index of the line that claimed it.
    int reivindica(const QByteArray &sha256, qint64 codigo, int indice)
    {
        std::lock_guard<std::mutex> g(trava_);
        const auto [it, novo] = indices_.try_emplace({sha256, codigo}, indice);
        return novo || it->second == indice ? -1 : it->second;
    }

private:
    std::mutex trava_;
    std::map<std::pair<QByteArray, qint64>, int> indices_;
};

// A line's file opened beneath the batch's folder, hashed, and its key derived: what a batch
// on one connection prepares for the next line while it writes one.
struct LinhaPreparada {
    std::optional<EnvioDeFora> envio;
    QByteArray sha256;
    std::exception_ptr falha;   // the opening's failure, raised at the line's turn
};

// Opened once, beneath the batch's folder: whatever is put in its place from then on is not
// what the line receives, and a link put there before is refused.
LinhaPreparada abreLinha(const Lote &lote, int indice)
{
    LinhaPreparada p;
    try {
        p.envio.emplace(EnvioDeFora::abreNaPasta(*lote.pasta, QDir::cleanPath(lote.linhas.at(indice).arquivo)));
    } catch (...) {
        p.falha = std::current_exception();
    }
    return p;
}

// Hashed, and its key derived, from the descriptor opened.
LinhaPreparada completa(LinhaPreparada p, const QString &senha)
{
    if (p.falha)
        return p;
    try {
        p.sha256 = p.envio->arquivo.sha256();
        if (!senha.isEmpty()) {
            try {
                p.envio->chave = store::derivaChave(senha, p.envio->arquivo.descritor());
            } catch (const store::ErroBanco &) {
                // Too short to hold a key: the reception says what it is.
            }
        }
    } catch (...) {
        p.falha = std::current_exception();
    }
    return p;
}

ResultadoDoLote recebeUm(std::unique_ptr<store::Banco> &banco, const std::function<std::unique_ptr<store::Banco>()> &abre,
                         const Lote &lote, int indice, const OpcoesDoLote &opcoes, Vistos &vistos, int &duplicadaDe,
                         LinhaPreparada preparada)
{
    const LinhaDoLote &linha = lote.linhas.at(indice);
    ResultadoDoLote r;
    r.linha = linha;
    impressao::Impressora impressora;
    QString recibo;
    if (opcoes.pastaRecibos.isEmpty()) {
        impressora.defineSaida(std::make_unique<SemRecibo>());
    } else {
        recibo = QDir(opcoes.pastaRecibos).absoluteFilePath(nomeDoRecibo(linha, lote.lido));
        impressora.defineSaida(
            std::make_unique<impressao::SaidaPdf>(recibo, store::SaidaDeArquivo::Substituir::Nunca));
    }
    DecisoesFixas decisoes;
    decisoes.codigoDado = linha.codigo;
    decisoes.nomeDado = linha.nome;
    decisoes.substituirDado = linha.substituir;
    decisoes.reciboDado = !recibo.isEmpty();
    ResultadoRecepcao rr;
    if (preparada.falha) {
        // Opened beneath the batch's folder, or not at all: said as the file's refusal.
        try {
            std::rethrow_exception(preparada.falha);
        } catch (const store::ErroBanco &e) {
            rr.desfecho.numero = e.numero();
            rr.desfecho.texto = e.texto();
        } catch (const std::exception &e) {
            rr.desfecho.texto = QString::fromLocal8Bit(e.what());
        }
        rr.desfecho.categoria = Desfecho::Categoria::Arquivo;
    } else {
        // The same file as an earlier line for the same body: its outcome is that line's, told
        // once all are done.
        if ((duplicadaDe = vistos.reivindica(preparada.sha256, linha.codigo.toLongLong(), indice)) >= 0) {
            r.codigo = QStringLiteral("%1").arg(linha.codigo.toLongLong(), 10, 10, QLatin1Char('0'));
            r.sha256 = QString::fromLatin1(preparada.sha256.toHex());
            return r;
        }
        // The first attempt takes the descriptor opened; a new one, a second descriptor of it.
        std::optional<EnvioDeFora> primeiro = std::move(preparada.envio), reserva;
        try {
            reserva = primeiro->duplica();
        } catch (const store::ErroBanco &) {
            // No descriptor left: the file gets this one attempt.
        }
        auto arquivo = [&] {
            if (primeiro) {
                EnvioDeFora e = std::move(*primeiro);
                primeiro.reset();
                return e;
            }
            if (!reserva)
                throw store::ErroBanco(store::erro::BancoEmUso,
                                       QStringLiteral("O arquivo não pôde ser aberto de novo para outra tentativa: "
                                                      "rode o lote de novo."));
            return reserva->duplica();
        };
        TentativasSemOperador tentativas;
        tentativas.pausa = opcoes.pausaAntesDeTentarDeNovo;
        rr = recebeSemOperador(banco, abre, arquivo, impressora, decisoes, {}, tentativas);
    }
    r.codigo = rr.codigo;
    r.nome = rr.nome;
    r.sha256 = rr.sha256.isEmpty() ? QString::fromLatin1(preparada.sha256.toHex()) : rr.sha256;
    r.desfecho = rr.desfecho;
    if (rr.assinante) {
        r.cnpjAssinante = rr.assinante->cnpj;
        r.impressaoCertificado = rr.assinante->impressao;
    }
    r.exigibilidades = rr.recebidos.size();
    for (const auto &c : std::as_const(rr.recebidos))
        r.documentos += c.documentos;
    switch (rr.desfecho.tipo) {
    case Desfecho::Tipo::Recebido:
        r.situacao = Situacao::Recebido;
        break;
    case Desfecho::Tipo::NadaNovo:
        r.situacao = Situacao::NadaNovo;
        break;
    case Desfecho::Tipo::NaoProcessado:
        r.situacao = Situacao::NaoProcessado;
        break;
    default:
        r.situacao = Situacao::Recusado;
        break;
    }
    r.mensagem = linhaDoDesfecho(rr);
    if (r.situacao != Situacao::Recusado && r.situacao != Situacao::NaoProcessado
        && rr.recibo.estado == SituacaoDoRecibo::Estado::Entregue)
        r.recibo = recibo;
    return r;
}

} // namespace

Lote leLote(const QString &caminhoDoLote)
{
    Lote lote;
    lote.lido = QDateTime::currentDateTime();
    const QFileInfo info(caminhoDoLote);
    QString texto;
    try {
        texto = QString::fromUtf8(store::ArquivoDeFora::abre(caminhoDoLote).leTudo(MaiorLote));
        lote.pasta = std::make_shared<store::PastaDeFora>(store::PastaDeFora::abre(info.absolutePath()));
    } catch (const store::ErroBanco &e) {
        lote.erros << QStringLiteral("Não foi possível ler o lote %1: %2").arg(QDir::toNativeSeparators(caminhoDoLote), e.texto());
        return lote;
    }
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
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
        if (!soDigitos(l.codigo, 10) || l.codigo.toLongLong() < 1) {
            lote.erros << erro + QStringLiteral("o código do órgão tem de 1 a 10 algarismos, e não \"%1\".")
                                     .arg(l.codigo.left(20) + (l.codigo.size() > 20 ? QStringLiteral("…") : QString()));
            continue;
        }
        if (temCaractereDeControle(l.nome)) {
            lote.erros << erro + QStringLiteral("o nome do órgão tem caracteres de controle (uma quebra de linha, "
                                                "uma tabulação ou outro).");
            continue;
        }
        if (l.nome.size() > MaiorNomeOrgao) {
            lote.erros << erro + QStringLiteral("o nome do órgão tem %1 caracteres; o máximo é %2.")
                                     .arg(l.nome.size())
                                     .arg(MaiorNomeOrgao);
            continue;
        }
        if (substituir == QLatin1String("sim")) {
            l.substituir = true;
        } else if (!substituir.isEmpty() && substituir != QLatin1String("nao") && substituir != QStringLiteral("não")) {
            lote.erros << erro + QStringLiteral("substituir deve ser sim ou nao, e não \"%1\".").arg(campos.at(3).trimmed());
            continue;
        }
        // Beneath the batch's folder, as its names say: no link is followed when it is opened,
        // so the names alone tell where it is.
        const QString limpo = QDir::cleanPath(l.arquivo);
        l.caminho = QDir(lote.pasta->caminho()).filePath(limpo);
        if (QDir::isAbsolutePath(l.arquivo) || limpo == QLatin1String("..") || limpo.startsWith(QLatin1String("../"))
            || lote.pasta->temLink(limpo)) {
            lote.erros << erro + QStringLiteral("o arquivo %1 não está na pasta do lote.").arg(l.arquivo);
            continue;
        }
        lote.linhas << l;
    }
    if (lote.erros.isEmpty() && lote.linhas.isEmpty())
        lote.erros << QStringLiteral("O lote não tem nenhum arquivo.");
    return lote;
}

int arquivosAdiantados()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

QVector<ResultadoDoLote> recebeLote(const Lote &lote, const std::function<std::unique_ptr<store::Banco>()> &abre,
                                    const OpcoesDoLote &opcoes)
{
    const int total = int(lote.linhas.size());
    QVector<ResultadoDoLote> resultados(total);
    std::atomic<int> proxima{0}, feitos{0};
    Vistos vistos;
    std::vector<int> duplicadaDe(size_t(total), -1);
    const int conexoes = std::clamp(opcoes.conexoes, 1, std::max(total, 1));
    // The key of every file is derived from the program's password and the file's salt.
    QString senha;
    try {
        senha = store::senhaBanco(store::pastaPrograma());
    } catch (const store::ErroBanco &) {
        // Each reception says it.
    }
    const int adiantadas = arquivosAdiantados();
    auto trabalha = [&] {
        std::unique_ptr<store::Banco> banco;
        QString semBanco;
        try {
            banco = abre();
        } catch (const store::ErroBanco &e) {
            semBanco = e.texto();
        } catch (const std::exception &e) {
            semBanco = QString::fromLocal8Bit(e.what());
        }
        // On one connection the lines go in order, and the files after the one being written
        // are opened before it (so before it is said done), then hashed and their keys derived
        // on the other cores meanwhile: a key costs more than the writing of a file, so as many
        // are derived at once as there are cores.
        std::deque<std::pair<int, std::future<LinhaPreparada>>> adiante;
        int proximaAdiante = 0;
        for (int i; (i = proxima++) < total;) {
            if (banco) {
                LinhaPreparada preparada;
                if (!adiante.empty() && adiante.front().first == i) {
                    preparada = adiante.front().second.get();
                    adiante.pop_front();
                } else {
                    preparada = completa(abreLinha(lote, i), senha);
                }
                if (conexoes == 1) {
                    proximaAdiante = std::max(proximaAdiante, i + 1);
                    for (; proximaAdiante < total && int(adiante.size()) < adiantadas; ++proximaAdiante)
                        adiante.emplace_back(proximaAdiante,
                                             std::async(std::launch::async, completa, abreLinha(lote, proximaAdiante), senha));
                }
                resultados[i] = recebeUm(banco, abre, lote, i, opcoes, vistos, duplicadaDe[size_t(i)],
                                         std::move(preparada));
                // The server stays away: this worker stops, its lines not processed.
                if (!banco)
                    semBanco = resultados[i].mensagem;
            } else {
                resultados[i].linha = lote.linhas.at(i);
                resultados[i].situacao = Situacao::NaoProcessado;
                resultados[i].mensagem = semBanco;
            }
            const int n = ++feitos;
            if (opcoes.progresso)
                opcoes.progresso(n, total);
        }
    };
    if (conexoes == 1) {
        trabalha();
    } else {
        std::vector<std::thread> trabalhadores;
        for (int k = 0; k < conexoes; ++k)
            trabalhadores.emplace_back(trabalha);
        for (auto &t : trabalhadores)
            t.join();
    }
    // A file listed again takes the outcome of the line that received it, with its receipt.
    for (int i = 0; i < total; ++i) {
        const int primeira = duplicadaDe[size_t(i)];
        if (primeira < 0)
            continue;
        const ResultadoDoLote &p = resultados[primeira];
        ResultadoDoLote &r = resultados[i];
        if (p.situacao == Situacao::NaoProcessado) {
            r.situacao = Situacao::NaoProcessado;
            r.mensagem = QStringLiteral("O mesmo arquivo (mesmo SHA-256) da linha %1 do lote, que não foi processado.")
                             .arg(p.linha.linha);
        } else if (p.situacao == Situacao::Recusado) {
            r.situacao = Situacao::Recusado;
            r.mensagem = QStringLiteral("O mesmo arquivo (mesmo SHA-256) da linha %1 do lote, que foi recusado.")
                             .arg(p.linha.linha);
        } else {
            r.situacao = Situacao::NadaNovo;
            r.recibo = p.recibo;
            r.mensagem = QStringLiteral("O mesmo arquivo (mesmo SHA-256) da linha %1 do lote: recebido uma vez só.")
                             .arg(p.linha.linha);
        }
    }
    return resultados;
}

QString textoDaSituacao(Situacao s)
{
    switch (s) {
    case Situacao::Recebido:
        return QStringLiteral("recebido");
    case Situacao::NadaNovo:
        return QStringLiteral("nada novo");
    case Situacao::NaoProcessado:
        return QStringLiteral("não processado");
    case Situacao::Recusado:
        break;
    }
    return QStringLiteral("recusado");
}

QString relatorioDoLote(const QVector<ResultadoDoLote> &resultados)
{
    QString t = QStringLiteral("linha;arquivo;codigo;nome;sha256;exigibilidades;documentos;situacao;mensagem;recibo;"
                               "cnpj_assinante;impressao_certificado\n");
    for (const auto &r : resultados) {
        const bool recebeu = r.situacao != Situacao::Recusado;
        t += QStringList{QString::number(r.linha.linha), campoDoRelatorio(r.linha.arquivo),
                         campoDoRelatorio(r.codigo.isEmpty() ? r.linha.codigo : r.codigo), campoDoRelatorio(r.nome),
                         r.sha256, recebeu ? QString::number(r.exigibilidades) : QString(),
                         recebeu ? QString::number(r.documentos) : QString(), textoDaSituacao(r.situacao),
                         campoDoRelatorio(r.mensagem), campoDoRelatorio(r.recibo), r.cnpjAssinante,
                         r.impressaoCertificado}
                 .join(QLatin1Char(';'))
            + QLatin1Char('\n');
    }
    return t;
}

} // namespace troca
