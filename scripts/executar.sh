#!/usr/bin/env bash
# Instala o que falta, compila, monta a pasta do programa e abre o Pravel.
# A pasta do programa é $PRAVEL_HOME, ou ./instalado quando a variável não está definida.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar-dependencias.sh"
cmake -S "$raiz" -B "$raiz/build" -DPRAVEL_TESTS=OFF
cmake --build "$raiz/build" -j2
pasta="${PRAVEL_HOME:-$raiz/instalado}"
cmake --install "$raiz/build" --prefix "$pasta"
export PRAVEL_HOME="$pasta"
exec "$pasta/pravel" "$@"
