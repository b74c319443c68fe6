#pragma once
// The printing facility: the caller composes lines from column and text items; the facility
// places them on pages of fixed-pitch lines and hands each finished document to a backend
// (the Qt printer with a preview, or a recording backend for tests).
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>
#include <variant>

namespace impressao {

constexpr int Retrato = 1;
constexpr int Paisagem = 2;

// Printer failures carry numbers 482 to 487 (store::ErroBanco).
constexpr int ErroImpressora = 482;
constexpr int ErroPropriedade = 483;
constexpr int ErroSemImpressora = 484;
// The user closed the preview before the document was composed: the composer stops, and no
// message is due.
constexpr int ImpressaoCancelada = 485;

struct Trecho {
    int celula = 0;            // first character cell (0-based) in the trecho's own font
    bool porColuna = false;    // placed by a column item rather than following the previous text
    QString texto;
    QString fonte;
    int tamanho = 10;
    bool negrito = false;
};

struct Linha {
    QVector<Trecho> trechos;   // an empty line has none
    int tamanho = 10;          // font size in effect when the line ended (its height)
    // The line as characters: each trecho at its cell, gaps filled with spaces.
    QString texto() const;
};

struct Pagina {
    QVector<Linha> linhas;
};

struct Documento {
    int orientacao = Retrato;
    QVector<Pagina> paginas;
    QMap<QString, int> propriedades;   // further printer properties, kept as given
    QString texto() const;              // pages separated by a form feed, lines by "\n"
};

// A finished document kept as bytes (a receipt owed until its file can be written), and read
// back; none when the bytes are not such a document.
QByteArray emBytes(const Documento &documento);
std::optional<Documento> documentoDeBytes(const QByteArray &bytes);

// Where the printer hands a document, a page at a time as each is finished, so that a listing
// of any size is never held whole by the printer. A backend that needs the whole document
// (the tests' recording) keeps the default, which gathers the pages and hands the document to
// entrega() at its end.
class Saida {
public:
    virtual ~Saida() = default;
    // A document begins: its orientation. Called before its first page.
    virtual void inicia(int orientacao);
    virtual void pagina(Pagina &&pagina);
    // The document ends, with the printer properties set for it; may raise a printer error.
    virtual void termina(const QMap<QString, int> &propriedades);
    // The document is discarded (a failure while it was composed).
    virtual void cancela();
    // The number of pages the document will have, when its composer knows it beforehand.
    virtual void anuncia(int paginas) { Q_UNUSED(paginas); }
    // Receives a finished document; may raise a printer error.
    virtual void entrega(const Documento &documento) = 0;

private:
    std::unique_ptr<Documento> reunido_;
};

class SaidaGravada : public Saida {
public:
    void entrega(const Documento &d) override { documentos.push_back(d); }
    QVector<Documento> documentos;
};

// Where documents go while no printer was installed (the program installs its preview).
class SaidaSemImpressora : public Saida {
public:
    void entrega(const Documento &documento) override;
};

// An item of a printed line.
struct Coluna {
    int numero;   // character column, counted from 1
};
using Item = std::variant<Coluna, QString>;

class Impressora {
public:
    void defineOrientacao(int orientacao);
    void defineFonte(const QString &nome);
    void defineTamanho(int pontos);
    void defineNegrito(bool negrito);
    void definePropriedade(const QString &nome, int valor);

    void imprime(const QVector<Item> &itens);   // items in order, then the end of the line
    void linhaVazia();
    void novaPagina();                           // hands the page to the backend
    void fimDocumento();                         // hands the last page, and ends the document
    void cancelaDocumento();                     // discards it
    // Tells the backend how many pages the document being composed will have.
    void anunciaPaginas(int paginas);

    bool documentoAberto() const { return aberto_; }
    void defineSaida(std::unique_ptr<Saida> saida);
    Saida &saida();

private:
    Pagina &pagina();
    void entregaPagina();
    QString fonte_ = QStringLiteral("Courier New");
    int tamanho_ = 10;
    bool negrito_ = false;
    int orientacao_ = Retrato;
    QMap<QString, int> propriedades_;
    // The document being composed: its orientation, properties and the page being filled.
    bool aberto_ = false;
    bool iniciado_ = false;   // the backend was told of it (its first page is done)
    int paginasEntregues_ = 0;
    int orientacaoAtual_ = Retrato;
    QMap<QString, int> propriedadesAtuais_;
    Pagina atual_;
    std::unique_ptr<Saida> saida_;
};

// The program's one printer.
Impressora &Printer();

} // namespace impressao
