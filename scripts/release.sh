#!/usr/bin/env bash
# A release from a clone, with nothing built before: installs what the build needs
# (scripts/setup.sh), builds Kestrune.dll, packages it (scripts/package.sh) and writes
#   dist/Kestrune-VERSION.zip    the docklet folder beside README.txt, LICENSE and imagecheck.exe
#   dist/SHA256SUMS              the zip's SHA-256
#   dist/RELEASE-NOTES.md        the release notes: CHANGELOG.md's section for VERSION
# A version ending in a letter (0.1.0.2b) is a pre-release; under GitHub Actions the
# version and that are the step's outputs (version, prerelease) for the publishing step.
#
#   bash scripts/release.sh [--tag vVERSION] [--address https://HOST/OWNER/NAME]
#
# VERSION is the one in the DLL's version block (resources/kestrune.rc). --tag (the
# release workflow gives the tag it runs for) refuses a tag that names another version;
# a version the changelog has no section for is refused too, before anything is built.
# --address is the project's address that README.txt and the notes give for its
# releases and issues; without it, this clone's remote origin when it is a hosting
# service's address, else https://github.com/kestrune/kestrune (scripts/lib.sh).
# The zip's entries take the time of the last commit, so a release is made in a git
# clone (or with SOURCE_DATE_EPOCH set); one owned by another user (a CI workspace) will
# do. The release workflow (.github/workflows/release.yml) runs exactly scripts/setup.sh,
# scripts/test.sh and this.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
tag=
while [ $# -gt 0 ]; do
  case $1 in
    --tag) needs_value "$1" $#; tag=$2; shift 2 ;;
    --address) needs_value "$1" $#
               repository_address "$2" ||
                 refuse "--address $2 is not an https address of a repository (https://HOST/OWNER/NAME)"
               export KESTRUNE_ADDRESS=$2; shift 2 ;;
    *) refuse "$1 is not an option" ;;
  esac
done
cd "$KESTRUNE_ROOT"
version=$(kestrune_version)
[ -n "$version" ] || { echo "release: no ProductVersion in resources/kestrune.rc" >&2; exit 1; }
[ -z "$tag" ] || [ "$tag" = "v$version" ] ||
  refuse "--tag $tag does not name version $version of resources/kestrune.rc (the tag would be v$version)"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  command -v git >/dev/null ||
    { echo "release: git is not installed: run bash scripts/setup.sh first (as root)" >&2; exit 1; }
  git log -1 --format=%ct >/dev/null 2>&1 || {
    echo "release: $KESTRUNE_ROOT is not a git clone git can read; the zip's times come from its last commit" >&2
    exit 1
  }
fi
# The section under "## VERSION", up to the next "## " heading, without leading blank lines.
notes=$(awk -v v="$version" '
  /^## / { if (inside) exit; inside = ($2 == v); next }
  inside' CHANGELOG.md | sed -e '/./,$!d')
[ -n "$notes" ] || { echo "release: CHANGELOG.md has no section \"## $version\"" >&2; exit 1; }

prerelease=false
[[ ! $version =~ [A-Za-z]$ ]] || prerelease=true

bash scripts/setup.sh
rm -f dist/RELEASE-NOTES.md
bash scripts/package.sh
address=$(kestrune_address)
printf '# Kestrune %s\n\n%s\n\n---\nKestrune lives at %s: every release at %s/releases,\nquestions and problems at %s/issues.\n' \
  "$version" "$notes" "$address" "$address" "$address" >dist/RELEASE-NOTES.md
(cd dist && sha256sum --quiet -c SHA256SUMS)
if [ -n "${GITHUB_OUTPUT:-}" ]; then
  printf 'version=%s\nprerelease=%s\n' "$version" "$prerelease" >>"$GITHUB_OUTPUT"
fi
kind=release
[ $prerelease = false ] || kind=pre-release
echo "== $kind $version: dist/Kestrune-$version.zip, dist/SHA256SUMS, dist/RELEASE-NOTES.md"
