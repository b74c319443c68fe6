#pragma once
// Reading the text files that come from outside (the import file and its justification
// files) line by line: files from Windows machines are Windows-1252, newer tools write UTF-8
// (with or without a byte-order mark), and a Windows editor's "Unicode" is UTF-16 with a
// byte-order mark. A file that starts with a UTF-16 mark is read as UTF-16; otherwise as
// UTF-8 when it all is valid UTF-8, else as Windows-1252. Lines end with CR LF or LF; columns
// count characters.
#include "store/Arquivos.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QString>

#include <optional>

namespace importacao {

enum class Codificacao { Utf8, Windows1252, Utf16LE, Utf16BE };

// Decides a file's encoding by reading it through once; the file is left at its start.
Codificacao codificacaoDe(QIODevice &arquivo);
QString deWindows1252(QByteArrayView bytes);

class LeitorTexto {
public:
    // Raises store::ErroBanco (53, 75…) when the file cannot be opened. A file whose encoding
    // is already known (the writing after its check) is not scanned for it again.
    explicit LeitorTexto(const QString &caminho, std::optional<Codificacao> conhecida = std::nullopt);
    Codificacao codificacao() const { return codificacao_; }
    // The next line without its line end; false at the end of the file.
    bool proxima(QString &linha);
    qint64 bytesLidos() const;
    qint64 tamanho() const { return tamanho_; }
    // The SHA-256 of the bytes read so far: at the end, of the whole file as it was read.
    QByteArray resumo() const { return hash_.result(); }

private:
    // Opened once, no link followed, a regular file (store::ArquivoDeFora); read through arquivo_.
    store::ArquivoDeFora fora_;
    QFile arquivo_;
    Codificacao codificacao_;
    qint64 tamanho_ = 0;
    bool primeira_ = true;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    // A UTF-16 file is decoded whole (its line ends are two bytes), then given line by line.
    QStringList linhas16_;
    qsizetype proxima16_ = 0;
};

// The whole text of a small file, decoded by the same rule, with its lines as read.
QStringList linhasDoArquivo(const QString &caminho);

} // namespace importacao
