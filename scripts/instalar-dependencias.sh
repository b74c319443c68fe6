#!/usr/bin/env bash
# Installs every Debian package needed to build, test and run Pravel.
# Safe to run again: packages already present are skipped by apt-get.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libharfbuzz-dev zlib1g-dev libicu-dev libssl-dev openssl libpq-dev poppler-utils
  postgresql postgresql-common
  fonts-liberation fonts-cantarell xvfb xauth
  lintian dpkg-dev desktop-file-utils xdotool man-db
  librsvg2-bin appstream shared-mime-info xdg-utils
  libmicrohttpd-dev libgnutls28-dev curl
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${PACKAGES[@]}" libsqlcipher-dev sqlcipher; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# SQLCipher must be version 4; anything older cannot open our files.
sqlcipher_ok() {
  local v
  v=$(dpkg-query -W -f='${Version}' libsqlcipher-dev 2>/dev/null || true)
  [ -n "$v" ] && dpkg --compare-versions "$v" ge 4
}

if [ ${#missing[@]} -eq 0 ] && sqlcipher_ok; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update

. /etc/os-release
codename="${VERSION_CODENAME:-}"
candidate=$(apt-cache policy libsqlcipher-dev | awk '/Candidate:/ {print $2}')
backports_args=()
if [ -z "$candidate" ] || [ "$candidate" = "(none)" ] || dpkg --compare-versions "$candidate" lt 4; then
  # The main suite is too old: take SQLCipher from <codename>-backports, reusing the
  # address of the machine's own Debian source.
  uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk -v c="$codename" '
      /^URIs:/ {u=$2}
      /^Suites:/ {for (i=2;i<=NF;i++) if ($i==c) found=u}
      /^$/ {u=""}
      END {print found}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ]; then
    uri=$(grep -hsE "^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?[a-z]+://[^[:space:]]+[[:space:]]+$codename[[:space:]]" \
          /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
          | head -n1 | sed -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/')
  fi
  if [ -z "$uri" ]; then
    echo "Não foi possível descobrir o endereço do repositório Debian desta máquina." >&2
    exit 1
  fi
  list=/etc/apt/sources.list.d/pravel-backports.list
  if [ ! -f "$list" ]; then
    echo "deb $uri $codename-backports main" | $SUDO tee "$list" >/dev/null
    $SUDO apt-get update
  fi
  backports_args=(-t "$codename-backports")
fi

$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
$SUDO apt-get install -y --no-install-recommends "${backports_args[@]}" libsqlcipher-dev sqlcipher
