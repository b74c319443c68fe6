#pragma once
// Failures of the database and file layer, told apart by the numbers the windows test.
#include <QString>
#include <stdexcept>

namespace store {

namespace erro {
// File operations
constexpr int Estouro = 6;   // a sum beyond the largest amount the program keeps
constexpr int NomeArquivoInvalido = 52;
constexpr int DispositivoIndisponivel = 68;
constexpr int ArquivoNaoEncontrado = 53;
constexpr int ErroEntradaSaida = 57;
constexpr int ArquivoJaExiste = 58;
constexpr int DiscoCheio = 61;
constexpr int PermissaoNegada = 70;
constexpr int DiscoNaoPronto = 71;
constexpr int ErroAcessoCaminho = 75;
constexpr int CaminhoNaoEncontrado = 76;
constexpr int ObjetoNaoDefinido = 91;
// Database engine
constexpr int ErroReservado = 3000;
constexpr int BancoNaoEncontrado = 3024;
constexpr int SenhaNaoConfigurada = 3029;   // Pravel.ini gives no password
constexpr int SenhaInvalida = 3031;
constexpr int BancoEmUso = 3045;
constexpr int BancoCorrompido = 3049;
constexpr int TabelaNaoEncontrada = 3078;
constexpr int ConexaoRecusada = 3151;   // a database server that cannot be reached or refuses the login
constexpr int VersaoDoEsquema = 3170;   // a server's schema of another version than the program's
constexpr int BancoExclusivo = 3356;
constexpr int ValorRecusado = 3317;   // a value the rules of its column refuse (RegrasValores)
constexpr int ObjetoInvalido = 3420;
// Integrity (values accepted by ErroIntegridade)
constexpr int ChaveDuplicada = 2627;
constexpr int DependenciaViolada = 547;
} // namespace erro

class ErroBanco : public std::runtime_error {
public:
    ErroBanco(int numero, const QString &texto)
        : std::runtime_error(texto.toStdString()), numero_(numero), texto_(texto) {}
    int numero() const { return numero_; }
    QString texto() const { return texto_; }

private:
    int numero_;
    QString texto_;
};

// A file's failure whose cause, in the user's words ("disco cheio"), is kept apart from the
// whole message, for a caller that says it in its own sentence.
class ErroDeArquivo : public ErroBanco {
public:
    ErroDeArquivo(int numero, const QString &texto, const QString &causa) : ErroBanco(numero, texto), causa_(causa) {}
    QString causa() const { return causa_; }

private:
    QString causa_;
};

} // namespace store
