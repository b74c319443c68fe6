#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks it as Debian does (lintian, the desktop
# entry), unpacks it into a temporary root and runs the unpacked programs as a user with a home
# of their own: the data folder made on the first start, with the right files and modes, an
# import and a listing, a second run that keeps the data, and the main window under Xvfb.
set -euo pipefail
build="$1"
raiz="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
# Only a process this script started is killed ("kill 0" would end the whole test run).
para() { for p in "$@"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done; true; }
trap 'para "${janela:-}"; rm -rf "$tmp"' EXIT
falha() { echo "FALHA: $*" >&2; exit 1; }

cd "$build"
rm -f pravel_*.deb
cpack -G DEB >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; falha "cpack"; }
deb="$(ls pravel_*.deb)"
# lintian fails on errors; warnings and notes are shown, not fatal.
lintian --fail-on error --tag-display-limit 0 "$deb" || falha "lintian achou erros em $deb"
desktop-file-validate "$raiz/pacote/pravel.desktop" || falha "entrada de menu inválida"
dpkg-deb -f "$deb" Depends | grep -q sqlcipher || falha "Depends sem a SQLCipher: $(dpkg-deb -f "$deb" Depends)"

dpkg-deb -x "$deb" "$tmp/raiz"
for f in usr/bin/pravel usr/bin/pravel-cli usr/bin/pravel-banco usr/bin/pravel-servidor \
         usr/lib/systemd/system/pravel-servidor.service usr/share/man/man1/pravel-servidor.1.gz usr/share/pravel/Pravel.ini \
         usr/share/pravel/PRV.MDB usr/share/pravel/PrvEnvio_.MDB usr/share/pravel/PRAVEL.html \
         usr/share/applications/pravel.desktop usr/share/icons/hicolor/scalable/apps/pravel.svg \
         usr/share/man/man1/pravel-cli.1.gz usr/share/bash-completion/completions/pravel-cli \
         usr/share/doc/pravel/copyright; do
  [ -f "$tmp/raiz/$f" ] || falha "o pacote não tem $f"
done
bash -n "$tmp/raiz/usr/share/bash-completion/completions/pravel-cli" || falha "completion"
zcat "$tmp/raiz/usr/share/man/man1/pravel-cli.1.gz" | man -l - >/dev/null 2>&1 || falha "manual"
zcat "$tmp/raiz/usr/share/man/man1/pravel-servidor.1.gz" | man -l - >/dev/null 2>&1 || falha "manual do servidor"
"$tmp/raiz/usr/bin/pravel-servidor" --versao | grep -qx "pravel-servidor 1.0.0" || falha "pravel-servidor --versao"
"$tmp/raiz/usr/bin/pravel-servidor" --ajuda | grep -q "POST /api/envios" || falha "pravel-servidor --ajuda"
grep -qx "ExecStart=/usr/bin/pravel-servidor" "$tmp/raiz/usr/lib/systemd/system/pravel-servidor.service" \
  || falha "unidade do systemd"

