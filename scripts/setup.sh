#!/bin/sh
# scripts/setup.sh: installs what a build, a run or the tests need and is missing.
# Quick when everything is there: it only asks dpkg and checks the font sums.
set -eu
cd "$(dirname "$0")/.."

packages="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpixman-1-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libx11-dev libxext-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libutf8proc-dev
  xvfb xauth x11-utils xdotool xclip zenity xdg-utils fonts-dejavu-core
  python3 openssl npm ca-certificates tzdata"

missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
# npm may come with Node.js from outside Debian; then it is not a package.
case "$missing" in *" npm"*) command -v npm >/dev/null 2>&1 && missing=$(echo "$missing" | sed 's/ npm//') ;; esac

if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

sh scripts/fonts.sh
