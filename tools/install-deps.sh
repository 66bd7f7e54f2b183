#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: packages already present are skipped; sudo only when not root.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

for p in cmake make g++ clang libclang-rt-14-dev libgtest-dev googletest libpng-dev pkg-config \
         g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev \
         wine wine64 xvfb x11-utils python3 python3-pil imagemagick \
         chromium man-db groff-base stress-ng; do
  have "$p" || need+=("$p")
done
have "wine32:i386" || need+=("wine32:i386")

if [ ${#need[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "install-deps: installing ${need[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
echo "install-deps: done"
