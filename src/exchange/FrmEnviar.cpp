/*
 * The send window lists the exigibilidades that have payment documents, lets the user pick a
 * destination through a drive list and a folder tree, and writes the send file there, signed when
 * a certificate is configured. Over the internet it then uploads that file to the court and waits
 * for it to be received. carrega fills the list during construction and turns both send buttons on
 * only when there is at least one row. enviar and enviarPelaInternet both go through grava, which
 * runs every check, reads the certificate and calls troca::gravaEnvio. grava returns nothing when
 * any step stops the send.
 */
#include "FrmEnviar.h"

#include "Envio.h"
#include "Internet.h"

#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "common/SeletorPasta.h"
#include "registers/ListaRelatorio.h"
#include "store/Arquivos.h"
#include "store/Erros.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString TituloFalha = QStringLiteral("Pravel - Gravar arquivo para o DARVO");
const QString TituloAssinatura = QStringLiteral("Pravel - Assinatura digital");
const QString TituloInternet = QStringLiteral("Pravel - Enviar pela internet");
// How long the window waits for the court to receive the file before it leaves the protocol
// with the user.
constexpr int EsperaDoRecebimento = 120;

// The send never goes to the diskette drive nor to drive D:.
bool unidadeNaoPermitida(const QString &unidade)
{
    // Leading blanks and case are ignored, so any unit text beginning with "a", "A", "d" or "D" is
    // refused, whatever follows it.
    const QString t = unidade.trimmed().toLower();
    return t.startsWith(QLatin1Char('a')) || t.startsWith(QLatin1Char('d'));
}

} // namespace

FrmEnviar::FrmEnviar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmEnviar"));
    setWindowTitle(QStringLiteral("Enviar arquivo ao DARVO"));

    LvwEnviar = new ListaRelatorio;
    nomeia(LvwEnviar, "LvwEnviar", QStringLiteral("Exigibilidades a enviar"));
    LvwEnviar->permiteVariasLinhas();
    LvwEnviar->setMinimumHeight(twips(2500));
    // Mouse clicks on a list land on its viewport, not on the list itself, so the filter is
    // installed there; eventFilter depends on this object to recognise the click.
    LvwEnviar->viewport()->installEventFilter(this);

    FrameUnidade = new QGroupBox(QStringLiteral("Selecione o Diretório "));
    drvDrive = new QComboBox;
    nomeia(drvDrive, "drvDrive", QStringLiteral("Unidade"));
    (new QVBoxLayout(FrameUnidade))->addWidget(drvDrive);
    FramePasta = new QGroupBox(QStringLiteral("Selecione a Pasta "));
    dirDiretorio = new QTreeView;
    nomeia(dirDiretorio, "dirDiretorio", QStringLiteral("Pasta"));
    dirDiretorio->setMinimumHeight(twips(2400));
    (new QVBoxLayout(FramePasta))->addWidget(dirDiretorio);
    seletor = new SeletorPasta(drvDrive, dirDiretorio, this);
    // The selector refuses these units as they are chosen; grava asks unidadeRecusada again before
    // writing, since a refused unit can still be the current one.
    seletor->defineRecusa(unidadeNaoPermitida,
                          QStringLiteral("Unidade não permitida. Favor selecionar outra unidade ou pasta."));

    CmdEnviar = new QPushButton(QStringLiteral("&Enviar"));
    nomeia(CmdEnviar, "CmdEnviar", QStringLiteral("Enviar"));
    CmdInternet = new QPushButton(QStringLiteral("Enviar pela &internet"));
    nomeia(CmdInternet, "CmdInternet", QStringLiteral("Enviar pela internet"));
    // Visibility is decided once, here: a court address added to the configuration later only
    // shows the button in a new window.
    CmdInternet->setVisible(!troca::configuracaoTribunal().endereco.isEmpty());
    CmdCancelar = new QPushButton(QStringLiteral("&Voltar"));
    nomeia(CmdCancelar, "CmdCancelar", QStringLiteral("Voltar"));
    // With autoDefault, Enter on a focused button clicks it.
    for (QPushButton *b : {CmdEnviar, CmdInternet, CmdCancelar})
        b->setAutoDefault(true);

    FrameEnviar = new QGroupBox(QStringLiteral("Enviar"));
    auto *destino = new QHBoxLayout(FrameEnviar);
    destino->addWidget(FrameUnidade, 1);
    destino->addWidget(FramePasta, 2);
    auto *botoes = new QVBoxLayout;
    botoes->addWidget(CmdEnviar);
    botoes->addWidget(CmdInternet);
    botoes->addWidget(CmdCancelar);
    botoes->addStretch();
    destino->addLayout(botoes);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LvwEnviar, 1);
    layout->addWidget(FrameEnviar);

    connect(CmdEnviar, &QPushButton::clicked, this, &FrmEnviar::enviar);
    connect(CmdInternet, &QPushButton::clicked, this, &FrmEnviar::enviarPelaInternet);
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    teclaDaJanela(this, QKeySequence(Qt::Key_Escape), [this] { fechaJanela(this); });
    // carrega runs last because it enables or disables buttons that must already exist.
    carrega();
}

