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
  echo "$KESTRUNE_COMMAND: $*; see bash ${KESTRUNE_COMMAND_PATH:-scripts/$KESTRUNE_COMMAND.sh} --help" >&2
  exit 2
}

# takes_nothing "$@": for a command that takes no argument (a test of the scripts, which
# sets KESTRUNE_COMMAND_PATH to its own path): its usage on --help, anything else refused,
# before any work.
takes_nothing() {
  usage_on_help "$@"
  [ $# -eq 0 ] || refuse "$1 is not an option ($KESTRUNE_COMMAND takes none)"
}

# whole_number <option or what> <value> <low> [high]: refuses a value that is not a
# whole number in range, read as in_range reads it but without a sign (so $((10#VALUE))
# is its value).
whole_number() {
  local what=$1 value=$2 low=$3 high=${4:-999999999}
  if ! [[ $value =~ ^[0-9]+$ ]] || ! in_range "$value" "$low" "$high"; then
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
  windows_name "$1" "$2"
  [ -d "$dir" ] || refuse "$1 $2: the folder $dir does not exist"
  [ ! -d "$2" ] || refuse "$1 $2 is a folder, not a file"
}

# input_folder <what> <path>: a folder the command reads, which must be there.
input_folder() {
  windows_name "$1" "$2"
  [ -d "$2" ] || refuse "$1 $2 is not a folder"
}

# windows_name <what> <path>: refuses a Linux path that no Windows program under Wine can
# be given as it is. Wine reads each name as UTF-8 into UTF-16, so it must be UTF-8; and
# Windows takes no name with \ : * ? " < > | or a control character in it (Wine would
# give the program a mangled name, or "a\b" as two), nor one that ends in a dot or a
# space (Windows drops them, and the file would be made under another name).
windows_name() {
  local what=$1 path=$2 rest name shown
  shown=$path
  [[ $path != *[[:cntrl:]]* ]] || shown=${path@Q}
  if ! printf '%s' "$path" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    refuse "$what ${path@Q}: the name is not UTF-8 text, and Wine can hand a Windows program no other"
  fi
  rest=$path/
  while [ -n "$rest" ]; do
    name=${rest%%/*} rest=${rest#*/}
    case $name in
      '' | . | ..) ;;
      *[\\:*?\"\<\>\|]* | *[[:cntrl:]]*)
        refuse "$what $shown: Windows takes no name with \\ : * ? \" < > | or a control character in it" ;;
      *. | *' ')
        refuse "$what $shown: Windows takes no name that ends in a dot or a space" ;;
    esac
  done
}

# The product's version, written once: the version block of the DLL's resources.
kestrune_version() {
  sed -n 's/^ *VALUE "ProductVersion", "\([^"]*\)".*/\1/p' "$KESTRUNE_ROOT/resources/kestrune.rc"
}

