/*
 * Opens the program folder's main database for the commands and turns the body code and
 * exigibilidade number given in their options into keys of it. The constructor takes the folder's
 * hold, opens the database, prints any warning about the connection, and, for a SQLCipher database
 * only, brings its schema up to date. orgaoInformado and achaExigibilidade print their own
 * messages to standard error and return the exit status the caller hands back, 0 meaning the
 * output parameters were filled.
 */
#include "BancoDaPasta.h"

#include "Terminal.h"

#include "store/BancoPrincipal.h"
#include "store/Configuracao.h"
#include "store/Esquema.h"

namespace cli {

// trava is declared before banco, so the hold exists before the database is opened and outlives it
// when the object is destroyed.
BancoDaPasta::BancoDaPasta() : trava(store::pastaPrograma())
{
    trava.compartilha(10000);
    banco = store::abreBancoPrincipal();
    if (const QString aviso = store::avisoDaConexao(store::configuracaoDoBanco()); !aviso.isEmpty())
        erros() << aviso << '\n';
    // Other engines are left untouched here; their tables are made and migrated with the banco
    // command.
    if (banco->motor() != store::Banco::Motor::SQLCipher)
        return;
    try {
        // Values put aside are looked up and reported only when garanteEsquema returns true.
        if (store::garanteEsquema(*banco)) {
            if (const auto postos = store::valoresPostosDeLado(*banco, true); !postos.vazio())
                erros() << store::avisoDeValoresPostosDeLado(postos, false) << '\n';
        }
    } catch (const store::ErroBanco &e) {
        // Another copy using the database only postpones the update and the command goes on; any
        // other failure propagates to the caller.
        if (e.numero() != store::erro::BancoEmUso)
            throw;
    }
}

int orgaoInformado(store::Banco &banco, const QString &texto, qint64 &codigo)
{
    if (texto.isEmpty())
        return 0;
    // A sign is refused before conversion because toLongLong accepts one: "+5" would become 5.
    // "-3", "0" and "abc" all end in exit 2.
    bool ok = !texto.contains(QLatin1Char('+')) && !texto.contains(QLatin1Char('-'));
    codigo = ok ? texto.toLongLong(&ok) : 0;
    if (!ok || codigo < 1) {
        erros() << "Código de órgão inválido: " << texto << '\n';
        return 2;
    }
    // A well-formed code is still refused when no body has it.
    if (banco.inteiros(QStringLiteral("SELECT CodigoOrgao FROM Orgao WHERE CodigoOrgao = ?"), {codigo}).isEmpty()) {
        erros() << "O órgão " << texto << " não existe.\n";
        return 2;
    }
    return 0;
}

int achaExigibilidade(store::Banco &banco, const QString &texto, const QString &orgao, qint64 &numero,
                      qint64 &codigoOrgao, const char *semDocumentos)
{
    bool ok = false;
    // Unlike the body code, a sign is not refused here; only text that is not a number gives exit
    // 2.
    numero = texto.toLongLong(&ok);
    if (!ok) {
        erros() << "Número de exigibilidade inválido: " << texto << '\n';
        return 2;
    }
    // ComDocumentos tells whether any document of payment exists for that exigibilidade; it is
    // read only when semDocumentos is given.
    QString sql = QStringLiteral("SELECT C.CodigoOrgao, EXISTS (SELECT 1 FROM ItensContrato I "
                                 "WHERE I.CodigoOrgao = C.CodigoOrgao AND I.NumeroLancamento = C.NumeroLancamento) "
                                 "AS ComDocumentos FROM Contrato C WHERE C.NumeroLancamento = ?");
    QVariantList parametros{numero};
    if (!orgao.isEmpty()) {
        sql += QStringLiteral(" AND C.CodigoOrgao = ?");
        // The body text is converted without checks; the callers shown run orgaoInformado on it
        // first.
        parametros << orgao.toLongLong();
    }
    const auto achadas = banco.consulta(sql, parametros);
    if (achadas.vazio()) {
        erros() << "A exigibilidade " << numero << " não existe.\n";
        return 1;
    }
    // Several rows can only come without --orgao, when the same number exists in more than one
    // body.
    if (achadas.quantidade() > 1) {
        erros() << "A exigibilidade " << numero << " existe em mais de um órgão: informe --orgao.\n";
        return 2;
    }
    // semDocumentos is printed right after the number, so it has to start with a space, as
    // Enviar's does.
    if (semDocumentos && achadas.inteiro(0, QStringLiteral("ComDocumentos")) == 0) {
        erros() << "A exigibilidade " << numero << semDocumentos << '\n';
        return 1;
    }
    // codigoOrgao is written only on success; on every failure path it keeps the caller's value.
    codigoOrgao = achadas.inteiro(0, QStringLiteral("CodigoOrgao"));
    return 0;
}

} // namespace cli
