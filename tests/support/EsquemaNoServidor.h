#pragma once
// The main database on each engine, for the tests that run the same bodies on both: the
// SQLCipher file of the program folder, and a court's PostgreSQL server (a schema of its own on
// the throwaway server that scripts/testar.sh starts and names in PRAVEL_TESTE_POSTGRES).
#include "store/Banco.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace teste {

// A fresh schema on the test server, with the court's tables or empty, dropped with the object.
class EsquemaNoServidor {
public:
    enum Conteudo { ComTabelas, Vazio };
    explicit EsquemaNoServidor(Conteudo conteudo = ComTabelas);
    ~EsquemaNoServidor();
    EsquemaNoServidor(const EsquemaNoServidor &) = delete;
    EsquemaNoServidor &operator=(const EsquemaNoServidor &) = delete;

    // The libpq connection string that reaches this schema (and nothing else by default).
    QString conexao() const;
    std::unique_ptr<store::Banco> abre() const;
    // Names this server in the program folder's Pravel.ini, as a court does.
    void nomeiaNoIni(const QString &ini) const;

private:
    QString nome_;
};

// The base of a fixture parameterised by engine ("SQLCipher" or "PostgreSQL").
class NosMotores : public ::testing::WithParamInterface<const char *> {
protected:
    bool noServidor() const;
    // True when this run is on the server and the test command started none: the test skips.
    bool semServidor() const;
    // On the server: a fresh schema, named in the program folder's Pravel.ini `ini`.
    void noServidorSePedido(const QString &ini);
    std::optional<EsquemaNoServidor> servidor;
};

inline constexpr const char *MotivoSemServidor = "sem servidor PostgreSQL de teste (rode pelo scripts/testar.sh)";

std::string nomeDoMotor(const ::testing::TestParamInfo<const char *> &info);

} // namespace teste

#define PRAVEL_NOS_DOIS_MOTORES(Fixture)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Motores, Fixture, ::testing::Values("SQLCipher", "PostgreSQL"), teste::nomeDoMotor)
