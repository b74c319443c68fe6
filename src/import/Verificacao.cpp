/*
 * Checks an import file line by line in fixed columns and reports the first faulty line, or every
 * one, with the message boxes to show. verificaArquivo feeds each line from LeitorTexto to
 * Verificador::linha, which counts it and sends it by its first character to orgao, exigibilidade
 * or documento; each returns a Falha or nothing and may add Avisos. State carried between lines
 * keeps the order 1 before 2 before 3, rejects a repeated exigibilidade key and caches the folder
 * listing for justification files. The result also carries the line count, warnings, the encoding
 * read and the reader's digest.
 */
#include "Verificacao.h"

#include "LeitorTexto.h"

#include "regras/Numeros.h"
#include "regras/Regras.h"
#include "regras/RegrasValores.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace importacao {

const QString ConcluidaComSucesso = QStringLiteral("Verificação Concluída com Sucesso!");
const QString ArquivoIncompleto = QStringLiteral("O arquivo está incompleto. Verifique");
const QString NadaAImportar = QStringLiteral(
    "Nada a importar: nenhuma linha do arquivo é um registro de órgão (1), exigibilidade (2) ou documento (3).");

namespace {

// Message texts keep CR LF and CR breaks; comQuebrasDeLinha turns them into plain newlines for
// display.
const QString CrLf = QStringLiteral("\r\n");
const QString Cr = QStringLiteral("\r");

// Digits 0-9 only ("nan", "inf" or "1e3" are no code).
bool soDigitos(QStringView t)
{
    // An empty view gives true, so each caller that needs a value tests for emptiness first.
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// A date field: written exactly "dd/mm/yyyy", a real date.
bool dataValida(QStringView t)
{
    return dataDeTexto(t).isValid();
}

} // namespace

QString Aviso::linhaDeAviso() const
{
    // The two-argument arg fills %2 and %3 in one pass, so a percent sign inside campo is not
    // substituted again.
    return QStringLiteral("Aviso: linha %1, %2: %3").arg(linha).arg(campo, texto);
}

std::optional<qint64> valorImportado(QStringView campo)
{
    // Trimmed before the sign test, so " -1234" still reads as negative; a blank field is stored
    // as 0, and documento warns about it separately.
    const QStringView t = campo.trimmed();
    if (t.isEmpty())
        return 0;
    // The sign is split off and the rest goes through valorDoDocumento, then negated; an
    // unreadable rest stays nullopt rather than becoming 0.
    if (t.startsWith(QLatin1Char('-'))) {
        const auto v = valorDoDocumento(t.mid(1));
        return v ? std::optional<qint64>(-*v) : std::nullopt;
    }
    return valorDoDocumento(t);
}

bool dataEmBranco(QStringView campo)
{
    // Only spaces, zeros and slashes count, so an empty field, "00/00/0000" and "  /  /    " are
    // blank, while "00/00/2020" is not.
    return std::all_of(campo.begin(), campo.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('0') || c == QLatin1Char('/'); });
}

