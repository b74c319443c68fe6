#include "Recepcao.h"

#include "Envio.h"
#include "Recibo.h"

#include "common/Mensagens.h"
#include "regras/Exigibilidade.h"
#include "regras/Regras.h"
#include "regras/RegrasValores.h"
#include "reports/Impressora.h"
#include "store/Arquivos.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"
#include "store/EsquemaPostgres.h"
#include "store/Exigibilidades.h"
#include "store/Linhas.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

namespace troca {

const QString PerguntaCodigo = QStringLiteral(
    "Informe o Código do Órgão/Entidade conforme a capa do processo.\nObs.: Quando receber arquivo desse "
    "Órgão/Entidade, informe sempre o mesmo Código, pois, as informações referenciarão-se por ele.");
const QString PerguntaNome = QStringLiteral("Se o nome abaixo necessita de correção, faça-o agora.");
const QString TituloNome = QStringLiteral("Nome Órgão/Entidade");
const QString PerguntaSubstituir = QStringLiteral(
    "Fonte de Recurso já cadastrado para esse Órgão/Entidade. Deseja atualizar as informações existente ?");
const QString PerguntaRecibo = QStringLiteral("Recebimento concluido.Deseja imprimir o recibo ? ");
const QString TituloAssinante = QStringLiteral("Pravel-Recebimento - Assinatura digital");
const QString TituloMaisAntigo = QStringLiteral("Pravel-Recebimento - Arquivo mais antigo");
const QString ArquivoNaoEsperado = QStringLiteral(" O arquivo encontrado no Diretório/Pasta não é o esperado.");

namespace {

// The page cache while a file's documents are copied: inserted in the file's order, they fall
// all over the court's eleven indexes, which a small cache would read and write again and again.
constexpr int CacheDaGravacao = 128 * 1024;   // KiB

// The odd values of a file kept for the receipt while the exigibilidades are chosen.
constexpr int MaisAvisosGuardados = 10000;


bool erroDeImpressora(int numero) { return numero >= 482 && numero <= 487; }

// What makes two exigibilidades of a body the same, as one text.
QString chaveDeValores(const ContratoRecebido &c)
{
    return regras::chaveDaExigibilidade(c.semestre, c.exercicio, c.fonteRecurso, c.numeroContrato);
}

ContratoRecebido contratoDaLinha(const store::Registros &r, int i)
{
    ContratoRecebido c;
    c.numeroLancamento = r.inteiro(i, QStringLiteral("NumeroLancamento"));
    c.semestre = r.texto(i, QStringLiteral("Semestre"));
    c.exercicio = r.texto(i, QStringLiteral("Exercicio"));
    c.fonteRecurso = r.texto(i, QStringLiteral("FonteRecurso"));
    c.numeroContrato = r.texto(i, QStringLiteral("NumeroContrato"));
    return c;
}

// The body's exigibilidades at the court, read once: each of the file's is looked up by the
// sender's key (sent again, perhaps corrected), then by what it is; the file's own go in as
// they are written.
class ExigibilidadesDoOrgao {
public:
    ExigibilidadesDoOrgao(store::Banco &principal, qint64 codigo) : doOrgao_(principal, codigo) {}
    // The same exigibilidade at the court; 0 for none.
    qint64 procura(const ContratoRecebido &c) const
    {
        if (doOrgao_.temNumero(c.numeroLancamento))
            return c.numeroLancamento;
        return doOrgao_.procura(c.semestre, c.exercicio, c.fonteRecurso, c.numeroContrato);
    }
    void guarda(const ContratoRecebido &c)
    {
        doOrgao_.guarda({c.numeroLancamento, c.semestre, c.exercicio, c.fonteRecurso, c.numeroContrato});
    }
    // A replacement: the one found goes, the file's takes its place under the sender's key.
    void substitui(qint64 achada, const ContratoRecebido &c)
    {
        doOrgao_.esquece(achada);
        guarda(c);
    }

private:
    store::ExigibilidadesDoOrgao doOrgao_;
};

QString mensagemDaFalha(int numero, const QString &descricao, const QString &arquivo)
{
    if (numero == store::erro::NomeArquivoInvalido)
        return ArquivoNaoEsperado + QStringLiteral("\n\n") + descricao;
    const QString unidade = QStorageInfo(QFileInfo(arquivo).absolutePath()).rootPath();
    const QString comum = msg::mensagemDeArquivo(numero, msg::unidadeComSeparador(unidade) + QLatin1Char(' '));
    if (!comum.isEmpty())
        return comum;
    switch (numero) {
    case 61:
        return QStringLiteral("O disquete que está na unidade de destino está cheio.\n\nInsira outro disquete.");
    case 70:
        return QStringLiteral("Não é possível copiar arquivo. O disco está protegido contra gravação.\n\nRemova a "
                              "proteção contra gravação ou use outro disquete.");
    case 3031:
        return QStringLiteral("Senha não confere - O arquivo encontrado não é o esperado pelo sistema ou não foi "
                              "gravado na versão Pravel.");
    default:
        return QStringLiteral("Falha no módulo Recebimento. - ") + QString::number(numero) + QLatin1Char(' ')
               + descricao;
    }
}

// A reception that stops before its end, with what became of it.
struct Parada {
    Desfecho desfecho;
};

Parada parada(Desfecho::Tipo tipo, Desfecho::Categoria categoria, const QString &texto, int numero = 0)
{
    Parada p;
    p.desfecho.tipo = tipo;
    p.desfecho.categoria = categoria;
    p.desfecho.texto = texto;
    p.desfecho.numero = numero;
    return p;
}

Parada recusa(Desfecho::Categoria categoria, const QString &texto, int numero = 0)
{
    return parada(Desfecho::Tipo::Recusado, categoria, texto, numero);
}

// "em 14/12/2026 10:23:07 (UTC)", or "sem data" for a signature that carries none.
QString dataHoraMostrada(const QDateTime &t)
{
    return t.isValid() ? QStringLiteral("em ") + t.toUTC().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                             + QStringLiteral(" (UTC)")
                       : QStringLiteral("sem data");
}

QString isoUtc(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}

// An exigibilidade as the receipt and the messages name it.
QString descricao(const ContratoRecebido &c)
{
    return QStringLiteral("%1 (semestre %2, exercício %3, %4)")
        .arg(c.numeroContrato, c.semestre, c.exercicio, fonteNoRecibo(c.fonteRecurso));
}

// The file's copy attached to the court's connection as "envio" for the time of the writing;
// detached when this goes, after the transaction (an attachment cannot change inside one).
class Anexo {
public:
    Anexo(store::Banco &banco, const QString &arquivo, const QString &senha) : banco_(banco)
    {
        // The page size must be known before the attached file's first page is read.
        banco_.executaScript(
            QStringLiteral("PRAGMA cipher_default_page_size = %1;").arg(store::TamanhoPaginaCifrada));
        banco_.executa(QStringLiteral("ATTACH DATABASE ? AS envio KEY ?"), {arquivo, senha});
    }
    ~Anexo() { solta(); }
    Anexo(const Anexo &) = delete;
    Anexo &operator=(const Anexo &) = delete;

private:
    void solta()
    {
        try {
            banco_.executa(QStringLiteral("DETACH DATABASE envio"));
        } catch (const store::ErroBanco &) {
            // The connection keeps it until it closes: nothing else depends on it.
        }
    }
    store::Banco &banco_;
};

// The steps of one reception; its state lives here for the time of it.
class Recepcao {
public:
    Recepcao(store::Banco &principal, const QString &arquivo, impressao::Impressora &impressora, Decisoes &decisoes,
             const Acompanhamento &a)
        : principal_(principal), arquivo_(arquivo), impressora_(impressora), decisoes_(decisoes), acompanhamento_(a)
    {
    }
    Recepcao(store::Banco &principal, EnvioDeFora envio, impressao::Impressora &impressora, Decisoes &decisoes,
             const Acompanhamento &a)
        : principal_(principal), arquivo_(envio.arquivo.caminho()), impressora_(impressora), decisoes_(decisoes),
          acompanhamento_(a), envioDeFora_(std::move(envio))
    {
    }

