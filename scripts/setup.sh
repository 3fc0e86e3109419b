#!/usr/bin/env bash
# Installs what the build, the release and the Wine tests need on Debian 12 or 13 (as root).
# Safe to run again: it does nothing when everything is already there.
#
#   bash scripts/setup.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (setup takes none)"

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Only the distribution's own names, no version in them: clang's runtime (sanitizers and
# libFuzzer) is libclang-rt-dev, which follows the version the unversioned clang is (14
# on Debian 12, 19 on Debian 13). Git comes with ca-certificates: installed without
# recommends it has no CA bundle, and a fetch over https (the release workflow's second
# checkout) fails with "server certificate verification failed. CAfile: none".
for p in git ca-certificates cmake ninja-build g++ clang clang-format libclang-rt-dev googletest libgtest-dev \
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
