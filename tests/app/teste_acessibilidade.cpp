// Every window as a screen reader and a keyboard user meet it: announced as a dialog or a
// window by its caption, every control that takes the focus named, no English text of Qt's
// left anywhere, and the Tab key reaching every enabled control.
#include "support/Janela.h"
#include "support/PastaTeste.h"

#include "app/MDIPrincipal.h"
#include "common/Janelas.h"
#include "common/Mensagens.h"
#include "common/Module1.h"
#include "import/frmImportaArquivos.h"
#include "registers/FrmAuditoria.h"
#include "registers/FrmLancamento.h"
#include "reports/Impressora.h"
#include "reports/Previa.h"
#include "reports/SaidaQt.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QListWidget>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Qt's own English words that must not reach the user.
const QRegularExpression Ingles(QStringLiteral(
    R"(\b(Folder|Drive|Cancel|Yes|No|Print|Page|Save|Open|Close|Name|Size|Type|Options|Properties|Apply|Reset|Help)\b)"));

QString nomeAcessivel(QObject *o)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(QAccessible::Name) : QString();
}

QString identifica(QWidget *w)
{
    QString s = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString nome = nomeAcessivel(w);
    return nome.isEmpty() ? s : s + QStringLiteral(" \"") + nome + QLatin1Char('"');
}

// The controls the user can reach: enabled, shown, taking the focus by Tab, and not passing
// it on to another (a spin box passes it to its text field).
QList<QWidget *> controlesDaJanela(QWidget *janela)
{
    QList<QWidget *> controles;
    for (QWidget *w : janela->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(janela) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)
            || w->focusProxy())
            continue;
        controles << w;
    }
    return controles;
}

// Whether a list of choices says what it is for beyond the item chosen. On Linux Qt gives a
// combo box the chosen item as its name, whatever name it was set, and a screen reader reads
// its purpose from the label it is "labelled by": a label whose buddy it is, or the title of
// the group box it sits in.
bool rotulado(QWidget *w)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    const auto rotulos = i->relations(QAccessible::Label);
    return std::any_of(rotulos.begin(), rotulos.end(),
                       [](const auto &r) { return !r.first->text(QAccessible::Name).trimmed().isEmpty(); });
}

// The name a screen reader gives a control: its own, or that of the control it stands for
// (the text field of a spin box or of an editable combo box).
QString nomeDoControle(QWidget *w, QWidget *janela)
{
    QString nome = nomeAcessivel(w);
    for (QWidget *p = w->parentWidget(); nome.isEmpty() && p && p != janela; p = p->parentWidget())
        if (p->focusProxy() == w || qobject_cast<QComboBox *>(p))
            nome = nomeAcessivel(p);
    return nome;
}

class Exame {
public:
    Exame(QWidget *janela) : janela_(janela), titulo_(janela->windowTitle()) {}

    void falha(const QString &onde, const QString &problema)
    {
        falhas_ << QStringLiteral("%1 | %2: %3").arg(titulo_.isEmpty() ? identifica(janela_) : titulo_, onde, problema);
    }

    void papelENome()
    {
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(janela_);
        const auto papel = i->role();
        if (papel != QAccessible::Dialog && papel != QAccessible::Window && papel != QAccessible::AlertMessage)
            falha(identifica(janela_), QStringLiteral("papel %1, não de janela nem de diálogo").arg(int(papel)));
        if (titulo_.trimmed().isEmpty())
            falha(identifica(janela_), QStringLiteral("janela sem título"));
        // The title bar holds the caption, in bold, beside the icon and three buttons.
        QFont negrito = QApplication::font("QMdiSubWindowTitleBar");
        negrito.setBold(true);
        if (janela_->isWindow() && QFontMetrics(negrito).horizontalAdvance(titulo_) + 150 > janela_->width())
            falha(identifica(janela_), QStringLiteral("estreita demais para o título (%1 px)").arg(janela_->width()));
        else if (i->text(QAccessible::Name) != titulo_)
            falha(identifica(janela_), QStringLiteral("nome \"%1\" em vez do título").arg(i->text(QAccessible::Name)));
    }

