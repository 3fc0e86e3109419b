# shellcheck shell=bash
# Sourced by every command in scripts/; not a command itself. What the commands share:
# the usage each prints from its own header, the one-line refusal of a command line,
# the checks of a value, the one way to build what runs under Wine, the version and the
# installable docklet folder.
#
#   source "$(dirname "$0")/lib.sh"
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case ${1:-} in
    --help|-h|'') sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "$(basename "$0"): $1: this file is sourced by the commands, not run" >&2; exit 2 ;;
  esac
fi

KESTRUNE_ROOT=${KESTRUNE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# The name that opens every message: "run: ...".
KESTRUNE_COMMAND=${KESTRUNE_COMMAND:-$(basename "$0" .sh)}

# Git reads this clone whoever owns it: a container job runs as root in a workspace the
# runner's user owns, and git refuses such a clone ("dubious ownership") unless told it is
# safe. The commands already run this clone's own code, so trusting its .git adds nothing
# to what is trusted. Given through the environment (protected like the command line),
# once, so it reaches every git call of the commands and of what they start.
if [ "${KESTRUNE_GIT_TRUSTED:-}" != "$KESTRUNE_ROOT" ]; then
  export GIT_CONFIG_KEY_${GIT_CONFIG_COUNT:-0}=safe.directory
  export GIT_CONFIG_VALUE_${GIT_CONFIG_COUNT:-0}="$(cd "$KESTRUNE_ROOT" && pwd -P)"
  export GIT_CONFIG_COUNT=$((${GIT_CONFIG_COUNT:-0} + 1))
  export KESTRUNE_GIT_TRUSTED=$KESTRUNE_ROOT
fi

# The calling command's usage: the comment block under its first line, which is the
# one place it is written.
usage() { sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"; }

# usage_on_help "$@": the usage and exit 0 when --help or -h is among the arguments.
# Called first, so that asking for help never builds or runs anything.
usage_on_help() {
  local a
  for a in "$@"; do
    case $a in --help|-h) usage; exit 0 ;; esac
  done
}

# refuse <reason>: a command line that cannot be followed, in one line, exit 2.
refuse() {
  echo "$KESTRUNE_COMMAND: $*; see bash scripts/$KESTRUNE_COMMAND.sh --help" >&2
  exit 2
}

# whole_number <option or what> <value> <low> [high]: refuses a value that is not a
# whole number in range.
whole_number() {
  local what=$1 value=$2 low=$3 high=${4:-999999999}
  if ! [[ $value =~ ^[0-9]{1,9}$ ]] || [ $((10#$value)) -lt "$low" ] || [ $((10#$value)) -gt "$high" ]; then
    refuse "$what must be a whole number from $low to $high, not \"$value\""
  fi
}

# needs_value <option> <arguments left>: refuses an option given last without its value.
needs_value() { [ "$2" -ge 2 ] || refuse "$1 needs a value"; }

# output_file <option> <path>: a file the command is to write. Its folder must exist:
# a command makes no folder it was not asked for.
output_file() {
  local dir
  dir=$(dirname -- "$2")
  [ -n "$2" ] || refuse "$1 needs a file name"
  [ -d "$dir" ] || refuse "$1 $2: the folder $dir does not exist"
  [ ! -d "$2" ] || refuse "$1 $2 is a folder, not a file"
}

# input_folder <what> <path>: a folder the command reads, which must be there.
input_folder() { [ -d "$2" ] || refuse "$1 $2 is not a folder"; }

# The product's version, written once: the version block of the DLL's resources.
kestrune_version() {
  sed -n 's/^ *VALUE "ProductVersion", "\([^"]*\)".*/\1/p' "$KESTRUNE_ROOT/resources/kestrune.rc"
}

# assemble_docklet <folder>: the installable docklet folder, made anew: the built
# Kestrune.dll and each image set (a folder under imagesets/ with a 0.png), its
# pictures only.
assemble_docklet() {
  local folder=$1 set
  local dll=$KESTRUNE_ROOT/build/windows/bin/Kestrune.dll
  [ -f "$dll" ] || { echo "$KESTRUNE_COMMAND: $dll is not built" >&2; return 1; }
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$dll" "$folder/"
  for set in "$KESTRUNE_ROOT"/imagesets/*/; do
    [ -f "$set/0.png" ] || continue
    mkdir -p "$folder/$(basename "$set")"
    cp "$set"/*.png "$folder/$(basename "$set")/"
  done
}

# build_targets <name> <target...>: configures the windows preset when it has not been,
# then builds the targets, output in build/logs/<name>-*.log; says why and fails otherwise.
# The one way the commands build what runs under Wine.
build_targets() {
  local name=$1 logs=$KESTRUNE_ROOT/build/logs tool
  shift
  for tool in cmake ninja i686-w64-mingw32-g++-posix; do
    command -v "$tool" >/dev/null ||
      { echo "$name: $tool is not installed: run bash scripts/setup.sh first (as root)" >&2; return 1; }
  done
  mkdir -p "$logs"
  if [ ! -f "$KESTRUNE_ROOT/build/windows/build.ninja" ]; then
    (cd "$KESTRUNE_ROOT" && cmake --preset windows) >"$logs/$name-configure.log" 2>&1 ||
      { echo "$name: configure failed (log: $logs/$name-configure.log)" >&2; return 1; }
  fi
  (cd "$KESTRUNE_ROOT" && cmake --build --preset windows --target "$@") >"$logs/$name-build.log" 2>&1 ||
    { echo "$name: build failed (log: $logs/$name-build.log)" >&2; return 1; }
}
