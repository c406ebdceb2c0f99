#!/usr/bin/env bash
# Installs what is missing, builds Varnelo and runs every test: first in a
# normal build, then again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the tests of the engine and the selectors, which run threads, under
# ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/scripts/build.sh" "$root/build-sanitize" -DVARNELO_SANITIZE=ON
ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs"

# The factorisation's libraries run OpenMP and OpenBLAS threads that
# ThreadSanitizer cannot see into; they stay on the calling thread here.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$root/scripts/build.sh" "$root/build-tsan" -DVARNELO_THREAD_SANITIZE=ON
OMP_THREAD_LIMIT=1 OPENBLAS_NUM_THREADS=1 ctest --test-dir "$root/build-tsan" --output-on-failure --parallel "$jobs"
