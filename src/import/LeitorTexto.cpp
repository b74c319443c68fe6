/*
 * Turns outside text files into decoded lines and keeps a SHA-256 of the bytes as they are read.
 * The constructor opens the file through the descriptor of store::ArquivoDeFora and then settles
 * the encoding, either the one given or one found by scanning. A UTF-16 file is read, hashed and
 * split whole at that point. Any other file is read one raw line per proxima call, so resumo
 * covers the whole file only after proxima has returned false.
 */
#include "LeitorTexto.h"

#include "store/Erros.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace importacao {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80–0x9F.
const char16_t Faixa80[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                              0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

} // namespace

QString deWindows1252(QByteArrayView bytes)
{
    // Every byte becomes exactly one UTF-16 unit, so the string is sized to the byte count and
    // filled in place.
    QString s(bytes.size(), Qt::Uninitialized);
    QChar *d = s.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *d++ = (b >= 0x80 && b < 0xA0) ? QChar(Faixa80[b - 0x80]) : QChar(b);
    }
    return s;
}

Codificacao codificacaoDe(QIODevice &arquivo)
{
    // peek leaves the position unchanged, so the scan below still starts at the first byte.
    const QByteArray marca = arquivo.peek(2);
    if (marca == QByteArrayView("\xFF\xFE"))
        return Codificacao::Utf16LE;
    if (marca == QByteArrayView("\xFE\xFF"))
        return Codificacao::Utf16BE;
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool soAscii = true;
    // The file is read in 1 MiB blocks. Blocks are skipped while every byte so far is ASCII. After
    // the first byte with the high bit set, every later block goes through the one stateful
    // decoder, which carries a sequence split across two blocks. The first error stops the scan.
    while (!arquivo.atEnd()) {
        const QByteArray bloco = arquivo.read(1 << 20);
        if (bloco.isEmpty())
            break;
        for (const char c : bloco)
            if (c & 0x80) {
                soAscii = false;
                break;
            }
        if (!soAscii) {
            const QString decodificado = utf8.decode(bloco);   // the check happens as it decodes
            if (utf8.hasError())
                break;
        }
    }
    const bool valido = soAscii || !utf8.hasError();
    // Returns the file to its start for the reader, whatever the outcome.
    arquivo.seek(0);
    return valido ? Codificacao::Utf8 : Codificacao::Windows1252;
}

LeitorTexto::LeitorTexto(const QString &caminho, std::optional<Codificacao> conhecida)
    : fora_(store::ArquivoDeFora::abre(caminho)), arquivo_(caminho)
{
    // A regular file only (a FIFO would wait for a writer forever, a device or a pipe is no
    // file to check and then read again), read from the descriptor opened once.
    if (!arquivo_.open(fora_.descritor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw store::ErroBanco(store::erro::ErroAcessoCaminho,
                               QStringLiteral("Não foi possível ler %1: %2").arg(caminho, arquivo_.errorString()));
    tamanho_ = arquivo_.size();
    codificacao_ = conhecida ? *conhecida : codificacaoDe(arquivo_);
    if (codificacao_ == Codificacao::Utf16LE || codificacao_ == Codificacao::Utf16BE) {
        const QByteArray tudo = arquivo_.readAll();
        if (arquivo_.error() != QFileDevice::NoError)
            throw store::ErroBanco(store::erro::ErroEntradaSaida, arquivo_.errorString());
        // The hash takes the raw bytes, byte-order mark included, so it matches the file as
        // checked.
        hash_.addData(tudo);
        QStringDecoder decodificador(codificacao_ == Codificacao::Utf16LE ? QStringDecoder::Utf16LE
                                                                          : QStringDecoder::Utf16BE,
                                     QStringDecoder::Flag::Stateless);
        QString texto = decodificador.decode(tudo);
        if (texto.startsWith(QChar(0xFEFF)))
            texto.remove(0, 1);
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        linhas16_ = texto.split(QLatin1Char('\n'));
        // The last line end closes the last line; it opens no empty one.
        if (!linhas16_.isEmpty() && linhas16_.last().isEmpty())
            linhas16_.removeLast();
    }
}

qint64 LeitorTexto::bytesLidos() const
{
    if (codificacao_ == Codificacao::Utf16LE || codificacao_ == Codificacao::Utf16BE)
        return linhas16_.isEmpty() ? tamanho_ : tamanho_ * proxima16_ / linhas16_.size();
    return arquivo_.pos();
}

bool LeitorTexto::proxima(QString &linha)
{
    if (codificacao_ == Codificacao::Utf16LE || codificacao_ == Codificacao::Utf16BE) {
        if (proxima16_ >= linhas16_.size())
            return false;
        linha = linhas16_.at(proxima16_++);
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        if (linha.startsWith(QLatin1Char('\r')))   // LF-CR line ends: the CR ends the line before
            linha.remove(0, 1);
        return true;
    }
    if (arquivo_.atEnd())
        return false;
    QByteArray bruta = arquivo_.readLine();
    if (bruta.isEmpty() && arquivo_.error() != QFileDevice::NoError)
        throw store::ErroBanco(store::erro::ErroEntradaSaida, arquivo_.errorString());
    // The line is hashed before its line end is cut, so the hash covers every byte of the file.
    hash_.addData(bruta);
    if (bruta.endsWith('\n'))
        bruta.chop(1);
    if (bruta.endsWith('\r'))
        bruta.chop(1);
    if (bruta.startsWith('\r'))   // LF-CR line ends: the CR belongs to the line before
        bruta.remove(0, 1);
    // A UTF-8 byte-order mark is stripped from the first line only.
    if (primeira_) {
        primeira_ = false;
        if (bruta.startsWith("\xEF\xBB\xBF"))
            bruta.remove(0, 3);
    }
    // Only UTF-8 and Windows-1252 reach this point, because UTF-16 returned above.
    linha = codificacao_ == Codificacao::Utf8 ? QString::fromUtf8(bruta) : deWindows1252(bruta);
    return true;
}

QStringList linhasDoArquivo(const QString &caminho)
{
    // No encoding is given, so the file is scanned once here before it is read.
    LeitorTexto leitor(caminho);
    QStringList linhas;
    QString l;
    while (leitor.proxima(l))
        linhas << l;
    return linhas;
}

} // namespace importacao
