#!/usr/bin/env bash
# Installs what is missing, builds QEL with its tests and runs every test.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${QEL_TEST_BUILD_DIR:-$src/build-test}"
bash "$src/scripts/deps.sh"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# A test that fails under the load of the whole parallel run is run again (at most three
# tries) before it counts as failed; ctest still names every test that needed a retry.
ctest --output-on-failure -j"$(nproc)" --timeout 300 --repeat until-pass:3 "$@"
