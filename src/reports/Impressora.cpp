#include "Impressora.h"

#include "store/Erros.h"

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
    if (atual_ && atual_->paginas.size() == 1 && atual_->paginas.front().linhas.isEmpty())
        atual_->orientacao = orientacao;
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
    if (atual_)
        atual_->propriedades[nome] = valor;
}

Documento &Impressora::documento()
{
    if (!atual_) {
        atual_ = std::make_unique<Documento>();
        atual_->orientacao = orientacao_;
        atual_->propriedades = propriedades_;
        atual_->paginas.push_back({});
    }
    return *atual_;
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
    documento().paginas.back().linhas.push_back(std::move(linha));
}

void Impressora::linhaVazia()
{
    Linha linha;
    linha.tamanho = tamanho_;
    documento().paginas.back().linhas.push_back(linha);
}

void Impressora::novaPagina()
{
    documento().paginas.push_back({});
}

void Impressora::fimDocumento()
{
    if (!atual_)
        return;
    std::unique_ptr<Documento> pronto = std::move(atual_);
    if (pronto->paginas.size() > 1 && pronto->paginas.back().linhas.isEmpty())
        pronto->paginas.pop_back();
    saida().entrega(*pronto);
}

void Impressora::cancelaDocumento()
{
    atual_.reset();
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
