#pragma once
// Helpers for tests that drive real windows.
#include "ImprimeQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace teste {

// Acts on the next modal window once it is up and active (the window's keys reach only an
// active window); the caller then runs what opens it. Close the window in the action by its
// own button. A window the action leaves open is closed with a failure after a few seconds,
// at once after a failed assertion, so that a failure ends the test instead of hanging it.
inline void quandoModal(std::function<void(QWidget *)> acao)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    // No deadline until the window is first seen (a default QDeadlineTimer has already expired).
    auto ativacao = std::make_shared<QDeadlineTimer>(QDeadlineTimer::Forever);
    QObject::connect(timer, &QTimer::timeout, [timer, acao, ativacao] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m)
            return;
        if (ativacao->isForever())
            *ativacao = QDeadlineTimer(2000);
        if (!m->isActiveWindow() && !ativacao->hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> janela(m);
        acao(m);
        if (!janela || !janela->isVisible())
            return;
        if (::testing::Test::HasFatalFailure()) {
            janela->close();
            return;
        }
        QTimer::singleShot(5000, janela.data(), [janela] {
            if (janela && janela->isVisible()) {
                ADD_FAILURE() << "A janela modal " << janela->objectName().toStdString() << " ficou aberta.";
                janela->close();
            }
        });
    });
    timer->start();
}

// Answers the next file window (Qt's own, as the program sets it up): checks its title, goes to
// `pasta`, types `nome` in its name field and presses Enter, as a user does.
inline void respondeArquivo(const QString &titulo, const QString &pasta, const QString &nome)
{
    quandoModal([titulo, pasta, nome](QWidget *m) {
        auto *dialogo = qobject_cast<QFileDialog *>(m);
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->windowTitle(), titulo);
        dialogo->setDirectory(pasta);
        auto *campo = dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(campo, nullptr);
        campo->setText(nome);
        QTest::keyClick(campo, Qt::Key_Return);
    });
}

inline void mostra(QWidget &w)
{
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Alt+`tecla` on the widget with the focus, as a user presses a caption's underlined letter.
// A button's letter presses it for a moment (Qt's animated click) before it acts: returns
// once no button of the window is held down any more, whatever it did (it may close the window).
inline void atalho(QWidget *foco, Qt::Key tecla)
{
    QPointer<QWidget> janela(foco->window());
    QTest::keyClick(foco, tecla, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&janela] {
        if (!janela)
            return true;
        const auto botoes = janela->findChildren<QAbstractButton *>();
        return std::none_of(botoes.begin(), botoes.end(), [](const QAbstractButton *b) { return b->isDown(); });
    })) << "um botão ficou pressionado";
}

inline void clica(QWidget *janela, const char *botao)
{
    auto *b = janela->findChild<QPushButton *>(QString::fromLatin1(botao));
    ASSERT_NE(b, nullptr) << botao;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << botao;
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace teste
