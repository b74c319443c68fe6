#pragma once
// The printing facility: the caller composes lines from column and text items; the facility
// places them on pages of fixed-pitch lines and hands each finished document to a backend
// (the Qt printer with a preview, or a recording backend for tests).
#include <QMap>
#include <QString>
#include <QVector>

#include <memory>
#include <variant>

namespace impressao {

constexpr int Retrato = 1;
constexpr int Paisagem = 2;

// Printer failures carry numbers 482 to 487 (store::ErroBanco).
constexpr int ErroImpressora = 482;
constexpr int ErroPropriedade = 483;
constexpr int ErroSemImpressora = 484;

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

class Saida {
public:
    virtual ~Saida() = default;
    // Receives a finished document; may raise a printer error.
    virtual void entrega(const Documento &documento) = 0;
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
    void novaPagina();
    void fimDocumento();                         // hands the document to the backend
    void cancelaDocumento();                     // discards it

    bool documentoAberto() const { return bool(atual_); }
    void defineSaida(std::unique_ptr<Saida> saida);
    Saida &saida();

private:
    Documento &documento();
    QString fonte_ = QStringLiteral("Courier New");
    int tamanho_ = 10;
    bool negrito_ = false;
    int orientacao_ = Retrato;
    QMap<QString, int> propriedades_;
    std::unique_ptr<Documento> atual_;
    std::unique_ptr<Saida> saida_;
};

// The program's one printer.
Impressora &Printer();

} // namespace impressao
