#!/usr/bin/env bash
# run.sh [IMAGE]: installs what is missing, builds the editor and starts it,
# opening IMAGE when one is given. Needs a display (X11).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --target varnelo --parallel "$(nproc)"
exec "$dir/app/varnelo" "$@"
