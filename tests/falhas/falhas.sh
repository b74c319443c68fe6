#!/usr/bin/env bash
# Fault injection: kills the compaction, the backup and the restore at random moments
# (SIGKILL) on a database with 100,000 documents, then checks that PRV.MDB opens, passes
# quick_check and holds exactly the rows of before or of after, and that a backup left
# behind is whole. Each operation is first run undisturbed, and must reach its "after" state:
# a trial of an operation that fails at once would otherwise pass. The kill moments fall
# inside the operation itself (from the moment it says it begins), not in the opening or the
# compaction that precedes a backup or a restore. Over the restore's trials both outcomes
# must have been seen. Usage: falhas.sh <pravel-falhas> [trials per operation]
set -euo pipefail
ferramenta="$1"
tentativas="${2:-20}"
trabalho="$(mktemp -d)"
trap 'rm -rf "$trabalho"' EXIT
N=100000
M=40000
export PRAVEL_FALHAS_INICIO="$trabalho/inicio"

"$ferramenta" prepara "$trabalho/base" "$N"
"$ferramenta" prepara "$trabalho/outra" "$M"      # the backup that the restore brings back
mkdir -p "$trabalho/fonte"
"$ferramenta" copia "$trabalho/outra" "$trabalho/fonte" >/dev/null
[ -f "$trabalho/fonte/Prv.Bkp" ] || { echo "FALHA: a cópia de origem da restauração não foi gravada"; exit 1; }

nova_copia() {
  rm -rf "$trabalho/t" "$PRAVEL_FALHAS_INICIO" && cp -r "$trabalho/base" "$trabalho/t" && mkdir -p "$trabalho/t/destino"
}

falhas=0
total=0
for op in compacta copia restaura; do
  case $op in
    compacta) args=(compacta "$trabalho/t"); aceitos=("$N"); depois_esperado="ok $N" ;;
    copia)    args=(copia "$trabalho/t" "$trabalho/t/destino"); aceitos=("$N"); depois_esperado="ok $N" ;;
    restaura) args=(restaura "$trabalho/t" "$trabalho/fonte"); aceitos=("$N" "$M"); depois_esperado="ok $M" ;;
  esac

  # Left alone, the operation succeeds and reaches its "after" state; it also tells how long
  # the operation itself takes, in milliseconds.
  nova_copia
  inode_antes=$(stat -c %i "$trabalho/t/PRV.MDB")
  if ! sozinho=$("$ferramenta" "${args[@]}"); then
    echo "FALHA: $op sem interrupção falhou: $sozinho"; exit 1
  fi
  ms=$(sed -n 's/^duracao \([0-9]*\)$/\1/p' <<<"$sozinho")
  [ -n "$ms" ] || { echo "FALHA: $op não disse quanto durou: $sozinho"; exit 1; }
  resultado=$("$ferramenta" confere "$trabalho/t" "${aceitos[@]}" || true)
  [ "$resultado" = "$depois_esperado" ] || { echo "FALHA: $op sem interrupção deixou \"$resultado\""; exit 1; }
  case $op in
    compacta) [ "$(stat -c %i "$trabalho/t/PRV.MDB")" != "$inode_antes" ] \
                || { echo "FALHA: a compactação não regravou PRV.MDB"; exit 1; } ;;
    copia)    [ -f "$trabalho/t/destino/Prv.Bkp" ] || { echo "FALHA: a cópia não gravou Prv.Bkp"; exit 1; } ;;
  esac

  antes=0; depois=0; mortos=0
  for ((i = 1; i <= tentativas; i++)); do
    nova_copia
    # Half the moments anywhere in the operation (some after its end), half in its last
    # fifth, where the finished file takes the place of the old one.
    if ((i % 2)); then
      espera=$(( RANDOM % (ms * 3 / 2 + 20) ))
    else
      espera=$(( ms * 4 / 5 + RANDOM % (ms / 4 + 1) ))
    fi
    "$ferramenta" "${args[@]}" >/dev/null 2>&1 &
    pid=$!
    # The clock starts when the operation itself begins.
    for ((j = 0; j < 6000; j++)); do
      [ -e "$PRAVEL_FALHAS_INICIO" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.005
    done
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
  if [ "$op" = restaura ] && { [ "$antes" -eq 0 ] || [ "$depois" -eq 0 ]; }; then
    falhas=$((falhas + 1))
    echo "FALHA: as tentativas da restauração não viram os dois resultados (antes e depois)"
  fi
done
echo "$total tentativas, $falhas falhas"
[ "$falhas" -eq 0 ]
