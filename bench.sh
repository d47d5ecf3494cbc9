#!/usr/bin/env bash
# Installs what is missing, builds QEL's benchmarks and runs every one (the programs bench_*
# of the build); each prints its figures against its targets. Exits nonzero when a
# benchmark misses a target.
set -uo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${QEL_BENCH_BUILD_DIR:-$src/build-bench}"
bash "$src/scripts/deps.sh" || exit 1
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=ON >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" || exit 1
status=0
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" || status=1
done
exit $status
