#!/usr/bin/env bash
# Installs what is missing, builds QEL and starts the scheduler in the current directory.
# Options after the script name go to qel (NORESTART, NOREQUEUE, MIN, NOSX, INTL).
# QEL_JOBS sets the number of build jobs (default: the number of processors).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$src/scripts/deps.sh"
cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$src/build" -j"${QEL_JOBS:-$(nproc)}"
if [ ! -x "$src/build/bin/qel" ]; then
  echo "The scheduler qel is not built yet: only the platform layer and tests exist so far." >&2
  exit 1
fi
# Without a display qel runs on Qt's offscreen platform by itself, and says so.
exec "$src/build/bin/qel" "$@"
