#!/usr/bin/env bash
# Installs what the build, the release and the Wine tests need on Debian 12 (as root).
# Safe to run again: it does nothing when everything is already there.
#
#   bash scripts/setup.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (setup takes none)"

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

for p in git cmake ninja-build g++ clang clang-format libclang-rt-dev googletest libgtest-dev \
         g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 \
         wine wine32:i386 fonts-wine xvfb xauth zip python3 python3-pil \
         fonts-dejavu-core; do
  have "$p" || need+=("$p")
done

if [ ${#need[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${need[*]}); run as root or install them" >&2
  exit 1
fi

echo "setup: installing ${need[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
echo "setup: done"
