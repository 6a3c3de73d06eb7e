#!/usr/bin/env bash
# Configures and builds (Release with debug info) into build/: everything, or only the targets named
# as arguments (scripts/build.sh vorta-host epta).
# With --sanitize first, the sanitized build (VORTA_SANITIZE: AddressSanitizer and
# UndefinedBehaviorSanitizer, debug at -O1) goes into build-sanitize/ instead, leaving build/ as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = --sanitize ]; then
  shift
  dir=build-sanitize
  options=(-DCMAKE_BUILD_TYPE=Debug -DVORTA_SANITIZE=ON)
fi
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so another clone of the same sources hits the same cache.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j2 --target "$@"
else
  cmake --build "$dir" -j2
fi
