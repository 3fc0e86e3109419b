#!/usr/bin/env bash
# The configuration dialog benchmark: the dialog opened and closed many times on one item
# (default 1000), with keystrokes in the size field, a font, an image set and a colour
# picked each time, OK and Cancel in turn; GDI objects, kernel handles and private bytes
# before and after. Runs scripts/soak.sh --dialogs COUNT.
#
#   bash scripts/bench-dialog.sh [COUNT]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
usage_on_help "$@"
[ $# -le 1 ] || refuse "$2 is not an option; only the count may be given"
count=${1:-1000}
whole_number "the count" "$count" 1
exec bash "$KESTRUNE_ROOT/scripts/soak.sh" --dialogs "$((10#$count))"