    void nomes()
    {
        for (QWidget *w : controlesDaJanela(janela_)) {
            const QString nome = nomeDoControle(w, janela_);
            if (nome.trimmed().isEmpty())
                falha(identifica(w), QStringLiteral("controle sem nome acessível"));
            // An option or a check box is read by its caption, or a longer text that begins with it.
            auto *opcao = qobject_cast<QAbstractButton *>(w);
            if (opcao && opcao->isCheckable() && !qobject_cast<QPushButton *>(w)) {
                const QString legenda = opcao->text().remove(QLatin1Char('&')).trimmed();
                if (!nome.startsWith(legenda, Qt::CaseInsensitive))
                    falha(identifica(w), QStringLiteral("nome não começa pela legenda \"%1\"").arg(legenda));
            }
            // On Linux a combo box's name is the item chosen; what it is for comes from its label.
            if (auto *combo = qobject_cast<QComboBox *>(w); combo && !rotulado(combo))
                falha(identifica(w), QStringLiteral("lista de escolha sem rótulo"));
        }
    }

    // Every text the accessibility tree offers, list cells and headers included.
    void textos() { percorre(QAccessible::queryAccessibleInterface(janela_), 0); }

    // Presses Tab from the control that has the focus and notes where it goes.
    void tabulacao()
    {
        const QList<QWidget *> controles = controlesDaJanela(janela_);
        if (controles.isEmpty())
            return;
        // Keys reach only the active window.
        janela_->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(janela_->window()))
            falha(QStringLiteral("Tab"), QStringLiteral("a janela não ficou ativa"));
        if (!QApplication::focusWidget() || !janela_->isAncestorOf(QApplication::focusWidget()))
            controles.first()->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([&] { return janela_->isAncestorOf(QApplication::focusWidget()); }, 1000))
            falha(QStringLiteral("Tab"), QStringLiteral("nenhum controle recebeu o foco"));
        QSet<QWidget *> alcancados;
        for (int i = 0; i < 2 * controles.size() + 4; ++i) {
            QWidget *f = QApplication::focusWidget();
            if (!f || !janela_->isAncestorOf(f)) {
                falha(QStringLiteral("Tab"), QStringLiteral("o foco saiu da janela (%1)").arg(f ? identifica(f) : QStringLiteral("nenhum")));
                return;
            }
            alcancados.insert(f);
            QTest::keyClick(f, Qt::Key_Tab);
        }
        for (QWidget *w : controles) {
            if (alcancados.contains(w))
                continue;
            // Option buttons of one group are a single stop; the arrows move among them.
            auto *opcao = qobject_cast<QRadioButton *>(w);
            const bool grupoAlcancado = opcao && opcao->autoExclusive() && std::any_of(alcancados.begin(), alcancados.end(), [&](QWidget *a) {
                                            return qobject_cast<QRadioButton *>(a) && a->parentWidget() == w->parentWidget();
                                        });
            if (!grupoAlcancado)
                falha(identifica(w), QStringLiteral("não alcançado pela tecla Tab"));
        }
    }

    void tudo()
    {
        papelENome();
        nomes();
        textos();
        tabulacao();
    }

    QStringList falhas() const { return falhas_; }

private:
    void percorre(QAccessibleInterface *i, int nivel)
    {
        if (!i || nivel > 30 || ++visitados_ > 20000)
            return;
        for (const auto t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
            const QString texto = i->text(t);
            const auto achado = Ingles.match(texto);
            if (achado.hasMatch())
                falha(QStringLiteral("texto \"%1\"").arg(texto), QStringLiteral("palavra inglesa \"%1\"").arg(achado.captured(1)));
        }
        if (QAccessibleTableInterface *tabela = i->tableInterface()) {
            auto *vista = qobject_cast<QTreeView *>(i->object());
            auto *grade = qobject_cast<QTableView *>(i->object());
            if (vista || grade) {
                auto *w = static_cast<QWidget *>(i->object());
                for (int c = 0; c < tabela->columnCount(); ++c) {
                    const bool oculta = vista ? vista->isColumnHidden(c) : grade->isColumnHidden(c);
                    // A tree widget left without labels numbers its columns "1", "2"...
                    const QString nome = tabela->columnDescription(c).trimmed();
                    if (!oculta && (nome.isEmpty() || nome == QString::number(c + 1)))
                        falha(identifica(w), QStringLiteral("coluna %1 sem nome").arg(c + 1));
                }
            }
        }
        for (int c = 0; c < i->childCount(); ++c)
            percorre(i->child(c), nivel + 1);
    }

    QWidget *janela_;
    QString titulo_;
    QStringList falhas_;
    int visitados_ = 0;
};

QStringList examina(QWidget *janela)
{
    Exame e(janela);
    e.tudo();
    return e.falhas();
}

