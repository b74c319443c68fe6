/*
 * Builds the main window and runs the program's start-up and exit. The constructor builds the work
 * area, the menu and both toolbars before carrega(), because carrega() and ativa() use the status
 * button, the toolbar actions in botoes_ and the Lançamentos menu. Menu items and toolbar keys
 * both reach abre(), which picks the window for a key and shows it either modally or as a
 * subwindow of the work area. ativa() re-reads Module1::OrgaoCorrente after a modal window, on
 * window activation and at start-up. Exit always passes through frmSair and then
 * programa::encerra(); the constructor registered encerra() with programa::defineEncerramento for
 * that end.
 */
#include "MDIPrincipal.h"

#include "Icones.h"
#include "InstanciaUnica.h"
#include "TeclasAoLado.h"
#include "frmSair.h"

#include "backup/frmCopiaSeguranca1.h"
#include "store/BancoPrincipal.h"
#include "exchange/FrmEnviar.h"
#include "exchange/FrmReceber.h"
#include "backup/frmRestaurarCopiaSeguranca1.h"
#include "common/Acessibilidade.h"
#include "common/Documentos.h"
#include "import/FrmLayout.h"
#include "import/frmImportaArquivos.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "registers/FrmContrato.h"
#include "registers/FrmOrgaoEntidade.h"
#include "registers/FrmAuditoria.h"
#include "registers/FrmSelecionar.h"
#include "registers/FrmValoresARevisar.h"
#include "registers/PanoramaDoSemestre.h"
#include "registers/PublicacaoMensal.h"
#include "reports/frmRelatorios.h"
#include "store/Arquivos.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QPushButton>

namespace {

// Twips of the design to pixels at 96 dpi.
constexpr int LarguraStatus = 15320 / 15;

// One position of the main toolbar. The dica text is both the action's text and its tooltip.
struct PosicaoBarra {
    const char *chave;   // nullptr for a separator
    const char *dica;
};

// The 17 positions of the main toolbar, separators included.
const PosicaoBarra Barra[] = {
    {"Orgao", "Cadastrar Orgão"},
    {"Seleciona", "Seleciona Orgão"},
    {nullptr, nullptr},
    {"Lanca", "Lançamento"},
    {nullptr, nullptr},
    {"Importa", "Importação"},
    {nullptr, nullptr},
    {"Relatorio", "Relatório"},
    {nullptr, nullptr},
    {"Enviar", "Enviar arquivo"},
    {"Recebe", "Receber"},
    {"Copia", "Cópia de segurança"},
    {"Restaura", "Restaurar cópia de segurança "},
    {nullptr, nullptr},
    {"Ajuda", "Ajuda"},
    {nullptr, nullptr},
    {"Sair", "Sair"},
};

// Which way the toolbar opens each window.
bool modalNaBarra(const QString &chave)
{
    // Only "Lanca" and "Importa" open beside the main window; every other key opens modally.
    return !(chave == QLatin1String("Lanca") || chave == QLatin1String("Importa"));
}

// Shows the store error number for failures that carrega() and removeCompactacaoInterrompida() do
// not handle themselves.
void falhaNoSistema(int numero)
{
    msg::MsgBox(QStringLiteral(" Falha no sistema - ") + QString::number(numero));
}

} // namespace

// Each setup step must happen before carrega() at the end, which fills the status line and enables
// the commands.
MDIPrincipal::MDIPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIPrincipal"));
    area = new QMdiArea(this);
    area->setObjectName(QStringLiteral("area"));
    area->setBackground(QColor(0x5a, 0x6e, 0x82));
    // Parented to the work area, so it lives as long as the area. It catches Alt+letter keys meant
    // for the subwindows.
    new TeclasAoLado(area);
    setCentralWidget(area);
    montaMenu();
    montaBarras();
    // Registers encerra() as the program's end. The destructor clears the registration so it
    // cannot reach a destroyed window.
    programa::defineEncerramento([this] { encerra(); });
    resize(1100, 720);
    carrega();
}

MDIPrincipal::~MDIPrincipal()
{
    programa::defineEncerramento(nullptr);
}

