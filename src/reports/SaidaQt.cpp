#include "SaidaQt.h"

#include "Previa.h"
#include "store/Erros.h"

#include <QApplication>
#include <QScreen>

namespace impressao {

void SaidaQt::entrega(const Documento &documento)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw store::ErroBanco(ErroSemImpressora, QStringLiteral("Nenhuma impressora disponível."));
    JanelaPrevia previa(documento, QApplication::activeWindow());
    if (const QScreen *tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        previa.resize(area.width() * 9 / 10, area.height() * 9 / 10);
        previa.move(area.center() - previa.rect().center());
    }
    previa.setWindowState(previa.windowState() | Qt::WindowMaximized);
    previa.exec();
    if (!previa.falha().isEmpty())
        throw store::ErroBanco(ErroImpressora, previa.falha());
}

} // namespace impressao
