/*
 * Gives the collation of Ordem.h through one ICU collator per thread, opened on first use with the
 * pt_BR rules, normalization on and digit runs ordered by value. comparaTexto, chaveDeOrdem and
 * versaoDaOrdem all reach it through colador(), so a comparison in memory and a stored key follow
 * the same rules.
 */
#include "Ordem.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uversion.h>

#include <QVarLengthArray>

#include <stdexcept>

namespace store {

namespace {

// The collator of this thread (a UCollator is not safe to share between threads).
UCollator *colador()
{
    struct Colador {
        UCollator *c = nullptr;
        Colador()
        {
            // One status carries all three calls: an ICU call returns at once when the status
            // already holds a failure, so the single check below reports the first error of any of
            // them.
            UErrorCode st = U_ZERO_ERROR;
            c = ucol_open("pt_BR", &st);
            ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &st);
            ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &st);
            if (U_FAILURE(st))
                throw std::runtime_error(std::string("ICU: ") + u_errorName(st));
        }
        ~Colador() { ucol_close(c); }
    };
    // Built on the first call in each thread and closed when that thread ends.
    thread_local const Colador x;
    return x.c;
}

const UChar *uchars(QStringView s)
{
    return reinterpret_cast<const UChar *>(s.utf16());
}

} // namespace

int comparaTexto(QStringView a, QStringView b)
{
    // Lengths are passed because a QStringView's text need not end in a null.
    return int(ucol_strcoll(colador(), uchars(a), int32_t(a.size()), uchars(b), int32_t(b.size())));
}

QByteArray chaveDeOrdem(QStringView texto)
{
    // A 256-byte buffer is tried first; ucol_getSortKey returns the full length even when it does
    // not fit, so a 300-byte key grows the buffer to 300 and is asked for again.
    QVarLengthArray<uint8_t, 256> chave(256);
    int32_t n = ucol_getSortKey(colador(), uchars(texto), int32_t(texto.size()), chave.data(), int32_t(chave.size()));
    if (n > chave.size()) {
        chave.resize(n);
        n = ucol_getSortKey(colador(), uchars(texto), int32_t(texto.size()), chave.data(), n);
    }
    // The key ends in a zero byte that no key holds elsewhere; it is left out.
    return QByteArray(reinterpret_cast<const char *>(chave.data()), qsizetype(n > 0 ? n - 1 : 0));
}

QString versaoDaOrdem()
{
    UVersionInfo versao, icu;
    ucol_getVersion(colador(), versao);
    u_getVersion(icu);
    char texto[U_MAX_VERSION_STRING_LENGTH], textoIcu[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(versao, texto);
    u_versionToString(icu, textoIcu);
    UErrorCode st = U_ZERO_ERROR;
    const char *local = ucol_getLocaleByType(colador(), ULOC_ACTUAL_LOCALE, &st);
    return QStringLiteral("ICU %1 %2 numerico %3")
        .arg(QString::fromLatin1(textoIcu), QString::fromLatin1(U_SUCCESS(st) && local ? local : "?"),
             QString::fromLatin1(texto));
}

} // namespace store
