#!/usr/bin/env bash
# Runs the steps of one of our GitHub workflows in order, as the hosting service runs a
# container job, on this machine: a workspace (/__w/kestrune/kestrune) owned by the
# runner's user (uid 1001) while every step runs as root, a new empty HOME for each step,
# no git until a step installs it (the debian:12 image has none), each step's outputs
# kept for the steps after it. For a throwaway Debian 12 root only: it removes git,
# installs packages and writes /__w and /github.
#
#   bash tests/scripts/workflow_emulation.sh --throwaway WORKFLOW [--ref NAME]
#   /work/shared/tools/fresh-machine.sh \
#     'bash tests/scripts/workflow_emulation.sh --throwaway .github/workflows/release.yml'
#
# The steps are read from WORKFLOW. What the hosted actions do is stood in for:
#   actions/checkout        with git on PATH a clone of the ref, else a plain copy of its
#                           tree (as the action falls back to without git); the workspace
#                           is then given to uid 1001 again, as the runner holds it
#   action-gh-release       each file pattern matched in the workspace (an unmatched one
#                           fails only with fail_on_unmatched_files, as in the action),
#                           body_path read, and what would be published said
# Only ${{ steps.ID.outputs.NAME }} is expanded; any other expression or action fails.
# A tag-triggered workflow runs for the tag of the version in resources/kestrune.rc
# unless --ref names another; a workflow that publishes must mark a version ending in a
# letter as a pre-release. Exit status: 0 when every step passed, 1 when one failed,
# 2 for a bad command line.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
KESTRUNE_COMMAND=workflow_emulation
usage_on_help "$@"
refuse() { echo "workflow_emulation: $*; see bash tests/scripts/workflow_emulation.sh --help" >&2; exit 2; }

throwaway=0 workflow='' ref=''
while [ $# -gt 0 ]; do
  case $1 in
    --throwaway) throwaway=1; shift ;;
    --ref) needs_value "$1" $#; ref=$2; shift 2 ;;
    -*) refuse "$1 is not an option" ;;
    *) [ -z "$workflow" ] || refuse "$1: one workflow at a time"; workflow=$1; shift ;;
  esac
done
[ -n "$workflow" ] || refuse "the WORKFLOW file is needed"
[ -f "$workflow" ] || refuse "$workflow is not a file"
[ $throwaway -eq 1 ] || refuse "--throwaway is needed: this changes the machine (removes git, installs packages)"
[ "$(id -u)" -eq 0 ] || refuse "the steps run as root, as in a container job: run it as root"
workflow=$(realpath "$workflow")
source_tree=$KESTRUNE_ROOT