    ResultadoRecepcao executa();

private:
    // What one of the file's exigibilidades becomes, decided before anything is locked.
    struct Decisao {
        qint64 achada = 0;       // the court's exigibilidade that is the same; 0 for none
        bool substituir = false;
        std::optional<QString> assinadoEm;   // of the court's data, when the decision was taken
    };

    // The steps, in their order.
    void copiaOArquivo();      // the private copy, its fingerprint, key and signature
    void abreACopia();         // checked as a send file; its odd values kept for the receipt
    void confereConteudo();    // exigibilidades, documents, one identity each, one body
    void identificaOrgao();    // the signer, the court's code and the body's name
    void decideEPrepara();     // the decisions, then the transaction and the body's lock
    void grava();              // the exigibilidades and documents, under the decisions
    void confirma();           // the commit, the body's name, the receipt
    void encerra(const Desfecho &d);   // a stop: nothing written, the receipt discarded

    void legenda(const QString &t)
    {
        if (acompanhamento_.legenda)
            acompanhamento_.legenda(t);
    }
    // Printer failures cancel the receipt; the data is still received.
    template<typename F>
    void imprime(F &&f)
    {
        if (!reciboAtivo_)
            return;
        try {
            f();
        } catch (const store::ErroDeArquivo &e) {
            // A receipt file that cannot be written (a folder, a full disk) is the same.
            falhaDoRecibo(e.causa());
        } catch (const store::ErroBanco &e) {
            if (!erroDeImpressora(e.numero()))
                throw;
            falhaDoRecibo(e.texto());
        }
    }
    void falhaDoRecibo(const QString &causa)
    {
        impressora_.cancelaDocumento();
        reciboAtivo_ = false;
        r_.recibo.estado = SituacaoDoRecibo::Estado::Falhou;
        r_.recibo.causa = causa;
    }
    std::unique_ptr<store::Banco> abreCopia();
    // Whether the name of the private copy still leads to the file this reception made.
    void confereCopia() const;
    void pedeCodigo(const QString &sugerido = QString());
    void pedeNome(const QString &sugerido);
    // The signature's checks that need the court's records, before anything is asked: the
    // court's refused certificates, and, where files are bound to bodies, the body of the
    // signer's CNPJ. Tells the signer. FalhaAssinatura for a refusal (the operator's too).
    void confereAssinatura();
    // The body's code: the operator's, or, where files are bound to bodies, the one recorded
    // for the signer's CNPJ, confirmed.
    void codigoDoOrgao();
    void confereAssinante();
    // When the data the court holds for exigibilidade `numero` was signed, as its proof records
    // it (empty when the signature had no time); none when the data came unsigned.
    std::optional<QString> assinadoNoTribunal(qint64 numero);
    // Whether a signed file is older than the data the court holds for an exigibilidade (signed
    // `assinadoEm`); empty when it is not, else why, in the user's words.
    QString maisAntigo(const std::optional<QString> &assinadoEm) const;
    // What is decided of each of the file's exigibilidades the court already has, asked
    // before anything is locked. None when the operator cancels.
    std::optional<QVector<Decisao>> decide();
    // Under the body's lock: whether the court still holds what the decisions were taken on.
    bool valemAinda(const QVector<Decisao> &decisoes);
    // Whether the court's exigibilidade `achada` holds what the file's row `i` brings.
    bool mesmoConteudo(int i, qint64 achada);
    // The proof of the signature (or, for an unsigned file, its absence) for the exigibilidades
    // received, inside the transaction.
    void guardaProva();
    void imprimeFim();
    // On a server, the lock on the body's code, waited for a bounded time (EsperaDeTrava): when
    // another reception of the body holds it longer, the reception stops, not processed.
    void travaOrgao();
    void gravaContrato(int i, ContratoRecebido c);
    void gravaDocumentos();
    // The odd values of the exigibilidades received (and of the body), for the receipt.
    void listaAvisos();
    // Received nothing: why.
    Desfecho nadaNovo() const;

