#pragma once
// Helpers for tests that drive real windows.
#include "ImprimeQt.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace teste {

// Acts on the next modal window once it is up; the caller then runs what opens it.
inline void quandoModal(std::function<void(QWidget *)> acao)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, acao] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            acao(m);
        }
    });
    timer->start();
}

inline void mostra(QWidget &w)
{
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

inline void clica(QWidget *janela, const char *botao)
{
    auto *b = janela->findChild<QPushButton *>(QString::fromLatin1(botao));
    ASSERT_NE(b, nullptr) << botao;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << botao;
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace teste
