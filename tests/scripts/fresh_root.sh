#!/usr/bin/env bash
# A fresh Debian machine to try the project on, from this repository alone: a root made
# by debootstrap (variant minbase, as the debian:12 and debian:13 images are: no git, no
# CA bundle, no locale), Debian 12 with SUITE bookworm, Debian 13 with trixie. As root,
# with debootstrap installed (apt-get install debootstrap).
#
#   bash tests/scripts/fresh_root.sh SUITE 'COMMAND'
#   bash tests/scripts/fresh_root.sh trixie 'bash scripts/setup.sh && bash scripts/test.sh'
#
# COMMAND runs as root in a new copy of the root, in /root/kestrune (a clone of this
# clone: its last commit, so commit what is to be tried), under bash with nothing in its
# environment but HOME, PATH and TERM; its output is the command's. Its exit status is
# COMMAND's; 2 for a bad command line. The copy is removed when COMMAND ends.
#
# The base root of each suite is made once (a few minutes) and kept in
# $KESTRUNE_FRESH_ROOTS (default /var/tmp/kestrune-fresh-root); remove that folder for a
# newer one. Debian's packages come from this machine's own Debian mirror, as apt names
# it, or deb.debian.org. tests/scripts/workflow_emulation.sh makes its job's container
# with the functions below (source this file: fresh_root_make, fresh_root_run,
# fresh_root_remove).
#
# The copy gets proc, sysfs, its own devpts and shm, never a bind of the host's /dev or
# /sys (a failed unmount before a removal would reach through it); when the command
# ends, every process rooted in the copy is ended, every mount under it is unmounted,
# and the copy is removed only once nothing is mounted under it.

FRESH_ROOTS=${KESTRUNE_FRESH_ROOTS:-/var/tmp/kestrune-fresh-root}
FRESH_ROOT=

fresh_root_mirror() {
  local uri
  uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $2 ~ /debian\/?$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
  printf '%s\n' "${uri:-http://deb.debian.org/debian}"
}

# fresh_root_base <suite>: the kept base root of the suite, made when missing. Made
# under another name and renamed when whole, so a failed debootstrap leaves no base.
fresh_root_base() {
  local suite=$1 base=$FRESH_ROOTS/$1
  mkdir -p "$FRESH_ROOTS"
  (
    flock 9
    [ -x "$base/bin/bash" ] && exit 0
    command -v debootstrap >/dev/null ||
      { echo "fresh_root: debootstrap is not installed (apt-get install debootstrap)" >&2; exit 1; }
    echo "fresh_root: making the $suite base root (a few minutes; kept in $base)" >&2
    rm -rf --one-file-system "$base.new"
    if ! debootstrap --variant=minbase "$suite" "$base.new" "$(fresh_root_mirror)" \
         >"$FRESH_ROOTS/$suite-debootstrap.log" 2>&1; then
      echo "fresh_root: debootstrap $suite failed (log: $FRESH_ROOTS/$suite-debootstrap.log)" >&2
      exit 1
    fi
    mv "$base.new" "$base"
  ) 9>"$FRESH_ROOTS/$suite.lock"
}

# fresh_root_make <suite>: a new copy of the suite's base root, its path in FRESH_ROOT,
# mounted and able to resolve names.
fresh_root_make() {
  local suite=$1
  fresh_root_base "$suite" || return 1
  FRESH_ROOT=$(mktemp -d "$FRESH_ROOTS/run.XXXXXX")
  cp -a "$FRESH_ROOTS/$suite/." "$FRESH_ROOT/"
  cp /etc/resolv.conf "$FRESH_ROOT/etc/resolv.conf"
  grep -qw localhost "$FRESH_ROOT/etc/hosts" 2>/dev/null ||
    printf '127.0.0.1\tlocalhost\n::1\tlocalhost\n' >>"$FRESH_ROOT/etc/hosts"
  if [ ! -c "$FRESH_ROOT/dev/null" ]; then
    echo "fresh_root: the $suite root has no /dev/null device node" >&2
    fresh_root_remove
    return 1
  fi
  mkdir -p "$FRESH_ROOT/proc" "$FRESH_ROOT/sys" "$FRESH_ROOT/dev/pts" "$FRESH_ROOT/dev/shm"
  mount -t proc proc "$FRESH_ROOT/proc" &&
    mount -t sysfs sysfs "$FRESH_ROOT/sys" &&
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$FRESH_ROOT/dev/pts" &&
    mount -t tmpfs tmpfs "$FRESH_ROOT/dev/shm" ||
    { echo "fresh_root: could not mount proc, sysfs, devpts or shm in the copy" >&2; fresh_root_remove; return 1; }
}

# fresh_root_run <folder in the root> <command>: the command as root in the copy, in the
# folder, with an environment of HOME, PATH and TERM only.
fresh_root_run() {
  chroot "$FRESH_ROOT" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd "$1" && eval "$2"' fresh_root "$1" "$2"
}

fresh_root_mounts() {
  awk -v r="$FRESH_ROOT" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts
}

fresh_root_remove() {
  local p r pass m
  [ -n "$FRESH_ROOT" ] && [ -d "$FRESH_ROOT" ] || return 0
  for pass in 1 2 3; do
    for p in /proc/[0-9]*; do
      r=$(readlink "$p/root" 2>/dev/null) || continue
      [ "$r" != "$FRESH_ROOT" ] || kill -9 "${p#/proc/}" 2>/dev/null
    done
    sleep 1
  done
  for m in $(fresh_root_mounts | sort -r); do umount "$m" 2>/dev/null || umount -l "$m"; done
  if [ -n "$(fresh_root_mounts)" ]; then
    echo "fresh_root: still mounted under $FRESH_ROOT, left in place: $(fresh_root_mounts | tr '\n' ' ')" >&2
    return 1
  fi
  rm -rf --one-file-system "$FRESH_ROOT"
  FRESH_ROOT=
}

fresh_root_suite() {  # fresh_root_suite <name>: the suites the project is for
  case $1 in bookworm|trixie) return 0 ;; *) return 1 ;; esac
}

[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

set -uo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
KESTRUNE_COMMAND=fresh_root
usage_on_help "$@"
refuse() { echo "fresh_root: $*; see bash tests/scripts/fresh_root.sh --help" >&2; exit 2; }
[ $# -ge 1 ] || refuse "the SUITE is needed (bookworm or trixie)"
fresh_root_suite "$1" || refuse "$1 is not a suite the project is for (bookworm or trixie)"
[ $# -ge 2 ] || refuse "the COMMAND is needed"
[ $# -eq 2 ] || refuse "$3: one COMMAND, quoted"
[ "$(id -u)" -eq 0 ] || refuse "debootstrap, chroot and mount need root: run it as root"
command -v git >/dev/null || { echo "fresh_root: git is needed here to clone the tree" >&2; exit 1; }
suite=$1 command=$2
trap fresh_root_remove EXIT
trap "exit 143" TERM INT HUP
fresh_root_make "$suite" || exit 1
git clone -q "$KESTRUNE_ROOT" "$FRESH_ROOT/root/kestrune" || exit 1
SECONDS=0
status=0
fresh_root_run /root/kestrune "$command" </dev/null || status=$?
echo "fresh_root: $suite: status $status in ${SECONDS} s" >&2
exit $status