# The project's address on its hosting service (its releases under /releases, its
# issues under /issues), for the zip's README.txt and the release notes:
# KESTRUNE_ADDRESS when set (release.sh --address; the release workflow gives the
# service's own github.server_url/github.repository), else this clone's remote "origin"
# when it is a hosting service's address (without any user name or token in it), else
# the project's own, written here once. An input of the release like any file: the same
# address gives the same bytes.
KESTRUNE_DEFAULT_ADDRESS=https://github.com/kestrune/kestrune
kestrune_address() {
  local url=${KESTRUNE_ADDRESS:-}
  if [ -n "$url" ] && ! repository_address "$url"; then
    echo "$KESTRUNE_COMMAND: KESTRUNE_ADDRESS $url is not an https address of a repository (https://HOST/OWNER/NAME)" >&2
    return 1
  fi
  if [ -z "$url" ]; then
    url=$(git -C "$KESTRUNE_ROOT" remote get-url origin 2>/dev/null) || url=
    if [[ $url =~ ^https://([^/@]*@)?([^/@]+/[^/]+/[^/]+)$ ]]; then
      url=https://${BASH_REMATCH[2]}
    elif [[ $url =~ ^(ssh://)?[^@/]+@([^:/]+)[:/]([^/]+/[^/]+)$ ]]; then
      url=https://${BASH_REMATCH[2]}/${BASH_REMATCH[3]}
    fi
    url=${url%.git}
    repository_address "$url" || url=$KESTRUNE_DEFAULT_ADDRESS
  fi
  printf '%s\n' "$url"
}

# repository_address <text>: an https address of a repository, https://HOST/OWNER/NAME.
repository_address() {
  [[ $1 =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?/[A-Za-z0-9._-]+/[A-Za-z0-9._-]+$ ]]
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

# The options of one of our Windows programs, as the program reads them: the lines of
# tools/<program>/options.def, with the files it includes (what each takes is described
# in dockhost/options.h). One line each: KIND, then its fields, separated by tabs.
option_table() {  # option_table <file under the root>
  local line
  while IFS= read -r line; do
    case $line in
      '#include "'*'"') line=${line#*\"}; option_table "${line%\"}" ;;
      KESTRUNE_OPTION\(*|KESTRUNE_RULE\(*)
        line=${line%\")*}
        printf '%s\t%s\n' "${line%%(*}" "$(sed 's/", "/\t/g' <<<"${line#*(\"}")" ;;
    esac
  done <"$KESTRUNE_ROOT/$1"
}

# check_options <program> <argument...>: the options a command hands on to one of our
# Windows programs, judged by the program's own table before anything is installed,
# built or run, as the program would judge them, and the paths as the user typed them:
# a folder must be there, a file's folder must be. Refuses (exit 2) in the words of the
# command the user ran.
check_options() {
  local program=$1 kind name takes message a value what low high part n=''
  shift
  local -A takes_of=() given=()
  local rules=()
  while IFS=$'\t' read -r kind name takes message; do
    if [ "$kind" = KESTRUNE_OPTION ]; then takes_of[$name]=$takes
    else rules+=("$name"$'\t'"$takes"$'\t'"$message"); fi
  done < <(option_table "tools/$program/options.def")
  while [ $# -gt 0 ]; do
    a=$1
    shift
    [[ $a == -?* ]] || refuse "unexpected argument \"$a\""
    [ -n "${takes_of[$a]+set}" ] || refuse "$a is not an option"
    takes=${takes_of[$a]}
    given[$a]=
    [ -n "$takes" ] || continue
    case $takes in folder) what="a folder" ;; file) what="a file name" ;; *) what="a value" ;; esac
    [ $# -gt 0 ] || refuse "$a needs $what"
    [[ $1 != --?* ]] || refuse "$a needs $what, not the option $1"
    value=$1 given[$a]=$1
    shift
    read -r kind low high <<<"$takes"
    case $kind in
      number)
        in_range "$value" "$low" "$high" ||
          refuse "$a needs a valid value: a whole number from $low to $high, not \"$value\"" ;;
      numbers)
        [[ $value =~ ^[-+]?[0-9]+(,[-+]?[0-9]+)*$ ]] || n=bad
        for part in ${value//,/ } ${n:+x}; do
          in_range "$part" "$low" "$high" ||
            refuse "$a needs a valid value: numbers $low to $high, comma-separated"
        done ;;
      choice)
        n=0
        for part in ${takes#choice }; do [ "$part" != "$value" ] || n=1; done
        [ $n -eq 1 ] || refuse "$a needs a valid value: $(choice_words ${takes#choice })" ;;
      colour) [[ $value =~ ^#?[0-9A-Fa-f]{6}$ ]] || refuse "$a needs a valid value: RRGGBB in hex" ;;
      text) [ -z "$low" ] || [ ${#value} -le "$low" ] || refuse "$a needs a valid value: at most $low characters" ;;
      folder) input_folder "$a" "$value" ;;
      file) output_file "$a" "$value" ;;
    esac
  done
  local rule option other
  for rule in ${rules[@]+"${rules[@]}"}; do
    IFS=$'\t' read -r option other message <<<"$rule"
    read -r name value <<<"$other"
    if [ -n "${given[$option]+set}" ] && [ -n "${given[$name]+set}" ] && [ "${given[$name]}" = "$value" ]; then
      refuse "$message"
    fi
  done
}

# in_range <text> <low> <high>: the text is a whole decimal number in [low, high], by the
# rule of our programs' reader (dockhost/options.h): an optional sign, then digits only;
# leading zeros add nothing, and at most 18 digits after them are read (bash's arithmetic
# holds no more, so a longer number is refused before it could wrap around into range).
# Both are held to tests/native/whole_number_cases.def.
in_range() {
  [[ $1 =~ ^[-+]?[0-9]+$ ]] || return 1
  local v=${1#[-+]} sign=1
  [ "${1:0:1}" != - ] || sign=-1
  v=${v#"${v%%[!0]*}"}
  [ ${#v} -le 18 ] || return 1
  v=$((sign * 10#${v:-0}))
  [ "$v" -ge "$2" ] && [ "$v" -le "$3" ]
}

# "configure, about or menu".
choice_words() {
  local out=$1
  shift
  while [ $# -gt 1 ]; do out+=", $1"; shift; done
  [ $# -eq 0 ] || out+=" or $1"
  printf '%s' "$out"
}

# wine_arguments <program> <argument...>: the arguments with the values of the table's
# folder and file options as Windows paths, in the array WINE_ARGUMENTS. After
# check_options; wine_path (scripts/wine-env.sh) must be there.
wine_arguments() {
  local program=$1 kind name takes message
  shift
  local -A path_option=()
  while IFS=$'\t' read -r kind name takes message; do
    case $takes in folder|file) path_option[$name]=1 ;; esac
  done < <(option_table "tools/$program/options.def")
  WINE_ARGUMENTS=()
  while [ $# -gt 0 ]; do
    if [ -n "${path_option[$1]+set}" ] && [ $# -gt 1 ]; then
      windows_path_of "$2"
      WINE_ARGUMENTS+=("$1" "$WINDOWS_PATH")
      shift 2
    else
      WINE_ARGUMENTS+=("$1")
      shift
    fi
  done
}

# The Linux paths the user typed, each beside the Windows path a program was given for
# it, so that a program's message names the path as it was typed (as_typed). Kept when
# this file is sourced again (wine-env.sh sources it).
[ -n "${TYPED_PATHS[*]+set}" ] || TYPED_PATHS=() GIVEN_PATHS=()

# windows_path_of <linux path>: the path as a program under Wine is given it, in
# WINDOWS_PATH, and remembered for as_typed. wine_path (scripts/wine-env.sh) must be there.
windows_path_of() {
  WINDOWS_PATH=$(wine_path "$1")
  TYPED_PATHS+=("$1") GIVEN_PATHS+=("$WINDOWS_PATH")
}

# as_typed <text>: the text with each Windows path a program was given (windows_path_of)
# as the user typed it; the longest first, so that a folder's path does not cut into the
# path of a file in it.
as_typed() {
  local text=$1 i j longest
  local -a done_with=()
  for ((j = 0; j < ${#GIVEN_PATHS[@]}; j++)); do
    longest=-1
    for ((i = 0; i < ${#GIVEN_PATHS[@]}; i++)); do
      [ -z "${done_with[$i]:-}" ] || continue
      if [ $longest -lt 0 ] || [ ${#GIVEN_PATHS[$i]} -gt ${#GIVEN_PATHS[$longest]} ]; then longest=$i; fi
    done
    done_with[$longest]=1
    [ -z "${GIVEN_PATHS[$longest]}" ] || text=${text//"${GIVEN_PATHS[$longest]}"/"${TYPED_PATHS[$longest]}"}
  done
  printf '%s' "$text"
}

# run_program <program.exe> <argument...>: one of our Windows programs under Wine, its
# messages under the name of the command the user ran ("face: ..." becomes
# "render-face: ...") and with the paths as typed (as_typed). The program's exit status.
run_program() {
  local name
  name=$(basename "$1" .exe)
  if { wine "$@" </dev/null 2>&1 1>&3 3>&- | program_messages "$name" >&2; } 3>&1; then
    return 0
  else
    return "${PIPESTATUS[0]}"
  fi
}

# program_messages <program>: the program's lines from stdin, each as the user's command
# says it, as soon as it comes.
program_messages() {
  local line see=" (see $1 --help)"
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    [[ $line != "$1: "* ]] || line="$KESTRUNE_COMMAND: ${line#"$1: "}"
    [[ $line != *"$see" ]] || line="${line%"$see"}; see bash scripts/$KESTRUNE_COMMAND.sh --help"
    printf '%s\n' "$(as_typed "$line")"
  done
}
