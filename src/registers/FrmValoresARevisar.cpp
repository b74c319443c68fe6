/*
 * Lists the values to review, read from the database by store::percorreValoresARevisar, and keeps
 * them in valores_ with one list row per value. Each row's key is the value's index in that
 * vector. A change of selection calls botoes(): Abrir needs a selected row, and Descartar needs a
 * value that was put aside. abrir() sets the current body (and, for documents, the current
 * exigibilidade) from the database, opens the matching window modally and then reloads.
 * descartar() asks first, deletes the put-aside value and reloads. Every reload rebuilds the
 * vector and the list together, so a row key is a valid index only until the next carrega().
 */
#include "FrmValoresARevisar.h"

#include "FrmContrato.h"
#include "FrmLancamento.h"
#include "FrmOrgaoEntidade.h"
#include "ListaRelatorio.h"

#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Beyond this many values the list says how many more there are: a database full of odd
// values is better read with pravel-cli conferir.
constexpr int MaisLinhas = 5000;

// A value that was not put aside is only a warning. A value put aside also tells whether its whole
// row or only that value was kept apart.
QString situacao(const store::ValorARevisar &v)
{
    if (!v.postoDeLado)
        return QStringLiteral("Aviso");
    return v.linhaInteira ? QStringLiteral("Linha guardada à parte") : QStringLiteral("Guardado à parte");
}

} // namespace

FrmValoresARevisar::FrmValoresARevisar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmValoresARevisar"));
    setWindowTitle(QStringLiteral("Valores a revisar"));
    resize(1120, 480);

    lblResumo = new QLabel(this);
    lblResumo->setObjectName(QStringLiteral("lblResumo"));
    lblResumo->setWordWrap(true);
    lvwValores = new ListaRelatorio(this);
    nomeia(lvwValores, "lvwValores", QStringLiteral("Valores a revisar"));
    lvwValores->defineColunas({{QStringLiteral("Órgão"), 2400},
                               {QStringLiteral("Exigibilidade"), 1800},
                               {QStringLiteral("Documento"), 1600},
                               {QStringLiteral("Campo"), 2200},
                               {QStringLiteral("Valor"), 2000},
                               {QStringLiteral("Motivo"), 3000},
                               {QStringLiteral("Situação"), 1800}});

    cmdAbrir = new QPushButton(QStringLiteral("&Abrir"), this);
    nomeia(cmdAbrir, "cmdAbrir", QStringLiteral("Abrir"));
    cmdDescartar = new QPushButton(QStringLiteral("&Descartar"), this);
    nomeia(cmdDescartar, "cmdDescartar", QStringLiteral("Descartar"));
    cmdAtualizar = new QPushButton(QStringLiteral("A&tualizar"), this);
    nomeia(cmdAtualizar, "cmdAtualizar", QStringLiteral("Atualizar"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    nomeia(cmdSair, "cmdSair", QStringLiteral("Sair"));

    auto *linhaDeBotoes = new QHBoxLayout;
    linhaDeBotoes->addStretch();
    // The stretch comes before the buttons, so they sit at the right end of the row.
    for (QPushButton *b : {cmdAbrir, cmdDescartar, cmdAtualizar, cmdSair})
        linhaDeBotoes->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblResumo);
    // Stretch factor 1 gives all extra height to the list; the summary and the buttons keep their
    // natural height.
    layout->addWidget(lvwValores, 1);
    layout->addLayout(linhaDeBotoes);

    setTabOrder(lvwValores, cmdAbrir);
    setTabOrder(cmdAbrir, cmdDescartar);
    setTabOrder(cmdDescartar, cmdAtualizar);
    setTabOrder(cmdAtualizar, cmdSair);

    connect(cmdAbrir, &QPushButton::clicked, this, &FrmValoresARevisar::abrir);
    connect(cmdDescartar, &QPushButton::clicked, this, &FrmValoresARevisar::descartar);
    connect(cmdAtualizar, &QPushButton::clicked, this, &FrmValoresARevisar::carrega);
    connect(cmdSair, &QPushButton::clicked, this, [this] { fechaJanela(this); });
    // Enter or a double click goes through the button, so it follows the button's enabled state
    // like a click would.
    connect(lvwValores, &QTreeWidget::itemActivated, this, [this] { cmdAbrir->click(); });
    connect(lvwValores, &QTreeWidget::itemSelectionChanged, this, &FrmValoresARevisar::botoes);
    teclaDaJanela(this, QKeySequence(Qt::Key_Escape), [this] { cmdSair->click(); });

    // The window reads its list as soon as it is built, so it never opens empty while values are
    // waiting.
    carrega();
}

