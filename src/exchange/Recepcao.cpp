#include "Recepcao.h"

#include "Envio.h"
#include "Recibo.h"

#include "common/Mensagens.h"
#include "regras/Regras.h"
#include "regras/RegrasValores.h"
#include "reports/Impressora.h"
#include "store/Arquivos.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"
#include "store/EsquemaPostgres.h"
#include "store/Linhas.h"

#include <QCryptographicHash>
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

using msg::Botoes;
using msg::Icone;
using msg::Resposta;

bool erroDeImpressora(int numero) { return numero >= 482 && numero <= 487; }

// A text formatted as a whole number: the zeros in front of a value made only of digits go.
QString comoNumero(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return t;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return t;
    int i = 0;
    while (i < t.size() - 1 && t.at(i) == QLatin1Char('0'))
        ++i;
    return t.mid(i);
}

// What makes two exigibilidades of a body the same (mesmaExigibilidade), as one text.
QString chaveDeValores(const ContratoRecebido &c)
{
    return comoNumero(c.semestre) + QChar(0) + comoNumero(c.exercicio) + QChar(0) + fonteNoRecibo(c.fonteRecurso)
           + QChar(0) + comoNumero(c.numeroContrato);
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
// sender's key, then by what it is (semester, year, source, number); the file's own go in as
// they are written.
class ExigibilidadesDoOrgao {
public:
    ExigibilidadesDoOrgao(store::Banco &principal, qint64 codigo)
    {
        principal.percorre(QStringLiteral("SELECT NumeroLancamento, Semestre, Exercicio, FonteRecurso, NumeroContrato "
                                          "FROM Contrato WHERE CodigoOrgao = ? ORDER BY NumeroLancamento DESC"),
                           {codigo}, [&](const store::Registros &r) { guarda(contratoDaLinha(r, 0)); });
    }
    // The same exigibilidade at the court: the one under the sender's key (sent again, perhaps
    // corrected), or else the first of this body with the same values; 0 for none.
    qint64 procura(const ContratoRecebido &c) const
    {
        if (porChave_.contains(c.numeroLancamento))
            return c.numeroLancamento;
        return porValores_.value(chaveDeValores(c), 0);
    }
    void guarda(const ContratoRecebido &e)
    {
        porChave_.insert(e.numeroLancamento, e);
        porValores_.insert(chaveDeValores(e), e.numeroLancamento);   // the last of equals wins
    }
    void esquece(qint64 numero)
    {
        const auto e = porChave_.constFind(numero);
        if (e == porChave_.cend())
            return;
        const auto v = porValores_.constFind(chaveDeValores(*e));
        if (v != porValores_.cend() && *v == numero)
            porValores_.erase(v);
        porChave_.erase(e);
    }
    // A replacement: the one found goes, the file's takes its place under the sender's key.
    void substitui(qint64 achada, const ContratoRecebido &c)
    {
        esquece(achada);
        guarda(c);
    }

private:
    QHash<qint64, ContratoRecebido> porChave_;
    QHash<QString, qint64> porValores_;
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

// The steps of one reception; its state lives here for the time of it.
class Recepcao {
public:
    Recepcao(store::Banco &principal, const QString &arquivo, impressao::Impressora &impressora,
             const Acompanhamento &a)
        : principal_(principal), arquivo_(arquivo), impressora_(impressora), acompanhamento_(a)
    {
    }
    Recepcao(store::Banco &principal, EnvioDeFora envio, impressao::Impressora &impressora, const Acompanhamento &a)
        : principal_(principal), arquivo_(envio.arquivo.caminho()), impressora_(impressora), acompanhamento_(a),
          envioDeFora_(std::move(envio))
    {
    }

    ResultadoRecepcao executa();

private:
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
            impressora_.cancelaDocumento();
            reciboAtivo_ = false;
            r_.falhaDoRecibo = e.causa();
        } catch (const store::ErroBanco &e) {
            if (!erroDeImpressora(e.numero()))
                throw;
            impressora_.cancelaDocumento();
            reciboAtivo_ = false;
            r_.falhaDoRecibo = e.texto();
        }
    }
    std::unique_ptr<store::Banco> abreCopia();
    // Whether the name of the private copy still leads to the file this reception made.
    void confereCopia() const;
    bool pedeCodigo(const QString &sugerido = QString());
    // The signature's checks that need the court's records, before anything is asked: the
    // court's refused certificates, and, where files are bound to bodies, the body of the
    // signer's CNPJ. Shows the signer. FalhaAssinatura for a refusal (the operator's too).
    void confereAssinatura();
    // The body's code: the operator's, or, where files are bound to bodies, the one recorded
    // for the signer's CNPJ, confirmed.
    bool codigoDoOrgao();
    void confereAssinante();
    // When the data the court holds for exigibilidade `numero` was signed, as its proof records
    // it (empty when the signature had no time); none when the data came unsigned.
    std::optional<QString> assinadoNoTribunal(qint64 numero);
    // Whether a signed file may replace exigibilidade `numero` of the court: not when signed
    // before the data the court holds for it (signed `assinadoEm`), unless the operator says so.
    void confereMaisAntigo(const std::optional<QString> &assinadoEm);
    // What the operator decides of each of the file's exigibilidades the court already has,
    // asked before anything is locked: the number found and whether to replace it. Empty (and
    // r_ cancelled) when the operator cancels.
    struct Decisao {
        qint64 achada = 0;
        bool substituir = false;
        std::optional<QString> assinadoEm;   // of the court's data, when the decision was taken
    };
    std::optional<QVector<Decisao>> decide(const store::Registros &contratos);
    // Under the body's lock: whether the court still holds what the decisions were taken on.
    bool valemAinda(const store::Registros &contratos, const QVector<Decisao> &decisoes);
    // The proof of the signature (or, for an unsigned file, its absence) for the exigibilidades
    // received, inside the transaction.
    void guardaProva();
    void imprimeFim();
    // On a server, the lock on the body's code, waited for a bounded time (EsperaDeTrava): when
    // another reception of the body holds it longer, the reception stops (its transaction
    // undone) and says which workstation holds it; false then.
    bool travaOrgao(std::unique_ptr<store::Transacao> &transacao);
    bool pedeNome(const QString &sugerido);
    void gravaContrato(const store::Registros &contratos, int i, ContratoRecebido c);
    void gravaDocumentos();
    // The odd values of the exigibilidades received (and of the body), for the receipt.
    void listaAvisos();

    store::Banco &principal_;
    const QString arquivo_;
    impressao::Impressora &impressora_;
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
    std::unique_ptr<store::EscritorLinhas> escritor_;
    bool reciboAtivo_ = false;
    qint64 documentos_ = 0;
    qint64 codigoDoArquivo_ = 0;   // the body's code in the sender's database
    QVector<store::ValorARevisar> avisosDoArquivo_;
    qint64 avisosNaoGuardados_ = 0;
};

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

