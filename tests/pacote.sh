#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks it as Debian does (lintian pedantic with
# the package's overrides, the desktop entry, the metainfo, the send file's type, the icons, the
# debugging symbols, two builds compared byte for byte), unpacks it into a temporary root and runs
# the unpacked programs as a user with a home of their own: the data folder made on the first
# start, with the right files and modes, an import and a listing, a second run that keeps the
# data, the main window under Xvfb and its exit, which keeps the modes; and the completion.
set -euo pipefail
build="$1"
raiz="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
# Only a process this script started is killed ("kill 0" would end the whole test run).
para() { for p in "$@"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done; true; }
trap 'para "${janela:-}"; rm -rf "$tmp"' EXIT
falha() { echo "FALHA: $*" >&2; exit 1; }

cd "$build"
id="$(sed -n 's/^PRAVEL_ID:STRING=//p' CMakeCache.txt)"
[ -n "$id" ] || falha "PRAVEL_ID fora do CMakeCache.txt"
# Two builds of the package from the same tree, at different times, with the same
# SOURCE_DATE_EPOCH: the same bytes (no time stamp, no salt, no path of this machine inside).
export SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$raiz/pacote/changelog" -S Timestamp)"
rm -f pravel_*.deb pravel-dbgsym_*.ddeb
cpack -G DEB >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; falha "cpack"; }
deb="$(ls pravel_*.deb)"
ddeb="$(ls pravel-dbgsym_*.ddeb)" || falha "sem o pacote de símbolos de depuração"
mkdir "$tmp/primeiro"
cp "$deb" "$ddeb" "$tmp/primeiro/"
sleep 1
cpack -G DEB >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; falha "cpack (segunda vez)"; }
cmp "$deb" "$tmp/primeiro/$deb" || falha "duas gerações do pacote diferem"
cmp "$ddeb" "$tmp/primeiro/$ddeb" || falha "duas gerações do pacote de símbolos diferem"

# lintian, pedantic: nothing but the tags the package overrides, each with its reason.
lintian -I --pedantic --fail-on error,warning,info,pedantic --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 \
  || { cat "$tmp/lintian.log"; falha "lintian achou problemas em $deb"; }
dpkg-deb -f "$deb" Depends | grep -q sqlcipher || falha "Depends sem a SQLCipher: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Recommends)" = "xdg-utils" ] || falha "Recommends: $(dpkg-deb -f "$deb" Recommends)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$(dpkg-parsechangelog -l "$raiz/pacote/changelog" -S Maintainer)" ] \
  || falha "Maintainer do pacote não é o do changelog"
[ -n "$(dpkg-deb -f "$deb" Homepage)" ] || falha "sem Homepage"
[ "$(dpkg-deb -f "$deb" Version)" = "$(dpkg-parsechangelog -l "$raiz/pacote/changelog" -S Version)" ] \
  || falha "versão do pacote não é a do changelog"

dpkg-deb -x "$deb" "$tmp/raiz"
u="$tmp/raiz/usr/share"
for f in usr/bin/pravel usr/bin/pravel-cli usr/bin/pravel-banco usr/bin/pravel-servidor \
         usr/lib/systemd/system/pravel-servidor.service usr/share/man/man1/pravel-servidor.1.gz usr/share/pravel/Pravel.ini \
         usr/share/pravel/PRAVEL.html "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
         "usr/share/mime/packages/$id.xml" "usr/share/icons/hicolor/scalable/apps/$id.svg" \
         usr/share/man/man1/pravel-cli.1.gz usr/share/bash-completion/completions/pravel-cli \
         usr/share/doc/pravel/copyright usr/share/doc/pravel/changelog.Debian.gz usr/share/lintian/overrides/pravel; do
  [ -f "$tmp/raiz/$f" ] || falha "o pacote não tem $f"
done
# No database is shipped: each user's are made on the first start, with salts of their own.
for f in PRV.MDB PrvEnvio_.MDB; do
  [ ! -e "$u/pravel/$f" ] || falha "o pacote traz $f"
done
zcat "$u/doc/pravel/changelog.Debian.gz" | head -n1 | grep -q ") bookworm;" || falha "changelog sem bookworm"

