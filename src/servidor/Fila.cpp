#include "Fila.h"

#include "exchange/SemOperador.h"
#include "regras/Regras.h"
#include "reports/Impressora.h"
#include "reports/Pdf.h"
#include "store/Banco.h"
#include "store/Erros.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servidor {

namespace {

const QRegularExpression NomeNaFila(QStringLiteral("^([0-9a-f]{64})-([0-9]{10})\\.ZAR(\\.p7s)?$"));

[[noreturn]] void falhaDeArquivo(const QString &caminho)
{
    const int e = errno;
    throw store::ErroBanco(store::numeroDoErroDeArquivo(e),
                           QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(caminho), store::causaDoErro(e)));
}

void sincroniza(const QString &caminho, bool pasta = false)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), (pasta ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        falhaDeArquivo(caminho);
    const int r = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    errno = e;
    if (r != 0)
        falhaDeArquivo(caminho);
}

void renomeia(const QString &de, const QString &para)
{
    if (::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0)
        falhaDeArquivo(para);
}

void criaPasta(const QString &caminho)
{
    if (::mkdir(QFile::encodeName(caminho).constData(), 0700) != 0 && errno != EEXIST)
        falhaDeArquivo(caminho);
    struct stat st{};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0)
        falhaDeArquivo(caminho);
    if (!S_ISDIR(st.st_mode))
        throw store::ErroBanco(store::erro::CaminhoNaoEncontrado,
                               QStringLiteral("%1 não é uma pasta.").arg(QDir::toNativeSeparators(caminho)));
}

// How often an idle queue tries again to write the receipts it still owes.
constexpr qint64 IntervaloDosRecibosMs = 10 * 1000;

} // namespace

Fila::Fila(const QString &pasta, AbreBanco abre, int trabalhadores)
    : pasta_(QDir(pasta).absolutePath()), abre_(std::move(abre)), trabalhadores_(std::max(1, trabalhadores))
{
    criaPasta(pasta_);
    // One server per queue: a second one would take the first one's uploads for leftovers.
    const QByteArray trava = QFile::encodeName(pasta_ + QStringLiteral("/pravel-servidor.trava"));
    travaDaPasta_ = ::open(trava.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (travaDaPasta_ < 0)
        falhaDeArquivo(QString::fromLocal8Bit(trava));
    if (::flock(travaDaPasta_, LOCK_EX | LOCK_NB) != 0) {
        ::close(travaDaPasta_);
        throw store::ErroBanco(store::erro::BancoEmUso,
                               QStringLiteral("Outro pravel-servidor já usa a fila %1.").arg(QDir::toNativeSeparators(pasta_)));
    }
    criaPasta(pastaEntrada());
    criaPasta(pasta_ + QStringLiteral("/arquivos"));
    criaPasta(pasta_ + QStringLiteral("/recibos"));
}

Fila::~Fila()
{
    para();
    ::close(travaDaPasta_);
}

QString Fila::pastaEntrada() const
{
    return pasta_ + QStringLiteral("/entrada");
}

QString Fila::arquivo(const QString &sha256, qint64 codigoOrgao) const
{
    return pasta_ + QStringLiteral("/arquivos/%1-%2.ZAR").arg(sha256).arg(codigoOrgao, 10, 10, QLatin1Char('0'));
}

QString Fila::recibo(qint64 protocolo) const
{
    return pasta_ + QStringLiteral("/recibos/%1.pdf").arg(protocolo);
}

void Fila::poeNaFila(const QString &provisorio, const QByteArray &assinatura, const QString &destino)
{
    // The signature first: a file in the queue always has its own beside it.
    const QString provisoriaAssinatura = provisorio + QStringLiteral(".p7s");
    {
        QFile f(provisoriaAssinatura);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(assinatura) != assinatura.size()
            || !f.flush())
            throw store::ErroBanco(store::erro::ErroEntradaSaida, f.errorString());
        if (::fsync(f.handle()) != 0)
            falhaDeArquivo(provisoriaAssinatura);
    }
    sincroniza(provisorio);
    renomeia(provisoriaAssinatura, destino + QStringLiteral(".p7s"));
    renomeia(provisorio, destino);
    sincroniza(QFileInfo(destino).absolutePath(), true);
}

