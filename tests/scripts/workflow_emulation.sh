#!/usr/bin/env bash
# Runs the steps of one of our GitHub workflows in order, as the hosting service runs a
# container job: the job's container is a fresh Debian root made by
# tests/scripts/fresh_root.sh, and this machine stands in for the service. As root, with
# debootstrap, git, python3 and openssl here; this machine is left as it was (the roots
# are made under /var/tmp/kestrune-fresh-root, see fresh_root.sh).
#
#   bash tests/scripts/workflow_emulation.sh WORKFLOW [--suite SUITE] [--ref NAME]
#   bash tests/scripts/workflow_emulation.sh .github/workflows/ci.yml --suite trixie
#   bash tests/scripts/workflow_emulation.sh .github/workflows/release.yml
#
# The container: the job's image, debian:12 as Debian's bookworm and debian:13 as trixie;
# for a job over a matrix of images, the first, or the one SUITE names. --suite for a job
# whose image is fixed runs it on the other suite instead, to try the job there. In the
# container, as in the service's: no git and no CA bundle until a step installs them,
# the workspace /__w/kestrune/kestrune owned by the runner's user (uid 1001) while every
# step runs as root, a new empty HOME for each step, each step's outputs kept for the
# steps after it, and the variables the service sets (GITHUB_SERVER_URL https://github.com
# and GITHUB_REPOSITORY emulation/kestrune, not the project's own, so that a release
# that does not take its address from them shows it).
#
# The repository is this clone's last commit, at the ref. The hosted actions are
# stood in for:
#   actions/checkout        as the action does it: with git in the container, git init,
#                           origin https://github.com/emulation/kestrune and a fetch of
#                           depth 1 over https, from a server here whose certificate only
#                           the container's CA bundle vouches for (its authority is put
#                           where ca-certificates takes a machine's own, so that without
#                           that package git refuses it, "CAfile: none", as it refuses the
#                           service's); without git, the tree from the service's archive.
#                           The workspace is then given to uid 1001 again.
#   upload-artifact         each path matched in the workspace, what would be kept said;
#                           if-no-files-found as the action takes it
#   action-gh-release       each file pattern matched (an unmatched one fails only with
#                           fail_on_unmatched_files), body_path read, the address of the
#                           repository (GITHUB_SERVER_URL/GITHUB_REPOSITORY) in the notes
#                           and in the zip's README.txt, and what would be published said
# Expressions: steps.ID.outputs.NAME, matrix.NAME, github.server_url, github.repository,
# github.ref_name, and if: success(), failure() or always(); anything else fails. A
# tag-triggered workflow runs for the tag of the version in resources/kestrune.rc unless
# --ref names another; a workflow that publishes must mark a version ending in a letter
# as a pre-release. Exit status: 0 when every step passed, 1 when one failed, 2 for a bad
# command line.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
source "$here/fresh_root.sh"
KESTRUNE_COMMAND=workflow_emulation
usage_on_help "$@"
refuse() { echo "workflow_emulation: $*; see bash tests/scripts/workflow_emulation.sh --help" >&2; exit 2; }

workflow='' ref='' suite=''
while [ $# -gt 0 ]; do
  case $1 in
    --ref) needs_value "$1" $#; ref=$2; shift 2 ;;
    --suite) needs_value "$1" $#; suite=$2; shift 2
             fresh_root_suite "$suite" || refuse "--suite $suite is not a suite the project is for (bookworm or trixie)" ;;
    --throwaway) refuse "--throwaway is gone: the job runs in a fresh root of its own now" ;;
    -*) refuse "$1 is not an option" ;;
    *) [ -z "$workflow" ] || refuse "$1: one workflow at a time"; workflow=$1; shift ;;
  esac
done
[ -n "$workflow" ] || refuse "the WORKFLOW file is needed, such as .github/workflows/ci.yml"
[ -f "$workflow" ] || refuse "$workflow is not a file"
[ "$(id -u)" -eq 0 ] || refuse "debootstrap, chroot and mount need root: run it as root"
for tool in git openssl python3; do
  command -v "$tool" >/dev/null || { echo "workflow_emulation: $tool is needed here (the service's side)" >&2; exit 1; }
