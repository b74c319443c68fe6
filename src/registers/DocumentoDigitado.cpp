/*
 * Turns the values typed in the document window into the list's row and the stored row, and judges
 * them before OK. linha copies the fields and parses the amount and dates; paraGravar maps that
 * row to a store::Documento, with empty texts stored as null. confereDocumento checks in three
 * passes: required fields, then values that cannot be read, then the rules for a stored row. For
 * the third pass it builds the stored row through linha(1) and paraGravar and maps the refused
 * column back to a field.
 */
#include "DocumentoDigitado.h"

#include "regras/Regras.h"
#include "regras/RegrasValores.h"
#include "store/Linhas.h"
#include "store/Valores.h"

namespace {

using C = CampoDocumento;

// Blank after trimming, so a field holding only spaces counts as empty.
bool emBranco(const QString &t)
{
    return t.trimmed().isEmpty();
}

// The same test of a date as when its field is left (the form, a real date, a year after 1900).
bool dataValida(const QString &t)
{
    // A blank date passes here because emptiness is judged by the required-fields pass; otherwise
    // the trimmed text must give an empty problem from problemaDaData.
    return emBranco(t) || problemaDaData(t.trimmed()).isEmpty();
}

} // namespace

// Here its result serves only as a test: an empty text marks the stored digits as not a valid
// CNPJ/CPF.
QString cnpjCpfParaLista(const QString &guardado);   // ModeloDocumentos.cpp

// The amount becomes 0 when it cannot be read (value_or), which is why confereDocumento tests
// readability before it builds a row this way.
LinhaDocumento DocumentoDigitado::linha(qint64 numeroItem) const
{
    LinhaDocumento d;
    d.numeroItem = numeroItem;
    d.numeroLancamento = numeroLancamento;
    d.codigoOrgao = codigoOrgao;
    d.tipoProcesso = tipoProcesso;
    d.numeroProcesso = numeroProcesso;
    d.fornecedor = fornecedor;
    d.cnpjCpf = cnpjCpfDigitos;
    d.tipoDocumento = tipoDocumento;
    d.numeroDocumento = numeroDocumento;
    d.valorNulo = false;
    d.valor = store::centavosDeTexto(valor).value_or(0);
    d.dataDocumento = dataDeTexto(dataDocumento.trimmed());
    d.dataVencimento = dataDeTexto(dataVencimento.trimmed());
    // Paid leaves pagamento at its default and parses the date; not paid sets "NAO" and leaves
    // dataPagamento at its default.
    if (pago)
        d.dataPagamento = dataDeTexto(dataPagamento.trimmed());
    else
        d.pagamento = QStringLiteral("NAO");
    if (parcelas)
        d.numeroParcela = numeroParcelas;
    if (parcelaUnica)
        d.parcelaUnica = QStringLiteral("1");
    d.ordenador = ordenador;
    d.dataPublicacao = dataDeTexto(dataPublicacao.trimmed());
    return d;
}

// textoOuNulo stores empty text as null: a paid document has an empty pagamento, so null is
// stored, while "NAO" is kept. numeroParcela is null unless this object's parcelas flag is set,
// whatever the row holds.
store::Documento DocumentoDigitado::paraGravar(const LinhaDocumento &d) const
{
    auto textoOuNulo = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    store::Documento g;
    g.numeroLancamento = d.numeroLancamento;
    g.codigoOrgao = d.codigoOrgao;
    g.tipoProcesso = d.tipoProcesso;
    g.numeroProcesso = d.numeroProcesso;
    g.fornecedor = d.fornecedor;
    g.cnpjCpf = d.cnpjCpf;
    g.tipoDocumento = d.tipoDocumento;
    g.numeroDocumento = d.numeroDocumento;
    g.valorDocumento = d.valor;
    g.dataDocumento = store::dataParaBanco(d.dataDocumento);
    g.dataVencimento = store::dataParaBanco(d.dataVencimento);
    g.dataPagamento = store::dataParaBanco(d.dataPagamento);
    g.pagamento = textoOuNulo(d.pagamento);
    g.numeroParcela = parcelas ? QVariant(d.numeroParcela) : QVariant();
    g.parcelaUnica = textoOuNulo(d.parcelaUnica);
    g.ordenador = d.ordenador;
    g.dataPublicacaoJustificativa = store::dataParaBanco(d.dataPublicacao);
    g.flagDataPublicacaoJustificativa = flagPublicacao;
    g.textoJustificativa = justificativa;
    return g;
}