    store::Banco &principal_;
    const QString arquivo_;
    impressao::Impressora &impressora_;
    Decisoes &decisoes_;
    const Acompanhamento &acompanhamento_;
    std::optional<EnvioDeFora> envioDeFora_;
    ConfiguracaoAssinatura configuracao_;
    QByteArray assinatura_;          // the .p7s bytes checked
    QString avisoDaAssinatura_;      // a signature that could not be checked here
    qint64 codigoRegistrado_ = 0;    // the body recorded for the signer's CNPJ (files bound to bodies)
    bool registraCnpj_ = false;      // the operator records the signer's CNPJ for the code given
    ResultadoRecepcao r_;
    qint64 codigo_ = 0;
    QString senha_;
    QString chave_;   // the copy's key, derived once (store::chaveDoArquivo)
    std::unique_ptr<QTemporaryFile> copia_;
    std::unique_ptr<store::Banco> envio_;
    store::Registros contratos_;     // the file's exigibilidades, in the file's order
    qint64 codigoDoArquivo_ = 0;     // the body's code in the sender's database
    QVector<Decisao> decidido_;
    // The file's exigibilidades the court kept as it has them: with other content, and, of
    // those, the ones it kept for being newer than the file.
    QVector<ContratoRecebido> outroConteudo_, maisNovos_;
    std::unique_ptr<Anexo> anexo_;   // outlives the transaction
    std::unique_ptr<store::Transacao> transacao_;
    std::unique_ptr<store::EscritorLinhas> escritor_;
    bool reciboAtivo_ = false;
    bool confirmado_ = false;   // the transaction is committed: the file is received
    qint64 documentos_ = 0;
    QVector<store::ValorARevisar> avisosDoArquivo_;
    qint64 avisosNaoGuardados_ = 0;
};

std::unique_ptr<store::Banco> Recepcao::abreCopia()
{
    // A file from outside is checked before any use, opened read-only; the password refused
    // once is tried a second time before the file is refused.
    for (int tentativa = 0;; ++tentativa) {
        try {
            return store::verificaBancoEnvio(copia_->fileName(), chave_);
        } catch (const store::ErroBanco &e) {
            if (e.numero() == store::erro::SenhaInvalida && tentativa == 0)
                continue;
            throw;
        }
    }
}

void Recepcao::confereCopia() const
{
    if (!store::mesmoArquivo(copia_->handle(), copia_->fileName()))
        throw store::ErroBanco(store::erro::NomeArquivoInvalido,
                               QStringLiteral("A cópia do arquivo em %1 foi trocada durante a recepção.")
                                   .arg(copia_->fileName()));
}

void Recepcao::pedeCodigo(const QString &sugerido)
{
    // One to ten digits, not all zeros: a slip ("12abc", "1.5", "1e3") never files the data
    // under another body.
    const QString resposta = decisoes_.codigo(sugerido).value_or(QString()).trimmed();
    const bool digitos = !resposta.isEmpty() && resposta.size() <= 10
        && std::all_of(resposta.begin(), resposta.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 valor = digitos ? resposta.toLongLong() : 0;
    if (valor < 1)
        throw recusa(Desfecho::Categoria::Codigo, QStringLiteral("Código informado incorretamente."));
    codigo_ = valor;
    r_.codigo = codigoComZeros(codigo_);
}

void Recepcao::pedeNome(const QString &sugerido)
{
    // A name longer than the register keeps is offered cut to its limit, to be corrected.
    // Control characters (a NUL, a line break) never reach the register.
    QString nome =
        semCaracteresDeControle(decisoes_.nome(semCaracteresDeControle(sugerido).left(MaiorNomeOrgao)).value_or(QString()))
            .trimmed();
    if (!nome.isEmpty())
        nome = LimpaTexto(nome.toUpper()).trimmed();
    if (nome.isEmpty())
        throw recusa(Desfecho::Categoria::Nome, QStringLiteral("Nome informado incorretamente."));
    if (nome.size() > MaiorNomeOrgao)
        throw recusa(Desfecho::Categoria::Nome, QStringLiteral("O nome do Órgão/Entidade tem %1 caracteres; informe até %2.")
                                                    .arg(nome.size())
                                                    .arg(MaiorNomeOrgao));
    r_.nome = nome;
}

void Recepcao::confereAssinatura()
{
    if (!r_.assinante)
        return;
    const Assinante &a = *r_.assinante;
    confereBloqueio(principal_, a);
    QString quem = QStringLiteral("Arquivo assinado digitalmente.\n\n") + a.linhas().join(u'\n')
                   + QStringLiteral("\nCertificado válido de %1 a %2.")
                         .arg(a.validoDesde.toUTC().date().toString(QStringLiteral("dd/MM/yyyy")),
                              a.validoAte.toUTC().date().toString(QStringLiteral("dd/MM/yyyy")));
    if (!configuracao_.exigirAssinatura) {
        decisoes_.assinante(quem);
        return;
    }
    // Files bound to bodies: the signer's CNPJ names the body.
    if (a.cnpj.isEmpty())
        throw semCnpj(a);
    const QVector<qint64> codigos = orgaosDoAssinante(principal_, a.cnpj);
    if (codigos.size() > 1)
        throw variosOrgaos(a, codigos);
    if (codigos.isEmpty()) {
        if (!decisoes_.registrarAssinante(quem))
            throw naoRegistrado(a);
        registraCnpj_ = true;
        return;
    }
    codigoRegistrado_ = codigos.first();
    const auto nome = principal_.consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = ?"),
                                          {codigoRegistrado_});
    quem += QStringLiteral("\n\nÓrgão/Entidade registrado para este CNPJ: %1%2")
                .arg(codigoComZeros(codigoRegistrado_),
                     nome.vazio() ? QString() : QStringLiteral(" - ") + nome.texto(0, QStringLiteral("NomeOrgao")));
    decisoes_.assinante(quem);
}

void Recepcao::codigoDoOrgao()
{
    if (codigoRegistrado_ == 0) {
        pedeCodigo();
        // A first signer is recorded for a code that has none: another's signer stays.
        if (registraCnpj_ && !assinanteRegistrado(principal_, codigo_).isEmpty())
            confereAssinante();
        return;
    }
    // The code is the one recorded for the signer: offered, and any other refused.
    pedeCodigo(QString::number(codigoRegistrado_));
    if (codigo_ != codigoRegistrado_)
        throw FalhaAssinatura(FalhaAssinatura::Motivo::OutroAssinante,
                              QStringLiteral("Assinatura digital recusada: o arquivo foi assinado pelo CNPJ %1, "
                                             "registrado para o Órgão/Entidade %2, e não para o código informado, %3.")
                                  .arg(formaCnpj(r_.assinante->cnpj), codigoComZeros(codigoRegistrado_), r_.codigo));
}

// A body whose signer the court recorded: its files only with that CNPJ's signature.
void Recepcao::confereAssinante()
{
    const QString registrado = assinanteRegistrado(principal_, codigo_);
    if (registrado.isEmpty())
        return;
    if (!r_.assinante)
        throw FalhaAssinatura(FalhaAssinatura::Motivo::SemAssinatura,
                              QStringLiteral("Arquivo sem assinatura digital: o DARVO registrou o CNPJ %1 como "
                                             "assinante deste Órgão/Entidade.")
                                  .arg(formaCnpj(registrado)));
    if (r_.assinante->cnpj != registrado)
        throw FalhaAssinatura(FalhaAssinatura::Motivo::OutroAssinante,
                              QStringLiteral("Assinatura digital recusada: o arquivo foi assinado %1, mas o DARVO "
                                             "registrou o CNPJ %2 como assinante deste Órgão/Entidade.")
                                  .arg(r_.assinante->cnpj.isEmpty()
                                           ? QStringLiteral("por um certificado sem CNPJ")
                                           : QStringLiteral("pelo CNPJ ") + formaCnpj(r_.assinante->cnpj),
                                       formaCnpj(registrado)));
}

std::optional<QString> Recepcao::assinadoNoTribunal(qint64 numero)
{
    if (!store::temTabela(principal_, QStringLiteral("ExigibilidadeAssinada")))
        return std::nullopt;
    const auto r = principal_.consulta(QStringLiteral("SELECT r.AssinadoEm FROM ExigibilidadeAssinada e "
                                                      "JOIN RecepcaoAssinada r ON r.Id = e.Recepcao "
                                                      "WHERE e.CodigoOrgao = ? AND e.NumeroLancamento = ?"),
                                       {codigo_, numero});
    if (r.vazio())
        return std::nullopt;
    return r.texto(0, QStringLiteral("AssinadoEm"));
}

QString Recepcao::maisAntigo(const std::optional<QString> &assinadoEm) const
{
    if (!r_.assinante || !assinadoEm)
        return {};
    const QDateTime recebido = QDateTime::fromString(*assinadoEm, Qt::ISODate);
    const QDateTime esteArquivo = r_.assinante->assinadoEm;
    if (recebido.isValid() && esteArquivo.isValid() && esteArquivo >= recebido)
        return {};
    // Without either time, which is newer cannot be told: asked as well.
    return (recebido.isValid() && esteArquivo.isValid() ? QStringLiteral("um arquivo mais antigo que o já recebido")
                                                        : QStringLiteral("um arquivo que pode ser mais antigo que o já "
                                                                         "recebido"))
           + QStringLiteral(": este foi assinado %1, e os dados que o DARVO tem desta exigibilidade, %2.")
                 .arg(dataHoraMostrada(esteArquivo), dataHoraMostrada(recebido));
}

bool Recepcao::mesmoConteudo(int i, qint64 achada)
{
    // The exigibilidade's own values as the court stores them, then its documents in the order
    // of their numbers, each value as text (a date left empty by an earlier version is none).
    const ContratoRecebido c = contratoDaLinha(contratos_, i);
    const auto noTribunal = principal_.consulta(QStringLiteral("SELECT NumeroContrato, Semestre, Exercicio, FonteRecurso "
                                                               "FROM Contrato WHERE CodigoOrgao = ? AND NumeroLancamento = ?"),
                                                {codigo_, achada});
    if (noTribunal.vazio())
        return false;
    // The source of funds by its stored spelling's meaning: an earlier version stored others.
    if (noTribunal.texto(0, QStringLiteral("NumeroContrato")) != c.numeroContrato
        || noTribunal.texto(0, QStringLiteral("Semestre")) != c.semestre
        || noTribunal.texto(0, QStringLiteral("Exercicio")) != c.exercicio
        || regras::normalizaFonte(noTribunal.texto(0, QStringLiteral("FonteRecurso"))).left(15)
               != regras::normalizaFonte(c.fonteRecurso).left(15))
        return false;
    QStringList colunas;
    for (const QString &coluna : regras::colunas(regras::Tabela::ItensContrato))
        if (coluna != QLatin1String("CodigoOrgao") && coluna != QLatin1String("NumeroLancamento"))
            colunas << coluna;
    const QString consulta = QStringLiteral("SELECT %1 FROM ItensContrato WHERE NumeroLancamento = ? AND CodigoOrgao = ? "
                                            "ORDER BY NumeroItem")
                                 .arg(colunas.join(QStringLiteral(", ")));
    auto resumo = [&](store::Banco &banco, qint64 numero, qint64 codigo) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        qint64 linhas = 0;
        banco.percorre(consulta, {numero, codigo}, [&](const store::Registros &r) {
            for (const QVariant &v : r.valores(0)) {
                const QString t = v.toString();
                if (v.isNull() || (t.isEmpty() && v.typeId() != QMetaType::QByteArray))
                    h.addData(QByteArrayView("\x01", 1));
                else
                    h.addData(t.toUtf8());
                h.addData(QByteArrayView("\0", 1));
            }
            ++linhas;
        });
        return std::make_pair(linhas, h.result());
    };
    return resumo(*envio_, c.numeroLancamento, codigoDoArquivo_) == resumo(principal_, achada, codigo_);
}

std::optional<QVector<Recepcao::Decisao>> Recepcao::decide()
{
    outroConteudo_.clear();
    maisNovos_.clear();
    QVector<Decisao> decisoes(contratos_.quantidade());
    ExigibilidadesDoOrgao doOrgao(principal_, codigo_);
    for (int i = 0; i < contratos_.quantidade(); ++i) {
        const ContratoRecebido c = contratoDaLinha(contratos_, i);
        Decisao &d = decisoes[i];
        d.achada = doOrgao.procura(c);
        if (d.achada == 0) {
            doOrgao.guarda(c);
            continue;
        }
        d.assinadoEm = assinadoNoTribunal(d.achada);
        switch (decisoes_.substituir(c)) {
        case Decisoes::Substituicao::Sim: {
            // Data signed after this file is kept unless replacing it is asked again, knowing it.
            const QString porque = maisAntigo(d.assinadoEm);
            d.substituir = porque.isEmpty() || decisoes_.substituirMaisAntigo(porque);
            if (!d.substituir) {
                if (!mesmoConteudo(i, d.achada))
                    maisNovos_ << c;
                break;
            }
            doOrgao.substitui(d.achada, c);
            break;
        }
        case Decisoes::Substituicao::Cancelar:
            return std::nullopt;
        case Decisoes::Substituicao::Nao:
            if (!mesmoConteudo(i, d.achada))
                outroConteudo_ << c;
            break;
        }
    }
    return decisoes;
}

bool Recepcao::valemAinda(const QVector<Decisao> &decisoes)
{
    ExigibilidadesDoOrgao doOrgao(principal_, codigo_);
    for (int i = 0; i < contratos_.quantidade(); ++i) {
        const ContratoRecebido c = contratoDaLinha(contratos_, i);
        const Decisao &d = decisoes[i];
        const qint64 achada = doOrgao.procura(c);
        if (achada != d.achada || (achada != 0 && assinadoNoTribunal(achada) != d.assinadoEm))
            return false;
        if (achada == 0)
            doOrgao.guarda(c);
        else if (d.substituir)
            doOrgao.substitui(achada, c);
    }
    return true;
}

void Recepcao::guardaProva()
{
    // The proof is of exigibilidades received: a file that brought none leaves none.
    if (r_.recebidos.isEmpty() || !store::temTabela(principal_, QStringLiteral("ExigibilidadeAssinada")))
        return;
    QVariant recepcao;
    if (r_.assinante) {
        const Assinante &a = *r_.assinante;
        recepcao = principal_
                       .consulta(QStringLiteral("INSERT INTO RecepcaoAssinada (CodigoOrgao, Sha256, Assinatura, Nome, Cnpj, "
                                                "Serie, Emissor, Impressao, AssinadoEm, ConferidoEm) "
                                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING Id"),
                                 {codigo_, r_.sha256, assinatura_, a.nome, a.cnpj.isEmpty() ? QVariant() : a.cnpj,
                                  a.serie, a.emissor, a.impressao,
                                  a.assinadoEm.isValid() ? QVariant(isoUtc(a.assinadoEm)) : QVariant(),
                                  isoUtc(a.conferidoEm)})
                       .valor(0, QStringLiteral("Id"));
    }
    for (const ContratoRecebido &c : std::as_const(r_.recebidos)) {
        principal_.executa(QStringLiteral("DELETE FROM ExigibilidadeAssinada WHERE CodigoOrgao = ? AND NumeroLancamento = ?"),
                           {codigo_, c.numeroLancamento});
        if (!recepcao.isNull())
            principal_.executa(QStringLiteral("INSERT INTO ExigibilidadeAssinada (CodigoOrgao, NumeroLancamento, Recepcao) "
                                              "VALUES (?, ?, ?)"),
                               {codigo_, c.numeroLancamento, recepcao});
    }
}

void Recepcao::travaOrgao()
{
    const int espera = store::configuracaoDoBanco().esperaDeTrava;
    // A whole number of seconds the program itself chose: no value of the user's reaches the SQL.
    principal_.executaScript(QStringLiteral("SET LOCAL lock_timeout = '%1s';").arg(espera));
    try {
        principal_.consulta(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {codigo_});
        return;
    } catch (const store::ErroBanco &e) {
        if (e.numero() != store::erro::BancoEmUso)
            throw;
    }
    transacao_.reset();
    // The holder, as the server lists it: the program, its command and its computer.
    QString quem;
    try {
        const auto r = principal_.consulta(
            QStringLiteral("SELECT a.application_name, a.client_addr::text AS endereco "
                           "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' "
                           "AND l.granted AND l.objsubid = 1 AND l.classid::bigint = ? AND l.objid::bigint = ?"),
            {codigo_ >> 32, codigo_ & 0xffffffffLL});
        if (!r.vazio()) {
            const QString nome = semCaracteresDeControle(r.texto(0, QStringLiteral("application_name")));
            const QString endereco = r.texto(0, QStringLiteral("endereco"));
            quem = QStringLiteral(" (%1%2)").arg(nome.isEmpty() ? QStringLiteral("sessão sem nome") : nome,
                                                 endereco.isEmpty() ? QString() : QStringLiteral(", ") + endereco);
        }
    } catch (const store::ErroBanco &) {
        // Without the right to see other sessions: said without the name.
    }
    throw parada(Desfecho::Tipo::NaoProcessado, Desfecho::Categoria::Nenhuma,
                 QStringLiteral("O Órgão/Entidade %1 está sendo recebido em outra estação%2 há mais de %3 "
                                "segundos. Receba este arquivo de novo quando aquele recebimento terminar.")
                     .arg(r_.codigo, quem)
                     .arg(espera),
                 store::erro::BancoEmUso);
}

// The receipt's last lines: the file's fingerprint and, for a signed file, its signer.
void Recepcao::imprimeFim()
{
    recibo::impressaoDigital(impressora_, r_.sha256);
    if (!acompanhamento_.linhasDoRecibo.isEmpty())
        recibo::linhas(impressora_, acompanhamento_.linhasDoRecibo);
    if (r_.assinante)
        recibo::assinatura(impressora_, r_.assinante->linhasDaProva());
    impressora_.fimDocumento();
    r_.recibo.estado = SituacaoDoRecibo::Estado::Entregue;
}

void Recepcao::gravaContrato(int i, ContratoRecebido c)
{
    // Spellings with one meaning are stored as one, as the import stores them.
    QVariant fonte = contratos_.valor(i, QStringLiteral("FonteRecurso"));
    if (!fonte.isNull())
        fonte = regras::normalizaFonte(fonte.toString()).left(15);
    escritor_->contratoComChave(c.numeroLancamento, codigo_, contratos_.valor(i, QStringLiteral("NumeroContrato")),
                                contratos_.valor(i, QStringLiteral("Semestre")),
                                contratos_.valor(i, QStringLiteral("Exercicio")), fonte);
    r_.recebidos.push_back(c);
}

void Recepcao::listaAvisos()
{
    QSet<qint64> recebidas;
    for (const ContratoRecebido &c : std::as_const(r_.recebidos))
        recebidas.insert(c.numeroLancamento);
    if (!avisoDaAssinatura_.isEmpty())
        r_.avisos << QStringLiteral("Aviso: ") + avisoDaAssinatura_;
    // Received beside others that the court kept as it has them: the sender hears of those.
    qint64 alem = avisosNaoGuardados_;
    auto avisa = [&](const QString &aviso) {
        if (r_.avisos.size() < MaisAvisosNoRecibo)
            r_.avisos << aviso;
        else
            ++alem;
    };
    if (!r_.recebidos.isEmpty()) {
        for (const ContratoRecebido &c : std::as_const(outroConteudo_))
            avisa(QStringLiteral("Aviso: a exigibilidade %1 já estava no DARVO com outro conteúdo e não foi "
                                 "substituída (a substituição não foi pedida).")
                      .arg(descricao(c)));
        for (const ContratoRecebido &c : std::as_const(maisNovos_))
            avisa(QStringLiteral("Aviso: a exigibilidade %1 não foi substituída: o DARVO tem dela dados "
                                 "assinados depois deste arquivo.")
                      .arg(descricao(c)));
    }
    for (const store::ValorARevisar &v : std::as_const(avisosDoArquivo_)) {
        if (!v.numeroLancamento.isNull() && !recebidas.contains(v.numeroLancamento.toLongLong()))
            continue;
        avisa(QStringLiteral("Aviso: ") + v.texto());
    }
    if (alem > 0)
        r_.avisos << QStringLiteral("Aviso: mais %1 valor(es) incomum(ns) no arquivo.").arg(alem);
}

void Recepcao::gravaDocumentos()
{
    // The documents of each exigibilidade taken, copied by the engine from the file (attached
    // to the court's connection) under the court's code for the body: no row passes through
    // the program, and the file's values were checked whole before any question.
    // On a server, the rows go from the file's connection through COPY.
    store::CacheDePaginas cache(principal_, CacheDaGravacao);
    const bool servidor = principal_.motor() == store::Banco::Motor::PostgreSQL;
    for (ContratoRecebido &c : r_.recebidos) {
        c.documentos = servidor ? store::copiaDocumentosRecebidos(*envio_, principal_, c.numeroLancamento,
                                                                  codigoDoArquivo_, codigo_)
                                : escritor_->copiaDocumentos(QStringLiteral("envio"), c.numeroLancamento,
                                                             codigoDoArquivo_, codigo_);
        documentos_ += c.documentos;
        if (acompanhamento_.documentos)
            acompanhamento_.documentos(documentos_);
    }
}

Desfecho Recepcao::nadaNovo() const
{
    Desfecho d;
    d.tipo = Desfecho::Tipo::NadaNovo;
    auto lista = [](const QVector<ContratoRecebido> &cs) {
        QStringList l;
        for (const ContratoRecebido &c : cs)
            l << descricao(c);
        return l.join(QStringLiteral("; "));
    };
    if (!maisNovos_.isEmpty()) {
        d.razao = Desfecho::Razao::TribunalMaisNovo;
        d.texto = QStringLiteral("Nenhuma exigibilidade foi recebida: o DARVO tem dados assinados depois deste arquivo "
                                 "e os manteve (%1).")
                      .arg(lista(maisNovos_));
    } else if (!outroConteudo_.isEmpty()) {
        d.razao = Desfecho::Razao::OutroConteudo;
        d.texto = QStringLiteral("Nenhuma exigibilidade foi recebida: o DARVO já tem com outro conteúdo as exigibilidades "
                                 "%1, e a substituição não foi pedida.")
                      .arg(lista(outroConteudo_));
    } else {
        d.razao = Desfecho::Razao::MesmoConteudo;
        d.texto = QStringLiteral("Nenhuma exigibilidade nova: as do arquivo já tinham sido recebidas.");
    }
    return d;
}

void Recepcao::copiaOArquivo()
{
    if (!envioDeFora_)
        envioDeFora_ = EnvioDeFora::abre(arquivo_);
    if (envioDeFora_->arquivo.tamanho() < TamanhoMinimoEnvio)
        throw recusa(Desfecho::Categoria::Arquivo, ArquivoNaoEsperado);
    // The file is read through a copy of its own in the program's folder, made from the
    // descriptor opened once, hashed as it is copied, and removed at the end. Its lock says it
    // is in use (store::removeSobras).
    const QString pasta = store::pastaPrograma();
    store::removeSobras(pasta, QStringLiteral("PrvEnvio-*.rec"));
    senha_ = store::senhaBanco(pasta);
    copia_ = std::make_unique<QTemporaryFile>(pasta + QStringLiteral("/PrvEnvio-XXXXXX.rec"));
    if (!copia_->open())
        throw store::ErroBanco(store::erro::ErroAcessoCaminho, copia_->errorString());
    store::marcaEmUso(copia_->handle());
    r_.sha256 = QString::fromLatin1(envioDeFora_->arquivo.copiaPara(copia_->handle(), copia_->fileName()).toHex());
    // The copy's key, derived once from its salt (or beforehand, from the same bytes): its
    // check and its attachment use it as it is.
    if (envioDeFora_->chave && envioDeFora_->chave->sal == store::salDoArquivo(copia_->handle()))
        chave_ = envioDeFora_->chave->chave;
    else
        chave_ = store::chaveDoArquivo(senha_, copia_->handle());
    // The signature, over the very bytes copied, before the file is opened at all.
    configuracao_ = configuracaoAssinatura();
    AssinaturaConferida conferida = verificaAssinaturaAoLado(*envioDeFora_, copia_->handle(), configuracao_);
    r_.assinante = std::move(conferida.assinante);
    assinatura_ = std::move(conferida.assinatura);
    avisoDaAssinatura_ = conferida.aviso;
    if (acompanhamento_.verificado)
        acompanhamento_.verificado(copia_->fileName());
}

void Recepcao::abreACopia()
{
    try {
        envio_ = abreCopia();
        confereCopia();
    } catch (const store::FormaInesperada &e) {
        // Whole, but not as a copy of the program writes it: other tables, a value the rules
        // refuse, a broken key. A damaged file goes on to the engine's message.
        Parada p = recusa(Desfecho::Categoria::Arquivo, ArquivoNaoEsperado + QStringLiteral("\n\n") + e.texto());
        if (const store::ValorRecusado *v = e.valor()) {
            p.desfecho.tabela = v->tabela;
            p.desfecho.linha = v->linha;
            p.desfecho.campo = v->coluna;
        }
        throw p;
    }
    // What is only odd (an earlier version wrote it, a rule allows it) is received as it is,
    // and listed for the exigibilidades received. A spelling of the source of funds that is
    // stored as the known one is no warning.
    store::percorreValoresARevisar(*envio_, [&](const store::ValorARevisar &v) {
        if (v.coluna == QLatin1String("FonteRecurso") && !v.valor.isNull()
            && regras::fontesDeRecurso().contains(regras::normalizaFonte(v.valor.toString())))
            return true;
        // A file full of odd values is listed in part; the rest is counted.
        if (avisosDoArquivo_.size() < MaisAvisosGuardados)
            avisosDoArquivo_.push_back(v);
        else
            ++avisosNaoGuardados_;
        return true;
    });
}

void Recepcao::confereConteudo()
{
    if (envio_->consulta(QStringLiteral("SELECT DISTINCT CodigoOrgao FROM Contrato")).vazio())
        throw recusa(Desfecho::Categoria::SemExigibilidades, QStringLiteral("Nenhuma Contrato foi encontrado."));
    if (envio_->consulta(QStringLiteral("SELECT DISTINCT CodigoOrgao FROM ItensContrato")).vazio())
        throw recusa(Desfecho::Categoria::SemDocumentos, QStringLiteral("Nenhum item de contrato foi encontrado."));
    contratos_ = envio_->consulta(QStringLiteral("SELECT * FROM Contrato ORDER BY rowid"));
    // One exigibilidade twice in a file cannot be received as the sender meant it: which of the
    // two is the court's? The file is refused whole, naming both.
    QHash<QString, int> vistas;
    for (int i = 0; i < contratos_.quantidade(); ++i) {
        const ContratoRecebido c = contratoDaLinha(contratos_, i);
        const QString chave = chaveDeValores(c);
        const auto antes = vistas.constFind(chave);
        if (antes == vistas.cend()) {
            vistas.insert(chave, i);
            continue;
        }
        const ContratoRecebido primeira = contratoDaLinha(contratos_, *antes);
        Parada p = recusa(Desfecho::Categoria::Integridade,
                          QStringLiteral("O arquivo traz duas vezes a mesma exigibilidade: a de lançamento %1 e a de "
                                         "lançamento %2 são ambas %3. Nada do arquivo foi recebido: o Órgão/Entidade "
                                         "deve gerar o arquivo de novo com uma só.")
                              .arg(primeira.numeroLancamento)
                              .arg(c.numeroLancamento)
                              .arg(descricao(c)));
        p.desfecho.tabela = QStringLiteral("Contrato");
        p.desfecho.linha = i + 1;
        throw p;
    }
}

void Recepcao::identificaOrgao()
{
    confereAssinatura();
    codigoDoOrgao();
    confereAssinante();
    const auto orgaos = envio_->consulta(QStringLiteral("SELECT CodigoOrgao, NomeOrgao FROM Orgao"));
    if (orgaos.quantidade() >= 2)
        throw recusa(Desfecho::Categoria::Integridade, QStringLiteral("As informações no arquivo não estão íntegras."));
    if (orgaos.vazio())
        throw store::ErroBanco(3021, QStringLiteral("Nenhum registro atual."));
    // A body bound to its signer keeps the name the court knows it by.
    QString nomeSugerido = orgaos.texto(0, QStringLiteral("NomeOrgao"));
    if (codigoRegistrado_ != 0) {
        const auto noTribunal =
            principal_.consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = ?"), {codigo_});
        if (!noTribunal.vazio() && !noTribunal.texto(0, QStringLiteral("NomeOrgao")).isEmpty())
            nomeSugerido = noTribunal.texto(0, QStringLiteral("NomeOrgao"));
    }
    pedeNome(nomeSugerido);
    codigoDoArquivo_ = orgaos.inteiro(0, QStringLiteral("CodigoOrgao"));
}

void Recepcao::decideEPrepara()
{
    const bool servidor = principal_.motor() == store::Banco::Motor::PostgreSQL;
    if (!servidor) {
        anexo_ = std::make_unique<Anexo>(principal_, copia_->fileName(), chave_);
        confereCopia();
    }
    // Which of the court's exigibilidades the file replaces is asked before anything is
    // locked: an operator who leaves a question open holds no other reception of the body.
    // Under the lock the answers hold only for the data they were given on: when another
    // reception of the body changed it meanwhile, the lock is let go and the operator is asked
    // again about what the court now has.
    for (int vez = 1;; ++vez) {
        std::optional<QVector<Decisao>> decisoes = decide();
        if (!decisoes)
            throw parada(Desfecho::Tipo::Cancelado, Desfecho::Categoria::Nenhuma,
                         QStringLiteral("Recebimento cancelado."));
        // A body the court does not know yet is added under the code given, in the one
        // transaction of the file: a file refused or cancelled leaves no body behind either.
        transacao_ = std::make_unique<store::Transacao>(principal_);
        // On a server several operators receive at once: files of one body are received one
        // after the other (a lock on the body's code until the transaction ends).
        if (servidor)
            travaOrgao();
        if (valemAinda(*decisoes)) {
            decidido_ = std::move(*decisoes);
            return;
        }
        transacao_.reset();
        if (vez == 3)
            throw parada(Desfecho::Tipo::NaoProcessado, Desfecho::Categoria::Nenhuma,
                         QStringLiteral("Outro recebimento do Órgão/Entidade %1 mudou as suas exigibilidades "
                                        "enquanto o DARVO perguntava: nada deste arquivo foi gravado. "
                                        "Receba o arquivo de novo.")
                             .arg(r_.codigo),
                         store::erro::BancoEmUso);
    }
}

void Recepcao::grava()
{
    if (registraCnpj_)
        registraAssinante(principal_, codigo_, r_.assinante->cnpj);
    escritor_ = std::make_unique<store::EscritorLinhas>(principal_);
    if (principal_.consulta(QStringLiteral("SELECT 1 FROM Orgao WHERE CodigoOrgao = ?"), {codigo_}).vazio())
        escritor_->orgaoComChave(codigo_, r_.nome, QVariant());
    legenda(r_.codigo + QStringLiteral(" - ") + r_.nome);
    reciboAtivo_ = true;
    imprime([&] { recibo::cabecalho(impressora_, r_.nome); });
    // What was decided, on the data it was decided on.
    for (int i = 0; i < contratos_.quantidade(); ++i) {
        const ContratoRecebido c = contratoDaLinha(contratos_, i);
        const Decisao &d = decidido_[i];
        if (d.achada == 0) {
            gravaContrato(i, c);
        } else if (d.substituir) {
            // The one found goes whole, with its proof; matched by its values under another key,
            // the sender's key is free (it was looked up first), and the row comes back under it.
            store::apagaExigibilidade(principal_, codigo_, d.achada);
            ContratoRecebido substituto = c;
            substituto.substituiu = true;
            gravaContrato(i, substituto);
        }
    }
    guardaProva();
    gravaDocumentos();
    listaAvisos();
    for (const ContratoRecebido &c : std::as_const(r_.recebidos))
        imprime([&] { recibo::linha(impressora_, c.semestre, c.exercicio, c.fonteRecurso, c.numeroContrato); });
    if (!r_.recebidos.isEmpty() && !r_.avisos.isEmpty())
        imprime([&] { recibo::avisos(impressora_, r_.avisos); });
    envio_->fechar();
}

void Recepcao::confirma()
{
    r_.desfecho = r_.recebidos.isEmpty() ? nadaNovo() : Desfecho{Desfecho::Tipo::Recebido};
    if (acompanhamento_.reciboAntesDeConfirmar)
        imprime([&] {
            if (r_.recebidos.isEmpty())
                recibo::nenhumRecebido(impressora_);
            imprimeFim();
        });
    if (acompanhamento_.confirmando)
        acompanhamento_.confirmando(r_);
    transacao_->confirmar();
    transacao_.reset();
    confirmado_ = true;
    try {
        principal_.executa(QStringLiteral("UPDATE Orgao SET NomeOrgao = ? WHERE CodigoOrgao = ?"), {r_.nome, codigo_});
    } catch (const store::ErroBanco &) {
        // The name stays as it was; the exigibilidades are received.
    }
    if (acompanhamento_.reciboAntesDeConfirmar)
        return;   // already whole
    if (r_.recebidos.isEmpty()) {
        imprime([&] {
            recibo::nenhumRecebido(impressora_);
            imprimeFim();
        });
    } else if (decisoes_.imprimirRecibo()) {
        legenda(QStringLiteral("Imprimindo Recibo..."));
        imprime([&] { imprimeFim(); });
    } else {
        impressora_.cancelaDocumento();
    }
}

void Recepcao::encerra(const Desfecho &d)
{
    transacao_.reset();
    r_.recebidos.clear();
    r_.avisos.clear();
    impressora_.cancelaDocumento();
    r_.recibo = {};   // nothing received: no receipt, and none owed
    r_.desfecho = d;
}

ResultadoRecepcao Recepcao::executa()
{
    impressora_.cancelaDocumento();
    legenda(QStringLiteral("Recebendo, aguarde!!!"));
    try {
        copiaOArquivo();
        abreACopia();
        confereConteudo();
        identificaOrgao();
        decideEPrepara();
        grava();
        confirma();
    } catch (const Parada &p) {
        encerra(p.desfecho);
    } catch (const FalhaAssinatura &e) {
        // Raised before anything of the file is written.
        encerra(recusa(Desfecho::Categoria::Assinatura, e.texto()).desfecho);
    } catch (const store::ErroBanco &e) {
        if (confirmado_) {
            // Received already: only the receipt after it failed.
            falhaDoRecibo(e.texto());
            return r_;
        }
        Desfecho d;
        d.numero = e.numero();
        d.texto = mensagemDaFalha(e.numero(), e.texto(), arquivo_);
        d.categoria = e.numero() == store::erro::SenhaInvalida ? Desfecho::Categoria::Senha : Desfecho::Categoria::Falha;
        // The server away or its connection lost, the database held by another: nothing is wrong
        // with the file.
        d.tipo = e.numero() == store::erro::ConexaoRecusada || e.numero() == store::erro::BancoEmUso
                     ? Desfecho::Tipo::NaoProcessado
                     : Desfecho::Tipo::Recusado;
        // A damaged file, or one that is no regular file of its own (a link, a second name):
        // the refusal says why.
        if (e.numero() == store::erro::BancoCorrompido || e.numero() == store::erro::NomeArquivoInvalido
            || d.tipo == Desfecho::Tipo::NaoProcessado)
            d.detalhe = e.texto();
        if (e.numero() == store::erro::BancoCorrompido || e.numero() == store::erro::NomeArquivoInvalido)
            d.categoria = Desfecho::Categoria::Arquivo;
        encerra(d);
    } catch (const std::exception &e) {
        // Received already: only what came after failed (the receipt).
        if (confirmado_) {
            falhaDoRecibo(QString::fromLocal8Bit(e.what()));
            return r_;
        }
        throw;
    }
    return r_;
}

} // namespace

ResultadoRecepcao recebe(store::Banco &principal, const QString &arquivo, impressao::Impressora &impressora,
                         Decisoes &decisoes, const Acompanhamento &acompanhamento)
{
    return Recepcao(principal, arquivo, impressora, decisoes, acompanhamento).executa();
}

ResultadoRecepcao recebe(store::Banco &principal, EnvioDeFora envio, impressao::Impressora &impressora,
                         Decisoes &decisoes, const Acompanhamento &acompanhamento)
{
    return Recepcao(principal, std::move(envio), impressora, decisoes, acompanhamento).executa();
}

} // namespace troca