// Each page of the window's tabs in turn.
QStringList examinaAbas(QWidget *janela)
{
    QStringList falhas = examina(janela);
    for (auto *abas : janela->findChildren<QTabWidget *>()) {
        if (!abas->isVisibleTo(janela))
            continue;
        const int atual = abas->currentIndex();
        for (int i = 0; i < abas->count(); ++i) {
            if (i == atual || !abas->isTabEnabled(i))
                continue;
            abas->setCurrentIndex(i);
            falhas << examina(janela);
        }
        abas->setCurrentIndex(atual);
    }
    return falhas;
}

// A register window is examined as it opens and while a record is being included or altered
// (its fields are enabled only then).
QStringList examinaComEdicao(QWidget *janela, QWidget *conteudo)
{
    QStringList falhas = examinaAbas(janela);
    for (const char *botao : {"cmdIncluir", "cmdAlterar"}) {
        auto *b = conteudo->findChild<QPushButton *>(QString::fromLatin1(botao));
        if (!b || !b->isVisible() || !b->isEnabled())
            continue;
        b->click();
        // The user chooses from each list before leaving it: some refuse to be left blank.
        for (auto *combo : conteudo->findChildren<QComboBox *>())
            if (combo->isEnabled() && combo->currentIndex() <= 0 && combo->count() > 1)
                combo->setCurrentIndex(1);
        falhas << examinaAbas(janela);
        auto *cancelar = conteudo->findChild<QPushButton *>(QStringLiteral("cmdCancelar"));
        if (!cancelar || !cancelar->isVisible()) {
            falhas << QStringLiteral("%1: sem \"Cancelar\" depois de %2").arg(janela->windowTitle(), QString::fromLatin1(botao));
            break;
        }
        cancelar->click();
    }
    return falhas;
}

class Acessibilidade : public ::testing::Test {
protected:
    void SetUp() override
    {
        Module1::reinicia();
        principal = std::make_unique<MDIPrincipal>();
        auto &b = Module1::banco();
        b.executa(QStringLiteral("INSERT INTO Orgao VALUES (1, 'PREFEITURA MUNICIPAL', '123456')"));
        b.executa(QStringLiteral("INSERT INTO Contrato VALUES (7, 1, 'CT-7', '2026', '1', 'VINCULADO')"));
        auto doc = [&](int item, const QString &fornecedor, const char *vence, const QVariant &paga) {
            b.executa(QStringLiteral("INSERT INTO ItensContrato (NumeroItem, NumeroLancamento, CodigoOrgao, TipoProcesso, "
                                     "NumeroProcesso, TipoDocumento, NumeroDocumento, Fornecedor, CnpjCpf, ValorDocumento, "
                                     "DataDocumento, DataVencimento, DataPagamento, Ordenador) VALUES (?, 7, 1, 'LICITACAO', "
                                     "'P-1', 'NOTA FISCAL', ?, ?, '11222333000181', 150000, '2026-02-20', ?, ?, 'JOÃO')"),
                      {item, QStringLiteral("NF-%1").arg(item), fornecedor, QString::fromLatin1(vence), paga});
        };
        // The second document is paid while the first, due earlier, waits.
        doc(1, QStringLiteral("ÁGUA E SANEAMENTO"), "2026-03-01", QVariant());
        doc(2, QStringLiteral("CONSTRUTORA ZÉ"), "2026-03-10", QStringLiteral("2026-03-11"));
        Module1::OrgaoCorrente = {QStringLiteral("1"), QStringLiteral("PREFEITURA MUNICIPAL"), QStringLiteral("123456")};
        teste::mostra(*principal);
        principal->ativa();
    }
    void TearDown() override
    {
        principal.reset();
        impressao::Printer().defineSaida(nullptr);
        Module1::reinicia();
    }

    // Examines the next modal window, then closes it.
    void examinaModal(QStringList &falhas, bool &vista)
    {
        teste::quandoModal([&](QWidget *m) {
            vista = true;
            falhas << examinaComEdicao(m, m);
            m->close();
        });
    }

    PastaTeste pasta;
    msg::ServicoTesteInstalado mensagens;
    std::unique_ptr<MDIPrincipal> principal;
};