void FrmEnviar::carrega()
{
    CmdEnviar->setEnabled(false);
    CmdInternet->setEnabled(false);
    LvwEnviar->defineColunas({{QStringLiteral("Órgão/Entidade"), 4500},
                              {QStringLiteral("Semestre "), 700, Qt::AlignHCenter},
                              {QStringLiteral("Exercício"), 700},
                              {QStringLiteral("Fonte Recurso "), 1000},
                              {QStringLiteral("Número Contrato/Convênio/CAE"), 2000}});
    // A heading is never cut: a column is at least as wide as its title.
    int largura = 0;
    // Each column is widened to at least its heading's size hint, and the final widths are summed.
    // For example, final widths of 300, 50, 50, 80 and 150 with a frame width of 1 give a minimum
    // of 630 + 2 + 20 = 652.
    for (int c = 0; c < LvwEnviar->columnCount(); ++c) {
        LvwEnviar->setColumnWidth(c, std::max(LvwEnviar->columnWidth(c), LvwEnviar->header()->sectionSizeHint(c)));
        largura += LvwEnviar->columnWidth(c);
    }
    LvwEnviar->setMinimumWidth(largura + 2 * LvwEnviar->frameWidth() + 20);
    // A database failure part way through keeps the rows added so far, and the buttons below still
    // follow the row count.
    try {
        for (const troca::EntradaEnvio &e : troca::entradasParaEnvio(Module1::banco()))
            LvwEnviar->adiciona({e.nomeOrgao, e.semestre, e.exercicio, e.fonteRecurso, e.numeroContrato},
                                {e.chave.numeroLancamento, e.chave.codigoOrgao});
    } catch (const store::ErroBanco &) {
        // The window stays open with what was listed.
    }
    if (LvwEnviar->linhas() > 0) {
        CmdEnviar->setEnabled(true);
        CmdInternet->setEnabled(true);
        // Selecting the first row lets a one-row list be sent without a click.
        LvwEnviar->seleciona(LvwEnviar->linha(0));
    }
}

void FrmEnviar::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    // showEvent runs again each time the window is shown again, but the warning is given only on
    // the first show.
    if (mostrada_)
        return;
    mostrada_ = true;
    // Over the window, once it is on the screen.
    QTimer::singleShot(0, this, [this] { avisaListaVazia(); });
}

bool FrmEnviar::eventFilter(QObject *objeto, QEvent *evento)
{
    // The event is not consumed: the base result is returned, so the list still handles the click
    // itself.
    if (objeto == LvwEnviar->viewport() && evento->type() == QEvent::MouseButtonRelease)
        avisaListaVazia();
    return QWidget::eventFilter(objeto, evento);
}

