#include "Impressora.h"

#include "store/Erros.h"

#include <utility>

namespace impressao {

QString Linha::texto() const
{
    QString r;
    for (const Trecho &t : trechos) {
        const int inicio = t.celula;
        if (r.size() < inicio)
            r += QString(inicio - r.size(), QLatin1Char(' '));
        r.replace(inicio, t.texto.size(), t.texto);
    }
    return r;
}

QString Documento::texto() const
{
    QStringList paginasTexto;
    for (const Pagina &p : paginas) {
        QStringList linhas;
        for (const Linha &l : p.linhas)
            linhas << l.texto();
        paginasTexto << linhas.join(QLatin1Char('\n'));
    }
    return paginasTexto.join(QStringLiteral("\n\f"));
}

void Impressora::defineOrientacao(int orientacao)
{
    if (orientacao != Retrato && orientacao != Paisagem)
        throw store::ErroBanco(ErroPropriedade, QStringLiteral("Orientação de página inválida."));
    orientacao_ = orientacao;
    if (aberto_ && paginasEntregues_ == 0 && atual_.linhas.isEmpty())
        orientacaoAtual_ = orientacao;
}

void Impressora::defineFonte(const QString &nome) { fonte_ = nome; }

void Impressora::defineTamanho(int pontos)
{
    if (pontos <= 0 || pontos > 200)
        throw store::ErroBanco(ErroPropriedade, QStringLiteral("Tamanho de fonte inválido."));
    tamanho_ = pontos;
}

void Impressora::defineNegrito(bool negrito) { negrito_ = negrito; }

void Impressora::definePropriedade(const QString &nome, int valor)
{
    propriedades_[nome] = valor;
    if (aberto_)
        propriedadesAtuais_[nome] = valor;
}

Pagina &Impressora::pagina()
{
    if (!aberto_) {
        aberto_ = true;
        iniciado_ = false;
        paginasEntregues_ = 0;
        orientacaoAtual_ = orientacao_;
        propriedadesAtuais_ = propriedades_;
        atual_ = {};
    }
    return atual_;
}

void Impressora::entregaPagina()
{
    if (!iniciado_) {
        iniciado_ = true;
        saida().inicia(orientacaoAtual_);
    }
    ++paginasEntregues_;
    saida().pagina(std::exchange(atual_, {}));
}

void Impressora::imprime(const QVector<Item> &itens)
{
    Linha linha;
    int celula = 0;
    bool proximoPorColuna = false;
    for (const Item &item : itens) {
        if (const auto *c = std::get_if<Coluna>(&item)) {
            celula = std::max(0, c->numero - 1);
            proximoPorColuna = true;
        } else {
            const QString &texto = std::get<QString>(item);
            linha.trechos.push_back({celula, proximoPorColuna, texto, fonte_, tamanho_, negrito_});
            celula += int(texto.size());
            proximoPorColuna = false;
        }
    }
    linha.tamanho = tamanho_;
    pagina().linhas.push_back(std::move(linha));
}

void Impressora::linhaVazia()
{
    Linha linha;
    linha.tamanho = tamanho_;
    pagina().linhas.push_back(linha);
}

void Impressora::novaPagina()
{
    pagina();
    entregaPagina();
}

void Impressora::anunciaPaginas(int paginas)
{
    saida().anuncia(paginas);
}

void Impressora::fimDocumento()
{
    if (!aberto_)
        return;
    // A page break at the very end leaves no empty sheet; a document with no line at all
    // is one empty page.
    if (paginasEntregues_ == 0 || !atual_.linhas.isEmpty())
        entregaPagina();
    aberto_ = false;
    atual_ = {};
    saida().termina(propriedadesAtuais_);
}

void Impressora::cancelaDocumento()
{
    if (aberto_ && iniciado_)
        saida().cancela();
    aberto_ = false;
    atual_ = {};
}

void Impressora::defineSaida(std::unique_ptr<Saida> saida)
{
    saida_ = std::move(saida);
}

Saida &Impressora::saida()
{
    if (!saida_)
        saida_ = std::make_unique<SaidaSemImpressora>();
    return *saida_;
}

void Saida::inicia(int orientacao)
{
    reunido_ = std::make_unique<Documento>();
    reunido_->orientacao = orientacao;
}

void Saida::pagina(Pagina &&pagina)
{
    if (!reunido_)
        inicia(Retrato);
    reunido_->paginas.push_back(std::move(pagina));
}

void Saida::termina(const QMap<QString, int> &propriedades)
{
    std::unique_ptr<Documento> pronto = std::move(reunido_);
    if (!pronto)
        return;
    pronto->propriedades = propriedades;
    entrega(*pronto);
}

void Saida::cancela()
{
    reunido_.reset();
}

void SaidaSemImpressora::entrega(const Documento &)
{
    throw store::ErroBanco(ErroSemImpressora, QStringLiteral("Nenhuma impressora disponível."));
}

Impressora &Printer()
{
    static Impressora impressora;
    return impressora;
}

} // namespace impressao
