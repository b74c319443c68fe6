#!/usr/bin/env bash
# Lays out a program folder with the install step, as the run command does, and checks it.
set -euo pipefail
build="$1"
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
cmake --install "$build" --prefix "$pasta" >/dev/null
for f in pravel pravel-cli Pravel.ini PRV.MDB PrvEnvio_.MDB PRAVEL.html Exigibilidades.html Import.html Posicao.html; do
  [ -f "$pasta/$f" ] || { echo "falta $f"; exit 1; }
done
tamanho=$(stat -c %s "$pasta/PrvEnvio_.MDB")
[ "$tamanho" -gt 115000 ] || { echo "PrvEnvio_.MDB tem só $tamanho bytes"; exit 1; }
# A second install keeps the user's main database and settings as they are.
echo "dados do usuario" > "$pasta/PRV.MDB"
printf '[BancoDeDados]\nSenha=propria\n' > "$pasta/Pravel.ini"
cmake --install "$build" --prefix "$pasta" >/dev/null
grep -q "dados do usuario" "$pasta/PRV.MDB" || { echo "PRV.MDB foi sobrescrito"; exit 1; }
grep -q "Senha=propria" "$pasta/Pravel.ini" || { echo "Pravel.ini foi sobrescrito"; exit 1; }
echo "pasta do programa ok"
