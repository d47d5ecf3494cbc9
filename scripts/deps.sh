#!/usr/bin/env bash
# Installs the Debian packages that building and testing QEL need, when any is missing, on any
# current Debian release. The fuzzer runtime is the libclang-rt-N-dev of the installed clang
# where the release has one; without it the request fuzzer test is skipped with a message.
set -euo pipefail
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
updated=no

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install_missing() {
  local missing=()
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ "$updated" = no ]; then $SUDO apt-get update -qq; updated=yes; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing build-essential cmake pkg-config qt6-base-dev libgl-dev googletest libgtest-dev libgmock-dev \
                libbenchmark-dev faketime xvfb xauth xterm clang desktop-file-utils man-db

major="$(clang -dumpversion 2>/dev/null | cut -d. -f1)"
runtime="libclang-rt-${major}-dev"
if [ -n "$major" ] && ! installed "$runtime"; then
  if apt-cache show "$runtime" >/dev/null 2>&1; then
    install_missing "$runtime"
  else
    echo "This release has no $runtime for clang $major: the request fuzzer test will be skipped."
  fi
fi