bool Recepcao::pedeCodigo(const QString &sugerido)
{
    // One to ten digits, not all zeros: a slip ("12abc", "1.5", "1e3") never files the data
    // under another body.
    const QString resposta = msg::InputBox(PerguntaCodigo, QString(), sugerido).value_or(QString()).trimmed();
    const bool digitos = !resposta.isEmpty() && resposta.size() <= 10
        && std::all_of(resposta.begin(), resposta.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 valor = digitos ? resposta.toLongLong() : 0;
    if (valor < 1) {
        msg::MsgBox(QStringLiteral("Código informado incorretamente."), Botoes::Ok, Icone::Exclamacao,
                    QStringLiteral("Aviso"));
        return false;
    }
    codigo_ = valor;
    r_.codigo = QStringLiteral("%1").arg(codigo_, 10, 10, QLatin1Char('0'));
    return true;
}

namespace {

QString codigoComZeros(qint64 codigo)
{
    return QStringLiteral("%1").arg(codigo, 10, 10, QLatin1Char('0'));
}

QString isoUtc(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}

// "em 14/12/2026 10:23:07 (UTC)", or "sem data" for a signature that carries none.
QString dataHoraMostrada(const QDateTime &t)
{
    return t.isValid() ? QStringLiteral("em ") + t.toUTC().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                             + QStringLiteral(" (UTC)")
                       : QStringLiteral("sem data");
}

} // namespace

namespace {

// A certificate of the signer's chain on the court's own list of refused ones: FalhaAssinatura.
void confereBloqueio(store::Banco &principal, const Assinante &a)
{
    if (!store::temTabela(principal, QStringLiteral("CertificadoBloqueado")))
        return;
    for (const QString &impressao : a.cadeia)
        if (!impressao.isEmpty()
            && !principal.consulta(QStringLiteral("SELECT 1 FROM CertificadoBloqueado WHERE Impressao = ?"), {impressao})
                    .vazio())
            throw FalhaAssinatura(FalhaAssinatura::Motivo::Revogado,
                                  QStringLiteral("Assinatura digital recusada: %1 está na lista de certificados "
                                                 "bloqueados do DARVO (impressão digital %2).")
                                      .arg(a.cadeia.indexOf(impressao) < 2
                                               ? QStringLiteral("o certificado do assinante")
                                               : QStringLiteral("um certificado da cadeia do assinante"),
                                           impressao));
}

FalhaAssinatura semCnpj(const Assinante &a)
{
    return FalhaAssinatura(FalhaAssinatura::Motivo::SemCnpj,
                           QStringLiteral("Assinatura digital recusada: o certificado de %1 não traz o CNPJ do "
                                          "Órgão/Entidade (sem CNPJ), e este DARVO só recebe arquivos assinados com "
                                          "o certificado do Órgão/Entidade.")
                               .arg(a.nome));
}

FalhaAssinatura variosOrgaos(const Assinante &a, const QVector<qint64> &codigos)
{
    QStringList lista;
    for (const qint64 c : codigos)
        lista << codigoComZeros(c);
    return FalhaAssinatura(FalhaAssinatura::Motivo::AssinanteNaoRegistrado,
                           QStringLiteral("Assinatura digital recusada: o CNPJ %1 está registrado para mais de um "
                                          "Órgão/Entidade (%2). Deixe-o em um só, com pravel-cli orgao assinante "
                                          "--codigo C --remover.")
                               .arg(formaCnpj(a.cnpj), lista.join(QStringLiteral(", "))));
}

FalhaAssinatura naoRegistrado(const Assinante &a)
{
    return FalhaAssinatura(FalhaAssinatura::Motivo::AssinanteNaoRegistrado,
                           QStringLiteral("Assinatura digital recusada: o CNPJ %1, do certificado de %2, não "
                                          "está registrado como assinante de nenhum Órgão/Entidade. Registre-o "
                                          "(%3) e receba o arquivo de novo.")
                               .arg(formaCnpj(a.cnpj), a.nome,
                                    QStringLiteral("pravel-cli orgao assinante --codigo C --cnpj %1").arg(formaCnpj(a.cnpj))));
}

} // namespace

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
        msg::MsgBox(quem, Botoes::Ok, Icone::Informacao, TituloAssinante);
        return;
    }
    // Files bound to bodies: the signer's CNPJ names the body.
    if (a.cnpj.isEmpty())
        throw semCnpj(a);
    const QVector<qint64> codigos = orgaosDoAssinante(principal_, a.cnpj);
    if (codigos.size() > 1)
        throw variosOrgaos(a, codigos);
    if (codigos.isEmpty()) {
        quem += QStringLiteral("\n\nEste CNPJ não está registrado como assinante de nenhum Órgão/Entidade. Deseja "
                               "registrá-lo como assinante do Órgão/Entidade cujo código será informado a seguir?");
        if (msg::MsgBox(quem, Botoes::SimNao, Icone::Pergunta, TituloAssinante, Resposta::Nao) != Resposta::Sim)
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
    msg::MsgBox(quem, Botoes::Ok, Icone::Informacao, TituloAssinante);
}

