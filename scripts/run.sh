#!/usr/bin/env bash
# run.sh [IMAGE]: installs what is missing, builds the editor and starts it,
# opening IMAGE when one is given. Needs a display (X11).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" --target varnelo "$root/build"
exec "$root/build/app/varnelo" "$@"
