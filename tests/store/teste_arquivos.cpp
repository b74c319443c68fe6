// Outside files opened once, outputs put in place where they were checked.
#include "store/Arquivos.h"
#include "store/Erros.h"
#include "store/Valores.h"

#include "support/Apoio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace store;

namespace {

// The ASSERT_TRUE here is fatal only inside this helper: if the open fails it leaves escreve, and
// the calling test goes on running.
void escreve(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
}

// lstat reads a symbolic link itself, not the file it points to. The 07777 mask keeps the
// permission, setuid, setgid and sticky bits and drops the file-type bits. If the call fails, the
// zeroed struct makes the result 0.
mode_t modo(const QString &caminho)
{
    struct stat st {};
    ::lstat(QFile::encodeName(caminho).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(SaidaDeArquivo, PoeNoLugarOndeConferiuEGuardaOModo)
{
    QTemporaryDir dir;
    const QString alvo = dir.filePath("saida.csv"), fora = dir.filePath("fora.txt");
    escreve(alvo, "antigo");
    // The old file is set to 0600 first, so the check below shows the replacement kept that mode
    // rather than getting a fresh default.
    ASSERT_EQ(::chmod(QFile::encodeName(alvo).constData(), 0600), 0);
    {
        SaidaDeArquivo s(alvo);
        s.grava("novo");
        s.confirma();
    }
    EXPECT_EQ(teste::leArquivo(alvo), "novo");
    EXPECT_EQ(modo(alvo), mode_t(0600));

    // A link put at the name after the output started: refused when it is put in place, and
    // the file the link points to stays as it was.
    escreve(fora, "intocado");
    // The old target is removed so the symbolic link can take its name, because a link cannot be
    // created over an existing name.
    QFile::remove(alvo);
    {
        SaidaDeArquivo s(alvo);
        s.grava("dados");
        // The link appears after construction and after grava, so only the check made by confirma
        // can catch it.
        ASSERT_TRUE(QFile::link(fora, alvo));
        EXPECT_EQ(teste::numeroDe([&] { s.confirma(); }), erro::ErroAcessoCaminho);
    }
    EXPECT_EQ(teste::leArquivo(fora), "intocado");
    EXPECT_TRUE(QFileInfo(alvo).isSymLink());
    // Nothing left behind by the refused output.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

    // Never: an existing file is kept, with its cause.
    try {
        // With Nunca, the constructor itself throws for an existing name, so ADD_FAILURE runs only
        // if nothing was thrown.
        SaidaDeArquivo s(fora, SaidaDeArquivo::Substituir::Nunca);
        ADD_FAILURE() << "an existing file was to be replaced";
    } catch (const ErroDeArquivo &e) {
        EXPECT_EQ(e.causa(), "já existe um arquivo com esse nome");
    }
    EXPECT_EQ(teste::leArquivo(fora), "intocado");
}

TEST(SaidaDeArquivo, DiscoCheioDizACausaENaoDeixaNada)
{
    QTemporaryDir dir;
    const QString alvo = dir.filePath("grande.pdf");
    try {
        SaidaDeArquivo s(alvo);
        {
            // The limit holds only inside this block, so the 4096-byte write exceeds the 1024-byte
            // limit. The test still expects the failure to come out once confirma runs, after the
            // limit is gone.
            const teste::LimiteDeArquivo cheio(1024);
            s.dispositivo()->write(QByteArray(4096, 'x'));
        }
        s.confirma();
        ADD_FAILURE() << "a file larger than the disk was reported written";
    } catch (const ErroDeArquivo &e) {
        EXPECT_EQ(e.numero(), erro::DiscoCheio);
        EXPECT_EQ(e.causa(), "disco cheio");
    }
    // Hidden is included so that a leftover temporary file with a dotted name would also make the
    // list non-empty.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST(ArquivoDeFora, SoUmArquivoComumDeUmNomeSemLink)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("a.txt");
    escreve(arquivo, "conteudo");
    ASSERT_TRUE(QFile::link(arquivo, dir.filePath("link.txt")));
    // A hard link gives the same file a second name, and the case list expects that to be refused.
    ASSERT_EQ(::link(QFile::encodeName(arquivo).constData(), QFile::encodeName(dir.filePath("dois.txt")).constData()), 0);
    // A FIFO is not a regular file, just as "." is a directory.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fila")).constData(), 0600), 0);
    const struct {
        const char *nome;
        int numero;
    } casos[] = {{"link.txt", erro::NomeArquivoInvalido}, {"dois.txt", erro::NomeArquivoInvalido},
                 {"fila", erro::NomeArquivoInvalido},     {".", erro::NomeArquivoInvalido},
                 {"nada.txt", erro::ArquivoNaoEncontrado}};
    for (const auto &c : casos)
        EXPECT_EQ(teste::numeroDe([&] { ArquivoDeFora::abre(dir.filePath(c.nome)); }), c.numero) << c.nome;
    ::unlink(QFile::encodeName(dir.filePath("dois.txt")).constData());
    // It opens only after the hard link is removed, because while "dois.txt" existed the same file
    // had two names.
    const ArquivoDeFora f = ArquivoDeFora::abre(arquivo);
    // Read from its descriptor: the name given to another file meanwhile changes nothing.
    escreve(dir.filePath("outro.txt"), "outra coisa");
    // rename swaps which file the name points to, but f keeps the one it already opened.
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("outro.txt")).constData(), QFile::encodeName(arquivo).constData()), 0);
    EXPECT_EQ(f.leTudo(100), "conteudo");
    // "conteudo" is 8 bytes, more than the limit of 3, and that gives the same number as a refused
    // name.
    EXPECT_EQ(teste::numeroDe([&] { f.leTudo(3); }), erro::NomeArquivoInvalido);

