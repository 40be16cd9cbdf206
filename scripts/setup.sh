#!/usr/bin/env bash
# Installs every Debian and npm package the project needs. Safe to run again:
# when everything is present it only checks and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config ninja-build git
  libsqlite3-dev sqlite3 nlohmann-json3-dev libsimdjson-dev libargon2-dev libssl-dev
  libzip-dev libarchive-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev zip
  libcpp-httplib-dev libboost-dev libcurl4-openssl-dev
  libbrotli-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 libglib2.0-bin
  xvfb dbus dbus-x11 chromium poppler-utils imagemagick libx11-dev curl psmisc librsvg2-bin webp
  nodejs npm clang-format
  # The page's eight languages and the language picker's flags need these
  # scripts' fonts; a bare Debian shows boxes without them.
  fonts-noto-core fonts-noto-color-emoji
  # GTK's start splash draws its spinner from SVG through GdkPixbuf's loader.
  librsvg2-common
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs/npm may come from outside Debian on some machines; a working node is enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f ui/package-lock.json ]; then
  # Debian 12's own node is older than the front end's packages need.
  bash scripts/ensure-node.sh
  source scripts/node-path.sh
  # Reinstall only when the lock file changed since the last install.
  stamp=ui/node_modules/.setup-stamp
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    echo "setup: installing npm packages"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    cp ui/package-lock.json "$stamp"
  fi
fi