std::optional<QDate> dataDePagamento(QStringView campo, QStringView indicador, bool *lida)
{
    const QStringView t = campo.trimmed();
    const QDate d = dataDeTexto(t);
    // lida is false only for a date that is neither valid nor blank, which the caller turns into a
    // warning when the document is marked NAO.
    if (lida)
        *lida = d.isValid() || dataEmBranco(t);
    if (d.isValid())
        return d;
    // A payment said to have happened keeps a readable date: a paid document never becomes an
    // unpaid one on the way in.
    if (!dataEmBranco(t) && indicador.trimmed().compare(QLatin1String("NAO"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // A null QDate stands for "no payment date"; e.g. "31/02/2020" with indicator "NAO" lands here
    // with lida false, while with "SIM" it returned nullopt above.
    return QDate();
}

QString comQuebrasDeLinha(QString texto)
{
    texto.replace(CrLf, QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

QStringView coluna(QStringView linha, int de, int ate)
{
    // A line that ends before column `de` gives an empty view, so a short line reads as blank
    // fields instead of failing.
    if (linha.size() < de)
        return {};
    // QStringView::mid stops at the end of the line: for a 150-character line, columns 143–152
    // give the 8 characters 143–150.
    return linha.mid(de - 1, ate - de + 1);
}

Verificador::Verificador(const QString &pasta) : pasta_(pasta)
{
}

Falha Verificador::falha(QChar registro, const QString &campo, const QString &texto, bool padrao) const
{
    Falha f;
    f.linha = linhas_;
    f.registro = registro;
    f.campo = campo;
    // With padrao the line number goes on its own line after the text, e.g. "Código da UG
    // incorreto. Verificar linha " CR LF "7"; without it the caller has already written the number
    // into the text.
    f.mensagens.push_back({padrao ? texto + CrLf + QString::number(linhas_) : texto, Mensagem::Icone::Critico, {}});
    return f;
}

void Verificador::avisa(const QString &campo, const QString &texto)
{
    avisos_.push_back({linhas_, campo, texto});
}

void Verificador::avisaData(const QString &campo, QStringView data)
{
    const QDate d = dataDeTexto(data);
    // Only a readable date earlier than regras::dataRecente accepts is a warning; blank or invalid
    // text says nothing here.
    if (d.isValid() && !regras::dataRecente(d))
        avisa(campo, QStringLiteral("data anterior a 1901 (%1)").arg(data));
}

Falha Verificador::falhaDeData(const QString &campo, const QString &aviso, const QString &texto) const
{
    // The date rule's own information box first, then the line's message.
    Falha f = falha('3', campo, texto + CrLf + QStringLiteral("Verificar linha ") + QString::number(linhas_), false);
    // The information box is put before the critical one, so the window shows the date rule first
    // and the line's message last.
    f.mensagens.prepend({aviso, Mensagem::Icone::Informacao, QStringLiteral("Aviso")});
    return f;
}

std::optional<Falha> Verificador::linha(const QString &texto)
{
    // Counted before any test, so every message, including the NUL one, names this line's number.
    ++linhas_;
    // A NUL character would be stored inside a name or a number, where no one sees it.
    if (!texto.isEmpty() && QStringLiteral("123").contains(texto.at(0)) && texto.contains(QChar(0)))
        return falha(texto.at(0), QStringLiteral("Registro"),
                     QStringLiteral("Caractere nulo (NUL) na linha.Verificar linha"));
    if (!texto.isEmpty() && QStringLiteral("123").contains(texto.at(0)))
        ++registros_;
    // An empty line takes the default branch through the 0 character.
    switch (texto.isEmpty() ? char16_t(0) : texto.at(0).unicode()) {
    case '1':
        return orgao(texto);
    case '2':
        return exigibilidade(texto);
    case '3':
        return documento(texto);
    default:
        // Counted, and said once the check ends: nothing of it is imported.
        if (!texto.trimmed().isEmpty() && ignoradas_++ == 0)
            primeiraIgnorada_ = linhas_;
        return std::nullopt;
    }
}

std::optional<Falha> Verificador::orgao(QStringView l)
{
    // A faulty body still opens a body: the lines after it are not blamed for its absence.
    temOrgao_ = true;
    // Each new body closes the previous exigibilidade, so documents after it need a type-2 line of
    // their own.
    temExigibilidade_ = false;
    const QStringView ug = coluna(l, 2, 11).trimmed();
    // A blank UG passes; anything written there must be digits only.
    if (!ug.isEmpty() && !soDigitos(ug))
        return falha('1', QStringLiteral("UG"), QStringLiteral("Código da UG incorreto. Verificar linha "));
    if (coluna(l, 12, 71).trimmed().isEmpty())
        return falha('1', QStringLiteral("Nome do órgão"),
                     QStringLiteral("Nome do Órgão deve ser informado. Verificar linha "));
    // A tab or another control character would be stored inside the name, where no one sees it.
    if (temCaractereDeControle(coluna(l, 12, 71).toString()))
        return falha('1', QStringLiteral("Nome do órgão"),
                     QStringLiteral("Nome do Órgão com caractere de controle (uma tabulação ou outro). Verificar linha "));
    return std::nullopt;
}

std::optional<Falha> Verificador::exigibilidade(QStringView l)
{
    // Without a body before it, the exigibilidade would go to a body of earlier work.
    if (!temOrgao_)
        return falha('2', QStringLiteral("Registro"),
                     QStringLiteral("Exigibilidade sem órgão: falta um registro 1 (órgão) antes dela.Verificar linha"));
    temExigibilidade_ = true;
    // Set before the semester test, so a faulty exigibilidade still lets the documents after it be
    // checked against it.
    const double semestre = valorNumerico(coluna(l, 2, 2));
    if (semestre != 1 && semestre != 2)
        return falha('2', QStringLiteral("Semestre"),
                     QStringLiteral("Semestre inválido ") + Cr + QStringLiteral("Verificar linha") + Cr
                         + QString::number(linhas_),
                     false);
    const QStringView exercicio = coluna(l, 3, 6).trimmed();
    // A blank year passes; otherwise exactly four digits, so "202" and "2O24" fail.
    if (!exercicio.isEmpty() && (!soDigitos(exercicio) || exercicio.size() != 4))
        return falha('2', QStringLiteral("Exercício"), QStringLiteral("Exercício Inválido. Verificar linha "));
    const QStringView fonte = coluna(l, 7, 20).trimmed();
    if (fonte.isEmpty())
        return falha('2', QStringLiteral("Fonte de recurso"),
                     QStringLiteral("A fonte de recurso é de preenchimento obrigatório.Verificar linha"));
    // Stored as its one spelling (upper case, the accent composed); a spelling the program does
    // not know is stored as written, with a warning.
    const QString fonteGravada = regras::normalizaFonte(fonte.toString());
    const bool conhecida = regras::fontesDeRecurso().contains(fonteGravada);
    if (!conhecida)
        avisa(QStringLiteral("Fonte de recurso"),
              QStringLiteral("fonte de recurso desconhecida (%1): não é VINCULADO nem NAO VINCULADO").arg(fonte));
    // Unknown spellings skip the category test and only warn; known non-linked ones need 3000 or
    // 4000 in columns 21–24.
    if (conhecida && fonteGravada != QLatin1String("VINCULADO")) {   // not linked, with or without the accent
        const double categoria = valorNumerico(coluna(l, 21, 24).trimmed());
        if (categoria != 3000 && categoria != 4000)
            return falha('2', QStringLiteral("Categoria econômica"),
                         QStringLiteral("Indicar a Categoria Econômica (CAE) 3.000 ou 4.000.Verificar linha"));
    }
    const QStringView numero = coluna(l, 21, 50).trimmed();
    if (numero.isEmpty())
        return falha('2', QStringLiteral("Número"),
                     QStringLiteral("Essa categoria econômica é de preenchimento obrigatório.Verificar linha"));
    // The source of funds as it is stored: two spellings of one meaning are one exigibilidade.
    const QString chave = (fonteGravada + numero.toString()).toUpper();
    // The key joins the normalized source with the upper-cased number, so "nao vinculado" with
    // "3000" and "NAO VINCULADO" with "3000" clash.
    if (chaves_.contains(chave))
        return falha('2', QStringLiteral("Número"),
                     QStringLiteral(" Essa categoria econômica(CAE)já existe.verificar linha"));
    // Inserted only after every test passed, so a failed line does not block a later one with the
    // same key.
    chaves_.insert(chave);
    return std::nullopt;
}

std::optional<Falha> Verificador::documento(QStringView l)
{
    if (!temExigibilidade_)
        return falha('3', QStringLiteral("Registro"),
                     QStringLiteral("Documento sem exigibilidade: falta um registro 2 (exigibilidade) antes dele."
                                    "Verificar linha"));
    const QStringView processo = coluna(l, 2, 10).trimmed();
    if (processo != QLatin1String("L") && processo != QLatin1String("C") && processo != QLatin1String("D"))
        return falha('3', QStringLiteral("Tipo de processo"),
                     QStringLiteral("(L)icitação, (C)ontrato ou (D)espesa.Verificar linha"));
    if (coluna(l, 11, 40).trimmed().isEmpty())
        return falha('3', QStringLiteral("Número do processo"),
                     QStringLiteral("O número do Processo é de preenchimento obrigatório.Verificar linha"));
    const QStringView fornecedor = coluna(l, 41, 100).trimmed();
    if (fornecedor.isEmpty())
        return falha('3', QStringLiteral("Fornecedor"), QStringLiteral("Nome do fornecedor inválido.Verificar linha"));

    const QString cnpj = coluna(l, 101, 114).trimmed().toString();
    // This all-nines value skips both CNPJ/CPF tests.
    if (cnpj != QLatin1String("99999999999999")) {
        // The number's value written with its leading zeros, then the field as written.
        const qint64 valor = std::llround(valorNumerico(cnpj));
        // Field width sets the padding: a 10-character field whose value is 1234567890 becomes
        // "01234567890", and one of 12 to 14 characters is padded to 14 digits.
        const QString comZeros = QStringLiteral("%1").arg(valor, cnpj.size() > 11 ? 14 : 11, 10, QLatin1Char('0'));
        if (!cnpjCpfAceito(comZeros))
            return falha('3', QStringLiteral("CNPJ/CPF"), QStringLiteral("Nome do cnpjcpf inválido.verificar linha"));
        bool digitosErrados = false;
        // The second test takes the field as written; when only its check digits are wrong, their
        // explanation is shown, without an icon, before the critical box.
        if (!cnpjCpfAceito(cnpj, &digitosErrados)) {
            Falha f = falha('3', QStringLiteral("CNPJ/CPF"),
                            QStringLiteral("Cnpjcpf inválido:  ") + cnpj + QStringLiteral("  (") + fornecedor.toString()
                                + QStringLiteral(") .verificar linha"));
            if (digitosErrados)
                f.mensagens.prepend({MensagemDigitosCnpjCpf, Mensagem::Icone::Nenhum, {}});
            return f;
        }
    }

    const QStringView dataDocumento = coluna(l, 143, 152).trimmed();
    if (!dataDocumento.isEmpty() && !dataValida(dataDocumento))
        return falhaDeData(QStringLiteral("Data do documento"), QStringLiteral("Data documento invalida."),
                           QStringLiteral("Data invalida. Verificar linha "));
    avisaData(QStringLiteral("Data do documento"), dataDocumento);
    // The amount as the writing reads it: both go by the one rule, so they never disagree.
    const auto valor = l.size() < 153 ? std::nullopt : valorImportado(coluna(l, 153, 166));
    if (!valor)
        return falha('3', QStringLiteral("Valor"), QStringLiteral("Valor do documento inválido.Verificar linha"));
    // Blank is tested on the raw columns because valorImportado already turned it into 0.
    if (coluna(l, 153, 166).trimmed().isEmpty())
        avisa(QStringLiteral("Valor"), QStringLiteral("valor em branco, importado como 0,00"));
    else if (*valor < 0)
        avisa(QStringLiteral("Valor"), QStringLiteral("valor negativo (%1)").arg(coluna(l, 153, 166).trimmed()));
    const QStringView vencimento = coluna(l, 167, 176).trimmed();
    if (!vencimento.isEmpty() && !dataValida(vencimento))
        return falhaDeData(QStringLiteral("Data de vencimento"), QStringLiteral("Data vencimento invalida."),
                           QStringLiteral("Data  invalida, favor verifique."));
    avisaData(QStringLiteral("Data de vencimento"), vencimento);
    const QStringView pagamento = coluna(l, 177, 186).trimmed();
    bool pagamentoLido = true;
    if (!dataDePagamento(pagamento, coluna(l, 187, 189), &pagamentoLido))
        return falhaDeData(QStringLiteral("Data de pagamento"), QStringLiteral("Data pagamento invalida."),
                           QStringLiteral("Data pagamento invalida, favor verifique."));
    if (!pagamentoLido)
        avisa(QStringLiteral("Data de pagamento"),
              QStringLiteral("data ilegível (%1) num documento sem pagamento (NAO), importada vazia").arg(pagamento));
    else if (!pagamento.isEmpty() && dataEmBranco(pagamento))
        avisa(QStringLiteral("Data de pagamento"), QStringLiteral("data em branco (%1), importada vazia").arg(pagamento));
    avisaData(QStringLiteral("Data de pagamento"), pagamento);
    // The line must reach column 206 at least; shorter lines fail at this point even when every
    // earlier field passed.
    if (l.size() < 206)
        return falha('3', QStringLiteral("Ordenador"),
                     QStringLiteral("O ordenador é de preenchimento obrigatório.Verificar linha"));
    const QStringView indicador = coluna(l, 236, 238).trimmed();
    // Exact upper-case "SIM" or "NAO"; "Sim" or "S" fail.
    if (indicador != QLatin1String("SIM") && indicador != QLatin1String("NAO"))
        return falha('3', QStringLiteral("Indicador de justificativa"),
                     QStringLiteral("O preenchimento do indicador de Justificativas (S)im ou (N)AO é "
                                    "obrigatório.Verificar linha"));
    if (indicador == QLatin1String("SIM")) {
        const QStringView publicacao = coluna(l, 239, 248).trimmed();
        // The publication date is checked only when columns 249–260 hold something.
        if (!coluna(l, 249, 260).isEmpty() && !publicacao.isEmpty() && !dataValida(publicacao))
            return falhaDeData(QStringLiteral("Data de publicação"), QStringLiteral("Data vencimento invalida."),
                               QStringLiteral("Data publicação invalida, favor verifique."));
        avisaData(QStringLiteral("Data de publicação"), publicacao);
        // The justification is read from the named file, in the imported file's folder only.
        const QString nome = coluna(l, 249, 260).trimmed().toString();
        // Path separators and ".." are refused before any lookup, so the name can only match an
        // entry of the imported file's own folder.
        if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1String("..")))
            return falha('3', QStringLiteral("Arquivo da justificativa"),
                         QStringLiteral("O nome do arquivo da justificativa não pode indicar outra pasta.Verificar "
                                        "linha"));
        QString problema;
        const QString arquivo = arquivoDaJustificativa(nome, &problema);
        if (arquivo.isEmpty())
            return falha('3', QStringLiteral("Arquivo da justificativa"), problema);
        // Longer than the document window's box: stored whole, and said.
        if (QFileInfo(arquivo).size() > regras::MaiorJustificativa) {
            LeitorTexto leitor(arquivo);
            qint64 caracteres = 0;
            QString linha;
            while (leitor.proxima(linha))
                caracteres += linha.size() + 2;
            if (caracteres > regras::MaiorJustificativa)
                avisa(QStringLiteral("Justificativa"),
                      QStringLiteral("texto de %1 caracteres, mais do que os %2 da janela de documentos")
                          .arg(caracteres)
                          .arg(regras::MaiorJustificativa));
        }
    }
    return std::nullopt;
}

QString Verificador::arquivoDaJustificativa(const QString &nome, QString *problema)
{
    auto recusa = [&](const QString &texto) {
        if (problema)
            *problema = texto;
        return QString();
    };
    const QString naoEncontrado = QStringLiteral(
        "O arquivo da justificativa não foi encontrado na pasta do arquivo importado.Verificar linha");
    if (nome.isEmpty())
        return recusa(naoEncontrado);
    // Files come from Windows, where the letter case of a name does not matter: the folder is
    // listed once and looked up in upper case.
    if (!nomes_) {
        // The listing is built on the first justification and kept for the Verificador's life;
        // files added to the folder later are not seen.
        nomes_.emplace();
        const QStringList todos = pasta_.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &n : todos)
            nomes_->insert(n.toUpper(), n);
    }
    const auto achado = nomes_->constFind(nome.toUpper());
    if (achado == nomes_->cend())
        return recusa(naoEncontrado);
    const QFileInfo info(pasta_.filePath(*achado));
    // A link would read any file of the machine into the database and the send file.
    if (info.isSymLink() || !info.isFile() || !info.isReadable())
        return recusa(QStringLiteral("O arquivo da justificativa não é um arquivo comum da pasta do arquivo "
                                     "importado (atalho, pasta ou dispositivo).Verificar linha"));
    // The limit is in bytes; the message gives it in KB, 256 for 256 * 1024.
    if (info.size() > MaiorArquivoJustificativa)
        return recusa(QStringLiteral("O arquivo da justificativa passa de %1 KB.Verificar linha")
                          .arg(MaiorArquivoJustificativa / 1024));
    return info.filePath();
}

Resultado verificaArquivo(const QString &caminho, bool todos, const std::function<bool(qint64, qint64)> &progresso)
{
    LeitorTexto leitor(caminho);
    // Justification names are looked up in this folder, the absolute folder of the checked file.
    Verificador v(QFileInfo(caminho).absolutePath());
    Resultado r;
    QString l;
    while (leitor.proxima(l)) {
        if (auto f = v.linha(l)) {
            r.falhas.push_back(std::move(*f));
            if (!todos)
                break;
        }
        // The callback runs once every 1024 lines, when the count's low ten bits are zero;
        // returning false ends the check as cancelled.
        if (progresso && (v.linhasLidas() & 1023) == 0 && !progresso(leitor.bytesLidos(), leitor.tamanho())) {
            r.cancelado = true;
            break;
        }
    }
    r.linhas = v.linhasLidas();
    r.avisos = v.avisos();
    // Said only when some record was read; a file with none gets the NadaAImportar failure
    // instead.
    if (v.ignoradas() > 0 && v.registrosLidos() > 0)
        r.avisos.push_back({v.primeiraIgnorada(), QStringLiteral("Registro"),
                            QStringLiteral("%1 linha(s) ignorada(s), a primeira esta: não começam por 1 (órgão), 2 "
                                           "(exigibilidade) ou 3 (documento) e nada delas é importado")
                                .arg(v.ignoradas())});
    r.codificacao = leitor.codificacao();
    r.resumo = leitor.resumo();
    // Lines enough, and not one a record: nothing would be imported, which is no success.
    if (!r.cancelado && r.falhas.isEmpty() && r.completo() && v.registrosLidos() == 0) {
        Falha f;
        f.linha = r.linhas;
        f.registro = QLatin1Char('0');
        f.campo = QStringLiteral("Registro");
        f.mensagens.push_back({NadaAImportar, Mensagem::Icone::Critico, {}});
        r.falhas.push_back(f);
    }
    return r;
}

} // namespace importacao
