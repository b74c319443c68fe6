/*
 * Builds the chronological-order audit dialog for a set of exigibilidades and decides whether it
 * is shown at all. The static audita constructs the dialog, whose constructor lays out the widgets
 * and calls carrega. carrega runs the audit for every key through the helper below, keeps the
 * findings and the body's name in achados_ and nomeOrgao_, and fills the list from them. Each row
 * carries the key (lancamento, body, item) that abreDocumento uses to open the payment-document
 * window, after which carrega runs again. imprime prints achados_ as they stand.
 */
#include "FrmAuditoria.h"

#include "FrmLancamento.h"
#include "ListaRelatorio.h"

#include "audit/Auditoria.h"
#include "common/Janelas.h"
#include "regras/Regras.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "reports/Impressora.h"
#include "store/Erros.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using msg::Botoes;
using msg::Icone;

namespace {

// Concatenates the findings of each key, in the order the keys come. The body's name is taken from
// the first audit that returns a non-empty one, and later names are not compared with it. With no
// keys the result is empty and the name is left untouched.
QVector<auditoria::Achado> audita(const FrmAuditoria::Chaves &chaves, QString *nomeOrgao = nullptr)
{
    QVector<auditoria::Achado> r;
    for (const auto &[numero, codigo] : chaves) {
        QString nome;
        r += auditoria::audita(Module1::banco(), numero, codigo, &nome);
        if (nomeOrgao && nomeOrgao->isEmpty())
            *nomeOrgao = nome;
    }
    return r;
}

} // namespace

// %1 is the count of audited exigibilidades: 3 gives "... em 3 exigibilidade(s) auditada(s)."
QString mensagemOrdemRespeitada(int exigibilidades)
{
    return QStringLiteral("A ordem cronológica foi respeitada: nenhum pagamento fora da ordem sem justificativa "
                          "publicada antes do pagamento em %1 exigibilidade(s) auditada(s).")
        .arg(exigibilidades);
}

void FrmAuditoria::audita(const Chaves &exigibilidades, QWidget *dono)
{
    // An empty selection stops here, before any database read.
    if (exigibilidades.isEmpty()) {
        msg::MsgBox(QStringLiteral("É obrigatória a seleção de uma exigibilidade!"), Botoes::Ok, Icone::Critico);
        return;
    }
    // The constructor already runs the audit, so the count of findings is known before the window
    // would appear. With none, the window is discarded and only the message is shown.
    auto *janela = new FrmAuditoria(exigibilidades);
    if (janela->quebras() == 0) {
        delete janela;
        msg::MsgBox(mensagemOrdemRespeitada(int(exigibilidades.size())), Botoes::Ok, Icone::Informacao,
                    QStringLiteral("Auditoria da Ordem Cronológica"));
        return;
    }
    mostraModal(janela, dono);
}

FrmAuditoria::FrmAuditoria(Chaves exigibilidades, QWidget *parent)
    : QDialog(parent), exigibilidades_(std::move(exigibilidades))
{
    setObjectName(QStringLiteral("FrmAuditoria"));
    setWindowTitle(QStringLiteral("Auditoria da Ordem Cronológica"));
    setAccessibleName(windowTitle());
    resize(twips(18000), twips(6500));

    lblOrgao = new QLabel(this);
    lblOrgao->setWordWrap(true);
    auto *explicacao = new QLabel(
        QStringLiteral("Pagamentos feitos antes de um documento de vencimento anterior ainda não pago, sem "
                       "justificativa publicada no DOE até a data do pagamento. \"Dias\": quanto antes venceu o "
                       "documento saltado."),
        this);
    explicacao->setWordWrap(true);

    // Each row's key, set in carrega, is (NumeroLancamento, CodigoOrgao, item number), and
    // abreDocumento reads it back in that order.
    lvwAuditoria = new ListaRelatorio(this);
    nomeia(lvwAuditoria, "lvwAuditoria", QStringLiteral("Pagamentos fora da ordem cronológica"));
    lvwAuditoria->defineColunas({{QStringLiteral("Exigibilidade"), 2600},
                                 {QStringLiteral("Documento"), 1300},
                                 {QStringLiteral("Fornecedor"), 2400},
                                 {QStringLiteral("Vencimento"), 1250},
                                 {QStringLiteral("Pagamento"), 1250},
                                 {QStringLiteral("Documento saltado"), 1950},
                                 {QStringLiteral("Vencimento do saltado"), 2250},
                                 {QStringLiteral("Dias"), 600, Qt::AlignRight},
                                 {QStringLiteral("Situação"), 4200}});
    auto *rotuloLista = rotuloDe(QStringLiteral("&Pagamentos fora da ordem:"), lvwAuditoria, this);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    QFont negrito = lblTotal->font();
    negrito.setBold(true);
    lblTotal->setFont(negrito);

    cmdAbrir = new QPushButton(QStringLiteral("&Abrir documento"), this);
    nomeia(cmdAbrir, "cmdAbrir", QStringLiteral("Abrir documento"));
    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    nomeia(cmdImprimir, "cmdImprimir", QStringLiteral("Imprimir"));
    cmdSair = new QPushButton(QStringLiteral("Esc - &Voltar"), this);
    nomeia(cmdSair, "cmdSair", QStringLiteral("Voltar"));
    // With no button set to auto-default, Enter always reaches cmdAbrir as the dialog's default,
    // not whichever button has the focus.
    for (QPushButton *b : {cmdAbrir, cmdImprimir, cmdSair})
        b->setAutoDefault(false);
    cmdAbrir->setDefault(true);   // Enter on the list opens the chosen document

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cmdAbrir);
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);
    auto *corpo = new QVBoxLayout(this);
    corpo->addWidget(lblOrgao);
    corpo->addWidget(explicacao);
    corpo->addWidget(rotuloLista);
    corpo->addWidget(lvwAuditoria, 1);
    corpo->addWidget(lblTotal);
    corpo->addLayout(botoes);

    connect(cmdAbrir, &QPushButton::clicked, this, &FrmAuditoria::abreDocumento);
    connect(cmdImprimir, &QPushButton::clicked, this, &FrmAuditoria::imprime);
    connect(cmdSair, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    connect(lvwAuditoria, &QTreeWidget::itemDoubleClicked, this, [this] { abreDocumento(); });
    teclaDaJanela(this, QKeySequence(Qt::Key_Escape), [this] { fechaJanela(this); });

    carrega();
}