# A user of the installed program: a home of their own, no PRAVEL_HOME.
export HOME="$tmp/casa"
mkdir -p "$HOME"
unset PRAVEL_HOME XDG_DATA_HOME
dados="$HOME/.local/share/Pravel"
cli="$tmp/raiz/usr/bin/pravel-cli"
saida="$("$cli" conferir 2>&1)" || falha "conferir na primeira execução: $saida"
[ "$saida" = "Pasta de dados do Pravel criada em $dados, com Pravel.ini, PRV.MDB e PrvEnvio_.MDB.
Nenhum valor a revisar." ] || falha "primeira execução disse: $saida"
[ "$(stat -c %a "$dados")" = 700 ] || falha "pasta de dados com modo $(stat -c %a "$dados")"
for f in Pravel.ini PRV.MDB PrvEnvio_.MDB; do
  [ "$(stat -c %a "$dados/$f")" = 600 ] || falha "$f com modo $(stat -c %a "$dados/$f")"
done
cmp -s "$dados/Pravel.ini" "$tmp/raiz/usr/share/pravel/Pravel.ini" || falha "Pravel.ini não é o do pacote"

# An import and a listing, in the user's folder.
{
  printf '1%-10s%-60s\r\n' 123 "PREFEITURA DE TESTE"
  printf '2%-1s%-4s%-14s%-30s\r\n' 1 2026 VINCULADO CT-1
  printf '3%-9s%-30s%-60s%-14s%-12s%-16s%-10s%-14s%-10s%-10s%-3s%-9s%-7s%-30s%-3s%-10s%-12s\r\n' \
    C P-1 FORNECEDOR 11222333000181 "NOTA FISCAL" NF-1 01/02/2026 00000001234,56 10/02/2026 15/02/2026 "" "" 1 JOSE NAO "" ""
} >"$tmp/Pagamentos.Txt"
"$cli" importar "$tmp/Pagamentos.Txt" >"$tmp/importar.log" 2>&1 || { cat "$tmp/importar.log"; falha "importar"; }
"$cli" listagem --exigibilidade 1 --pdf "$tmp/listagem.pdf" >"$tmp/listagem.log" 2>&1 \
  || { cat "$tmp/listagem.log"; falha "listagem"; }
pdftotext -layout "$tmp/listagem.pdf" - | grep -q "PREFEITURA DE TESTE" || falha "a listagem não mostra o órgão"

# A second run keeps the data, and says nothing of a folder it did not make.
antes="$(sha256sum <"$dados/PRV.MDB")"
saida="$("$cli" auditoria --formato csv 2>&1)" || true
case "$saida" in *"Pasta de dados"*) falha "a segunda execução criou a pasta de novo: $saida" ;; esac
[ "$(sha256sum <"$dados/PRV.MDB")" = "$antes" ] || falha "PRV.MDB mudou na segunda execução"
"$cli" listagem --exigibilidade 1 --pdf "$tmp/de-novo.pdf" >/dev/null 2>&1 || falha "listagem na segunda execução"
# A file missing is made again; the user's own are never replaced.
rm "$dados/PrvEnvio_.MDB"
echo "; do usuário" >>"$dados/Pravel.ini"
saida="$("$cli" conferir 2>&1)" || falha "conferir: $saida"
case "$saida" in "Pasta de dados do Pravel criada em $dados, com PrvEnvio_.MDB."*) ;; *) falha "refazer PrvEnvio_.MDB: $saida" ;; esac
grep -q "; do usuário" "$dados/Pravel.ini" || falha "Pravel.ini do usuário foi substituído"
[ "$(sha256sum <"$dados/PRV.MDB")" = "$antes" ] || falha "PRV.MDB foi substituído"

# The installed window program under Xvfb, with a home of its own: the first start makes the
# data folder, says so, and then shows the main window.
export HOME="$tmp/casa2"
mkdir -p "$HOME"
export DISPLAY=":$((90 + RANDOM % 100))"
Xvfb "$DISPLAY" -screen 0 1280x800x24 >/dev/null 2>&1 &
servidor=$!
trap 'para "${janela:-}" "$servidor"; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || falha "o Xvfb não abriu $DISPLAY"
QT_QPA_PLATFORM=xcb "$tmp/raiz/usr/bin/pravel" >"$tmp/janela.log" 2>&1 &
janela=$!
aviso="$(timeout 30 xdotool search --sync --onlyvisible --name '^Pravel$' | head -n1)" \
  || falha "a mensagem da primeira execução não apareceu: $(cat "$tmp/janela.log")"
[ -f "$HOME/.local/share/Pravel/PRV.MDB" ] || falha "a janela não criou a pasta de dados"
xdotool windowfocus --sync "$aviso" key Return
timeout 30 xdotool search --sync --onlyvisible --name '^Pravel-Tesselar' >/dev/null || falha "a janela principal não abriu"
echo "pacote ok: $deb"