// The version numbers come from the PRAVEL_VERSAO_* build macros, giving a title of the form
// "Pravel-Tesselar v-M.m.r".
QString MDIPrincipal::titulo()
{
    return QStringLiteral("Pravel-Tesselar v-%1.%2.%3")
        .arg(PRAVEL_VERSAO_MAIOR)
        .arg(PRAVEL_VERSAO_MENOR)
        .arg(PRAVEL_VERSAO_REVISAO);
}

void MDIPrincipal::montaMenu()
{
    // An item whose key is empty gets no slot, so it does nothing when triggered (MnuTodos and
    // mnusai).
    auto item = [this](QMenu *menu, const char *nome, const QString &texto, const QString &chave, bool modal) {
        QAction *a = menu->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        if (!chave.isEmpty())
            connect(a, &QAction::triggered, this, [this, chave, modal] { abre(chave, modal); });
        return a;
    };
    // The object name goes on both the QMenu and its menu action, so either one can be found by
    // name.
    auto menu = [this](const char *nome, const QString &texto) {
        QMenu *m = menuBar()->addMenu(texto);
        m->setObjectName(QString::fromUtf8(nome));
        m->menuAction()->setObjectName(QString::fromUtf8(nome));
        return m;
    };

    mnuorgao = menu("mnuorgao", QStringLiteral("&Cadastrar Orgão"));
    mnucadastrar = item(mnuorgao, "mnucadastrar", QStringLiteral("&Cadastro"), QStringLiteral("Orgao"), false);
    Mnuselecionar = item(mnuorgao, "Mnuselecionar", QStringLiteral("&Selecionar"), QStringLiteral("Seleciona"), true);

    // This object name contains "ç", which is why the helper reads names with fromUtf8.
    mnuLanca = menu("mnuLança", QStringLiteral("&Lançamentos"));
    mnuexigibilidade = item(mnuLanca, "mnuexigibilidade", QStringLiteral("&Exigibilidade"), QStringLiteral("Lanca"), false);
    mnuAuditoria = item(mnuLanca, "mnuAuditoria", QStringLiteral("&Auditoria da Ordem Cronológica"),
                        QStringLiteral("Auditoria"), true);
    mnuPublicacao = item(mnuLanca, "mnuPublicacao", QStringLiteral("&Publicação mensal"), QStringLiteral("Publicacao"),
                         true);

    MnuImportar = menu("MnuImportar", QStringLiteral("&Importar"));
    mnuArquivoTxt = item(MnuImportar, "mnuArquivoTxt", QStringLiteral("&Arquivos de Texto"), QStringLiteral("Importa"), false);
    MnuLayout = item(MnuImportar, "MnuLayout", QStringLiteral("&Layout"), QStringLiteral("Layout"), true);

    // Switched off in the window's design.
    mnuRelatorio = menu("mnuRelatorio", QStringLiteral("&Relatórios"));
    // Has no key, so the item stays inert even if the hidden menu were shown.
    MnuTodos = item(mnuRelatorio, "MnuTodos", QStringLiteral("&Todos"), QString(), true);
    mnuRelatorio->menuAction()->setVisible(false);

    MnuUtil = menu("MnuUtil", QStringLiteral("&Utilitários"));
    Mnuseg = item(MnuUtil, "Mnuseg", QStringLiteral("&Cópia de Segurança"), QStringLiteral("Copia"), true);
    MnuDarvo = item(MnuUtil, "MnuDarvo", QStringLiteral("&Enviar arquivo ao DARVO"), QStringLiteral("Enviar"), true);
    MnuReceber = item(MnuUtil, "MnuReceber", QStringLiteral("&Receber arquivo"), QStringLiteral("Recebe"), true);
    MnuReceber->setVisible(false);   // switched off in the window's design
    MnuPanorama = item(MnuUtil, "MnuPanorama", QStringLiteral("&Panorama do semestre"), QStringLiteral("Panorama"), true);
    MnuRestcopseg = item(MnuUtil, "MnuRestcopseg", QStringLiteral("&Restauração da Cópia de Segurança"),
                         QStringLiteral("Restaura"), true);
    MnuRevisar = item(MnuUtil, "MnuRevisar", QStringLiteral("&Valores a revisar"), QStringLiteral("Revisar"), true);

    Mnuajuda = menu("Mnuajuda", QStringLiteral("&Ajuda"));
    mnuconteudo = item(Mnuajuda, "mnuconteudo", QStringLiteral("&Conteudo"), QStringLiteral("Ajuda"), true);
    // F1 opens the help from any window of the program, because of the application-wide context.
    mnuconteudo->setShortcut(Qt::Key_F1);
    mnuconteudo->setShortcutContext(Qt::ApplicationShortcut);

    Mnusair = menu("Mnusair", QStringLiteral("&Sair"));
    mnusai = item(Mnusair, "mnusai", QStringLiteral("Sair"), QString(), true);
    // Opening this menu already shows the exit window; its item does nothing.
    connect(Mnusair, &QMenu::aboutToShow, this, [this] {
        QTimer::singleShot(0, this, [this] {
            Mnusair->hide();
            abreSair();
        });
    });
}

