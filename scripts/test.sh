#!/usr/bin/env bash
# Installs what is missing, builds Varnelo and runs every test: first in a
# normal build, then again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the tests of the engine and the selectors, which run threads, under
# ThreadSanitizer. Each of the three runs to its end whatever another one
# did; the last lines say how each went, and the script fails if any did.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" || exit

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
jobs=$(nproc)
# A test that hangs fails after this many seconds instead of holding up the
# rest; the slowest take a few minutes on a machine other work keeps busy.
timeout=1200
results=()
failed=0

# job NAME DIR ENVIRONMENT [cmake options...]: builds into DIR and runs its
# tests with the variables in the array named ENVIRONMENT, then notes how it
# went and how long it took.
job() {
  local name=$1 dir=$2 start=$SECONDS outcome
  local -n environment=$3
  shift 3
  echo "=== $name: building in $dir"
  if ! "$root/scripts/build.sh" "$dir" "$@"; then
    outcome="FAILED to build"
  else
    echo "=== $name: testing"
    env "${environment[@]}" ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" \
      --timeout "$timeout" 2>&1 |
      tee "$dir/ctest.log"
    if [ "${PIPESTATUS[0]}" -eq 0 ]; then
      outcome="passed"
    else
      outcome="FAILED"
    fi
    local counts
    counts=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$dir/ctest.log" | tail -n 1)
    outcome+=${counts:+, $counts}
  fi
  [[ $outcome == passed* ]] || failed=1
  results+=("$(printf '%-12s %s, %d s' "$name:" "$outcome" $((SECONDS - start)))")
}

normal=()
job normal "$root/build" normal

sanitize=(
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
)
job ASan+UBSan "$root/build-sanitize" sanitize -DVARNELO_SANITIZE=ON

# The factorisation's libraries run OpenMP and OpenBLAS threads that
# ThreadSanitizer cannot see into; they stay on the calling thread here.
thread_sanitize=(
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  OMP_THREAD_LIMIT=1 OPENBLAS_NUM_THREADS=1
)
job TSan "$root/build-tsan" thread_sanitize -DVARNELO_THREAD_SANITIZE=ON

echo
printf '%s\n' "${results[@]}"
exit "$failed"
