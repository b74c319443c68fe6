#pragma once
// A temporary program folder holding freshly delivered databases, set as PRAVEL_HOME.
#include "ImprimeQt.h"
#include "store/Banco.h"

#include <QTemporaryDir>

#include <memory>

class PastaTeste {
public:
    explicit PastaTeste(bool comBancoPrincipal = true);
    ~PastaTeste();
    QString caminho(const QString &nome) const;
    QString pasta() const { return dir_.path(); }
    static QString senha();
    std::unique_ptr<store::Banco> abrePrincipal() const;
    // Copies the delivered help and documents into the folder.
    void copiaArquivosEntregues() const;

private:
    QTemporaryDir dir_;
    QByteArray homeAnterior_;
};
