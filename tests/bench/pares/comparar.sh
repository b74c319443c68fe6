#!/usr/bin/env bash
# Times the listing of 100,000 documents to PDF by pravel-cli beside two other PDF writers
# laying out the same text, in the same run: reportlab (Python) and enscript + ps2pdf.
# The other writers are installed here for the comparison only; Pravel does not use them.
#   bash tests/bench/pares/comparar.sh [DOCUMENTOS]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../../.." && pwd)"
documentos="${1:-100000}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
bash "$raiz/scripts/instalar-dependencias.sh"
faltam=()
for p in python3-reportlab enscript ghostscript poppler-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltam+=("$p")
done
if [ ${#faltam[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${faltam[@]}"
fi

build="$raiz/build-bench"
cmake -S "$raiz" -B "$build" -DPRAVEL_BENCH=ON -DPRAVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target pravel-cli listagem_texto >/dev/null

pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$pasta}"
"$build/tests/bench/listagem_texto" "$pasta" "$documentos"
# enscript reads Latin-1 text.
iconv -f utf-8 -t latin1 "$pasta/listagem.txt" >"$pasta/listagem-latin1.txt"

tempo() {   # seconds of wall time of a command
  local inicio fim centesimos
  inicio=$(date +%s%N)
  "$@" >/dev/null 2>&1
  fim=$(date +%s%N)
  centesimos=$(( (fim - inicio) / 10000000 ))
  printf "%d.%02d" $((centesimos / 100)) $((centesimos % 100))
}
linha() {   # writer, seconds, pdf
  printf "%-28s %8s s %10s bytes %6s páginas\n" "$1" "$2" "$(stat -c %s "$3")" \
    "$(pdfinfo "$3" | awk '/^Pages:/ {print $2}')"
}

echo "Listagem de $documentos documentos em PDF (tempo de parede, mesma máquina, mesma execução):"
for rodada in 1 2 3; do
  t=$(tempo env PRAVEL_HOME="$pasta" "$build/src/cli/pravel-cli" listagem --exigibilidade 1 --pdf "$pasta/pravel.pdf")
  linha "pravel-cli listagem ($rodada)" "$t" "$pasta/pravel.pdf"
  t=$(tempo /usr/bin/python3 "$raiz/tests/bench/pares/reportlab_listagem.py" "$pasta/listagem.txt" "$pasta/reportlab.pdf")
  linha "reportlab ($rodada)" "$t" "$pasta/reportlab.pdf"
  t=$(tempo bash -c "enscript -q -B -r -M A4 -f Courier8 -X latin1 -p '$pasta/enscript.ps' '$pasta/listagem-latin1.txt' && ps2pdf '$pasta/enscript.ps' '$pasta/enscript.pdf'")
  linha "enscript + ps2pdf ($rodada)" "$t" "$pasta/enscript.pdf"
done
echo "Fontes do PDF do Pravel:"
pdffonts "$pasta/pravel.pdf"
