// pravel-cli assinatura bloquear (--certificado ARQ.cer | --impressao SHA256) [--nome NOME]
// pravel-cli assinatura desbloquear --impressao SHA256
// pravel-cli assinatura bloqueados
#include "BancoDaPasta.h"
#include "Comando.h"
#include "Terminal.h"

#include "exchange/Recepcao.h"
#include "store/Arquivos.h"
#include "store/Erros.h"

#include <QRegularExpression>

namespace cli {

namespace {

// The fingerprint as the receipt prints it: 64 hexadecimal digits, colons and spaces allowed.
QString impressaoInformada(const QString &texto)
{
    // Lowercasing first lets uppercase digits pass, and colons and spaces are dropped wherever
    // they fall, so "AB:CD …" and "abcd…" give the same key. Any other character, or a length
    // other than 64 once they are gone, gives an empty string, which both callers treat as an
    // invalid fingerprint.
    QString t = texto.toLower();
    t.remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(t).hasMatch() ? t : QString();
}

// With a certificate file given, it wins and the typed fingerprint is ignored; executa lets only
// one of the two through. Exit 1 when the file cannot be read or is not a certificate, 2 for a
// malformed fingerprint, 0 once blocked.
int bloquear(const QString &certificado, const QString &impressaoTexto, const QString &nome)
{
    QString impressao, doArquivo;
    if (!certificado.isEmpty()) {
        // By its signed content: every encoding of the same certificate is refused with it.
        try {
            // The whole file is read through leTudo with 1024 * 1024 as its argument; a read
            // failure arrives as ErroBanco and ends with exit 1.
            const QByteArray bytes = store::ArquivoDeFora::abre(certificado).leTudo(1024 * 1024);
            // Two fingerprints of the same bytes: the content one is the key that gets blocked,
            // and the file one is only printed afterwards so the user can match it to what a
            // receipt shows.
            impressao = troca::impressaoDoConteudo(bytes);
            doArquivo = troca::impressaoDoCertificado(bytes);
        } catch (const store::ErroBanco &e) {
            erros() << "Não foi possível ler o certificado " << certificado << ": " << e.texto() << '\n';
            return 1;
        }
        // Checked after the try, so an unreadable file and a file that is not a certificate get
        // different messages, though both exit 1.
        if (impressao.isEmpty()) {
            erros() << "O arquivo " << certificado << " não é um certificado digital (.cer, PEM ou DER).\n";
            return 1;
        }
    } else {
        // The normalized form is what gets stored, so a later desbloquear written with colons or
        // capitals still finds the entry.
        impressao = impressaoInformada(impressaoTexto);
        if (impressao.isEmpty()) {
            erros() << "Impressão digital inválida: " << impressaoTexto
                    << " (são 64 dígitos hexadecimais, o SHA-256 do certificado).\n";
            return 2;
        }
    }
    // The database is opened only after the input is accepted, so a bad argument never takes the
    // folder's hold or brings the schema up to date.
    BancoDaPasta b;
    troca::bloqueiaCertificado(*b.banco, impressao, nome);
    saida() << "Certificado bloqueado: " << impressao << '\n';
    // doArquivo is filled only on the --certificado path, so the extra line never shows for a
    // typed fingerprint.
    if (!doArquivo.isEmpty())
        saida() << "(o SHA-256 do seu conteúdo; a impressão digital do arquivo é " << doArquivo << ")\n";
    return 0;
}

int desbloquear(const QString &impressaoTexto)
{
    // Normalized the same way as in bloquear, so either spelling of a fingerprint reaches the same
    // entry.
    const QString impressao = impressaoInformada(impressaoTexto);
    if (impressao.isEmpty()) {
        erros() << "Impressão digital inválida: " << impressaoTexto << '\n';
        return 2;
    }
    BancoDaPasta b;
    // A false result is reported as no entry with that fingerprint, exit 1; nothing is written.
    if (!troca::desbloqueiaCertificado(*b.banco, impressao)) {
        erros() << "Nenhum certificado bloqueado tem a impressão digital " << impressao << ".\n";
        return 1;
    }
    saida() << "Certificado desbloqueado: " << impressao << '\n';
    return 0;
}

// Each entry is printed as fingerprint, two spaces, the blocking date, and the note when there is
// one; the exit is 0 even for an empty list.
int bloqueados()
{
    BancoDaPasta b;
    const auto lista = troca::certificadosBloqueados(*b.banco);
    if (lista.isEmpty())
        saida() << "Nenhum certificado bloqueado.\n";
    for (const auto &c : lista)
        saida() << c.impressao << "  " << c.bloqueadoEm << (c.nome.isEmpty() ? QString() : QStringLiteral("  ") + c.nome)
                << '\n';
    return 0;
}

class Assinatura : public Comando {
public:
    QString nome() const override { return QStringLiteral("assinatura"); }
    QString argumentos() const override { return QStringLiteral("bloquear|desbloquear|bloqueados"); }
    QString resumo() const override
    {
        return QStringLiteral("mantém a lista de certificados que o DARVO recusa, além das listas de revogação");
    }
    QString descricao() const override
    {
        return QStringLiteral(
            "assinatura bloquear --certificado ARQ.cer | --impressao SHA256: o DARVO passa a recusar os arquivos "
            "assinados com este certificado (ou com um certificado emitido por ele). Com --certificado, fica "
            "bloqueado pelo SHA-256 do seu conteúdo assinado, que vale para qualquer codificação do mesmo "
            "certificado; com --impressao, pela impressão digital SHA-256 que o recibo imprime. Prefira "
            "--certificado.\n"
            "assinatura desbloquear --impressao SHA256: retira-o da lista.\n"
            "assinatura bloqueados: mostra a lista.\n\n"
            "Para a revogação pelas autoridades, indique em Pravel.ini ([Assinatura] ListasDeRevogacao=PASTA) uma "
            "pasta com a lista de revogação (LCR, em DER ou PEM) de cada autoridade da cadeia, a raiz e as "
            "intermediárias. Cada lista vale até a data da próxima atualização que ela mesma traz; depois dela, "
            "o DARVO recusa os arquivos até a pasta receber a lista nova. Baixe as listas das autoridades (os "
            "endereços estão no campo \"Pontos de distribuição de LCR\" de cada certificado) ao menos uma vez por "
            "dia, por exemplo com um agendamento do cron que as grave na pasta com outro nome e as renomeie.");
    }
    QList<QCommandLineOption> opcoes() const override
    {
        return {{QStringLiteral("certificado"), QStringLiteral("bloquear: o certificado (.cer, DER ou PEM)"),
                 QStringLiteral("ARQ.cer")},
                {QStringLiteral("impressao"), QStringLiteral("a impressão digital SHA-256 do certificado"),
                 QStringLiteral("SHA256")},
                {QStringLiteral("nome"), QStringLiteral("bloquear: uma anotação (de quem é, por quê)"),
                 QStringLiteral("NOME")}};
    }
    int executa(const QCommandLineParser &linha, const QStringList &argumentos) override
    {
        const bool certificado = linha.isSet(QStringLiteral("certificado")),
                   impressao = linha.isSet(QStringLiteral("impressao"));
        // certificado != impressao means exactly one of the two; both, or neither, fall through to
        // UsoIncompleto. --nome is read here only.
        if (argumentos == QStringList{QStringLiteral("bloquear")} && certificado != impressao)
            return bloquear(linha.value(QStringLiteral("certificado")), linha.value(QStringLiteral("impressao")),
                            linha.value(QStringLiteral("nome")));
        // desbloquear accepts only a typed fingerprint; a certificate file, even together with
        // --impressao, is wrong usage.
        if (argumentos == QStringList{QStringLiteral("desbloquear")} && impressao && !certificado)
            return desbloquear(linha.value(QStringLiteral("impressao")));
        // The listing takes neither option; --nome alone is not checked and is ignored.
        if (argumentos == QStringList{QStringLiteral("bloqueados")} && !impressao && !certificado)
            return bloqueados();
        // Also reached by an unknown word, by no word at all, or by more than one word.
        return UsoIncompleto;
    }
};

} // namespace

std::unique_ptr<Comando> comandoAssinatura()
{
    return std::make_unique<Assinatura>();
}

} // namespace cli