void FrmValoresARevisar::carrega()
{
    // The vector and the list are cleared together, because each row's key is an index into
    // valores_.
    valores_.clear();
    lvwValores->clear();
    qint64 alem = 0;
    try {
        store::percorreValoresARevisar(Module1::banco(), [&](const store::ValorARevisar &v) {
            // Once MaisLinhas values are kept, later ones are only counted in alem; the summary
            // still reports the full total.
            if (valores_.size() >= MaisLinhas) {
                ++alem;
                return true;
            }
            valores_.push_back(v);
            return true;
        });
    } catch (const store::ErroBanco &e) {
        // On a read error, the values read before the failure stay in valores_ and are still shown
        // below.
        msg::MsgBox(QStringLiteral("Não foi possível ler os valores a revisar (erro %1).").arg(e.numero()),
                    msg::Botoes::Ok, msg::Icone::Critico);
    }
    for (int i = 0; i < valores_.size(); ++i) {
        const store::ValorARevisar &v = valores_.at(i);
        // For example, code 12 with name X shows as "12 - X"; with an empty name it shows as just
        // "12".
        const QString orgao = v.codigoOrgao.toString() + (v.nomeOrgao.isEmpty() ? QString() : QStringLiteral(" - ") + v.nomeOrgao);
        // With no launch number the column is empty. Contract C1 with launch 7 shows "C1 (7)", and
        // with no contract it shows "(7)". The document column below follows the same pattern with
        // the document number and the item.
        const QString exigibilidade = v.numeroLancamento.isNull()
            ? QString()
            : (v.numeroContrato.isEmpty() ? QString() : v.numeroContrato + QLatin1Char(' '))
                + QStringLiteral("(%1)").arg(v.numeroLancamento.toString());
        const QString documento = v.numeroItem.isNull()
            ? QString()
            : (v.numeroDocumento.isEmpty() ? QString() : v.numeroDocumento + QLatin1Char(' '))
                + QStringLiteral("(%1)").arg(v.numeroItem.toString());
        // The key {i} is the index into valores_; selecionado() turns it back into the value.
        lvwValores->adiciona({orgao, exigibilidade, documento, v.rotulo(), v.valorMostrado(), v.motivo, situacao(v)},
                             {i});
    }
    // postos counts only the values kept in the vector. With 5003 values, the summary says 5003
    // and notes that the list shows the first 5000, while postos counts only among those 5000.
    const qint64 postos = std::count_if(valores_.cbegin(), valores_.cend(),
                                        [](const store::ValorARevisar &v) { return v.postoDeLado; });
    if (valores_.isEmpty())
        lblResumo->setText(QStringLiteral("Nenhum valor a revisar."));
    else
        lblResumo->setText(QStringLiteral("%1 valor(es) a revisar, %2 guardado(s) à parte%3. Enter ou \"Abrir\" abre "
                                          "a janela do valor; corrigido lá, ele sai desta lista em \"Atualizar\".")
                               .arg(valores_.size() + alem)
                               .arg(postos)
                               .arg(alem > 0 ? QStringLiteral(" (a lista mostra os primeiros %1)").arg(MaisLinhas)
                                             : QString()));
    // Selecting the first row lets Enter or Abrir act at once without a click.
    if (lvwValores->linhas() > 0)
        lvwValores->seleciona(lvwValores->linha(0));
    // botoes() is called directly because an empty list emits no selection change that would
    // disable the buttons.
    botoes();
}

const store::ValorARevisar *FrmValoresARevisar::selecionado() const
{
    const QVariantList chave = lvwValores->chaveSelecionada();
    if (chave.isEmpty())
        return nullptr;
    const int i = chave.value(0).toInt();
    // The range check rejects a key that does not fit the current vector; the caller then gets
    // null, as when nothing is selected.
    return i >= 0 && i < valores_.size() ? &valores_.at(i) : nullptr;
}

void FrmValoresARevisar::botoes()
{
    const store::ValorARevisar *v = selecionado();
    cmdAbrir->setEnabled(v != nullptr);
    // Only a value put aside has a stored record to delete; a warning leaves the list only once it
    // is corrected.
    cmdDescartar->setEnabled(v && v->postoDeLado);
}

