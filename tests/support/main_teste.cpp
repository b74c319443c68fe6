// Test runner: GoogleTest inside a Qt application object (widgets when linked with them).
#include "store/Segredos.h"

#include <gtest/gtest.h>

#ifdef PRAVEL_TESTE_GUI
#include "common/Acessibilidade.h"
#include "common/Portugues.h"

#include <QApplication>
using Aplicacao = QApplication;
#else
#include <QCoreApplication>
using Aplicacao = QCoreApplication;
#endif

#include <cstring>

int main(int argc, char **argv)
{
    // As the programs do: what OpenSSL frees is wiped (the password tests search memory).
    store::apagaMemoriaDaCriptografia();
    // Listing the tests (CTest's discovery at build time) needs no application, nor a screen.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    Aplicacao app(argc, argv);
#ifdef PRAVEL_TESTE_GUI
    // The windows under test speak as the program's do.
    portugues::instala();
    acessibilidade::instala();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
