#include "Envio.h"

#include "common/Mensagens.h"
#include "store/Arquivos.h"
#include "store/Banco.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"
#include "store/Linhas.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <unistd.h>

namespace troca {

namespace {

[[noreturn]] void semRegistro()
{
    throw store::ErroBanco(3021, QStringLiteral("Nenhum registro atual."));
}

// Compacts the send database `caminho` in place. The numbers the send passes over (the file
// already closed or missing, the copy locked) give 0; any other failure gives its number and
// leaves the file as it was.
int compactaBancoEnvio(const QString &caminho, const QString &senha)
{
    const QString compactado = caminho + QStringLiteral(".x");
    try {
        {
            auto envio = store::Banco::abrir(caminho, senha);
            envio->compactaPara(compactado);
            envio->fechar();
        }
        store::substituiAtomicamente(compactado, caminho);
    } catch (const store::ErroBanco &e) {
        if (store::existeArquivo(compactado))
            QFile::remove(compactado);
        switch (e.numero()) {
        case store::erro::ObjetoNaoDefinido:
        case store::erro::ObjetoInvalido:
        case store::erro::BancoNaoEncontrado:
        case store::erro::ArquivoNaoEncontrado:
        case store::erro::BancoExclusivo:
            return 0;
        default:
            return e.numero();
        }
    }
    return 0;
}

void apaga(const QString &caminho)
{
    ::unlink(QFile::encodeName(caminho).constData());
}

// Whether something (a file, a link, even a dangling one) has this name.
bool haAlgo(const QString &caminho)
{
    const QFileInfo info(caminho);
    return info.exists() || info.isSymLink();
}

// Puts the send file `trabalho` in place as `alvo` with its signature as `alvoAssinatura`.
// Both are written whole under temporary names first; the earlier send file is kept under a
// second name until the signature has followed the new one, so that a failure between the two
// renames puts it back and the earlier pair stays as it was.
void entregaComAssinatura(const QString &trabalho, const QString &alvo, const QString &alvoAssinatura,
                          const QByteArray &assinatura)
{
    const QString anterior = alvo + QStringLiteral(".anterior");
    apaga(anterior);   // a leftover, or a link placed there: never written through
    // Both checked now and written apart (store::SaidaDeArquivo); each put in place in one step.
    store::SaidaDeArquivo envio(alvo), deAssinatura(alvoAssinatura);
    store::ArquivoDeFora::abre(trabalho).copiaPara(envio.descritor(), alvo);
    deAssinatura.grava(assinatura);
    const bool guardado = store::existeArquivo(alvo)
                          && ::link(QFile::encodeName(alvo).constData(), QFile::encodeName(anterior).constData()) == 0;
    try {
        envio.confirma();
        try {
            deAssinatura.confirma();
        } catch (...) {
            if (guardado)
                std::rename(QFile::encodeName(anterior).constData(), QFile::encodeName(alvo).constData());
            else
                apaga(alvo);
            throw;
        }
    } catch (...) {
        apaga(anterior);
        throw;
    }
    apaga(anterior);
}

} // namespace

QString fonteNaLista(const QString &fonteRecurso)
{
    return fonteRecurso.trimmed().toUpper().startsWith(QLatin1Char('V')) ? QStringLiteral("Vinculado")
                                                                         : QStringLiteral("Não Vinculado ");
}

QVector<EntradaEnvio> entradasParaEnvio(store::Banco &principal)
{
    QVector<EntradaEnvio> entradas;
    principal.percorre(
        QStringLiteral("SELECT C.NumeroLancamento, C.CodigoOrgao, C.NumeroContrato, C.Exercicio, C.Semestre, "
                       "C.FonteRecurso, O.NomeOrgao FROM Contrato C "
                       "INNER JOIN Orgao O ON C.CodigoOrgao = O.CodigoOrgao "
                       "WHERE EXISTS (SELECT 1 FROM ItensContrato I WHERE I.CodigoOrgao = C.CodigoOrgao "
                       "AND I.NumeroLancamento = C.NumeroLancamento) "
                       "ORDER BY O.NomeOrgao COLLATE PTBR, C.CodigoOrgao, C.NumeroLancamento"),
        {}, [&](const store::Registros &r) {
            EntradaEnvio e;
            e.chave = {r.inteiro(0, QStringLiteral("NumeroLancamento")), r.inteiro(0, QStringLiteral("CodigoOrgao"))};
            e.nomeOrgao = r.texto(0, QStringLiteral("NomeOrgao"));
            e.semestre = r.texto(0, QStringLiteral("Semestre"));
            e.exercicio = r.texto(0, QStringLiteral("Exercicio"));
            e.fonteRecurso = fonteNaLista(r.texto(0, QStringLiteral("FonteRecurso")));
            e.numeroContrato = r.texto(0, QStringLiteral("NumeroContrato"));
            entradas.push_back(e);
        });
    return entradas;
}

bool modeloEnvioPresente()
{
    return store::existeArquivo(store::arquivoPrograma(ModeloEnvio));
}

bool trabalhoEnvioPresente()
{
    return store::existeArquivo(store::arquivoPrograma(TrabalhoEnvio));
}

ResultadoEnvio gravaEnvio(store::Banco &principal, const QVector<ChaveExigibilidade> &escolhidas,
                          const QString &pastaDestino, const Certificado *certificado)
{
    if (pastaDestino.isEmpty() || !QFileInfo(pastaDestino).isDir())
        throw store::ErroBanco(store::erro::CaminhoNaoEncontrado, QStringLiteral("Pasta não encontrada."));
    const QString pasta = store::pastaPrograma();
    const QString senha = store::senhaBanco(pasta);
    const QString modelo = store::arquivoPrograma(ModeloEnvio);
    if (!store::existeArquivo(modelo))
        throw store::ErroBanco(store::erro::ArquivoNaoEncontrado, QStringLiteral("Arquivo PrvEnvio está faltando."));

    // The send is built in a file of its own, so that two copies of the program sending at
    // the same time never write into each other's file; it becomes PrvEnvio.MDB at the end.
    QTemporaryFile trabalho(pasta + QStringLiteral("/PrvEnvio-XXXXXX.tmp"));
    if (!trabalho.open())
        throw store::ErroBanco(store::erro::ErroAcessoCaminho, trabalho.errorString());
    trabalho.close();
    store::copiaArquivo(modelo, trabalho.fileName());

    ResultadoEnvio r;
    {
        auto envio = store::Banco::abrir(trabalho.fileName(), senha);
        store::garanteEsquema(*envio);   // a model of an earlier version: its tables get the rules
        store::Transacao transacao(*envio);
        store::EscritorLinhas escritor(*envio);
        QSet<qint64> orgaos;
        QVector<ChaveExigibilidade> escritas;
        for (const ChaveExigibilidade &chave : escolhidas) {
            if (escritas.contains(chave))
                continue;
            escritas.push_back(chave);
            if (!orgaos.contains(chave.codigoOrgao)) {
                const auto o = principal.consulta(
                    QStringLiteral("SELECT NomeOrgao, UnidadeGestora FROM Orgao WHERE CodigoOrgao = ?"),
                    {chave.codigoOrgao});
                if (o.vazio())
                    semRegistro();
                const QVariant unidade = o.nulo(0, QStringLiteral("UnidadeGestora"))
                                             ? QVariant(QString(QLatin1String("")))
                                             : o.valor(0, QStringLiteral("UnidadeGestora"));
                escritor.orgaoComChave(chave.codigoOrgao, o.valor(0, QStringLiteral("NomeOrgao")), unidade);
                orgaos.insert(chave.codigoOrgao);
                ++r.orgaos;
            }
            const auto c = principal.consulta(
                QStringLiteral("SELECT NumeroContrato, Exercicio, Semestre, FonteRecurso FROM Contrato "
                               "WHERE NumeroLancamento = ? AND CodigoOrgao = ?"),
                {chave.numeroLancamento, chave.codigoOrgao});
            if (c.vazio())
                semRegistro();
            QVariant fonte = c.valor(0, QStringLiteral("FonteRecurso"));
            if (!fonte.isNull())
                fonte = fonte.toString().left(14);
            escritor.contratoComChave(chave.numeroLancamento, chave.codigoOrgao,
                                      c.valor(0, QStringLiteral("NumeroContrato")), c.valor(0, QStringLiteral("Semestre")),
                                      c.valor(0, QStringLiteral("Exercicio")), fonte);
            ++r.exigibilidades;
            principal.percorre(QStringLiteral("SELECT * FROM ItensContrato WHERE CodigoOrgao = ? "
                                              "AND NumeroLancamento = ? ORDER BY NumeroItem"),
                               {chave.codigoOrgao, chave.numeroLancamento}, [&](const store::Registros &d) {
                                   escritor.documentoComChave(d.inteiro(0, QStringLiteral("NumeroItem")),
                                                              store::documentoDaLinha(d, 0));
                                   ++r.documentos;
                               });
        }
        transacao.confirmar();
        envio->fechar();
    }
    r.erroCompactacao = compactaBancoEnvio(trabalho.fileName(), senha);

    // The delivered file replaces an earlier one only once it is whole; the program's folder
    // keeps the last send as PrvEnvio.MDB, also when the delivery fails.
    r.arquivo = store::localizaArquivo(pastaDestino, ArquivoEnvio);
    const QString alvoAssinatura = store::localizaArquivo(pastaDestino, ArquivoEnvio + ExtensaoAssinatura);
    auto guardaTrabalho = [&] {
        store::substituiAtomicamente(trabalho.fileName(), store::arquivoPrograma(TrabalhoEnvio));
        trabalho.setAutoRemove(false);
    };
    try {
        if (certificado) {
            entregaComAssinatura(trabalho.fileName(), r.arquivo, alvoAssinatura,
                                 certificado->assina(trabalho.fileName()));
            r.assinatura = alvoAssinatura;
            r.assinante = certificado->assinante();
        } else {
            store::copiaAtomica(trabalho.fileName(), r.arquivo);
            if (haAlgo(alvoAssinatura) && !QFileInfo(alvoAssinatura).isDir())
                store::removeArquivo(alvoAssinatura);
        }
    } catch (...) {
        try {
            guardaTrabalho();
        } catch (const store::ErroBanco &) {
        }
        throw;
    }
    guardaTrabalho();
    return r;
}

QString mensagemDaFalhaEnvio(int numero, const QString &unidadeDestino)
{
    const QString comum = msg::mensagemDeArquivo(numero, msg::unidadeComSeparador(unidadeDestino));
    if (!comum.isEmpty())
        return comum;
    switch (numero) {
    case 61:
        return QStringLiteral("O disquete que está na unidade de destino está cheio.\n\nInsira outro disquete.");
    case 70:
        return QStringLiteral("Não é possível copiar PrvEnvio.ZAR: O disco está protegido contra gravação.\n\n"
                              "Remova a proteção contra gravação ou use outro disquete.");
    default:
        return QStringLiteral("Falha no módulo Gravar disquete para o DARVO. - ") + QString::number(numero);
    }
}

} // namespace troca