void FrmValoresARevisar::abrir()
{
    const store::ValorARevisar *v = selecionado();
    if (!v)
        return;
    // The method works on a copy, so nothing below depends on valores_, which carrega() rebuilds
    // at the end.
    const store::ValorARevisar valor = *v;
    try {
        auto &banco = Module1::banco();
        const auto orgao = banco.consulta(
            QStringLiteral("SELECT CodigoOrgao, NomeOrgao, UnidadeGestora FROM Orgao WHERE CodigoOrgao = ?"),
            {valor.codigoOrgao});
        // A missing body cannot become the current body, so the method stops here without
        // reloading.
        if (orgao.vazio()) {
            msg::MsgBox(QStringLiteral("O órgão %1 não está no banco de dados: a linha foi guardada à parte inteira, "
                                       "com cada um dos seus valores.")
                            .arg(valor.codigoOrgao.toString()),
                        msg::Botoes::Ok, msg::Icone::Informacao);
            return;
        }
        // The windows of exigibilidades and documents work on the current body.
        Module1::OrgaoCorrente.CodigoOrgao = orgao.texto(0, QStringLiteral("CodigoOrgao"));
        Module1::OrgaoCorrente.NomeOrgao = orgao.texto(0, QStringLiteral("NomeOrgao"));
        Module1::OrgaoCorrente.UnidadeGestora = orgao.texto(0, QStringLiteral("UnidadeGestora"));
        // The value's table decides which window opens: the register of bodies, the contract list,
        // or the launch window for documents.
        if (valor.tabela == QLatin1String("Orgao")) {
            mostraModal(new FrmOrgaoEntidade, this);
        } else {
            // Both contract values and document values need their exigibilidade to exist, so it is
            // looked up before either window is built.
            const auto e = banco.consulta(QStringLiteral("SELECT NumeroLancamento, Semestre, Exercicio, NumeroContrato, "
                                                         "FonteRecurso FROM Contrato WHERE CodigoOrgao = ? AND "
                                                         "NumeroLancamento = ?"),
                                          {valor.codigoOrgao, valor.numeroLancamento});
            if (e.vazio()) {
                msg::MsgBox(QStringLiteral("A exigibilidade %1 não está no banco de dados: a linha foi guardada à parte "
                                           "inteira, com cada um dos seus valores.")
                                .arg(valor.numeroLancamento.toString()),
                            msg::Botoes::Ok, msg::Icone::Informacao);
                return;
            }
            if (valor.tabela == QLatin1String("Contrato")) {
                auto *janela = new FrmContrato;
                // The row whose key equals the launch number is selected. If several match, the
                // last one wins; if none match, the window keeps its own selection.
                for (int i = 0; i < janela->lvwContrato->linhas(); ++i)
                    if (ListaRelatorio::chave(janela->lvwContrato->linha(i)).value(0).toLongLong()
                        == valor.numeroLancamento.toLongLong())
                        janela->lvwContrato->seleciona(janela->lvwContrato->linha(i));
                mostraModal(janela, this);
            } else {
                auto &x = Module1::ExigibilidadeCorrente;
                x.NumeroLancamento = e.inteiro(0, QStringLiteral("NumeroLancamento"));
                x.Semestre = e.texto(0, QStringLiteral("Semestre"));
                x.Exercicio = e.texto(0, QStringLiteral("Exercicio"));
                x.NumeroContrato = e.texto(0, QStringLiteral("NumeroContrato"));
                // left(14) cuts the source of funds to at most 14 characters.
                x.FonteRecurso = e.texto(0, QStringLiteral("FonteRecurso")).left(14);
                auto *janela = new FrmLancamento(x.NumeroLancamento, valor.codigoOrgao.toLongLong());
                // A value that took its whole row aside opens the launch window without selecting
                // a document.
                if (!valor.linhaInteira)
                    janela->selecionaDocumento(valor.numeroItem.toLongLong());
                mostraModal(janela, this);
            }
        }
    } catch (const store::ErroBanco &e) {
        msg::MsgBox(QStringLiteral("Não foi possível abrir o valor (erro %1).").arg(e.numero()), msg::Botoes::Ok,
                    msg::Icone::Critico);
        // After an error the method returns without reloading, so the list stays as it was.
        return;
    }
    // The list is reloaded after the modal window closes, so values corrected there leave the
    // list.
    carrega();
}

void FrmValoresARevisar::descartar()
{
    const store::ValorARevisar *v = selecionado();
    if (!v || !v->postoDeLado)
        return;
    // No is the default answer, so pressing Enter at the question keeps the value; only an
    // explicit Sim deletes it.
    if (msg::MsgBox(QStringLiteral("Descartar o valor guardado à parte?\n%1\nFaça-o depois de corrigir o campo na "
                                   "sua janela: o valor guardado não volta.")
                        .arg(v->texto()),
                    msg::Botoes::SimNao, msg::Icone::Pergunta, QStringLiteral("Valores a revisar"), msg::Resposta::Nao)
        != msg::Resposta::Sim)
        return;
    try {
        // v still points into valores_ here, because nothing has reloaded since it was read.
        store::descartaValorPostoDeLado(Module1::banco(), v->id);
    } catch (const store::ErroBanco &e) {
        msg::MsgBox(QStringLiteral("Não foi possível descartar o valor (erro %1).").arg(e.numero()), msg::Botoes::Ok,
                    msg::Icone::Critico);
    }
    // The list is reloaded even after a failed delete, so it shows what the database now holds.
    carrega();
}
