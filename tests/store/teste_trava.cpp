/*
 * Tests the lock that running copies of the program take on a shared data folder, and how file
 * errors become the store's error numbers. The first test moves several TravaPasta objects on one
 * folder through shared holds, refused and granted exclusive holds through Exclusividade, and
 * release by libera or by destruction. The other tests check numeroDoErroDeArquivo case by case.
 * They also check the number each ErroBanco carries when copiaAtomica or copiaArquivo fails
 * against a real directory, a read-only file, a missing path or a full device.
 */
#include "support/PastaTeste.h"

#include "store/Arquivos.h"
#include "store/Erros.h"
#include "store/Trava.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <gtest/gtest.h>

using namespace store;

// Each TravaPasta stands for one running copy of the program.
TEST(Trava, CopiasCompartilhamEExclusivaSoSozinha)
{
    PastaTeste pasta(false);
    // outraCopia tells whether another holder shares the folder: a sees nobody at first, b and c
    // each see a, and once they joined a sees them.
    TravaPasta a(pasta.pasta()), b(pasta.pasta()), c(pasta.pasta());
    ASSERT_TRUE(a.compartilha());
    EXPECT_FALSE(a.outraCopia());
    ASSERT_TRUE(b.compartilha());
    EXPECT_TRUE(b.outraCopia());
    ASSERT_TRUE(c.compartilha());
    EXPECT_TRUE(c.outraCopia());   // a third copy is warned too
    EXPECT_TRUE(a.outraCopia());

    // Alone only without the others; a refusal keeps the share held.
    EXPECT_FALSE(a.exclusiva());
    // The failed exclusiva call did not drop a's share.
    EXPECT_TRUE(a.ehCompartilhada());
    b.libera();
    c.libera();
    {
        // Exclusividade holds for its scope: while it lives, b cannot take a share, and a second
        // one on the same TravaPasta also succeeds.
        Exclusividade sozinho(a);
        ASSERT_TRUE(sozinho.obtida());
        EXPECT_FALSE(b.compartilha());   // a copy that starts now waits for the compaction
        Exclusividade aninhada(a);
        EXPECT_TRUE(aninhada.obtida());
    }
    // Leaving the block gives up both Exclusividade objects and a is shared again, so b's share
    // now succeeds.
    EXPECT_TRUE(a.ehCompartilhada());
    EXPECT_TRUE(b.compartilha());

    // A copy that ends in any way lets go of its share.
    auto d = std::make_unique<TravaPasta>(pasta.pasta());
    ASSERT_TRUE(d->compartilha());
    b.libera();
    EXPECT_FALSE(a.exclusiva());
    // d never calls libera; destroying it is enough for a's exclusive request to succeed.
    d.reset();
    EXPECT_TRUE(a.exclusiva());
}

// Several errno values share one number: ENOSPC and EDQUOT; ENODEV, ENXIO and ENOMEDIUM; and the
// four permission or busy cases.
TEST(ErrosDeArquivo, NumerosDoSistema)
{
    const struct {
        int errnoValor, numero;
    } casos[] = {
        {ENOENT, 53}, {ENOTDIR, 76}, {ENOSPC, 61}, {EDQUOT, 61}, {EIO, 57},     {ENODEV, 71}, {ENXIO, 71},
        {ENOMEDIUM, 71}, {EROFS, 70}, {EACCES, 75}, {EPERM, 75}, {EISDIR, 75}, {EBUSY, 75},
    };
    for (const auto &c : casos)
        EXPECT_EQ(numeroDoErroDeArquivo(c.errnoValor), c.numero) << c.errnoValor;
}

TEST(ErrosDeArquivo, FalhasReaisDaCopia)
{
    PastaTeste pasta;
    const QString origem = pasta.caminho("PRV.MDB");
    // Gives the number of the ErroBanco thrown, or 0 when the call throws nothing, so a copy that
    // wrongly succeeds fails the EXPECT.
    auto numeroDe = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const ErroBanco &e) {
            return e.numero();
        }
        return 0;
    };
    ASSERT_TRUE(QDir(pasta.pasta()).mkdir("pasta.bkp"));
    QFile somenteLeitura(pasta.caminho("leitura.bkp"));
    ASSERT_TRUE(somenteLeitura.open(QIODevice::WriteOnly));
    somenteLeitura.close();
    ASSERT_TRUE(somenteLeitura.setPermissions(QFile::ReadOwner | QFile::ReadGroup));
    // A directory and a read-only file as targets both give 75; a target whose parent folders are
    // missing gives 76; a missing source gives 53.
    EXPECT_EQ(numeroDe([&] { copiaAtomica(origem, pasta.caminho("pasta.bkp")); }), 75);
    EXPECT_EQ(numeroDe([&] { copiaAtomica(origem, pasta.caminho("leitura.bkp")); }), 75);
    EXPECT_EQ(numeroDe([&] { copiaAtomica(origem, pasta.caminho("nao/existe/x.bkp")); }), 76);
    EXPECT_EQ(numeroDe([&] { copiaAtomica(pasta.caminho("ausente"), pasta.caminho("x.bkp")); }), 53);
    if (QFile::exists("/dev/full")) {   // a device that is always full
        EXPECT_EQ(numeroDe([&] { copiaArquivo(origem, "/dev/full"); }), 61);
        // The failed copy left the device itself in place rather than replacing it.
        EXPECT_TRUE(QFile::exists("/dev/full"));
    }
    // The failed copies leave no x.bkp.novo file behind.
    EXPECT_FALSE(QFile::exists(pasta.caminho("x.bkp.novo")));
}