void MDIPrincipal::montaBarras()
{
    Toolbar1 = addToolBar(QStringLiteral("Barra de ferramentas"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(32, 32));
    // Separators are stored in botoes_ too, so botao(n) is the n-th entry of Barra. For example,
    // botao(8) is "Relatorio" and botao(11) is "Recebe".
    for (const PosicaoBarra &p : Barra) {
        if (!p.chave) {
            botoes_ << Toolbar1->addSeparator();
            continue;
        }
        const QString chave = QString::fromLatin1(p.chave);
        QAction *a = Toolbar1->addAction(iconeDaBarra(chave), QString::fromUtf8(p.dica));
        a->setObjectName(chave);
        // Stores the key in the action, in addition to the object name.
        a->setData(chave);
        a->setToolTip(QString::fromUtf8(p.dica));
        // The key is captured by value, so each action runs its own key through executaChave.
        connect(a, &QAction::triggered, this, [this, chave] { executaChave(chave); });
        botoes_ << a;
    }
    // The menu does not offer these two (the window's design switches their items off): a key
    // of their own spares the mouse.
    botao(8)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // Position 11 is "Recebe".
    botao(11)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    // The bottom bar holds only cmdLeitura, the status line of the current body.
    Toolbar2 = new QToolBar(QStringLiteral("Órgão corrente"), this);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, Toolbar2);
    acessibilidade::nomeiaExtensao(Toolbar1);
    acessibilidade::nomeiaExtensao(Toolbar2);
    cmdLeitura = new QPushButton(Toolbar2);
    cmdLeitura->setObjectName(QStringLiteral("cmdLeitura"));
    // A screen reader announces the current body itself; what the line is comes as its description.
    cmdLeitura->setAccessibleDescription(QStringLiteral("Órgão corrente"));
    // Takes no focus, so it never steals focus from the windows.
    cmdLeitura->setFocusPolicy(Qt::NoFocus);
    QFont arial(QStringLiteral("Arial"));
    // Liberation Sans is the fallback when Arial is not installed.
    arial.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    arial.setPointSize(10);
    arial.setBold(true);
    cmdLeitura->setFont(arial);
    cmdLeitura->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 3px 8px; }"));
    // The bar is disabled so that the line cannot be pressed; its text stays readable.
    QPalette cores = cmdLeitura->palette();
    // The disabled button text takes the active window-text colour, so the disabled status line
    // looks normal.
    cores.setColor(QPalette::Disabled, QPalette::ButtonText, cores.color(QPalette::Active, QPalette::WindowText));
    cmdLeitura->setPalette(cores);
    Toolbar2->addWidget(cmdLeitura);
}