void FrmEnviar::avisaListaVazia()
{
    if (LvwEnviar->linhas() == 0)
        msg::MsgBox(QStringLiteral("Arquivo está incompleto, não existe lançamento para uma das categorias econômica!"),
                    msg::Botoes::Ok, msg::Icone::Critico);
}

void FrmEnviar::enviar()
{
    // Passing false only means a signature is not required; one is still made when a certificate
    // is configured.
    const std::optional<troca::ResultadoEnvio> r = grava(false);
    if (!r)
        return;
    QApplication::beep();
    QString gravado = QStringLiteral("Arquivo gravado com sucesso.");
    if (!r->assinatura.isEmpty())
        gravado += QStringLiteral("\n\n") + r->assinante.linhas().join(u'\n');
    msg::MsgBox(gravado, msg::Botoes::Ok, msg::Icone::Informacao);
}

std::optional<troca::ResultadoEnvio> FrmEnviar::grava(bool assinado)
{
    // The selector goes back to its first unit, so a second click does not meet the same refusal.
    if (seletor->unidadeRecusada()) {
        msg::MsgBox(QStringLiteral("Unidade não permitida, favor selecionar outra Unidade ou Pasta."));
        seletor->voltaAPrimeiraUnidade();
        return std::nullopt;
    }
    auto faltaModelo = [] {
        QApplication::beep();
        msg::MsgBox(QStringLiteral("Arquivo PrvEnvio está faltando. O sistema será finalizado"), msg::Botoes::Ok,
                    msg::Icone::Critico);
        programa::encerra();
    };
    // Here the send may go on if either the model or the last working copy exists. The check
    // further down requires the model itself, which gravaEnvio copies. In both cases the program
    // is ended.
    if (!troca::modeloEnvioPresente() && !troca::trabalhoEnvioPresente()) {
        faltaModelo();
        return std::nullopt;
    }
    // The rows are kept in selection order because gravaEnvio writes the exigibilidades in the
    // order it receives them.
    const QList<QTreeWidgetItem *> selecionados = LvwEnviar->selecionadosEmOrdem();
    if (selecionados.isEmpty()) {
        msg::MsgBox(QStringLiteral("Nenhum Contrato está selecionado. Selecione os Contratos que deseja enviar e "
                                   "clique em \"Enviar\" novamente."),
                    msg::Botoes::Ok, msg::Icone::Exclamacao);
        return std::nullopt;
    }
    // The confirmation appears only when there is more than one row to choose from. Its default is
    // Não, and any answer other than Sim stops the send.
    if (LvwEnviar->linhas() > 1
        && msg::MsgBox(QStringLiteral("Verifique se Os Contratos que você deseja enviar ao ZAR estão SELECIONADOS.\n"
                                      "Obs.: Para selecionar mais de um Contrato, utilize as teclas 'Control' ou "
                                      "'Shift'. Deseja continuar ?"),
                       msg::Botoes::SimNao, msg::Icone::Informacao, QStringLiteral("ATENÇÃO"), msg::Resposta::Nao)
               != msg::Resposta::Sim)
        return std::nullopt;
    if (!troca::modeloEnvioPresente()) {
        faltaModelo();
        return std::nullopt;
    }
    QVector<troca::ChaveExigibilidade> chaves;
    for (const QTreeWidgetItem *item : selecionados) {
        const QVariantList chave = ListaRelatorio::chave(item);
        // A missing key part becomes an invalid QVariant, which converts to 0.
        chaves.push_back({chave.value(0).toLongLong(), chave.value(1).toLongLong()});
    }
    // A body that set its certificate in Pravel.ini signs every send; the password is asked
    // each time and kept only while the certificate is read. Over the internet the signature is
    // what proves the sender.
    std::optional<troca::Certificado> assinador;
    const QString pfx = troca::configuracaoAssinatura().certificado;
    // The internet send refuses to go on without a certificate; a plain send simply goes unsigned.
    if (assinado && pfx.isEmpty()) {
        msg::MsgBox(QStringLiteral("O envio pela internet precisa do arquivo assinado: indique o certificado digital do "
                                   "Órgão/Entidade (Certificado, na seção [Assinatura] de Pravel.ini)."),
                    msg::Botoes::Ok, msg::Icone::Critico, TituloInternet);
        return std::nullopt;
    }
    if (!pfx.isEmpty()) {
        troca::Senha senha;
        {
            const std::optional<QString> digitada = msg::PedeSenha(
                QStringLiteral("Senha do certificado digital %1:").arg(QFileInfo(pfx).fileName()), TituloAssinatura);
            // Cancelling the password prompt stops the send without any message.
            if (!digitada)
                return std::nullopt;
            senha.tomaDe(*digitada);
        }
        try {
            assinador = troca::Certificado::carrega(pfx, senha);
        } catch (const troca::FalhaAssinatura &e) {
            msg::MsgBox(e.texto(), msg::Botoes::Ok, msg::Icone::Critico, TituloAssinatura);
            return std::nullopt;
        }
    }
    troca::ResultadoEnvio r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // A null certificate pointer makes gravaEnvio write no signature and remove one left by an
        // earlier send.
        r = troca::gravaEnvio(Module1::banco(), chaves, seletor->pasta(), assinador ? &*assinador : nullptr);
    } catch (const store::ErroBanco &e) {
        QApplication::restoreOverrideCursor();
        msg::MsgBox(mensagemDoErro(e.numero()), msg::Botoes::Ok, msg::Icone::Critico, TituloFalha);
        return std::nullopt;
    } catch (const troca::FalhaAssinatura &e) {
        QApplication::restoreOverrideCursor();
        msg::MsgBox(e.texto(), msg::Botoes::Ok, msg::Icone::Critico, TituloAssinatura);
        return std::nullopt;
    }
    QApplication::restoreOverrideCursor();
    // A compaction failure is only reported: the uncompacted file was still delivered, so the
    // result is returned.
    if (r.erroCompactacao)
        msg::MsgBox(QString::number(r.erroCompactacao) + QStringLiteral(" - Erro ao Finalizar"));
    return r;
}