TEST_F(Acessibilidade, JanelaPrincipal)
{
    EXPECT_EQ(examina(principal.get()), QStringList());
    // The button a toolbar grows when its buttons do not fit is named too.
    for (QToolBar *barra : {principal->Toolbar1, principal->Toolbar2}) {
        auto *extensao = barra->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(extensao, nullptr);
        EXPECT_EQ(nomeAcessivel(extensao), "Mais botões");
    }
    // The status line is read as the body in use, or says there is none.
    EXPECT_EQ(nomeAcessivel(principal->cmdLeitura), "123456 PREFEITURA MUNICIPAL");
    Module1::OrgaoCorrente = {};
    principal->ativa();
    EXPECT_EQ(nomeAcessivel(principal->cmdLeitura), "Nenhum órgão selecionado");
}

// The two commands only the toolbar offers open by their keys too.
TEST_F(Acessibilidade, ComandosDaBarraPeloTeclado)
{
    for (const auto &[tecla, janela] : {std::pair{Qt::Key_P, "frmRelatorios"}, std::pair{Qt::Key_R, "FrmReceber"}}) {
        QString aberta;
        teste::quandoModal([&](QWidget *m) {
            aberta = m->objectName();
            m->close();
        });
        principal->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));
        QTest::keyClick(principal.get(), tecla, Qt::ControlModifier);
        EXPECT_EQ(aberta, QString::fromLatin1(janela));
    }
}

// In a window beside the main window, Alt and a label's letter goes to the label's field, not
// to the main menu with the same letter ("&Lançamentos").
TEST_F(Acessibilidade, RotulosDaJanelaAoLadoVencemOMenu)
{
    principal->executaChave(QStringLiteral("Importa"));
    auto *w = principal->findChild<frmImportaArquivos *>();
    ASSERT_NE(w, nullptr);
    w->drvDrive->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->drvDrive->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(w->File1->hasFocus());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(w->dirDiretorio->hasFocus());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The windows the main toolbar and menu open, each as the user opens it.
class JanelasDoPrincipal : public Acessibilidade, public ::testing::WithParamInterface<const char *> {};

TEST_P(JanelasDoPrincipal, AnunciadaNomeadaEmPortugues)
{
    const QString chave = QString::fromLatin1(GetParam());
    QStringList falhas;
    bool vista = false;
    if (chave == QLatin1String("Lanca") || chave == QLatin1String("Importa")) {
        // Beside the main window, in its work area.
        principal->executaChave(chave);
        QMdiSubWindow *sub = principal->area->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        sub->widget()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isAncestorOf(QApplication::focusWidget()); }));
        falhas = examinaComEdicao(sub, sub->widget());
        vista = true;
        sub->close();
    } else {
        examinaModal(falhas, vista);
        if (chave == QLatin1String("Layout"))
            principal->MnuLayout->trigger();
        else if (chave == QLatin1String("Sair"))
            principal->abreSair();
        else
            principal->executaChave(chave);
    }
    EXPECT_TRUE(vista);
    EXPECT_EQ(falhas, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Todas, JanelasDoPrincipal,
                         ::testing::Values("Orgao", "Seleciona", "Lanca", "Importa", "Layout", "Relatorio", "Enviar",
                                           "Recebe", "Copia", "Restaura", "Sair"));

TEST_F(Acessibilidade, DocumentosEAuditoria)
{
    QStringList falhas;
    bool vista = false;
    examinaModal(falhas, vista);
    mostraModal(new FrmLancamento(7, 1), principal.get());
    EXPECT_TRUE(vista);

    vista = false;
    examinaModal(falhas, vista);
    FrmAuditoria::audita({{7, 1}}, principal.get());
    EXPECT_TRUE(vista);
    EXPECT_EQ(falhas, QStringList());
}

