#!/usr/bin/env bash
# Installs what Tessaryn needs on a Debian machine: `tools/setup.sh run` for
# building and starting the app, `tools/setup.sh test` for running every test,
# `tools/setup.sh package` for making the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(
  cmake g++ make pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libglib2.0-dev libglib2.0-dev-bin libsqlite3-dev libbrotli-dev
  zlib1g-dev libpugixml-dev nlohmann-json3-dev
  hunspell-fr hunspell-en-us librsvg2-common
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-dejavu-core fonts-noto-color-emoji
  fonts-droid-fallback librsvg2-bin
  libpango1.0-dev libcairo2-dev fonts-liberation2 fonts-courier-prime fonts-freefont-ttf
)
# Making the Debian package and checking what it holds.
package_packages=(dpkg-dev file desktop-file-utils appstream groff-base)
test_packages=(
  googletest libgtest-dev webkit2gtk-driver xvfb xauth x11-utils imagemagick
  sqlite3 unzip epubcheck default-jre-headless libreoffice-writer-nogui fontconfig
  clang libclang-rt-14-dev pandoc locales-all gstreamer1.0-tools
  dbus-daemon libxtst6 python3 poppler-utils
  libxtst-dev libxdamage-dev
)

wanted=("${build_packages[@]}")
[ "${1:-run}" = test ] && wanted+=("${test_packages[@]}" "${package_packages[@]}")
[ "${1:-run}" = package ] && wanted+=("${package_packages[@]}")
command -v node >/dev/null && command -v npm >/dev/null || wanted+=(nodejs npm)

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages come from the committed lock file only.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
