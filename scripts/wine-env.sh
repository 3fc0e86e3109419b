# shellcheck shell=bash
# Sourced by the scripts that run Windows programs; not a command itself. A Wine prefix
# of the build tree's own, a UTF-8 locale, an X display (Xvfb when there is none), one
# wineserver kept alive for the run so that each program starts in a few hundredths of
# a second, and the one way to hand Wine a Linux path. (What runs under Wine is built
# by build_targets in lib.sh, sourced here.)
#
#   source "$(dirname "$0")/wine-env.sh"
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case ${1:-} in
    --help|-h|'') sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "$(basename "$0"): $1: this file is sourced by the commands, not run" >&2; exit 2 ;;
  esac
fi
KESTRUNE_ROOT=${KESTRUNE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$KESTRUNE_ROOT/scripts/lib.sh"
export WINEPREFIX=${WINEPREFIX:-$KESTRUNE_ROOT/build/windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# Wine turns Windows file names into Unix ones in the locale's character set; in the
# POSIX locale (a shell from env -i, a container) a name with a "€" or a "é" has no Unix
# form and the file cannot be made. C.UTF-8 is on every Debian machine.
wine_utf8_locale() {
  case $(locale charmap 2>/dev/null) in
    UTF-8) ;;
    *) export LC_ALL=C.UTF-8 ;;
  esac
}
wine_utf8_locale

wine_prefix_init() {
  [ -f "$WINEPREFIX/.kestrune-ready" ] && return 0
  echo "wine: creating prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || true
  wineserver -w
  # Wine's own fonts (Tahoma, MS Sans Serif) are only found inside the prefix.
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  # Without a window manager, an unmanaged X11 driver keeps dialogs from stalling on close.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.kestrune-ready"
}

KESTRUNE_XVFB_PID=
wine_display_start() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${KESTRUNE_FORCE_XVFB:-}" ]; then
    local d=${DISPLAY#*:}
    d=${d%%.*}
    [ -S "/tmp/.X11-unix/X$d" ] && return 0
  fi
  # Xvfb picks the first display that is free, for the socket file and for the abstract
  # socket alike: in a chroot or a container that shares the machine's network, the
  # socket files of the machine's displays are not to be seen, and a display chosen by
  # them would be another's.
  local chosen n=''
  chosen=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$chosen" >/dev/null 2>&1 &
  KESTRUNE_XVFB_PID=$!
  for _ in $(seq 100); do
    n=$(head -n 1 "$chosen")
    [ -n "$n" ] && break
    sleep 0.1
  done
  rm -f "$chosen"
  [ -n "$n" ] || { echo "wine: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
}

wine_start() {
  wine_prefix_init
  wine_display_start
  wineserver -p </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  export KESTRUNE_WINE_SESSION=$DISPLAY   # scripts/wine-run.sh runs in it
}

wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$KESTRUNE_XVFB_PID" ]; then kill "$KESTRUNE_XVFB_PID" 2>/dev/null || true; fi
  KESTRUNE_XVFB_PID=
}

# wine_path <linux path>: the path as Windows programs under Wine see it. The path need
# not exist yet (a file to be written).
wine_path() { winepath -w "$(realpath -m -- "$1")" 2>/dev/null; }

# A command's --program-help: its program's own usage, and nothing more is done. Wine
# must be started.
show_program_help() {
  wine "$1" --help </dev/null
  exit 0
}

# check_program_options <program.exe> <argument...>: the whole command line a command is
# about to run one of our Windows programs with, the options handed on from its own
# command line among them, judged by the program itself before anything is put together
# or run on it. With --check-options a program reads the line by the same rules as a real
# run and does nothing else: it looks at no file or folder, so the paths may be ones
# still to be made. The second look, by the program itself, after check_options (lib.sh)
# has judged the line by the program's own table before any work. Wine must be started. Refuses
# (exit 2) with the program's own reason, its paths as typed (as_typed in lib.sh); fails
# (1) when the program could not judge.
check_program_options() {
  local exe=$1 status=0 reason
  shift
  reason=$(wine "$exe" --check-options "$@" </dev/null 2>&1 >/dev/null) || status=$?
  [ $status -eq 0 ] && return 0
  # The program's first line, under this command's name and with this command's pointer
  # to its usage: "dock: --bogus is not an option (see dock --help)" becomes
  # "run: --bogus is not an option; see bash scripts/run.sh --help".
  reason=$(printf '%s\n' "$reason" | tr -d '\r' |
    sed -n '/./{s/^[A-Za-z_-]*: //;s/ (see [A-Za-z_.-]* --help)$//;p;q}')
  reason=$(as_typed "$reason")
  if [ $status -ne 2 ]; then
    echo "$KESTRUNE_COMMAND: $(basename "$exe") could not check the command line (status $status)${reason:+: $reason}" >&2
    exit 1
  fi
  refuse "${reason:-$(basename "$exe") refused the command line}"
}

# wineserver_pid: the Linux process id of this prefix's wineserver, for a benchmark that
# counts its CPU time (the system's share under Wine). Its working folder is named after
# the prefix's device and inode, "server-DEV-INODE" in hex. Fails when none runs.
wineserver_pid() {
  local want p
  want=$(printf 'server-%x-%x' $(stat -L -c '%d %i' "$WINEPREFIX"))
  for p in /proc/[0-9]*; do
    case $(cat "$p/comm" 2>/dev/null) in wineserver*) ;; *) continue ;; esac
    [ "$(basename "$(readlink "$p/cwd" 2>/dev/null)")" = "$want" ] || continue
    echo "${p#/proc/}"
    return 0
  done
  return 1
}