done
workflow=$(realpath "$workflow")
source_tree=$KESTRUNE_ROOT
server_url=https://github.com repository=emulation/kestrune

image_suite() {  # image_suite <image>: the Debian suite of a debian:N image
  case $1 in debian:12) echo bookworm ;; debian:13) echo trixie ;; *) return 1 ;; esac
}

# The job's container and matrix (one key, its values in a flow list on one line), and
# its steps: the subset of YAML our workflows are written in. Each step as one record:
# its keys (uses, id, if, run, with.KEY) one per line, a block scalar's lines joined by
# \n, records ended by a line "--".
image=$(sed -n 's/^ *container: *\([^#]*[^ #]\).*/\1/p' "$workflow" | head -n 1)
matrix_line=$(awk '/^ *matrix:/ { getline; print; exit }' "$workflow")
matrix_key='' matrix_values=()
if [ -n "$matrix_line" ]; then
  matrix_key=$(sed -n 's/^ *\([A-Za-z0-9_-]*\): *\[.*/\1/p' <<<"$matrix_line")
  read -r -a matrix_values <<<"$(sed 's/^[^[]*\[//; s/\].*//; s/[",]/ /g' <<<"$matrix_line")"
  [ -n "$matrix_key" ] && [ ${#matrix_values[@]} -gt 0 ] ||
    { echo "workflow_emulation: the matrix is not one key with a list on its line: $matrix_line" >&2; exit 1; }
fi
matrix_value=''
image_of() { local text=$1; printf '%s' "${text//\$\{\{ matrix.$matrix_key \}\}/$2}"; }
if [ -n "$matrix_key" ]; then
  for v in "${matrix_values[@]}"; do
    s=$(image_suite "$(image_of "$image" "$v")") ||
      { echo "workflow_emulation: the image $(image_of "$image" "$v") is not emulated" >&2; exit 1; }
    if [ -z "$suite" ] || [ "$s" = "$suite" ]; then matrix_value=$v; break; fi
  done
  [ -n "$matrix_value" ] ||
    { echo "workflow_emulation: the job's matrix ($matrix_key: ${matrix_values[*]}) has no image of $suite" >&2; exit 1; }
  image=$(image_of "$image" "$matrix_value")
fi
image_suite=$(image_suite "$image") ||
  { echo "workflow_emulation: the job's container is \"$image\", which is not emulated" >&2; exit 1; }
if [ -z "$suite" ]; then suite=$image_suite; fi

steps=$(awk '
  function flush() { if (block != "") { print block_key "=" block; block = "" } }
  /^ *#/ || /^ *$/ { if (!inblock) next }
  /^ *steps:/ { insteps = 1; dash = -1; next }
  !insteps { next }
  {
    match($0, /^ */); ind = RLENGTH
    if (inblock && ind > keyind) { line = substr($0, blockind + 1); block = block (block == "" ? "" : "\\n") line; next }
    if (inblock) { flush(); inblock = 0 }
    if (substr($0, ind + 1) ~ /^#/) next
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

version=$(kestrune_version)
if [ -z "$ref" ]; then
  if grep -q 'tags:' "$workflow" && ! grep -q 'branches:' "$workflow"; then ref=v$version; else ref=main; fi
fi
if [[ $ref == v* ]] && grep -q 'tags:' "$workflow"; then refpath=refs/tags/$ref; else refpath=refs/heads/$ref; fi
sha=$(git -C "$source_tree" rev-parse HEAD) || exit 1

# The service: the repository at the ref (a bare copy served over https, its tree as the
# API's archive), and an authority of its own that signed the server's certificate.
ci=$(mktemp -d /tmp/kestrune-emulation.XXXXXX)
service_pid=''
finish() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null
  fresh_root_remove
  rm -rf "$ci"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP
git clone -q --mirror "$source_tree" "$ci/repositories/$repository" || exit 1
git -C "$ci/repositories/$repository" update-ref "$refpath" "$sha"
git -C "$ci/repositories/$repository" config uploadpack.allowReachableSHA1InWant true
git -C "$ci/repositories/$repository" archive --format=tar "$sha" >"$ci/tree.tar" || exit 1
(
  cd "$ci" &&
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Kestrune emulation authority" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
      -keyout ca.key -out ca.crt &&
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr &&
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext &&
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
      -extfile server.ext -out server.crt
) >"$ci/openssl.log" 2>&1 || { echo "workflow_emulation: no certificate (log below)" >&2; cat "$ci/openssl.log" >&2; exit 1; }
python=python3
[ ! -x /usr/bin/python3 ] || python=/usr/bin/python3
"$python" "$here/git_https_service.py" "$ci/repositories" "$ci/server.crt" "$ci/server.key" \
  >"$ci/port" 2>"$ci/service.log" </dev/null &
service_pid=$!
for _ in $(seq 50); do [ -s "$ci/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$ci/port")
[ -n "$port" ] || { echo "workflow_emulation: the https service did not start: $(cat "$ci/service.log")" >&2; exit 1; }

echo "== job: $(basename "$workflow") in $image${matrix_value:+ (matrix $matrix_key: $matrix_value)}, $ref at ${sha:0:12}"
if [ "$suite" != "$image_suite" ]; then
  echo "== the job names $image; run on Debian's $suite instead, as --suite asks"
fi
fresh_root_make "$suite" || exit 1
root=$FRESH_ROOT
workspace=/__w/kestrune/kestrune
mkdir -p "$root$workspace" "$root/github/output" "$root/github/steps" "$root/usr/local/share/ca-certificates"
chown -R 1001:1001 "$root/__w"
# The authority that vouches for the service, where the CA bundle takes local ones: in
# the bundle once ca-certificates is installed (its update-ca-certificates reads them).
cp "$ci/ca.crt" "$root/usr/local/share/ca-certificates/kestrune-emulation.crt"

in_job() {  # in_job <folder> <environment...> -- <command...>: in the container, as root
  local folder=$1
  shift
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    "${env[@]}" bash -c 'cd "$0" && exec "$@"' "$folder" "$@"
}

checkout() {
  find "$root$workspace" -mindepth 1 -delete
  if in_job / -- sh -c 'command -v git' >/dev/null 2>&1; then
    echo "checkout: git in the container: a fetch of $ref over https (depth 1)"
    local local_ref=$refpath checkout_args=(--force "$refpath")
    if [ "${refpath#refs/heads/}" != "$refpath" ]; then
      local_ref=refs/remotes/origin/$ref checkout_args=(--force -B "$ref" "refs/remotes/origin/$ref")
    fi
    # As the action does it: in the workspace, safe.directory and its other settings in a
    # HOME of its own that is gone when the step ends. The service's address stands in
    # for github.com; the clone's origin is the address the action gives it.
    rm -rf "$root/github/checkout-home"
    mkdir -p "$root/github/checkout-home"
    in_job "$workspace" HOME=/github/checkout-home -- bash -ec '
      git config --global --add safe.directory "$PWD"
      git config --global url."https://127.0.0.1:$1/".insteadOf "$2/"
      git init -q .
      git remote add origin "$2/$3"
      git config --local gc.auto 0
      git -c protocol.version=2 fetch --no-tags --prune --no-recurse-submodules --depth=1 \
        origin "+$4:$5"
      git checkout -q "${@:6}"
      echo "checkout: $(git log -1 --format="%h %s")"' checkout "$port" "$server_url" "$repository" \
        "$sha" "$local_ref" "${checkout_args[@]}" || return 1
    rm -rf "$root/github/checkout-home"
  else
    echo "checkout: no git in the container: the tree of $ref from the service's archive"
    tar -xf "$ci/tree.tar" -C "$root$workspace" || return 1
  fi
  chown -R 1001:1001 "$root$workspace"
}

# Expands the expressions the service would, from the steps' outputs so far.
expand() {
  local text=$1 id name value
  while [[ $text =~ \$\{\{\ *steps\.([A-Za-z0-9_-]+)\.outputs\.([A-Za-z0-9_-]+)\ *\}\} ]]; do
    id=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
    value=$(sed -n "s/^$name=//p" "$root/github/output/$id" 2>/dev/null | tail -n 1)
    text=${text/"${BASH_REMATCH[0]}"/$value}
  done
  [ -z "$matrix_key" ] || text=${text//\$\{\{ matrix.$matrix_key \}\}/$matrix_value}
  text=${text//\$\{\{ github.server_url \}\}/$server_url}
  text=${text//\$\{\{ github.repository \}\}/$repository}
  text=${text//\$\{\{ github.ref_name \}\}/$ref}
  if [[ $text == *'${{'* ]]; then echo "workflow_emulation: expression not emulated: $text" >&2; return 1; fi
  printf '%s' "$text"
}

# in_workspace <pattern>: the workspace's files that a pattern matches, a folder's
# files for a folder, one a line.
in_workspace() {
  (cd "$root$workspace" && compgen -G "$1" | while IFS= read -r m; do
     if [ -d "$m" ]; then find "$m" -type f; elif [ -e "$m" ]; then printf '%s\n' "$m"; fi
   done)
}

upload() {  # the artifact action: with.KEY values in the associative array `with`
  local name pattern files='' missing
  name=$(expand "${with[name]:-artifact}") || return 1
  missing=$(expand "${with[if-no-files-found]:-warn}") || return 1
  if [[ $name == *[\":\<\>\|\*\?\\/]* ]]; then
    echo "upload-artifact: the name \"$name\" holds a character the service refuses"; return 1
  fi
  while IFS= read -r pattern; do
    [ -n "$pattern" ] || continue
    pattern=$(expand "$pattern") || return 1
    files+=$(in_workspace "$pattern")$'\n'
  done < <(printf '%b\n' "${with[path]:-}")
  files=$(sed '/^$/d' <<<"$files")
  if [ -z "$files" ]; then
    case $missing in
      error) echo "upload-artifact: no files found for $name"; return 1 ;;
      warn) echo "upload-artifact: warning: no files found for $name, nothing kept" ;;
      ignore) echo "upload-artifact: no files for $name, nothing kept" ;;
      *) echo "upload-artifact: if-no-files-found is \"$missing\", not warn, error or ignore"; return 1 ;;
    esac
    return 0
  fi
  echo "upload-artifact: would keep $name: $(wc -l <<<"$files") files ($(head -n 4 <<<"$files" | tr '\n' ' ')...)"
}

publish() {  # the release action: with.KEY values in the associative array `with`
  local pattern matched body prerelease unmatched=0 address=$server_url/$repository zip
  body=$(expand "${with[body_path]:-}") || return 1
  prerelease=$(expand "${with[prerelease]:-false}") || return 1
  if [ -n "$body" ] && [ ! -f "$root$workspace/$body" ]; then echo "release: body_path $body: no such file"; return 1; fi
  while IFS= read -r pattern; do
    [ -n "$pattern" ] || continue
    matched=$(cd "$root$workspace" && compgen -G "$pattern")
    if [ -z "$matched" ]; then
      echo "release: pattern $pattern does not match any files"
      unmatched=1
    else
      echo "release: would attach $(tr '\n' ' ' <<<"$matched")"
      for zip in $(grep '\.zip$' <<<"$matched"); do
        echo "release: $zip: sha256 $(sha256sum <"$root$workspace/$zip" | cut -c1-64)"
        "$python" -c 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("README.txt").decode())' \
          "$root$workspace/$zip" | grep -qF "$address" ||
          { echo "release: $zip's README.txt does not name $address"; return 1; }
      done
    fi
  done < <(printf '%b\n' "${with[files]:-}")
  if [ $unmatched -eq 1 ] && [ "${with[fail_on_unmatched_files]:-false}" = true ]; then return 1; fi
  if [ -n "$body" ] && ! grep -qF "$address" "$root$workspace/$body"; then
    echo "release: the notes ($body) do not name $address"; return 1
  fi
  [ "$prerelease" = true ] || [ "$prerelease" = false ] ||
    { echo "release: prerelease is \"$prerelease\", not true or false"; return 1; }
  echo "release: would publish $ref (prerelease: $prerelease) with the text of ${body:-nothing}, naming $address"
  if [[ $ref =~ [A-Za-z]$ ]] && [ "$prerelease" != true ]; then
    echo "release: $ref ends in a letter but would not be marked as a pre-release"
    return 1
  fi
}

n=0 total=$SECONDS failed=0 failed_step=''
declare -A with
record=()
while IFS= read -r line; do
  if [ "$line" != -- ]; then record+=("$line"); continue; fi
  n=$((n + 1)) uses='' run='' id=step$n condition=''
  with=()
  for kv in "${record[@]}"; do
    key=${kv%%=*} value=${kv#*=}
    case $key in
      uses) uses=$value ;;
      run) run=$value ;;
      id) id=$value ;;
      if) condition=$value ;;
      with.*) with[${key#with.}]=$value ;;
      name) ;;
      *) echo "workflow_emulation: step $n: \"$key\" is not emulated" >&2; exit 1 ;;
    esac
  done
  record=()
  condition=${condition#\$\{\{ } condition=${condition% \}\}}
  case ${condition:-success()} in
    'success()') [ $failed -eq 0 ] || { echo "== step $n skipped (a step before it failed)"; continue; } ;;
    'failure()') [ $failed -eq 1 ] || { echo "== step $n skipped (it runs on failure only)"; continue; } ;;
    'always()') ;;
    *) echo "workflow_emulation: step $n: if: $condition is not emulated" >&2; exit 1 ;;
  esac
  echo "== step $n: ${uses:-$(printf '%b' "$run" | head -n 1)}"
  start=$SECONDS
  home=$(mktemp -d "$root/github/home.XXXXXX")   # a HOME that lasts this step only
  : >"$root/github/output/$id"
  status=0
  if [ -n "$run" ]; then
    run=$(expand "$run") || exit 1
    printf '%b\n' "$run" >"$root/github/steps/step-$n.sh"
    in_job "$workspace" HOME="${home#"$root"}" CI=true GITHUB_ACTIONS=true \
      GITHUB_WORKSPACE="$workspace" GITHUB_REF="$refpath" GITHUB_REF_NAME="$ref" GITHUB_SHA="$sha" \
      GITHUB_SERVER_URL="$server_url" GITHUB_REPOSITORY="$repository" \
      GITHUB_OUTPUT="/github/output/$id" -- bash -e "/github/steps/step-$n.sh" </dev/null || status=$?
  else
    case $uses in
      actions/checkout@*) checkout || status=$? ;;
      actions/upload-artifact@*) upload || status=$? ;;
      softprops/action-gh-release@*) publish || status=$? ;;
      *) echo "workflow_emulation: the action $uses is not emulated" >&2; status=1 ;;
    esac
  fi
  rm -rf "$home"
  if [ $status -ne 0 ]; then
    # What the workspace is, read by git as the steps' own git calls are (scripts/lib.sh
    # gives them this safe.directory setting): a clone at a commit, or not a clone.
    if [ -d "$root$workspace/.git" ] && in_job / -- sh -c 'command -v git' >/dev/null 2>&1; then
      echo "workflow_emulation: the workspace: $(in_job "$workspace" HOME=/github GIT_CONFIG_COUNT=1 \
        GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$workspace" -- \
        git log -1 --format='a clone at commit %h' 2>&1 | head -n 1)"
    fi
    echo "== step $n failed (status $status) after $((SECONDS - start)) s"
    [ $failed -eq 1 ] || failed_step=$n
    failed=1
    continue
  fi
  echo "== step $n passed in $((SECONDS - start)) s"
done <<<"$steps"
if [ $failed -eq 1 ]; then
  echo "== $(basename "$workflow"): step $failed_step failed; $((SECONDS - total)) s in all"
  exit 1
fi
echo "== $(basename "$workflow") on $suite: all $n steps passed in $((SECONDS - total)) s"
