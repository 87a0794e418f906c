#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: quiet when all
# is present, runs `apt-get update` once only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
  qt6-image-formats-plugins
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6sql6-ibase libqt6sql6-odbc
  # libraries
  libqscintilla2-qt6-dev libzint-dev libpodofo-dev libqpdf-dev
  zlib1g-dev libbz2-dev libsqlite3-dev libpq-dev libmariadb-dev firebird-dev
  freetds-dev unixodbc-dev unixodbc libsqliteodbc odbc-postgresql tdsodbc odbc-mdbtools mdbtools
  # fonts
  fonts-liberation fonts-liberation2 fonts-dejavu-core
  # a stand-in for the Symbol font of pictures other programs write
  fonts-urw-base35
  # tools used by tests and benchmarks
  sqlite3 lua5.4 poppler-utils qpdf xvfb xauth xdotool fpc emf2svg zbar-tools unrtf
  # smoke tests under a real X server: a window manager and widgets found by name (AT-SPI)
  openbox at-spi2-core python3-pyatspi dbus-x11 imagemagick
  # metafile writer for test pictures
  libuemf-dev
  # database servers the connection tests start on loopback
  postgresql mariadb-server firebird3.0-server firebird3.0-utils
  # a private print server for the printing tests
  cups cups-filters ghostscript libcups2-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${#missing[@]} package(s): ${missing[*]}" >&2
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
