#include "Documentos.h"

#include "Mensagens.h"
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

// `oQue` names it in the message: "a ajuda", "o documento".
void abre(const QString &caminho, const QString &fragmento, const QString &oQue)
{
    QUrl url = QUrl::fromLocalFile(caminho);
    if (!fragmento.isEmpty())
        url.setFragment(fragmento);
    // A missing document gives no message. One that nothing on this computer can open (no
    // browser, no xdg-open) is named, so that the user can open it by hand.
    if (QFileInfo::exists(caminho) && !abridor()(url))
        msg::MsgBox(QStringLiteral("Não foi possível abrir %1 neste computador: falta um navegador ou o programa "
                                   "xdg-open (pacote xdg-utils). Abra no navegador o arquivo\n%2")
                        .arg(oQue, QDir::toNativeSeparators(caminho)),
                    msg::Botoes::Ok, msg::Icone::Informacao);
}

} // namespace

QString arquivoAjuda()
{
    return Module1::ArquivoAjuda.isEmpty() ? arquivoEntregue(QStringLiteral("PRAVEL.CHM"))
                                           : Module1::ArquivoAjuda;
}

void mostraAjuda(int topico)
{
    abre(arquivoAjuda(), topico > 0 ? QStringLiteral("topico%1").arg(topico) : QString(), QStringLiteral("a ajuda"));
}

void abreDocumento(const QString &nome)
{
    abre(arquivoEntregue(nome), QString(), QStringLiteral("o documento"));
}

void defineAbridor(std::function<bool(const QUrl &)> f)
{
    abridor() = std::move(f);
}

} // namespace documentos
