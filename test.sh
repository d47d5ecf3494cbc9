#!/usr/bin/env bash
# Installs what is missing, builds QEL with its tests (warnings are errors) and runs every test
# once.
#
#   QEL_JOBS=N        build jobs and tests run at once (default: the number of processors)
#   QEL_SANITIZE=S    build and run under sanitizers: "address,undefined" (in build-asan) or
#                     "thread" (in build-tsan, with tests/tsan.supp); any report fails the test
#   QEL_TEST_BUILD_DIR=DIR   the build folder (default build-test, or the sanitizer's own)
# Further arguments go to ctest (for example -R pattern).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="${QEL_JOBS:-$(nproc)}"
sanitize="${QEL_SANITIZE:-}"
case "$sanitize" in
  "") default_build="$src/build-test" ;;
  address,undefined) default_build="$src/build-asan" ;;
  thread) default_build="$src/build-tsan" ;;
  *) echo "QEL_SANITIZE must be address,undefined or thread" >&2; exit 2 ;;
esac
build="${QEL_TEST_BUILD_DIR:-$default_build}"
bash "$src/scripts/deps.sh"
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=ON -DQEL_WERROR=ON -DQEL_SANITIZE="$sanitize")
# The benchmarks measure speed, which a sanitizer changes: they are left out of such a build,
# which is optimised less and keeps line tables only, to build in a fraction of the time.
[ -z "$sanitize" ] || config+=(-DQEL_BUILD_BENCH=OFF -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
                              -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
cmake -S "$src" -B "$build" "${config[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
export QT_QPA_PLATFORM=offscreen
# Every report ends the program that made it, with a failing status.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$src/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure -j"$jobs" --timeout 600 "$@"
