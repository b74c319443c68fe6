#pragma once
// Writing a checked import file into the main database: a type-1 line is its body, a type-2
// line an exigibilidade of the last body, a type-3 line a payment document of the last
// exigibilidade. A body already registered under the same name (in any letter case) and UG
// code is that body, not a new one; an exigibilidade already registered for the body with the
// same fiscal year, semester, source of funds and number is replaced: its documents become the
// file's, under its own NumeroLancamento. All of the file or nothing: one transaction.
#include "LeitorTexto.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace store {
class Banco;
}

namespace importacao {

// What an import does to the database, told before the question and after the writing.
struct Contagem {
    qint64 orgaosNovos = 0, exigibilidadesNovas = 0, substituidas = 0;
    qint64 documentosAntes = 0;    // held by the replaced exigibilidades before the import
    qint64 documentosDepois = 0;   // the file's documents for them
    qint64 documentosNovos = 0;    // the file's documents for new exigibilidades
    // "Órgãos novos: …" to "Documentos novos: …", one line each.
    QString texto() const;
};

// The counts of a checked file against the database as it is now; reads the file once more.
Contagem planeja(store::Banco &banco, const QString &caminho, std::optional<Codificacao> codificacao = std::nullopt);

struct Gravados {
    qint64 orgaos = 0, contratos = 0, documentos = 0;   // rows written: new bodies and exigibilidades, documents
    Contagem contagem;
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
