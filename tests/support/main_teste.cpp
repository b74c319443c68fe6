// Test runner: GoogleTest inside a Qt application object (widgets when linked with them).
#include <gtest/gtest.h>

#ifdef PRAVEL_TESTE_GUI
#include <QApplication>
using Aplicacao = QApplication;
#else
#include <QCoreApplication>
using Aplicacao = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    Aplicacao app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
