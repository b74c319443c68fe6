#!/usr/bin/env bash
# Fault injection: kills the compaction, the backup and the restore at random moments
# (SIGKILL) on a database with 100,000 documents, then checks that PRV.MDB opens, passes
# quick_check and holds exactly the rows of before or of after, and that a backup left
# behind is whole. Usage: falhas.sh <pravel-falhas> [trials per operation]
set -euo pipefail
ferramenta="$1"
tentativas="${2:-20}"
trabalho="$(mktemp -d)"
trap 'rm -rf "$trabalho"' EXIT
N=100000
M=40000

"$ferramenta" prepara "$trabalho/base" "$N"
"$ferramenta" prepara "$trabalho/outra" "$M"      # the backup that the restore brings back
mkdir -p "$trabalho/fonte"
"$ferramenta" copia "$trabalho/outra" "$trabalho/fonte"

# How long each operation takes when left alone, in milliseconds.
duracao() {
  local inicio fim
  rm -rf "$trabalho/t" && cp -r "$trabalho/base" "$trabalho/t" && mkdir -p "$trabalho/t/destino"
  inicio=$(date +%s%N)
  "$ferramenta" "$@" >/dev/null
  fim=$(date +%s%N)
  echo $(( (fim - inicio) / 1000000 ))
}

falhas=0
total=0
for op in compacta copia restaura; do
  case $op in
    compacta) args=(compacta "$trabalho/t"); aceitos=("$N") ;;
    copia)    args=(copia "$trabalho/t" "$trabalho/t/destino"); aceitos=("$N") ;;
    restaura) args=(restaura "$trabalho/t" "$trabalho/fonte"); aceitos=("$N" "$M") ;;
  esac
  ms=$(duracao "${args[@]}")
  antes=0; depois=0; mortos=0
  for ((i = 1; i <= tentativas; i++)); do
    rm -rf "$trabalho/t" && cp -r "$trabalho/base" "$trabalho/t" && mkdir -p "$trabalho/t/destino"
    # Half the moments anywhere (some after the end), half in the last fifth, where the
    # finished file takes the place of the old one.
    if ((i % 2)); then
      espera=$(( RANDOM % (ms * 3 / 2 + 20) ))
    else
      espera=$(( ms * 4 / 5 + RANDOM % (ms / 4 + 1) ))
    fi
    "$ferramenta" "${args[@]}" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((espera / 1000)) $((espera % 1000)))"
    if kill -9 "$pid" 2>/dev/null; then mortos=$((mortos + 1)); fi
    wait "$pid" 2>/dev/null || true
    total=$((total + 1))
    if resultado=$("$ferramenta" confere "$trabalho/t" "${aceitos[@]}"); then
      if [ "$resultado" = "ok $N" ]; then antes=$((antes + 1)); else depois=$((depois + 1)); fi
    else
      falhas=$((falhas + 1))
      echo "FALHA: $op morto em ${espera} ms de ${ms} ms: $resultado"
    fi
  done
  echo "$op (${ms} ms sozinho): $tentativas tentativas, $mortos mortas no meio; $antes com as linhas de antes, $depois com as de depois"
done
echo "$total tentativas, $falhas falhas"
[ "$falhas" -eq 0 ]
