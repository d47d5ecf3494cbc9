#!/usr/bin/env bash
# Installs what is missing, builds QEL's benchmarks and runs every one: the programs bench_* of
# the build, then qel_api_bench against a qel of its own in a temporary directory. Each prints
# its figures against its targets. Exits 0 when every target is met, 1 when one is missed.
# QEL_JOBS sets the number of build jobs (default: the number of processors).
set -uo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${QEL_BENCH_BUILD_DIR:-$src/build-bench}"
jobs="${QEL_JOBS:-$(nproc)}"
bash "$src/scripts/deps.sh" || exit 1
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=ON >/dev/null || exit 1
cmake --build "$build" -j"$jobs" || exit 1
status=0
ran=0
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" || status=1
  ran=$((ran + 1))
done
echo "== qel_api_bench --qel $build/bin/qel"
"$build/bench/qel_api_bench" --qel "$build/bin/qel" || status=1
ran=$((ran + 1))
if [ "$ran" -lt 3 ]; then
  echo "Only $ran benchmarks were built." >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "Every benchmark met its targets." || echo "A benchmark missed a target (MISSED lines above)." >&2
exit $status
