#!/usr/bin/env bash
# Builds and runs the benchmarks; prints the figures quoted on the issues.
#   bench/run.sh [dataset rows] [import lines] [processing lines] [list imports] [list lines]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
build/bin/bench_dataset "${1:-100000}"
build/bin/bench_import "${2:-10000}"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/bin/bench_window_import "${3:-10000}"
build/bin/bench_processing 100000
build/bin/bench_list 5000 1000000
build/bin/bench_epta 100000 200000