    // Beneath a folder: a link on the way, or "..", is refused.
    QDir(dir.path()).mkpath("sub/real");
    escreve(dir.filePath("sub/real/x.zar"), "x");
    // "atalho" links to "real", so the same x.zar can be reached by a path that goes through a
    // link.
    ASSERT_TRUE(QFile::link(dir.filePath("sub/real"), dir.filePath("sub/atalho")));
    const PastaDeFora pasta = PastaDeFora::abre(dir.filePath("sub"));
    EXPECT_EQ(pasta.abreArquivo("real/x.zar").leTudo(10), "x");
    EXPECT_EQ(teste::numeroDe([&] { pasta.abreArquivo("atalho/x.zar"); }), erro::NomeArquivoInvalido);
    EXPECT_EQ(teste::numeroDe([&] { pasta.abreArquivo("../a.txt"); }), erro::NomeArquivoInvalido);
    EXPECT_TRUE(pasta.temLink("atalho/x.zar"));
    EXPECT_FALSE(pasta.temLink("real/x.zar"));
}

TEST(ArquivoDeFora, SubstituirUmBancoGuardaOModoDoQueSubstitui)
{
    // The compaction writes the new database apart and renames it over the old one: a file
    // made owner-only stays owner-only.
    QTemporaryDir dir;
    const QString banco = dir.filePath("PRV.MDB"), novo = dir.filePath("PRV.novo");
    escreve(banco, "velho");
    ASSERT_EQ(::chmod(QFile::encodeName(banco).constData(), 0600), 0);
    escreve(novo, "compactado");
    ASSERT_EQ(::chmod(QFile::encodeName(novo).constData(), 0644), 0);
    // The new file is 0644 and the old one is 0600; after the swap the database must still be
    // 0600.
    substituiAtomicamente(novo, banco);
    EXPECT_EQ(teste::leArquivo(banco), "compactado");
    EXPECT_EQ(modo(banco), mode_t(0600));
}

TEST(Valores, SomaDeCentavosNuncaPassaDoMaior)
{
    const qint64 maior = std::numeric_limits<qint64>::max(), menor = std::numeric_limits<qint64>::min();
    // 930,000 documents of 99.999.999.999,99 pass the largest total: the sum refuses.
    qint64 total = 0;
    int somados = 0;
    const int numero = teste::numeroDe([&] {
        for (; somados < 930000; ++somados)
            total = somaCentavos(total, 9999999999999);
    });
    EXPECT_EQ(numero, erro::Estouro);
    // Each addend is 9999999999999. After 922337 of them the total is 9223369999999077663, still
    // below 9223372036854775807. Adding one more would exceed it, so the throw leaves the count at
    // 922337.
    EXPECT_EQ(somados, 922337);
    // Reaching the largest value exactly is allowed; only going past it is refused, in either
    // direction.
    EXPECT_EQ(somaCentavos(maior - 1, 1), maior);
    EXPECT_EQ(teste::numeroDe([&] { somaCentavos(maior, 1); }), erro::Estouro);
    EXPECT_EQ(teste::numeroDe([&] { somaCentavos(menor, -1); }), erro::Estouro);
}