bool Recepcao::codigoDoOrgao()
{
    if (codigoRegistrado_ == 0) {
        if (!pedeCodigo())
            return false;
        // A first signer is recorded for a code that has none: another's signer stays.
        if (registraCnpj_ && !assinanteRegistrado(principal_, codigo_).isEmpty())
            confereAssinante();
        return true;
    }
    // The code is the one recorded for the signer: offered, and any other refused.
    if (!pedeCodigo(QString::number(codigoRegistrado_)))
        return false;
    if (codigo_ != codigoRegistrado_)
        throw FalhaAssinatura(FalhaAssinatura::Motivo::OutroAssinante,
                              QStringLiteral("Assinatura digital recusada: o arquivo foi assinado pelo CNPJ %1, "
                                             "registrado para o Órgão/Entidade %2, e não para o código informado, %3.")
                                  .arg(formaCnpj(r_.assinante->cnpj), codigoComZeros(codigoRegistrado_), r_.codigo));
    return true;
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

void Recepcao::confereMaisAntigo(const std::optional<QString> &assinadoEm)
{
    if (!r_.assinante || !assinadoEm)
        return;
    const QDateTime recebido = QDateTime::fromString(*assinadoEm, Qt::ISODate);
    const QDateTime esteArquivo = r_.assinante->assinadoEm;
    if (recebido.isValid() && esteArquivo.isValid() && esteArquivo >= recebido)
        return;
    // Without either time, which is newer cannot be told: asked as well.
    const QString porque =
        (recebido.isValid() && esteArquivo.isValid() ? QStringLiteral("um arquivo mais antigo que o já recebido")
                                                     : QStringLiteral("um arquivo que pode ser mais antigo que o já "
                                                                      "recebido"))
        + QStringLiteral(": este foi assinado %1, e os dados que o DARVO tem desta exigibilidade, %2.")
              .arg(dataHoraMostrada(esteArquivo), dataHoraMostrada(recebido));
    if (msg::MsgBox(QStringLiteral("Este é ") + porque + QStringLiteral("\n\nDeseja substituir os dados já recebidos "
                                                                      "mesmo assim?"),
                    Botoes::SimNao, Icone::Exclamacao, TituloMaisAntigo, Resposta::Nao)
        != Resposta::Sim)
        throw FalhaAssinatura(FalhaAssinatura::Motivo::MaisAntigo, QStringLiteral("Arquivo recusado: ") + porque);
}

bool Recepcao::valemAinda(const store::Registros &contratos, const QVector<Decisao> &decisoes)
{
    ExigibilidadesDoOrgao doOrgao(principal_, codigo_);
    for (int i = 0; i < contratos.quantidade(); ++i) {
        const ContratoRecebido c = contratoDaLinha(contratos, i);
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

std::optional<QVector<Recepcao::Decisao>> Recepcao::decide(const store::Registros &contratos)
{
    QVector<Decisao> decisoes(contratos.quantidade());
    ExigibilidadesDoOrgao doOrgao(principal_, codigo_);
    for (int i = 0; i < contratos.quantidade(); ++i) {
        const ContratoRecebido c = contratoDaLinha(contratos, i);
        Decisao &d = decisoes[i];
        d.achada = doOrgao.procura(c);
        if (d.achada == 0) {
            doOrgao.guarda(c);
            continue;
        }
        d.assinadoEm = assinadoNoTribunal(d.achada);
        switch (msg::MsgBox(PerguntaSubstituir, Botoes::SimNaoCancelar, Icone::Pergunta,
                            QStringLiteral("Recebimento"), Resposta::Nao)) {
        case Resposta::Sim:
            confereMaisAntigo(d.assinadoEm);
            d.substituir = true;
            doOrgao.substitui(d.achada, c);
            break;
        case Resposta::Cancelar:
            r_.cancelado = true;
            impressora_.cancelaDocumento();
            msg::MsgBox(QStringLiteral("Recebimento cancelado."));
            return std::nullopt;
        default:
            break;
        }
    }
    return decisoes;
}

void Recepcao::guardaProva()
{
    if (!store::temTabela(principal_, QStringLiteral("ExigibilidadeAssinada")))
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

bool Recepcao::travaOrgao(std::unique_ptr<store::Transacao> &transacao)
{
    const int espera = store::configuracaoDoBanco().esperaDeTrava;
    // A whole number of seconds the program itself chose: no value of the user's reaches the SQL.
    principal_.executaScript(QStringLiteral("SET LOCAL lock_timeout = '%1s';").arg(espera));
    try {
        principal_.consulta(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {codigo_});
        return true;
    } catch (const store::ErroBanco &e) {
        if (e.numero() != store::erro::BancoEmUso)
            throw;
    }
    transacao.reset();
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
    r_.numeroDaFalha = store::erro::BancoEmUso;
    r_.motivoDaRecusa = QStringLiteral("O Órgão/Entidade %1 está sendo recebido em outra estação%2 há mais de %3 "
                                       "segundos. Receba este arquivo de novo quando aquele recebimento terminar.")
                            .arg(r_.codigo, quem)
                            .arg(espera);
    impressora_.cancelaDocumento();
    msg::MsgBox(r_.motivoDaRecusa, Botoes::Ok, Icone::Exclamacao, QStringLiteral("Pravel-Recebimento"));
    return false;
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
}

bool Recepcao::pedeNome(const QString &sugerido)
{
    // A name longer than the register keeps is offered cut to its limit, to be corrected.
    // Control characters (a NUL, a line break) never reach the register.
    QString nome = semCaracteresDeControle(
                       msg::InputBox(PerguntaNome, TituloNome, semCaracteresDeControle(sugerido).left(MaiorNomeOrgao))
                           .value_or(QString()))
                       .trimmed();
    if (!nome.isEmpty())
        nome = LimpaTexto(nome.toUpper()).trimmed();
    if (nome.isEmpty()) {
        msg::MsgBox(QStringLiteral("Nome informado incorretamente."), Botoes::Ok, Icone::Exclamacao,
                    QStringLiteral("Aviso"));
        return false;
    }
    if (nome.size() > MaiorNomeOrgao) {
        msg::MsgBox(QStringLiteral("O nome do Órgão/Entidade tem %1 caracteres; informe até %2.")
                        .arg(nome.size())
                        .arg(MaiorNomeOrgao),
                    Botoes::Ok, Icone::Exclamacao, QStringLiteral("Aviso"));
        return false;
    }
    r_.nome = nome;
    return true;
}

void Recepcao::gravaContrato(const store::Registros &contratos, int i, ContratoRecebido c)
{
    // Spellings with one meaning are stored as one, as the import stores them.
    QVariant fonte = contratos.valor(i, QStringLiteral("FonteRecurso"));
    if (!fonte.isNull())
        fonte = regras::normalizaFonte(fonte.toString()).left(15);
    escritor_->contratoComChave(c.numeroLancamento, codigo_, contratos.valor(i, QStringLiteral("NumeroContrato")),
                                contratos.valor(i, QStringLiteral("Semestre")),
                                contratos.valor(i, QStringLiteral("Exercicio")), fonte);
    r_.recebidos.push_back(c);
}

void Recepcao::listaAvisos()
{
    QSet<qint64> recebidas;
    for (const ContratoRecebido &c : std::as_const(r_.recebidos))
        recebidas.insert(c.numeroLancamento);
    if (!avisoDaAssinatura_.isEmpty())
        r_.avisos << QStringLiteral("Aviso: ") + avisoDaAssinatura_;
    qint64 alem = avisosNaoGuardados_;
    for (const store::ValorARevisar &v : std::as_const(avisosDoArquivo_)) {
        if (!v.numeroLancamento.isNull() && !recebidas.contains(v.numeroLancamento.toLongLong()))
            continue;
        if (r_.avisos.size() < MaisAvisosNoRecibo)
            r_.avisos << QStringLiteral("Aviso: ") + v.texto();
        else
            ++alem;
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

ResultadoRecepcao Recepcao::executa()
{
    impressora_.cancelaDocumento();
    legenda(QStringLiteral("Recebendo, aguarde!!!"));
    std::unique_ptr<Anexo> anexo;   // outlives the transaction
    std::unique_ptr<store::Transacao> transacao;
    try {
        if (!envioDeFora_)
            envioDeFora_ = EnvioDeFora::abre(arquivo_);
        if (envioDeFora_->arquivo.tamanho() < TamanhoMinimoEnvio) {
            msg::MsgBox(ArquivoNaoEsperado, Botoes::Ok, Icone::Critico);
            return r_;
        }
        // The file is read through a copy of its own in the program's folder, made from the
        // descriptor opened once, hashed as it is copied, and removed at the end. Its lock
        // says it is in use (store::removeSobras).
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
        try {
            envio_ = abreCopia();
            confereCopia();
        } catch (const store::FormaInesperada &e) {
            // Whole, but not as a copy of the program writes it: other tables, a value the
            // rules refuse, a broken key. A damaged file goes on to the engine's message.
            r_.motivoDaRecusa = e.texto();
            msg::MsgBox(ArquivoNaoEsperado + QStringLiteral("\n\n") + e.texto(), Botoes::Ok, Icone::Critico);
            return r_;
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

        if (envio_->consulta(QStringLiteral("SELECT DISTINCT CodigoOrgao FROM Contrato")).vazio()) {
            msg::MsgBox(QStringLiteral("Nenhuma Contrato foi encontrado."), Botoes::Ok, Icone::Critico,
                        QStringLiteral("PRV-Recebimento"));
            return r_;
        }
        if (envio_->consulta(QStringLiteral("SELECT DISTINCT CodigoOrgao FROM ItensContrato")).vazio()) {
            msg::MsgBox(QStringLiteral("Nenhum item de contrato foi encontrado."), Botoes::Ok, Icone::Critico,
                        QStringLiteral("PRAVEL-Recebimento"));
            return r_;
        }
        confereAssinatura();
        if (!codigoDoOrgao())
            return r_;
        confereAssinante();
        const auto orgaos = envio_->consulta(QStringLiteral("SELECT CodigoOrgao, NomeOrgao FROM Orgao"));
        if (orgaos.quantidade() >= 2) {
            msg::MsgBox(QStringLiteral("As informações no arquivo não estão íntegras."), Botoes::Ok, Icone::Critico,
                        QStringLiteral("PRAVEL-Recebimento"));
            return r_;
        }
        if (orgaos.vazio())
            throw store::ErroBanco(3021, QStringLiteral("Nenhum registro atual."));
        // A body bound to its signer keeps the name the court knows it by.
        QString nomeSugerido = orgaos.texto(0, QStringLiteral("NomeOrgao"));
        if (codigoRegistrado_ != 0) {
            const auto noTribunal = principal_.consulta(QStringLiteral("SELECT NomeOrgao FROM Orgao WHERE CodigoOrgao = ?"),
                                                        {codigo_});
            if (!noTribunal.vazio() && !noTribunal.texto(0, QStringLiteral("NomeOrgao")).isEmpty())
                nomeSugerido = noTribunal.texto(0, QStringLiteral("NomeOrgao"));
        }
        if (!pedeNome(nomeSugerido))
            return r_;
        codigoDoArquivo_ = orgaos.inteiro(0, QStringLiteral("CodigoOrgao"));
        const auto contratos = envio_->consulta(QStringLiteral("SELECT * FROM Contrato ORDER BY rowid"));
        const bool servidor = principal_.motor() == store::Banco::Motor::PostgreSQL;
        if (!servidor) {
            anexo = std::make_unique<Anexo>(principal_, copia_->fileName(), chave_);
            confereCopia();
        }
        // Which of the court's exigibilidades the file replaces is asked before anything is
        // locked: an operator who leaves a question open holds no other reception of the body.
        // Under the lock the answers hold only for the data they were given on: when another
        // reception of the body changed it meanwhile, the lock is let go and the operator is
        // asked again about what the court now has.
        std::optional<QVector<Decisao>> decisoes;
        for (int vez = 1;; ++vez) {
            decisoes = decide(contratos);
            if (!decisoes)
                return r_;
            // A body the court does not know yet is added under the code given, in the one
            // transaction of the file: a file refused or cancelled leaves no body behind either.
            transacao = std::make_unique<store::Transacao>(principal_);
            // On a server several operators receive at once: files of one body are received one
            // after the other (a lock on the body's code until the transaction ends).
            if (servidor && !travaOrgao(transacao))
                return r_;
            if (valemAinda(contratos, *decisoes))
                break;
            transacao.reset();
            if (vez == 3) {
                r_.numeroDaFalha = store::erro::BancoEmUso;
                r_.motivoDaRecusa = QStringLiteral("Outro recebimento do Órgão/Entidade %1 mudou as suas exigibilidades "
                                                   "enquanto o DARVO perguntava: nada deste arquivo foi gravado. "
                                                   "Receba o arquivo de novo.")
                                        .arg(r_.codigo);
                msg::MsgBox(r_.motivoDaRecusa, Botoes::Ok, Icone::Exclamacao, QStringLiteral("Pravel-Recebimento"));
                return r_;
            }
        }
        if (registraCnpj_)
            registraAssinante(principal_, codigo_, r_.assinante->cnpj);
        escritor_ = std::make_unique<store::EscritorLinhas>(principal_);
        if (principal_.consulta(QStringLiteral("SELECT 1 FROM Orgao WHERE CodigoOrgao = ?"), {codigo_}).vazio())
            escritor_->orgaoComChave(codigo_, r_.nome, QVariant());
        legenda(r_.codigo + QStringLiteral(" - ") + r_.nome);

        reciboAtivo_ = true;
        imprime([&] { recibo::cabecalho(impressora_, r_.nome); });

        // What was decided, on the data it was decided on.
        for (int i = 0; i < contratos.quantidade(); ++i) {
            const ContratoRecebido c = contratoDaLinha(contratos, i);
            const Decisao &d = (*decisoes)[i];
            const qint64 achada = d.achada;
            if (achada == 0) {
                gravaContrato(contratos, i, c);
                continue;
            }
            if (!d.substituir)
                continue;
            // The proof goes with the exigibilidade it was about.
            if (store::temTabela(principal_, QStringLiteral("ExigibilidadeAssinada")))
                principal_.executa(QStringLiteral("DELETE FROM ExigibilidadeAssinada WHERE CodigoOrgao = ? "
                                                  "AND NumeroLancamento = ?"),
                                   {codigo_, achada});
            principal_.executa(QStringLiteral("DELETE FROM ItensContrato WHERE CodigoOrgao = ? "
                                              "AND NumeroLancamento = ?"),
                               {codigo_, achada});
            principal_.executa(QStringLiteral("DELETE FROM Contrato WHERE CodigoOrgao = ? AND NumeroLancamento = ?"),
                               {codigo_, achada});
            // Matched by its values under another key: the sender's key is free (it was looked
            // up first), and the row comes back under it.
            ContratoRecebido substituto = c;
            substituto.substituiu = true;
            gravaContrato(contratos, i, substituto);
        }
        guardaProva();
        gravaDocumentos();
        listaAvisos();
        for (const ContratoRecebido &c : std::as_const(r_.recebidos))
            imprime([&] { recibo::linha(impressora_, c.semestre, c.exercicio, c.fonteRecurso, c.numeroContrato); });
        if (!r_.recebidos.isEmpty() && !r_.avisos.isEmpty())
            imprime([&] { recibo::avisos(impressora_, r_.avisos); });
        envio_->fechar();
        if (acompanhamento_.reciboAntesDeConfirmar)
            imprime([&] {
                if (r_.recebidos.isEmpty())
                    recibo::nenhumRecebido(impressora_);
                imprimeFim();
            });
        if (acompanhamento_.confirmando)
            acompanhamento_.confirmando(r_);
        transacao->confirmar();
        transacao.reset();
        try {
            principal_.executa(QStringLiteral("UPDATE Orgao SET NomeOrgao = ? WHERE CodigoOrgao = ?"),
                               {r_.nome, codigo_});
        } catch (const store::ErroBanco &) {
            // The name stays as it was; the exigibilidades are received.
        }
        r_.concluido = true;

        if (acompanhamento_.reciboAntesDeConfirmar) {
            // Already whole.
        } else if (!r_.recebidos.isEmpty()) {
            if (msg::MsgBox(PerguntaRecibo, Botoes::SimNao, Icone::Pergunta, QStringLiteral("recebimento"),
                            Resposta::Nao)
                == Resposta::Sim) {
                legenda(QStringLiteral("Imprimindo Recibo..."));
                imprime([&] { imprimeFim(); });
            } else {
                impressora_.cancelaDocumento();
            }
        } else {
            imprime([&] {
                recibo::nenhumRecebido(impressora_);
                imprimeFim();
            });
        }
    } catch (const FalhaAssinatura &e) {
        // Raised before anything of the file is written.
        transacao.reset();
        r_.recebidos.clear();
        impressora_.cancelaDocumento();
        if (acompanhamento_.bipe)
            acompanhamento_.bipe();
        msg::MsgBox(e.texto(), Botoes::Ok, Icone::Critico, QStringLiteral("Pravel-Recebimento"));
    } catch (const store::ErroBanco &e) {
        transacao.reset();
        r_.numeroDaFalha = e.numero();
        if (!r_.concluido)
            r_.recebidos.clear();
        impressora_.cancelaDocumento();
        // A damaged file, or one that is no regular file of its own (a link, a second name):
        // the refusal says why.
        if (e.numero() == store::erro::BancoCorrompido || e.numero() == store::erro::NomeArquivoInvalido)
            r_.motivoDaRecusa = e.texto();
        if (e.numero() == store::erro::SenhaInvalida && acompanhamento_.bipe)
            acompanhamento_.bipe();
        msg::MsgBox(mensagemDaFalha(e.numero(), e.texto(), arquivo_), Botoes::Ok, Icone::Critico,
                    QStringLiteral("Pravel-Recebimento"));
    }
    return r_;
}

} // namespace

qint64 orgaoDoAssinante(store::Banco &principal, const Assinante &assinante)
{
    confereBloqueio(principal, assinante);
    if (assinante.cnpj.isEmpty())
        throw semCnpj(assinante);
    const QVector<qint64> codigos = orgaosDoAssinante(principal, assinante.cnpj);
    if (codigos.size() > 1)
        throw variosOrgaos(assinante, codigos);
    if (codigos.isEmpty())
        throw naoRegistrado(assinante);
    return codigos.first();
}

bool mesmaExigibilidade(const ContratoRecebido &a, const ContratoRecebido &b)
{
    return comoNumero(a.semestre) == comoNumero(b.semestre) && comoNumero(a.exercicio) == comoNumero(b.exercicio)
           && fonteNoRecibo(a.fonteRecurso) == fonteNoRecibo(b.fonteRecurso)
           && comoNumero(a.numeroContrato) == comoNumero(b.numeroContrato);
}

QString assinanteRegistrado(store::Banco &principal, qint64 codigo)
{
    // A database not yet brought to this version (another copy held it) has no signer recorded.
    if (!store::temTabela(principal, QStringLiteral("AssinanteOrgao")))
        return {};
    const auto r = principal.consulta(QStringLiteral("SELECT Cnpj FROM AssinanteOrgao WHERE CodigoOrgao = ?"), {codigo});
    return r.vazio() ? QString() : r.texto(0, QStringLiteral("Cnpj"));
}

QVector<qint64> orgaosDoAssinante(store::Banco &principal, const QString &cnpj)
{
    if (!store::temTabela(principal, QStringLiteral("AssinanteOrgao")))
        return {};
    return principal.inteiros(QStringLiteral("SELECT CodigoOrgao FROM AssinanteOrgao WHERE Cnpj = ? ORDER BY CodigoOrgao"),
                              {cnpj});
}

void registraAssinante(store::Banco &principal, qint64 codigo, const QString &cnpj)
{
    for (const qint64 outro : orgaosDoAssinante(principal, cnpj))
        if (outro != codigo)
            throw FalhaAssinatura(FalhaAssinatura::Motivo::AssinanteNaoRegistrado,
                                  QStringLiteral("O CNPJ %1 já está registrado como assinante do Órgão/Entidade %2: "
                                                 "um CNPJ assina os arquivos de um só Órgão/Entidade.")
                                      .arg(formaCnpj(cnpj), codigoComZeros(outro)));
    if (cnpj.isEmpty())
        principal.executa(QStringLiteral("DELETE FROM AssinanteOrgao WHERE CodigoOrgao = ?"), {codigo});
    else
        principal.executa(QStringLiteral("INSERT INTO AssinanteOrgao (CodigoOrgao, Cnpj) VALUES (?, ?) "
                                         "ON CONFLICT (CodigoOrgao) DO UPDATE SET Cnpj = excluded.Cnpj"),
                          {codigo, cnpj});
}

void bloqueiaCertificado(store::Banco &principal, const QString &impressao, const QString &nome)
{
    principal.executa(QStringLiteral("INSERT INTO CertificadoBloqueado (Impressao, Nome, BloqueadoEm) VALUES (?, ?, ?) "
                                     "ON CONFLICT (Impressao) DO NOTHING"),
                      {impressao, nome.isEmpty() ? QVariant() : nome, isoUtc(QDateTime::currentDateTimeUtc())});
}

bool desbloqueiaCertificado(store::Banco &principal, const QString &impressao)
{
    return principal.executa(QStringLiteral("DELETE FROM CertificadoBloqueado WHERE Impressao = ?"), {impressao}) > 0;
}

QVector<CertificadoBloqueado> certificadosBloqueados(store::Banco &principal)
{
    QVector<CertificadoBloqueado> r;
    principal.percorre(QStringLiteral("SELECT Impressao, Nome, BloqueadoEm FROM CertificadoBloqueado ORDER BY BloqueadoEm, Impressao"),
                       {}, [&](const store::Registros &l) {
                           r.push_back({l.texto(0, QStringLiteral("Impressao")), l.texto(0, QStringLiteral("Nome")),
                                        l.texto(0, QStringLiteral("BloqueadoEm"))});
                       });
    return r;
}

ResultadoRecepcao recebe(store::Banco &principal, const QString &arquivo, impressao::Impressora &impressora,
                         const Acompanhamento &acompanhamento)
{
    return Recepcao(principal, arquivo, impressora, acompanhamento).executa();
}

ResultadoRecepcao recebe(store::Banco &principal, EnvioDeFora envio, impressao::Impressora &impressora,
                         const Acompanhamento &acompanhamento)
{
    return Recepcao(principal, std::move(envio), impressora, acompanhamento).executa();
}

} // namespace troca