TEST_F(Acessibilidade, MensagensPerguntasEProgresso)
{
    msg::ServicoGui gui;
    QStringList falhas;
    bool vista = false;
    teste::quandoModal([&](QWidget *m) {
        vista = true;
        falhas << examina(m);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    gui.mostra({QStringLiteral("Confirma a exclusão?"), msg::Botoes::SimNaoCancelar, msg::Icone::Pergunta,
                QStringLiteral("Pravel")});
    EXPECT_TRUE(vista);

    vista = false;
    examinaModal(falhas, vista);
    gui.pergunta({QStringLiteral("Mês dos pagamentos (mm/aaaa):"), QStringLiteral("Publicação mensal"), QStringLiteral("03/2026")});
    EXPECT_TRUE(vista);

    auto progresso = janelaDeProgresso(QStringLiteral("Importação de Arquivos"), QStringLiteral("Lendo o arquivo..."), 10,
                                       principal.get());
    progresso->show();
    progresso->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(progresso.get()));
    falhas << examina(progresso.get());
    EXPECT_EQ(falhas, QStringList());
}

// The preview of a printed document, the file chooser of its "Salvar PDF" and the printer
// chooser of its "Imprimir".
TEST_F(Acessibilidade, PreviaEEscolhaDeArquivo)
{
    QTemporaryDir pastaPdf;
    QDir(pastaPdf.path()).mkdir(QStringLiteral("relatórios"));
    QFile arquivo(QDir(pastaPdf.path()).filePath(QStringLiteral("antigo.pdf")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("%PDF-1.4\n");
    arquivo.close();

    impressao::Impressora imp;
    auto gravada = std::make_unique<impressao::SaidaGravada>();
    auto *saida = gravada.get();
    imp.defineSaida(std::move(gravada));
    for (int i = 0; i < 3; ++i) {
        imp.imprime({impressao::Coluna{1}, QStringLiteral("LINHA %1").arg(i)});
        imp.novaPagina();
    }
    imp.fimDocumento();

    QStringList falhas;
    bool previa = false, escolha = false, impressoras = false;
    teste::quandoModal([&](QWidget *m) {
        previa = true;
        falhas << examina(m);
        teste::quandoModal([&](QWidget *d) {
            escolha = true;
            auto *dialogo = qobject_cast<QFileDialog *>(d);
            ASSERT_NE(dialogo, nullptr);
            dialogo->setDirectory(pastaPdf.path());
            dialogo->setViewMode(QFileDialog::Detail);
            // The folder is read in the background: wait until both its entries are listed.
            auto *arquivos = dialogo->findChild<QTreeView *>(QStringLiteral("treeView"));
            ASSERT_NE(arquivos, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] {
                const QModelIndex r = arquivos->rootIndex();
                QStringList nomes;
                for (int i = 0; i < arquivos->model()->rowCount(r); ++i)
                    nomes << arquivos->model()->index(i, 0, r).data().toString()
                          << arquivos->model()->index(i, 3, r).data().toString();
                return nomes.contains(QStringLiteral("antigo.pdf")) && nomes.contains(QStringLiteral("relatórios"))
                       && !nomes.contains(QString());
            }));
            falhas << examina(d);
            // Kinds, sizes and dates as a Brazilian reads them, whatever the machine's locale.
            QHash<QString, QStringList> linhas;
            const QModelIndex raiz = arquivos->rootIndex();
            for (int r = 0; r < arquivos->model()->rowCount(raiz); ++r) {
                QStringList colunas;
                for (int c = 1; c < 4; ++c)
                    colunas << arquivos->model()->index(r, c, raiz).data().toString();
                linhas.insert(arquivos->model()->index(r, 0, raiz).data().toString(), colunas);
            }
            const QStringList pdf = linhas.value(QStringLiteral("antigo.pdf"));
            ASSERT_EQ(pdf.size(), 3);
            EXPECT_EQ(pdf[0], "9 bytes");
            EXPECT_EQ(pdf[2], QFileInfo(arquivo.fileName()).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
            EXPECT_EQ(linhas.value(QStringLiteral("relatórios")).value(1), "Pasta");
            dialogo->reject();
        });
        QTest::keyClick(m, Qt::Key_S, Qt::ControlModifier);
        teste::quandoModal([&](QWidget *d) {
            impressoras = true;
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            // Qt's "..." button of the output file says what it does.
            auto *procurar = d->findChild<QWidget *>(QStringLiteral("fileBrowser"));
            ASSERT_NE(procurar, nullptr);
            EXPECT_EQ(nomeAcessivel(procurar), "Escolher o arquivo de saída");
            falhas << examina(d);
            // And with its options open.
            for (auto *b : d->findChildren<QPushButton *>())
                if (b->text().endsWith(QLatin1String(">>")))
                    b->click();
            falhas << examinaAbas(d);
            d->close();
        });
        qobject_cast<impressao::JanelaPrevia *>(m)->acaoImprimir->trigger();
        m->close();
    });
    impressao::SaidaQt().entrega(saida->documentos[0]);
    EXPECT_TRUE(previa);
    EXPECT_TRUE(escolha);
    EXPECT_TRUE(impressoras);
    EXPECT_EQ(falhas, QStringList());
}

} // namespace
