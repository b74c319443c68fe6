#pragma once
// The payment document as the document window's fields hold it when OK is pressed, and the
// OK step's judgement of it without any widget: the required fields in the window's order,
// the values that cannot be read as typed, then the rules every door applies to a stored row.
// The window shows the message and puts the focus on the field named.
#include "ModeloDocumentos.h"

#include <QString>

#include <optional>

namespace store {
struct Documento;
}

struct DocumentoDigitado {
    qint64 numeroLancamento = 0, codigoOrgao = 0;
    bool tipoProcessoEscolhido = false, tipoDocumentoEscolhido = false;   // not "(Nenhum)"
    QString tipoProcesso, numeroProcesso, fornecedor;
    QString cnpjCpf;           // as shown in its field
    QString cnpjCpfDigitos;    // as it is stored (the field's digits)
    QString tipoDocumento, numeroDocumento, dataDocumento, valor, dataVencimento;
    bool pago = true;          // "Data" chosen, not "Não Houve Pagamento"
    QString dataPagamento;
    bool parcelas = false;     // "Parcelas" chosen
    bool parcelaUnica = false; // "Parcela Única" chosen
    QString numeroParcelas, ordenador, dataPublicacao, justificativa;
    QString flagPublicacao;    // "SIM" or "NÃO": whether a publication date was typed

    // The list's row and the stored row of these values (numbered `numeroItem`).
    LinhaDocumento linha(qint64 numeroItem) const;
    store::Documento paraGravar(const LinhaDocumento &d) const;
};

enum class CampoDocumento {
    TipoProcesso, NumeroProcesso, Fornecedor, CnpjCpf, TipoDocumento, NumeroDocumento, DataDocumento, Valor,
    DataVencimento, DataPagamento, NumeroParcelas, Ordenador, DataPublicacao, Justificativa, Lista
};

struct ProblemaDocumento {
    CampoDocumento campo;
    QString mensagem;
};

// The first problem of the typed document, in the order the window has always said them;
// nothing when it can be stored.
std::optional<ProblemaDocumento> confereDocumento(const DocumentoDigitado &d);
