#!/usr/bin/env bash
# Builds Kestrune.dll when it is not up to date and puts together what a user installs:
#   dist/Kestrune/                   the docklet folder: Kestrune.dll and the image sets
#   dist/Kestrune-VERSION.zip        that folder beside README.txt, LICENSE and
#                                    imagecheck.exe (the image-set check, for Windows)
#   dist/SHA256SUMS                  the zip's SHA-256, for sha256sum -c
#
#   bash scripts/package.sh
#
# VERSION is the one in the DLL's version block (resources/kestrune.rc); README.txt
# gives the project's address (kestrune_address in scripts/lib.sh). The zip holds
# nothing of the machine or the moment it was made on: its entries come in one fixed
# order, each with the time of the last commit (or SOURCE_DATE_EPOCH when set), fixed
# permissions and no owner fields, so two builds of one commit give the same bytes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -eq 0 ] || refuse "$1 is not an option (package takes none)"
cd "$KESTRUNE_ROOT"
build_targets package Kestrune imagecheck

version=$(kestrune_version)
[ -n "$version" ] || { echo "package: no ProductVersion in resources/kestrune.rc" >&2; exit 1; }
zip_name=Kestrune-$version.zip
rm -rf dist/Kestrune dist/Kestrune-*.zip dist/SHA256SUMS
assemble_docklet dist/Kestrune

# The zip's contents, staged: the docklet folder, and the readme (with its version) and
# licence with Windows line ends, for Notepad.
stage=build/package
rm -rf "$stage"
mkdir -p "$stage"
cp -r dist/Kestrune "$stage/"
address=$(kestrune_address)
sed "s/@VERSION@/$version/g; s|@ADDRESS@|$address|g; s/\$/\r/" docs/zip/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE"
cp build/windows/bin/imagecheck.exe "$stage/"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || true)
fi
# Outside a git checkout: a fixed day rather than today.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-946684800}

(
  cd "$stage"
  find . -type d -exec chmod 755 {} +
  find . -type f -exec chmod 644 {} +
  # A zip entry holds a local time: in UTC it is the same wherever it is made.
  export TZ=UTC LC_ALL=C
  find . -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  find Kestrune README.txt LICENSE imagecheck.exe | sort | zip -q -X -@ "$KESTRUNE_ROOT/dist/$zip_name"
)
(cd dist && sha256sum "$zip_name" >SHA256SUMS)
echo "== packaged dist/Kestrune ($(ls dist/Kestrune | tr '\n' ' ')), dist/$zip_name and dist/SHA256SUMS"