# The programs: hardened (BIND_NOW, RELRO, the stack protector, fortified functions), stripped,
# their symbols in the dbgsym package under their build-id.
dpkg-deb -x "$ddeb" "$tmp/dbgsym"
# (Each listing read whole before it is searched: "grep -q" ending a pipe early would fail it.)
for p in pravel pravel-cli pravel-banco pravel-servidor; do
  b="$tmp/raiz/usr/bin/$p"
  dinamica="$(readelf -d "$b")"; programa="$(readelf -lW "$b")"; simbolos="$(readelf -sW --dyn-syms "$b")"
  secoes="$(readelf -SW "$b")"; notas="$(readelf -n "$b")"
  grep -q "BIND_NOW" <<<"$dinamica" || falha "$p sem BIND_NOW"
  grep -q "GNU_RELRO" <<<"$programa" || falha "$p sem RELRO"
  grep -q "__stack_chk_fail" <<<"$simbolos" || falha "$p sem proteção da pilha"
  grep -q "\.debug_info" <<<"$secoes" && falha "$p não foi despido dos símbolos"
  buildid="$(sed -n 's/.*Build ID: //p' <<<"$notas")"
  [ -f "$tmp/dbgsym/usr/lib/debug/.build-id/${buildid:0:2}/${buildid:2}.debug" ] || falha "símbolos de $p fora do dbgsym"
done
simbolos="$(readelf -sW --dyn-syms "$tmp/raiz/usr/bin/pravel-servidor")"
grep -q "__[a-z_]*_chk@" <<<"$simbolos" || falha "pravel-servidor sem funções fortificadas"

# The desktop entry, the metainfo a software centre reads, the icons, the send file's type.
desktop-file-validate "$u/applications/$id.desktop" || falha "entrada de menu inválida"
grep -qx "Exec=pravel %f" "$u/applications/$id.desktop" || falha "a entrada de menu não passa o arquivo"
appstreamcli validate --no-net --pedantic "$u/metainfo/$id.metainfo.xml" >"$tmp/appstream.log" 2>&1 \
  || { cat "$tmp/appstream.log"; falha "metainfo recusado pelo appstreamcli"; }
tamanho_png() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }
for t in 48 128 256; do
  png="$u/icons/hicolor/${t}x${t}/apps/$id.png"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || falha "$png não é PNG"
  [ "$(tamanho_png "$png")" = "${t}x${t}" ] || falha "$png tem $(tamanho_png "$png")"
done
mkdir -p "$tmp/mime/packages"
cp "$u/mime/packages/$id.xml" "$tmp/mime/packages/"
update-mime-database "$tmp/mime" >"$tmp/mime.log" 2>&1 || { cat "$tmp/mime.log"; falha "update-mime-database recusou o tipo"; }
# One pattern in lower case: the glob is case-insensitive, PrvEnvio.ZAR and recebido.zar alike.
grep -qx "50:application/x-pravel-envio:\*\.zar" "$tmp/mime/globs2" || falha "tipo fora dos globs2: $(cat "$tmp/mime/globs2")"
grep -qx "application/x-pravel-envio:$id" "$tmp/mime/icons" || falha "o tipo não tem o ícone do Pravel"
update-desktop-database "$u/applications" || falha "update-desktop-database"
grep -q "^application/x-pravel-envio=$id.desktop;$" "$u/applications/mimeinfo.cache" \
  || falha "o Pravel não abre o tipo: $(cat "$u/applications/mimeinfo.cache")"
bash -n "$u/bash-completion/completions/pravel-cli" || falha "completion"
zcat "$u/man/man1/pravel-cli.1.gz" | man -l - >/dev/null 2>&1 || falha "manual"
zcat "$u/man/man1/pravel-servidor.1.gz" | man -l - >/dev/null 2>&1 || falha "manual do servidor"
# Paths in the manual pages are never hyphenated.
for m in pravel pravel-cli pravel-banco; do
  texto="$(zcat "$u/man/man1/$m.1.gz" | MANWIDTH=60 man -l - 2>/dev/null | col -b)"
  case "$texto" in *"lo‐"*|*"lo-"$'\n'*|*"Pr‐"*) falha "manual de $m hifeniza um caminho" ;; esac
