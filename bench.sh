#!/usr/bin/env bash
# Installs what is missing, builds QEL's benchmarks and runs every one: the programs bench_* of
# the build (in-process figures, and bench_scheduler: the real qel end to end), then
# qel_api_bench against a qel of its own in a temporary directory. Each prints its figures
# against its targets; the lines that begin with met or MISSED come again at the end. Exits 0
# when every target is met, 1 when one is missed.
# QEL_JOBS sets the number of build jobs (default: the number of processors); QEL_BENCH_DIR
# the directory the benchmarks' schedulers and files live in (default /var/tmp, on disk).
set -uo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${QEL_BENCH_BUILD_DIR:-$src/build-bench}"
jobs="${QEL_JOBS:-$(nproc)}"
bash "$src/scripts/deps.sh" || exit 1
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=ON >/dev/null || exit 1
cmake --build "$build" -j"$jobs" || exit 1
figures="$(mktemp)"
trap 'rm -f "$figures"' EXIT
started=$SECONDS
status=0
ran=0
run() {
  echo "== $*"
  "$@" | tee -a "$figures"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  ran=$((ran + 1))
}
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  run "$program"
done
run "$build/bench/qel_api_bench" --qel "$build/bin/qel"
if [ "$ran" -lt 6 ]; then
  echo "Only $ran benchmarks were built." >&2
  status=1
fi
echo "== the targets ($((SECONDS - started)) s)"
grep -E '^(met|MISSED) ' "$figures"
[ "$status" -eq 0 ] && echo "Every benchmark met its targets." || echo "A benchmark missed a target (MISSED lines above)." >&2
exit $status