// Returns at the first failure, so later passes run only when every earlier one is clean. A
// document of type "OUTROS" may leave its number empty.
std::optional<ProblemaDocumento> confereDocumento(const DocumentoDigitado &d)
{
    // Fields left empty, in the window's order.
    const struct {
        bool falhou;
        C campo;
        const char *mensagem;
    } obrigatorios[] = {
        {!d.tipoProcessoEscolhido, C::TipoProcesso, "O tipo de processo  não foi selecionado !"},
        {d.numeroProcesso.isEmpty(), C::NumeroProcesso, "O preenchimento do número do processo é obrigatório!"},
        {d.fornecedor.isEmpty(), C::Fornecedor, "O preenchimento do fornecedor é obrigatório!"},
        {d.cnpjCpf.isEmpty(), C::CnpjCpf, "O numero de inscrição no CNPJ/CPF é de preenchimento obrigatório!"},
        {!d.tipoDocumentoEscolhido, C::TipoDocumento, "O tipo de documento não foi selecionado!"},
        {d.numeroDocumento.isEmpty() && d.tipoDocumento != QLatin1String("OUTROS"), C::NumeroDocumento,
         " O preenchimento do número de documento é obrigatório!"},
        {d.dataDocumento.isEmpty(), C::DataDocumento, "O preenchimento da data do documento é obrigatório!"},
        {d.valor.isEmpty(), C::Valor, "O preenchimento do valor do documento é obrigatório!"},
        {d.dataVencimento.isEmpty(), C::DataVencimento, "O preenchimento da data de vencimento é obrigatório!"},
        {d.pago && d.dataPagamento.isEmpty(), C::DataPagamento,
         "O preenchimentodo do campo data de pagamento é obrigatorio!"},
        {d.parcelas && d.numeroParcelas.isEmpty(), C::NumeroParcelas,
         "O preenchimentodo do campo numero parcelas é obrigatorio!"},
        {d.ordenador.isEmpty(), C::Ordenador, "O preenchimento do ordenador é obrigatório!"},
    };
    // The first failing entry wins: with both the process number and the supplier empty, only the
    // process number is reported.
    for (const auto &o : obrigatorios)
        if (o.falhou)
            return ProblemaDocumento{o.campo, QString::fromUtf8(o.mensagem)};

    // Values that cannot be read as they are typed; each message also says a value the
    // stored rows' rules refuse in that field.
    const struct {
        // Here true means the value passes, the opposite sense of falhou above.
        bool valido;
        C campo;
        // The column name the rules report; it maps a refusal back to this entry's field and
        // message.
        const char *coluna;
        const char *mensagem;
    } leituras[] = {
        {!cnpjCpfParaLista(d.cnpjCpfDigitos).isEmpty(), C::CnpjCpf, "CnpjCpf",
         " Número de inscrição no CNPJ/CPF inválido!"},
        {store::centavosDeTexto(d.valor).has_value(), C::Valor, "ValorDocumento",
         "O valor do documento não é um número válido."},
        {dataValida(d.dataDocumento), C::DataDocumento, "DataDocumento", "A data do documento não é uma data válida."},
        {dataValida(d.dataVencimento), C::DataVencimento, "DataVencimento",
         "A data de vencimento não é uma data válida."},
        {!d.pago || dataValida(d.dataPagamento), C::DataPagamento, "DataPagamento",
         "A data de pagamento não é uma data válida."},
        {dataValida(d.dataPublicacao), C::DataPublicacao, "DataPublicacaoJustificativa",
         "A data de publicação no DOE não é uma data válida."},
    };
    for (const auto &l : leituras)
        if (!l.valido)
            return ProblemaDocumento{l.campo, QString::fromUtf8(l.mensagem)};

    // The values as they would be stored, judged by the rules every door of the program keeps
    // (a negative amount, a text longer than its column).
    const auto recusa = regras::confereLinha(regras::Tabela::ItensContrato,
                                             store::valoresDoDocumento(1, d.paraGravar(d.linha(1))));
    // The item number 1 only fills the row's numbering; no refusal means the document can be
    // stored.
    if (!recusa)
        return std::nullopt;
    // A refused column that is also read here, such as ValorDocumento, reuses that entry's message
    // and field.
    for (const auto &l : leituras)
        if (recusa->coluna == QLatin1String(l.coluna))
            return ProblemaDocumento{l.campo, QString::fromUtf8(l.mensagem)};
    // Text columns map to their fields, and the rules' reason is put in the message.
    const std::pair<const char *, C> textos[] = {
        {"NumeroProcesso", C::NumeroProcesso}, {"Fornecedor", C::Fornecedor}, {"NumeroDocumento", C::NumeroDocumento},
        {"NumeroParcela", C::NumeroParcelas},  {"Ordenador", C::Ordenador},   {"TextoJustificativa", C::Justificativa}};
    for (const auto &[coluna, campo] : textos)
        if (recusa->coluna == QLatin1String(coluna))
            return ProblemaDocumento{campo, QStringLiteral("O conteúdo do campo não pode ser gravado: %1.").arg(recusa->motivo)};
    // Any other refused column goes to the list, with the column and the reason in the message.
    return ProblemaDocumento{C::Lista, QStringLiteral("O documento não pode ser gravado: %1 (%2).")
                                           .arg(recusa->coluna, recusa->motivo)};
}