void MDIPrincipal::carrega()
{
    setWindowTitle(titulo());

    // This copy's share of the folder's lock comes first: PRV.MDB is not renamed by another
    // copy's compaction while this one opens it.
    const bool outraCopia = instancia::outraCopiaEmExecucao();

    // Only errors from opening the database and reading its connection notice are caught here.
    try {
        Module1::abreBancoPrincipal();
        if (const QString aviso = store::avisoDaConexao(store::configuracaoDoBanco()); !aviso.isEmpty())
            msg::MsgBox(aviso, msg::Botoes::Ok, msg::Icone::Exclamacao, QStringLiteral("Pravel - Atenção"));
    } catch (const store::ErroBanco &e) {
        // A server that cannot be reached, whose tables are of another version or whose schema
        // the role may not use: its message, and the program goes on without a database.
        if (e.numero() == store::erro::BancoNaoEncontrado || e.numero() == store::erro::SenhaNaoConfigurada
            || e.numero() == store::erro::ValorRecusado || e.numero() == store::erro::ConexaoRecusada
            || e.numero() == store::erro::VersaoDoEsquema
            || (e.numero() == store::erro::PermissaoNegada && store::bancoNoServidor())) {
            // A missing database gets its own text, pointing to a restore; the other listed errors
            // show the store's own message.
            msg::MsgBox(e.numero() == store::erro::BancoNaoEncontrado
                            ? QStringLiteral("Banco de dados não encontrado,favor restaurar cópia de segurança.")
                            : e.texto(),
                        msg::Botoes::Ok, msg::Icone::Critico, QStringLiteral("Pravel - Atenção"));
            // The program continues without a database. It skips the status line, the warning
            // about set-aside values and the second-copy notice, but still clears a leftover and
            // refreshes the commands.
            removeCompactacaoInterrompida();
            ativa();
            return;
        }
        // Any other store error shows only its number, and start-up continues as if the database
        // had opened.
        falhaNoSistema(e.numero());
    }

    // Shows the body's name only; ativa() below replaces this with the management unit and name.
    mostraNaLinhaDeStatus(Module1::OrgaoCorrente.NomeOrgao);
    // Keeps cmdLeitura from being pressed; the palette set in montaBarras keeps its text readable.
    Toolbar2->setEnabled(false);

    avisaValoresPostosDeLado();

    // The notice about another copy comes after the database is open and its own warnings are
    // shown.
    if (outraCopia)
        msg::MsgBox(QStringLiteral(" O programa 'Pravel',está sendo executado !"), msg::Botoes::Ok,
                    msg::Icone::Exclamacao, QStringLiteral("PRV"));

    // Runs on the normal path too, after the database is opened.
    removeCompactacaoInterrompida();
    ativa();
}

void MDIPrincipal::avisaValoresPostosDeLado()
{
    // Said once: the values stay listed under Utilitários, Valores a revisar.
    try {
        // Module1::banco() is inside the try block, so a store error from it, or from the query or
        // the marking, is also dropped silently.
        auto &banco = Module1::banco();
        if (const auto postos = store::valoresPostosDeLado(banco, true); !postos.vazio()) {
            msg::MsgBox(store::avisoDeValoresPostosDeLado(postos, true), msg::Botoes::Ok, msg::Icone::Exclamacao,
                        QStringLiteral("Pravel - Atenção"));
            // Marks the values as warned only after the message is closed.
            store::marcaValoresAvisados(banco);
        }
    } catch (const store::ErroBanco &) {
        // Another copy writing meanwhile: the next start says it.
    }
}

// Deletes the PRV_.MDB file in the program folder, but only while this copy holds part of the
// folder's lock.
void MDIPrincipal::removeCompactacaoInterrompida()
{
    // A copy that holds the folder alone may be compacting right now: its PRV_.MDB is not a
    // leftover. While this copy holds its share, nobody is.
    const store::TravaPasta &trava = Module1::trava();
    // This copy holds neither a shared nor an exclusive lock: the file may belong to a copy that
    // is compacting, so it is left alone.
    if (!trava.ehCompartilhada() && !trava.ehExclusiva())
        return;
    try {
        // Store errors from building the path, checking it or deleting it are reported by number
        // and do not stop start-up.
        const QString resto = store::arquivoPrograma(QStringLiteral("PRV_.MDB"));
        if (store::existeArquivo(resto))
            store::removeArquivo(resto);
    } catch (const store::ErroBanco &e) {
        falhaNoSistema(e.numero());
    }
}

