#!/usr/bin/env bash
# The configuration dialog opened and closed many times on one item (default 1000), with
# keystrokes in the size field, a font, an image set and a colour picked each time, OK
# and Cancel in turn; GDI objects, kernel handles and private bytes before and after.
#   bash scripts/bench-dialog.sh [count]
set -euo pipefail
exec bash "$(dirname "$0")/soak.sh" --dialogs "${1:-1000}"
