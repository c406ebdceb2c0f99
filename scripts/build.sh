#!/usr/bin/env bash
# build.sh [--target NAME] DIR [cmake options...]: configures (once) and
# builds into DIR: everything, or only NAME and what it needs. Compiles
# through ccache where it is installed, so that a second clone, or a second
# run after a change, compiles only what differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=()
if [ "${1:-}" = "--target" ]; then
  target=(--target "$2")
  shift 2
fi
dir=$1; shift
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths under the clone are hashed relative to it, and the folder a
  # compiler runs in is not hashed, so that clones in other folders share
  # what is cached. The cache itself stays where ccache keeps it for this
  # user (~/.cache/ccache) unless CCACHE_DIR says otherwise.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" "${target[@]}" --parallel "$(nproc)"