// Sets the status line's text and its name for screen readers, from the same value.
void MDIPrincipal::mostraNaLinhaDeStatus(const QString &texto)
{
    cmdLeitura->setText(texto);
    const QString lido = texto.simplified();
    // simplified() collapses the 10-space gap that ativa() inserts. Text that is blank or only
    // spaces is announced as no body selected.
    cmdLeitura->setAccessibleName(lido.isEmpty() ? QStringLiteral("Nenhum órgão selecionado") : lido);
    // The width is the design's 15320 twips divided by 15, which is 1021 pixels, whatever the
    // text's length.
    cmdLeitura->setFixedWidth(LarguraStatus);
}

void MDIPrincipal::ativa()
{
    const auto &orgao = Module1::OrgaoCorrente;
    // Management unit, ten spaces, then the body's name. With no current body this is ten spaces
    // only.
    mostraNaLinhaDeStatus(orgao.UnidadeGestora + QString(10, QLatin1Char(' ')) + orgao.NomeOrgao);
    Toolbar2->setEnabled(false);
    // An empty CodigoOrgao means no body is selected.
    const bool temOrgao = !orgao.CodigoOrgao.isEmpty();
    // Positions 4 (Lanca), 8 (Relatorio), 10 (Enviar) and 12 (Copia) need a current body.
    for (int posicao : {4, 8, 10, 12})
        botao(posicao)->setEnabled(temOrgao);
    // Position 6 (Importa) stays enabled even without a body.
    botao(6)->setEnabled(true);
    // The whole Lançamentos menu follows the same rule as the toolbar's "Lanca".
    mnuLanca->menuAction()->setEnabled(temOrgao);
}

// Help and exit are handled here. Every other key goes to abre(), modal or not as modalNaBarra
// decides for the toolbar.
void MDIPrincipal::executaChave(const QString &chave)
{
    if (chave == QLatin1String("Ajuda")) {
        documentos::mostraAjuda();
    } else if (chave == QLatin1String("Sair")) {
        abreSair();
    } else {
        abre(chave, modalNaBarra(chave));
    }
}

// The file is chosen in the window before it is shown, so the window opens on that file.
void MDIPrincipal::recebeArquivo(const QString &arquivo)
{
    auto *janela = new FrmReceber;
    janela->escolheArquivo(arquivo);
    // modalNaBarra is true for "Recebe", so the window opens modally, as the toolbar's button
    // opens it.
    if (modalNaBarra(QStringLiteral("Recebe")))
        mostraModal(janela, this);
    else
        mostraAoLado(janela);
}