void FrmEnviar::enviarPelaInternet()
{
    // The court settings are read before grava, so the upload uses the settings as they were when
    // the button was clicked.
    const troca::ConfiguracaoTribunal tribunal = troca::configuracaoTribunal();
    const std::optional<troca::ResultadoEnvio> r = grava(true);
    if (!r)
        return;
    QProgressDialog progresso(this);
    progresso.setObjectName(QStringLiteral("progressoInternet"));
    progresso.setWindowTitle(TituloInternet);
    progresso.setWindowModality(Qt::ApplicationModal);
    progresso.setMinimumDuration(0);
    try {
        troca::ClienteTribunal cliente(tribunal.endereco, tribunal.autoridade);
        // The upload, then a while of waiting for the reception: the protocol is the body's proof.
        auto entregaEAguarda = [&](bool substituir) {
            progresso.setLabelText(QStringLiteral("Enviando o arquivo ao DARVO..."));
            // Removing the cancel button leaves nothing that could stop the upload.
            progresso.setCancelButton(nullptr);   // an upload is not cut in the middle
            progresso.setRange(0, 100);
            progresso.setValue(0);
            troca::SituacaoDoEnvio s = cliente.envia(r->arquivo, r->assinatura, substituir, [&](qint64 feito, qint64 total) {
                // A total of zero leaves the bar unchanged instead of dividing by zero. For
                // example, 300 of 1200 gives 25.
                if (total > 0)
                    progresso.setValue(int(feito * 100 / total));
            });
            progresso.setLabelText(QStringLiteral("Arquivo entregue: protocolo %1.\nAguardando o recebimento pelo DARVO...")
                                       .arg(s.protocolo));
            // A range of 0 to 0 turns the bar into a busy indicator for the wait of unknown
            // length.
            progresso.setRange(0, 0);
            progresso.setCancelButton(new QPushButton(QStringLiteral("&Parar de esperar")));
            // The wait happens only while the file is queued. It ends after EsperaDoRecebimento,
            // or earlier once the user presses the button, because the callback then returns
            // false.
            if (s.situacao == QLatin1String("na fila"))
                s = cliente.aguarda(s.protocolo, EsperaDoRecebimento, 1000, [&] { return !progresso.wasCanceled(); });
            return s;
        };
        troca::SituacaoDoEnvio s = entregaEAguarda(false);
        // The court kept what it held of these exigibilidades: the same file, sent again asking
        // for the replacement, takes the same protocol back to the queue.
        if (s.pedeSubstituicao()) {
            // The dialog is reset before the question so it does not stay on top of the message
            // box.
            progresso.reset();
            if (msg::MsgBox(QStringLiteral("O DARVO já tem estas exigibilidades com outro conteúdo.\n\n"
                                           "Deseja substituí-las pelas deste arquivo?"),
                            msg::Botoes::SimNao, msg::Icone::Pergunta, TituloInternet, msg::Resposta::Nao)
                == msg::Resposta::Sim)
                s = entregaEAguarda(true);
        }
        QString texto = s.linhas(troca::Leitor::Janela).join(u'\n');
        if (s.situacao == QLatin1String("na fila"))
            texto += QStringLiteral("\n\nO arquivo está na fila do DARVO. Guarde o número do protocolo.");
        // Nothing of this file at the court, or a receipt the court writes later: none to fetch.
        if (s.temRecibo && !s.dadosNaoTomados() && s.reciboPendente.isEmpty()) {
            // The receipt is written beside the delivered file and named after the protocol:
            // protocol 123 gives recibo-123.pdf.
            const QString recibo = QFileInfo(r->arquivo).absoluteDir().filePath(QStringLiteral("recibo-%1.pdf").arg(s.protocolo));
            try {
                const QByteArray pdf = cliente.recibo(s.protocolo);
                store::SaidaDeArquivo f(recibo);
                f.grava(pdf);
                f.confirma();
                texto += QStringLiteral("\n\nRecibo gravado em %1").arg(QDir::toNativeSeparators(recibo));
            } catch (const store::ErroDeArquivo &e) {
                texto += QStringLiteral("\n\nO recibo não foi gravado em %1: %2").arg(QDir::toNativeSeparators(recibo), e.causa());
            } catch (const troca::FalhaInternet &e) {
                texto += QStringLiteral("\n\nO recibo não foi obtido: %1").arg(e.texto());
            }
        }
        progresso.reset();
        QApplication::beep();
        // The icon follows the outcome: critical for a refused file, a warning when the court did
        // not take the data, information otherwise.
        msg::MsgBox(texto, msg::Botoes::Ok,
                    s.situacao == QLatin1String("recusado") ? msg::Icone::Critico
                    : s.dadosNaoTomados()                   ? msg::Icone::Exclamacao
                                                            : msg::Icone::Informacao,
                    TituloInternet);
    } catch (const troca::FalhaInternet &e) {
        progresso.reset();
        // The message tells a refusal apart from a failed delivery and names the written file,
        // which stays in the chosen folder for a later attempt.
        msg::MsgBox((e.recusado() ? QStringLiteral("O DARVO recusou o arquivo: ")
                                  : QStringLiteral("O arquivo não foi entregue ao DARVO: "))
                        + e.texto()
                        + QStringLiteral("\n\nO arquivo gravado está em %1.").arg(QDir::toNativeSeparators(r->arquivo)),
                    msg::Botoes::Ok, msg::Icone::Critico, TituloInternet);
    }
}

QString FrmEnviar::mensagemDoErro(int numero) const
{
    // The current unit is passed so that file messages can name the destination drive.
    return troca::mensagemDaFalhaEnvio(numero, seletor->unidade());
}