void Fila::arruma(store::Banco &banco)
{
    // Uploads a stop cut in the middle: their senders got no protocol, and send again.
    const QDir entrada(pastaEntrada());
    for (const QString &nome : entrada.entryList(QDir::Files | QDir::System | QDir::Hidden))
        QFile::remove(entrada.filePath(nome));
    // Receipts a stop cut while their PDF was being written: their receptions were not committed
    // either, and write them again. This server alone writes in the queue's folder.
    const QDir recibos(pasta_ + QStringLiteral("/recibos"));
    for (const QString &nome : recibos.entryList({QStringLiteral(".*.parcial")}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(recibos.filePath(nome));
    // Files whose protocol was never recorded (the stop came between the two), or whose
    // protocol is concluded (the stop came before they were removed).
    const QDir arquivos(pasta_ + QStringLiteral("/arquivos"));
    for (const QString &nome : arquivos.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        const auto m = NomeNaFila.match(nome);
        const auto p = m.hasMatch() ? protocoloDoArquivo(banco, m.captured(1), m.captured(2).toLongLong()) : std::nullopt;
        if (!p || p->situacao != NaFila)
            QFile::remove(arquivos.filePath(nome));
    }
}

void Fila::inicia()
{
    {
        auto banco = abre_();
        arruma(*banco);
        escreveRecibos(*banco);
    }
    std::lock_guard<std::mutex> g(trava_);
    parar_ = false;
    for (int i = 0; i < trabalhadores_; ++i)
        threads_.emplace_back(&Fila::trabalha, this, i);
}

void Fila::para()
{
    {
        std::lock_guard<std::mutex> g(trava_);
        parar_ = true;
    }
    sinal_.notify_all();
    for (auto &t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
}

void Fila::avisa()
{
    sinal_.notify_all();
}

std::optional<Protocolo> Fila::proximo(store::Banco &banco)
{
    std::lock_guard<std::mutex> g(trava_);
    // The first file of the queue not in hand, unless an earlier file of its body is: a body's
    // files are received in the order they arrived.
    std::set<qint64> orgaosAntes = orgaosEmMaos_;
    for (const Protocolo &p : naFila(banco)) {
        if (semArquivo_.count(p.numero))
            continue;
        if (emMaos_.count(p.numero)) {
            orgaosAntes.insert(p.codigoOrgao);
            continue;
        }
        if (orgaosAntes.count(p.codigoOrgao))
            continue;
        emMaos_.insert(p.numero);
        orgaosEmMaos_.insert(p.codigoOrgao);
        return p;
    }
    return std::nullopt;
}

void Fila::tiraDaFila(store::Banco &banco, const Protocolo &p)
{
    std::lock_guard<std::mutex> g(travaDosArquivos_);
    const auto agora = protocolo(banco, p.numero);
    if (agora && agora->situacao == NaFila)
        return;
    QFile::remove(arquivo(p.sha256, p.codigoOrgao) + QStringLiteral(".p7s"));
    QFile::remove(arquivo(p.sha256, p.codigoOrgao));
}

QString Fila::gravaRecibo(const impressao::Documento &documento, qint64 protocolo) const
{
    try {
        impressao::salvaPdf(documento, recibo(protocolo));
        return {};
    } catch (const store::ErroDeArquivo &e) {
        return e.causa();
    } catch (const store::ErroBanco &e) {
        return e.texto();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

void Fila::reciboPendente(qint64 protocolo, const QString &causa) const
{
    std::fprintf(stderr, "%s fila protocolo=%lld: recibo pendente: %s\n",
                 qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), protocolo,
                 qPrintable(semCaracteresDeControle(causa)));
}

void Fila::escreveRecibos(store::Banco &banco)
{
    for (const ReciboPendente &r : recibosPendentes(banco)) {
        const std::optional<impressao::Documento> documento = impressao::documentoDeBytes(r.documento);
        const QString causa = documento ? gravaRecibo(*documento, r.protocolo)
                                        : QStringLiteral("as páginas guardadas do recibo não puderam ser lidas");
        if (causa.isEmpty()) {
            reciboEscrito(banco, r.protocolo);
            continue;
        }
        // Kept, and written again later; said when its cause changes, not at every try.
        if (causa == r.causa)
            continue;
        reciboNaoEscrito(banco, r.protocolo, causa);
        reciboPendente(r.protocolo, causa);
    }
}

void Fila::trabalha(int indice)
{
    std::unique_ptr<store::Banco> banco;
    QElapsedTimer desdeOsRecibos;   // the receipts owed are written again every so often
    int espera = 1;
    auto aguarda = [&](std::chrono::milliseconds quanto) {
        std::unique_lock<std::mutex> l(trava_);
        sinal_.wait_for(l, quanto, [&] { return parar_; });
        return !parar_;
    };
    for (;;) {
        {
            std::lock_guard<std::mutex> g(trava_);
            if (parar_)
                return;
        }
        if (!banco) {
            try {
                banco = abre_();
                espera = 1;
            } catch (const store::ErroBanco &e) {
                std::fprintf(stderr, "%s fila: sem banco de dados (%s); nova tentativa em %d s\n",
                             qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), qPrintable(e.texto()),
                             espera);
                if (!aguarda(std::chrono::seconds(espera)))
                    return;
                espera = std::min(espera * 2, 30);
                continue;
            }
        }
        std::optional<Protocolo> p;
        try {
            p = proximo(*banco);
        } catch (const store::ErroBanco &e) {
            std::fprintf(stderr, "%s fila: a fila não pôde ser lida (%s); nova tentativa em %d s\n",
                         qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), qPrintable(e.texto()), espera);
            banco.reset();
            if (!aguarda(std::chrono::seconds(espera)))
                return;
            espera = std::min(espera * 2, 30);
            continue;
        }
        if (!p) {
            // Idle: the first worker writes the receipts still owed (a disk that was full).
            if (indice == 0 && (!desdeOsRecibos.isValid() || desdeOsRecibos.elapsed() >= IntervaloDosRecibosMs)) {
                desdeOsRecibos.start();
                try {
                    escreveRecibos(*banco);
                } catch (const store::ErroBanco &) {
                    banco.reset();
                    continue;
                }
            }
            // Told of each new file; the wait's end also finds what another server queued.
            std::unique_lock<std::mutex> l(trava_);
            sinal_.wait_for(l, std::chrono::seconds(2));
            continue;
        }
        bool deNovo = false;
        QElapsedTimer relogio;
        relogio.start();
        const QString caminho = arquivo(p->sha256, p->codigoOrgao);
        if (!QFileInfo::exists(caminho)) {
            // Not in this queue (another server's, or taken away by hand): never refused for it.
            std::fprintf(stderr, "%s fila protocolo=%lld: o arquivo não está na fila %s; fica para quem o tem\n",
                         qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), p->numero,
                         qPrintable(QDir::toNativeSeparators(pasta_)));
            std::lock_guard<std::mutex> g(trava_);
            semArquivo_.insert(p->numero);
            emMaos_.erase(p->numero);
            orgaosEmMaos_.erase(p->codigoOrgao);
            continue;
        }
        try {
            troca::DecisoesFixas decisoes;
            decisoes.codigoDado = QString::number(p->codigoOrgao);
            decisoes.substituirDado = p->substituir;
            decisoes.reciboDado = true;
            // The receipt is composed whole and its PDF written before the protocol says "recebido",
            // in the reception's transaction: a protocol received has its receipt. A disk that refuses
            // the PDF keeps its pages in that same transaction instead, owed until the PDF is written.
            auto *gravada = new impressao::SaidaGravada;
            impressao::Impressora impressora;
            impressora.defineSaida(std::unique_ptr<impressao::Saida>(gravada));
            troca::Acompanhamento acompanhamento;
            acompanhamento.reciboAntesDeConfirmar = true;
            bool reciboGravado = false;
            QString causaDoRecibo;
            acompanhamento.confirmando = [&](const troca::ResultadoRecepcao &r) {
                marcaRecebido(*banco, p->numero, r);
                reciboGravado = false;
                causaDoRecibo.clear();
                if (r.recibo.estado != troca::SituacaoDoRecibo::Estado::Entregue || gravada->documentos.isEmpty())
                    return;
                const impressao::Documento &documento = gravada->documentos.constLast();
                causaDoRecibo = gravaRecibo(documento, p->numero);
                reciboGravado = causaDoRecibo.isEmpty();
                if (!reciboGravado)
                    guardaReciboPendente(*banco, p->numero, impressao::emBytes(documento), causaDoRecibo);
            };
            acompanhamento.linhasDoRecibo
                << QStringLiteral("Protocolo: %1").arg(p->numero)
                << QStringLiteral("Enviado pela internet em %1 (UTC).")
                       .arg(QDateTime::fromString(p->chegouEm, Qt::ISODate).toUTC().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
            troca::TentativasSemOperador tentativas;
            tentativas.pausa = std::chrono::seconds(1);
            const troca::ResultadoRecepcao rr = troca::recebeSemOperador(
                banco, abre_, [&] { return troca::EnvioDeFora::abre(caminho); }, impressora, decisoes, acompanhamento,
                tentativas);
            const bool recebido = rr.desfecho.tipo == troca::Desfecho::Tipo::Recebido
                                  || rr.desfecho.tipo == troca::Desfecho::Tipo::NadaNovo;
            // A receipt written for a reception that was then undone is no receipt.
            if (!recebido && reciboGravado)
                QFile::remove(recibo(p->numero));
            if (recebido && !causaDoRecibo.isEmpty())
                reciboPendente(p->numero, causaDoRecibo);
            if (rr.desfecho.passageiro() || !banco)
                deNovo = true;
            else if (!recebido)
                marcaRecusado(*banco, p->numero, rr);
        } catch (const store::ErroBanco &) {
            // The connection went while the protocol was being marked: the file stays queued.
            deNovo = true;
        }
        std::optional<Protocolo> final;
        try {
            if (!deNovo) {
                tiraDaFila(*banco, *p);
                final = protocolo(*banco, p->numero);
            }
        } catch (const store::ErroBanco &) {
            // Removed at the next start, when the protocol is read again.
        }
        {
            std::lock_guard<std::mutex> g(trava_);
            emMaos_.erase(p->numero);
            orgaosEmMaos_.erase(p->codigoOrgao);
        }
        sinal_.notify_all();
        if (concluido)
            concluido(final ? *final : *p, relogio.elapsed() / 1000.0);
        if (deNovo) {
            // Reconnected before the next try, after a pause that grows while the failure lasts.
            banco.reset();
            if (!aguarda(std::chrono::seconds(espera)))
                return;
            espera = std::min(espera * 2, 30);
        } else {
            espera = 1;
        }
    }
}

} // namespace servidor