// Picks one window per key in the chain below. A key matched by no branch returns without calling
// ativa().
void MDIPrincipal::abre(const QString &chave, bool modal)
{
    if (chave == QLatin1String("Ajuda")) {
        documentos::mostraAjuda();
        return;
    }
    // The same window opens modally or beside the main window, as the caller asks.
    auto mostra = [this, modal](QWidget *janela) {
        if (modal)
            mostraModal(janela, this);
        else
            mostraAoLado(janela);
    };
    if (chave == QLatin1String("Orgao")) {
        mostra(new FrmOrgaoEntidade);
    } else if (chave == QLatin1String("Lanca")) {
        mostra(new FrmContrato);
    } else if (chave == QLatin1String("Importa")) {
        mostra(new frmImportaArquivos);
    } else if (chave == QLatin1String("Layout")) {
        mostra(new FrmLayout);
    } else if (chave == QLatin1String("Seleciona")) {
        mostra(new FrmSelecionar);
    } else if ((chave == QLatin1String("Copia") || chave == QLatin1String("Restaura")) && store::bancoNoServidor()) {
        msg::MsgBox(store::mensagemCopiaNoServidor(), msg::Botoes::Ok, msg::Icone::Informacao);
    } else if (chave == QLatin1String("Copia")) {
        mostra(new frmCopiaSeguranca1);
    } else if (chave == QLatin1String("Restaura")) {
        mostra(new frmRestaurarCopiaSeguranca1);
    } else if (chave == QLatin1String("Enviar")) {
        mostra(new FrmEnviar);
    } else if (chave == QLatin1String("Recebe")) {
        mostra(new FrmReceber);
    } else if (chave == QLatin1String("Auditoria")) {
        // Every exigibilidade of the body in use.
        FrmAuditoria::Chaves todas;
        // An empty code becomes 0, so the query then finds no exigibilidade.
        const qint64 orgao = Module1::OrgaoCorrente.CodigoOrgao.toLongLong();
        try {
            for (const qint64 numero : Module1::banco().inteiros(
                     QStringLiteral("SELECT NumeroLancamento FROM Contrato WHERE CodigoOrgao = ? ORDER BY NumeroLancamento"),
                     {orgao}))
                todas.push_back({numero, orgao});
        } catch (const store::ErroBanco &erro) {
            // A read failure shows its error number and returns before the audit window and before
            // ativa().
            msg::MsgBox(QStringLiteral("Não foi possível ler as exigibilidades (erro %1).").arg(erro.numero()),
                        msg::Botoes::Ok, msg::Icone::Critico);
            return;
        }
        // Passes every exigibilidade of the body, in launch-number order, each paired with the
        // body's code.
        FrmAuditoria::audita(todas, this);
    } else if (chave == QLatin1String("Publicacao")) {
        publicacao::publicacaoMensal(this);
    } else if (chave == QLatin1String("Panorama")) {
        panorama::panoramaDoSemestre(this);
    } else if (chave == QLatin1String("Revisar")) {
        mostra(new FrmValoresARevisar);
    } else if (chave == QLatin1String("Relatorio")) {
        // Always runs as a local modal dialog, whatever `modal` asks.
        frmRelatorios janela(this);
        janela.exec();
    } else {
        return;   // windows not built yet
    }
    // After a modal window, the status line and the enabled commands are re-read from
    // OrgaoCorrente. Windows beside the main window are covered by changeEvent.
    if (modal)
        ativa();
}

// Takes ownership of `janela`. When a subwindow with the same object name already exists, `janela`
// is deleted and the caller's pointer must not be used again.
void MDIPrincipal::mostraAoLado(QWidget *janela)
{
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == janela->objectName()) {
            delete janela;
            area->setActiveSubWindow(sub);
            return;
        }
    }
    // Both the widget and its subwindow are deleted when the subwindow closes.
    janela->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area->addSubWindow(janela);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    area->setActiveSubWindow(sub);
}

// Returns true immediately once the program has ended, so a late close event does not show the
// dialog again.
bool MDIPrincipal::abreSair()
{
    if (encerrado_)
        return true;
    frmSair janela(this);
    janela.exec();
    // "Voltar ao sistema" or the close box: nothing ends, and the commands are refreshed.
    if (!janela.sairDoSistema()) {
        ativa();
        return false;
    }
    // The exit window has already compacted the database. The constructor registered encerra()
    // with programa::defineEncerramento for this end.
    programa::encerra();
    return true;
}

// Ends the program's windows. encerrado_ makes later abreSair calls return at once; saindo_ makes
// closeEvent accept without asking.
void MDIPrincipal::encerra()
{
    encerrado_ = true;
    saindo_ = true;
    // Every window closes and nothing further runs.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    // The closeEvent this triggers is accepted because saindo_ is already set.
    close();
    // Ends the main event loop; with none running (a caller driving the window itself)
    // there is nothing to end, and quitting then would stop every later dialog at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

// Any close request, such as the close box or Alt+F4, goes through the exit window unless exit is
// already under way.
void MDIPrincipal::closeEvent(QCloseEvent *evento)
{
    if (saindo_ || abreSair()) {
        evento->accept();
        return;
    }
    evento->ignore();
}

// Each time the main window becomes active again, ativa() re-reads the current body, so changes
// made in other windows show up.
void MDIPrincipal::changeEvent(QEvent *evento)
{
    QMainWindow::changeEvent(evento);
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        ativa();
}
