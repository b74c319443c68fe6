#include "Documentos.h"

#include "Module1.h"
#include "store/Configuracao.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace documentos {

namespace {

std::function<bool(const QUrl &)> &abridor()
{
    static std::function<bool(const QUrl &)> f = [](const QUrl &u) { return QDesktopServices::openUrl(u); };
    return f;
}

// Delivered documents are HTML pages: "Import.doc" is delivered as "Import.html".
QString arquivoEntregue(const QString &nome)
{
    return store::documentoEntregue(QFileInfo(nome).completeBaseName() + QStringLiteral(".html"));
}

void abre(const QString &caminho, const QString &fragmento)
{
    QUrl url = QUrl::fromLocalFile(caminho);
    if (!fragmento.isEmpty())
        url.setFragment(fragmento);
    // A missing document, or one without an application to open it, gives no message.
    if (QFileInfo::exists(caminho))
        abridor()(url);
}

} // namespace

QString arquivoAjuda()
{
    return Module1::ArquivoAjuda.isEmpty() ? arquivoEntregue(QStringLiteral("PRAVEL.CHM"))
                                           : Module1::ArquivoAjuda;
}

void mostraAjuda(int topico)
{
    abre(arquivoAjuda(), topico > 0 ? QStringLiteral("topico%1").arg(topico) : QString());
}

void abreDocumento(const QString &nome)
{
    abre(arquivoEntregue(nome), QString());
}

void defineAbridor(std::function<bool(const QUrl &)> f)
{
    abridor() = std::move(f);
}

} // namespace documentos
