# Sourced by the scripts that run Windows programs: a Wine prefix of the build tree's
# own, an X display (Xvfb when there is none), and one wineserver kept alive for the
# run so that each program starts in a few hundredths of a second.
KESTRUNE_ROOT=${KESTRUNE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$KESTRUNE_ROOT/build/windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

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
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  KESTRUNE_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}

wine_start() {
  wine_prefix_init
  wine_display_start
  wineserver -p </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$KESTRUNE_XVFB_PID" ]; then kill "$KESTRUNE_XVFB_PID" 2>/dev/null || true; fi
  KESTRUNE_XVFB_PID=
}

# build_targets <name> <target...>: configures the windows preset when it has not been,
# then builds the targets, output in build/logs/<name>-*.log; says why and fails otherwise.
build_targets() {
  local name=$1 logs=$KESTRUNE_ROOT/build/logs
  shift
  mkdir -p "$logs"
  if [ ! -f "$KESTRUNE_ROOT/build/windows/build.ninja" ]; then
    (cd "$KESTRUNE_ROOT" && cmake --preset windows) >"$logs/$name-configure.log" 2>&1 ||
      { echo "$name: configure failed (log: $logs/$name-configure.log)" >&2; return 1; }
  fi
  (cd "$KESTRUNE_ROOT" && cmake --build --preset windows --target "$@") >"$logs/$name-build.log" 2>&1 ||
    { echo "$name: build failed (log: $logs/$name-build.log)" >&2; return 1; }
}