# The workflow's container image and steps: the subset of YAML our workflows are written
# in. Each step as one record: its keys (uses, id, run, with.KEY) one per line, a block
# scalar's lines joined by \n, records ended by a line "--".
image=$(sed -n 's/^ *container: *\([^ #]*\).*/\1/p' "$workflow" | head -n 1)
steps=$(awk '
  function flush() { if (block != "") { print block_key "=" block; block = "" } }
  /^ *#/ || /^ *$/ { if (!inblock) next }
  /^ *steps:/ { insteps = 1; dash = -1; next }
  !insteps { next }
  {
    match($0, /^ */); ind = RLENGTH
    if (inblock && ind > keyind) { line = substr($0, blockind + 1); block = block (block == "" ? "" : "\\n") line; next }
    if (inblock) { flush(); inblock = 0 }
    if (ind < dash) { insteps = 0; next }
    text = substr($0, ind + 1)
    if (text ~ /^- /) { if (n++) print "--"; dash = ind; keyind = ind + 2; text = substr(text, 3); inwith = 0 }
    else if (ind == keyind) inwith = 0
    key = text; sub(/:.*/, "", key); value = text; sub(/^[^:]*: */, "", value)
    if (ind > keyind && inwith) key = "with." key
    else if (key == "with") { inwith = 1; next }
    if (value == "|") { inblock = 1; block_key = key; blockind = ind + 2; block = ""; next }
    print key "=" value
  }
  END { flush(); if (n) print "--" }' "$workflow")
[ -n "$steps" ] || { echo "workflow_emulation: $workflow has no steps" >&2; exit 1; }

if [ "$image" = debian:12 ]; then
  grep -q '^12\.' /etc/debian_version 2>/dev/null ||
    { echo "workflow_emulation: the job runs in debian:12; this is not Debian 12" >&2; exit 1; }
else
  echo "workflow_emulation: the job's container is \"$image\", not debian:12" >&2; exit 1
fi

version=$(kestrune_version)
if [ -z "$ref" ]; then
  if grep -q 'tags:' "$workflow"; then ref=v$version; else ref=main; fi
fi

# What the hosting service has: the repository at the ref (a mirror to clone, its tree as
# the API's archive), and a job container without git.
ci=/tmp/ci-emulation
rm -rf "$ci" /__w /github
mkdir -p "$ci" /github
git clone -q --mirror "$source_tree" "$ci/origin.git"
if grep -q 'tags:' "$workflow"; then refpath=refs/tags/$ref; else refpath=refs/heads/$ref; fi
git -C "$ci/origin.git" update-ref "$refpath" HEAD
git -C "$ci/origin.git" archive --format=tar "$refpath" >"$ci/tree.tar"
if command -v git >/dev/null; then
  dpkg --purge git >/dev/null 2>&1 || { echo "workflow_emulation: could not remove git" >&2; exit 1; }
fi
hash -r   # git's place, remembered from the calls above, is gone with it
workspace=/__w/kestrune/kestrune
mkdir -p "$workspace"
chown -R 1001:1001 /__w

checkout() {
  find "$workspace" -mindepth 1 -delete
  hash -r
  if command -v git >/dev/null; then
    echo "checkout: git clone of $ref"
    # As the action does it: in the workspace, with safe.directory in a HOME of its own
    # that is gone when the step ends.
    (cd "$workspace" && export HOME=$ci/checkout-home && mkdir -p "$HOME" &&
       git config --global --add safe.directory "$workspace" &&
       git init -q . && git remote add origin "$ci/origin.git" &&
       git fetch -q --depth=1 origin "+$refpath:$refpath" &&
       git checkout -q --detach FETCH_HEAD) || return 1
    rm -rf "$ci/checkout-home"
  else
    echo "checkout: no git: a plain copy of the tree at $ref"
    tar -xf "$ci/tree.tar" -C "$workspace" || return 1
  fi
  chown -R 1001:1001 "$workspace"
}

# Expands ${{ steps.ID.outputs.NAME }} from the outputs of the steps so far.
expand() {
  local text=$1 id name value
  while [[ $text =~ \$\{\{\ *steps\.([A-Za-z0-9_-]+)\.outputs\.([A-Za-z0-9_-]+)\ *\}\} ]]; do
    id=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
    value=$(sed -n "s/^$name=//p" "$ci/outputs/$id" 2>/dev/null | tail -n 1)
    text=${text/"${BASH_REMATCH[0]}"/$value}
  done
  if [[ $text == *'${{'* ]]; then echo "workflow_emulation: expression not emulated: $text" >&2; return 1; fi
  printf '%s' "$text"
}

publish() {  # the release action: with.KEY values in the associative array `with`
  local pattern matched body prerelease unmatched=0
  body=$(expand "${with[body_path]:-}") || return 1
  prerelease=$(expand "${with[prerelease]:-false}") || return 1
  if [ -n "$body" ] && [ ! -f "$workspace/$body" ]; then echo "release: body_path $body: no such file"; return 1; fi
  while IFS= read -r pattern; do
    [ -n "$pattern" ] || continue
    matched=$(cd "$workspace" && compgen -G "$pattern")
    if [ -z "$matched" ]; then
      echo "release: pattern $pattern does not match any files"
      unmatched=1
    else
      echo "release: would attach $(tr '\n' ' ' <<<"$matched")"
    fi
  done < <(printf '%b\n' "${with[files]:-}")
  if [ $unmatched -eq 1 ] && [ "${with[fail_on_unmatched_files]:-false}" = true ]; then return 1; fi
  [ "$prerelease" = true ] || [ "$prerelease" = false ] ||
    { echo "release: prerelease is \"$prerelease\", not true or false"; return 1; }
  echo "release: would publish $ref (prerelease: $prerelease) with the text of ${body:-nothing}"
  if [[ $ref =~ [A-Za-z]$ ]] && [ "$prerelease" != true ]; then
    echo "release: $ref ends in a letter but would not be marked as a pre-release"
    return 1
  fi
}

mkdir -p "$ci/outputs"
n=0 total=$SECONDS
declare -A with
record=()
while IFS= read -r line; do
  if [ "$line" != -- ]; then record+=("$line"); continue; fi
  n=$((n + 1)) uses='' run='' id=step$n
  with=()
  for kv in "${record[@]}"; do
    key=${kv%%=*} value=${kv#*=}
    case $key in
      uses) uses=$value ;;
      run) run=$value ;;
      id) id=$value ;;
      with.*) with[${key#with.}]=$value ;;
      name|shell|env|if|working-directory) [ "$key" != name ] &&
        { echo "workflow_emulation: step $n: \"$key\" is not emulated" >&2; exit 1; } ;;
    esac
  done
  record=()
  echo "== step $n: ${uses:-$(printf '%b' "$run" | head -n 1)}"
  start=$SECONDS
  home=$(mktemp -d /github/home.XXXXXX)   # a HOME that lasts this step only
  : >"$ci/outputs/$id"
  status=0
  if [ -n "$run" ]; then
    printf '%b\n' "$run" >"$ci/step-$n.sh"
    (cd "$workspace" && env -i HOME="$home" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
       CI=true GITHUB_ACTIONS=true GITHUB_WORKSPACE="$workspace" GITHUB_REF_NAME="$ref" \
       GITHUB_OUTPUT="$ci/outputs/$id" bash -e "$ci/step-$n.sh") </dev/null || status=$?
  else
    case $uses in
      actions/checkout@*) checkout || status=$? ;;
      softprops/action-gh-release@*) publish || status=$? ;;
      *) echo "workflow_emulation: the action $uses is not emulated" >&2; status=1 ;;
    esac
  fi
  rm -rf "$home"
  if [ $status -ne 0 ]; then
    # What git, as the steps run it, says of the workspace: the usual cause in a container.
    if [ -d "$workspace/.git" ] && command -v git >/dev/null; then
      echo "workflow_emulation: git in the workspace, as root with a new HOME: $(cd "$workspace" &&
        env -i HOME="$ci" PATH="$PATH" git log -1 --format='reads commit %h' 2>&1 | head -n 1)"
    fi
    echo "== step $n failed (status $status) after $((SECONDS - start)) s"
    exit 1
  fi
  echo "== step $n passed in $((SECONDS - start)) s"
done <<<"$steps"
echo "== $(basename "$workflow"): all $n steps passed in $((SECONDS - total)) s"