done
"$tmp/raiz/usr/bin/pravel-servidor" --versao | grep -qx "pravel-servidor 1.0.0" || falha "pravel-servidor --versao"
"$tmp/raiz/usr/bin/pravel-servidor" --ajuda | grep -q "POST /api/envios" || falha "pravel-servidor --ajuda"
grep -qx "ExecStart=/usr/bin/pravel-servidor" "$tmp/raiz/usr/lib/systemd/system/pravel-servidor.service" \
  || falha "unidade do systemd"

# The completion, as bash calls it: each case the words typed, then what is offered.
mkdir -p "$tmp/completar/Meus Arquivos" "$tmp/completar/recibos"
: >"$tmp/completar/lote.csv"
completa() {
  (cd "$tmp/completar" && bash -i -c '
    compopt() { echo "compopt $*" >>opcoes.log; }
    . "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
    _pravel_cli
    printf "%s|" "${COMPREPLY[@]}"' completar "$u/bash-completion/completions/pravel-cli" "$@" 2>/dev/null)
}
while IFS=';' read -r palavras esperado; do
  read -r -a w <<<"$palavras"
  [ "${palavras: -1}" = " " ] && w+=("")
  obtido="$(completa "${w[@]}")"
  [ "$obtido" = "$esperado" ] || falha "completar '$palavras': '$obtido', esperado '$esperado'"
done <<'CASOS'
pravel-cli verificar --formato ;texto|csv|
pravel-cli auditoria --formato ;texto|csv|
pravel-cli publicacao --formato ;csv|html|
pravel-cli panorama --formato ;csv|html|
pravel-cli listagem --pdf Meus;Meus Arquivos|
pravel-cli receber --recibos M;Meus Arquivos|
pravel-cli receber --lote l;lote.csv|
pravel-cli rec;receber|
pravel-cli receber --su;--substituir|
pravel-cli receber --substituir ;sim|nao|antigo|
pravel-cli enviar --substituir --ag;--aguardar|
CASOS
rm -f "$tmp/completar/opcoes.log"
completa pravel-cli receber --lote "Meus" >/dev/null
grep -q "compopt -o filenames" "$tmp/completar/opcoes.log" || falha "arquivos completados sem -o filenames"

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
principal="$(timeout 30 xdotool search --sync --onlyvisible --name '^Pravel-Tesselar' | head -n1)" \
  || falha "a janela principal não abriu"
# The exit, by the keys: the "Sair" menu, its item, "Sair do sistema". Its compaction writes
# PRV.MDB anew, and the files stay the user's alone.
xdotool windowfocus --sync "$principal" key alt+s Return
sair="$(timeout 30 xdotool search --sync --onlyvisible --name '^Pravel $' | head -n1)" || falha "a janela Sair não abriu"
xdotool windowfocus --sync "$sair" key alt+s
for _ in $(seq 300); do kill -0 "$janela" 2>/dev/null || break; sleep 0.1; done
kill -0 "$janela" 2>/dev/null && falha "o programa não saiu"
wait "$janela" || falha "o programa saiu com erro: $(cat "$tmp/janela.log")"
janela=""
[ "$(stat -c %a "$HOME/.local/share/Pravel")" = 700 ] || falha "pasta de dados com modo $(stat -c %a "$HOME/.local/share/Pravel")"
for f in Pravel.ini PRV.MDB PrvEnvio_.MDB; do
  [ "$(stat -c %a "$HOME/.local/share/Pravel/$f")" = 600 ] || falha "$f com modo $(stat -c %a "$HOME/.local/share/Pravel/$f") depois da saída"
done
# Nothing else is left but the lock of the single copy (empty; made for every user of a shared
# folder), and no data there is open to others.
ls "$HOME/.local/share/Pravel" | grep -qv -e '^Pravel.ini$' -e '^PRV.MDB$' -e '^PrvEnvio_.MDB$' -e '^Pravel.trava$' \
  && falha "sobras na pasta de dados: $(ls "$HOME/.local/share/Pravel")"
abertos="$(find "$HOME/.local/share/Pravel" -perm /077 ! -name Pravel.trava)"
[ -z "$abertos" ] || falha "arquivos que outros usuários leem: $abertos"
echo "pacote ok: $deb"
