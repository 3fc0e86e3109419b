#!/usr/bin/env bash
# Two releases of this tree (scripts/release.sh), each in a fresh copy in a folder of its
# own (with different names and depths), must give the same Kestrune.dll, release zip,
# SHA256SUMS and release notes byte for byte, neither DLL may hold the folder it was
# built in, and SHA256SUMS must match the zip. Only the DLL and the release are built.
# The second build starts once the first has ended, some seconds later, and in another
# time zone, umask and locale, so a time stamp or a file mode that slips into the output
# shows as a difference.
#
#   bash scripts/check-reproducible.sh [--keep]     --keep leaves the two copies in /tmp
#
# The copy takes the files git tracks or would track (uncommitted changes included,
# build/ and dist/ left out). Both builds are given the same inputs besides the tree:
# the commit's time and the project's address (kestrune_address, scripts/lib.sh), and
# this machine's tools, whose versions it names: the same commit built with another
# compiler (Debian 13's mingw-w64 is GCC 14, Debian 12's GCC 12) gives another DLL, so
# a published zip is matched on the system the release is made on (docs/release.md).
# Exit status 0 when the builds agree, 1 when not.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
root=$KESTRUNE_ROOT
keep=0
for a in "$@"; do
  [ "$a" = --keep ] || refuse "$a is not an option"
  keep=1
done
version=$(kestrune_version)

scratch=$(mktemp -d /tmp/kestrune-reproducible.XXXXXX)
cleanup() { if [ $keep -eq 0 ]; then rm -rf "$scratch"; else echo "reproducible: kept $scratch"; fi; }
trap cleanup EXIT

# The copies have no git history: the packages take this commit's time, as a build in a
# checkout does. Only the packaging sees it; the compiler and linker do not (ld would
# take it for the PE header's time stamp and hide a missing --no-insert-timestamp).
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)}
unset SOURCE_DATE_EPOCH
# The copies have no remote: the address is read here, once, for both.
KESTRUNE_ADDRESS=$(kestrune_address) || exit 1
export KESTRUNE_ADDRESS

# The tree as git knows it; a plain copy of the tree (a CI checkout without git) has no
# .git, and is copied whole but for what .gitignore leaves out.
copy_tree() {  # copy_tree <destination>
  mkdir -p "$1"
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
       while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
       tar --null -T - -cf -) | tar -xf - -C "$1"
  else
    (cd "$root" && tar --exclude=./build --exclude=./dist --exclude='*.pyc' -cf - .) |
      tar -xf - -C "$1"
  fi
}

build_copy() {  # build_copy <tree> <log> <time zone> <umask> <locale>
  (cd "$1" && export TZ=$3 LC_ALL=$5 && umask "$4" &&
     SOURCE_DATE_EPOCH=$epoch bash scripts/release.sh) >"$2" 2>&1
}

trees=("$scratch/a/Kestrune" "$scratch/second-build/deeper/src")
settings=("UTC 022 C" "Pacific/Auckland 077 C.UTF-8")
fail=0
for i in 0 1; do
  copy_tree "${trees[$i]}"
  # shellcheck disable=SC2086
  if ! build_copy "${trees[$i]}" "$scratch/build-$i.log" ${settings[$i]}; then
    echo "reproducible: build $((i + 1)) failed (log below)"
    tail -n 40 "$scratch/build-$i.log"
    keep=1
    exit 1
  fi
done

a=${trees[0]} b=${trees[1]}
tool_version() { "$@" 2>/dev/null | head -n 1; }
echo "reproducible: compared Kestrune.dll, the zip, SHA256SUMS and the notes, both built on" \
  "$(. /etc/os-release && echo "$PRETTY_NAME") by $(tool_version i686-w64-mingw32-g++-posix --version)," \
  "$(tool_version i686-w64-mingw32-ld --version), $(zip -v | sed -n 's/^This is \(Zip [0-9.]*\).*/\1/p')" \
  "and $(tool_version cmake --version), from commit time $epoch and address $KESTRUNE_ADDRESS"
for f in build/windows/bin/Kestrune.dll "dist/Kestrune-$version.zip" dist/SHA256SUMS \
         dist/RELEASE-NOTES.md; do
  if cmp -s "$a/$f" "$b/$f"; then
    echo "reproducible: $f identical ($(sha256sum <"$a/$f" | cut -c1-16)...)"
  else
    echo "reproducible: $f differs between the two builds"
    cmp "$a/$f" "$b/$f" | head -n 3 || true
    fail=1
  fi
done
for t in "$a" "$b"; do
  if grep -aqF -e "$t" -e "$scratch" "$t/build/windows/bin/Kestrune.dll"; then
    echo "reproducible: Kestrune.dll holds the folder it was built in ($t)"
    fail=1
  fi
  if ! (cd "$t/dist" && sha256sum --quiet -c SHA256SUMS); then
    echo "reproducible: SHA256SUMS does not match the zip in $t/dist"
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "reproducible: two builds in different folders give the same bytes"
[ $fail -eq 0 ] || keep=1
exit $fail