void FrmAuditoria::carrega()
{
    // Both are cleared first, so a database error leaves an empty list and a zero count rather
    // than the previous findings.
    achados_.clear();
    nomeOrgao_.clear();
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        achados_ = ::audita(exigibilidades_, &nomeOrgao_);
        QApplication::restoreOverrideCursor();
    } catch (const store::ErroBanco &erro) {
        // The cursor is restored on both paths, so a failed read does not leave the wait cursor
        // set.
        QApplication::restoreOverrideCursor();
        msg::MsgBox(QStringLiteral("Não foi possível ler os documentos (erro %1).").arg(erro.numero()), Botoes::Ok,
                    Icone::Critico);
    }
    lvwAuditoria->clear();
    for (const auditoria::Achado &a : achados_) {
        lvwAuditoria->adiciona({a.exigibilidade, auditoria::nomeDoDocumento(a.pago), a.pago.fornecedor,
                                textoDeData(a.pago.vencimento), textoDeData(a.pago.pagamento), auditoria::nomeDoDocumento(a.saltado),
                                textoDeData(a.saltado.vencimento), QString::number(a.dias), auditoria::textoDoMotivo(a.motivo)},
                               {a.numeroLancamento, a.codigoOrgao, a.pago.numeroItem});
    }
    lblOrgao->setText(QStringLiteral("Órgão/Entidade: %1 — %2 exigibilidade(s) auditada(s).")
                          .arg(nomeOrgao_, QString::number(exigibilidades_.size())));
    lblTotal->setText(QStringLiteral("Total: %1 pagamento(s) fora da ordem sem justificativa.").arg(quebras()));
    // Opening and printing are enabled only while at least one finding is listed.
    cmdAbrir->setEnabled(quebras() > 0);
    cmdImprimir->setEnabled(quebras() > 0);
    if (lvwAuditoria->linhas() > 0)
        lvwAuditoria->seleciona(lvwAuditoria->linha(0));
    lvwAuditoria->setFocus();
}

void FrmAuditoria::abreDocumento()
{
    // With no selected row the key is empty and nothing happens.
    const QVariantList chave = lvwAuditoria->chaveSelecionada();
    if (chave.isEmpty())
        return;
    const qint64 numero = chave.value(0).toLongLong(), codigo = chave.value(1).toLongLong();
    const auditoria::Exigibilidade e = auditoria::cabecalho(Module1::banco(), numero, codigo);
    // The payment-document window shows the exigibilidade handed to it, as from its register.
    auto &corrente = Module1::ExigibilidadeCorrente;
    corrente.NumeroLancamento = numero;
    corrente.Semestre = e.semestre;
    corrente.Exercicio = e.exercicio;
    corrente.NumeroContrato = e.numeroContrato;
    corrente.FonteRecurso = e.fonteRecurso.left(14);
    auto *documentos = new FrmLancamento(numero, codigo);
    // The third key element, the paid document's item number, is preselected in that window.
    documentos->selecionaDocumento(chave.value(2).toLongLong());
    mostraModal(documentos, this);
    // What was corrected there shows here at once.
    carrega();
}

void FrmAuditoria::imprime()
{
    // What the list shows, as the window last read it (again after each document opened).
    try {
        auditoria::imprime(impressao::Printer(), achados_, nomeOrgao_, int(exigibilidades_.size()));
    } catch (const store::ErroBanco &e) {
        // Any error first cancels the pending document. Only the cancel code ends silently; any
        // other error shows its number and text.
        impressao::Printer().cancelaDocumento();
        if (e.numero() == impressao::ImpressaoCancelada)
            return;   // the preview closed before the end, by the user
        msg::MsgBox(QStringLiteral("Erro %1 na impressão: %2").arg(e.numero()).arg(e.texto()), Botoes::Ok,
                    Icone::Critico);
    }
}
