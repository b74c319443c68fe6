#pragma once
// The pages pravel-servidor shows a body without the program: the form that sends a file and
// its signature, and the page of a protocol. Plain HTML in Portuguese that works without
// JavaScript; the protocol's page asks the browser to load it again while the file waits.
#include "Protocolos.h"

#include <QByteArray>
#include <QString>

namespace servidor {

// The form; with `erro`, the refusal of the last sending above it.
QByteArray paginaInicial(const QString &erro = QString());
QByteArray paginaDoProtocolo(const Protocolo &p, bool temRecibo);
QByteArray paginaDeErro(const QString &titulo, const QString &texto);

} // namespace servidor
