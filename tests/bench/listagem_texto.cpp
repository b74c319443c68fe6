// Prepares the comparison of the listing's PDF with other PDF writers: a program folder with a
// main database of N documents in exigibilidade 1 (run "pravel-cli listagem" on it), and the
// text of that listing, pages separated by form feeds, for the other writers to lay out.
//   listagem_texto PASTA [DOCUMENTOS]
#include "Comum.h"

#include "reports/Impressora.h"
#include "reports/ListagemCronologica.h"
#include "store/Banco.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: listagem_texto PASTA [DOCUMENTOS]\n");
        return 2;
    }
    const QDir pasta(args[1]);
    const int documentos = args.size() > 2 ? args[2].toInt() : 100000;
    const QString arquivo = pasta.filePath(QStringLiteral("PRV.MDB"));
    QFile::remove(arquivo);
    criaBancoComDocumentos(arquivo, documentos);
    auto banco = store::Banco::abrir(arquivo, SenhaDeTeste);
    impressao::Impressora p;
    auto s = std::make_unique<impressao::SaidaGravada>();
    auto *saida = s.get();
    p.defineSaida(std::move(s));
    listagem::imprime(*banco, p, {{1, 1}}, QStringLiteral("PREFEITURA MUNICIPAL"));
    QFile texto(pasta.filePath(QStringLiteral("listagem.txt")));
    if (!texto.open(QIODevice::WriteOnly) || texto.write(saida->documentos.front().texto().toUtf8() + '\n') < 0)
        return 1;
    std::printf("%lld páginas\n", qlonglong(saida->documentos.front().paginas.size()));
    return 0;
}
