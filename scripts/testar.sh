#!/usr/bin/env bash
# Instala o que falta, compila e roda todos os testes (janelas na plataforma offscreen).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar-dependencias.sh"
cmake -S "$raiz" -B "$raiz/build-testes" -DPRAVEL_TESTS=ON
cmake --build "$raiz/build-testes" -j2
# Os testes do banco do DARVO no PostgreSQL rodam num servidor descartável (pg_virtualenv).
pg_virtualenv env PRAVEL_TESTE_POSTGRES=1 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$raiz/build-testes" --output-on-failure -j2
