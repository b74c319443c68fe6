#pragma once
// Writing a checked import file into the main database: every type-1 line a new body, every
// type-2 line a new exigibilidade of the last body, every type-3 line a new payment document
// of the last exigibilidade. All of the file or nothing: one transaction.
#include "LeitorTexto.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace store {
class Banco;
}

namespace importacao {

struct Gravados {
    qint64 orgaos = 0, contratos = 0, documentos = 0;
    // The keys of the last rows written.
    qint64 ultimoOrgao = 0, ultimoLancamento = 0, ultimoItem = 0;
};

// The failure of the writing: the system's error number and the line being written.
struct ErroGravacao {
    int numero;
    qint64 linha;
    QString texto;
    // " Erro inesperado na importação:<n>.Alguma informação não foi consistida pelo programa,linha<l>"
    QString mensagem() const;
};

// Writes the file; `progresso` (bytes read, file size) may return false to cancel, which
// raises ErroGravacao with number 0. On any failure nothing of the file stays written.
// `codificacao`: as its check found it, so that the file is not scanned for it again.
// With `resumo` (the check's SHA-256) a file whose bytes are not the ones checked is not
// written (3317); without it, every line passes the check as it is written (a faulty one
// raises 3317 with the check's message).
Gravados grava(store::Banco &banco, const QString &caminho, const std::function<bool(qint64, qint64)> &progresso = {},
               std::optional<Codificacao> codificacao = std::nullopt, const QByteArray &resumo = {});

} // namespace importacao
