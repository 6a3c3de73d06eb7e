#!/usr/bin/env bash
# Builds and runs the benchmarks; prints the figures quoted on the issues.
#   bench/run.sh [dataset rows] [import lines] [processing lines] [list imports] [list lines]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
build/bin/bench_dataset "${1:-100000}"
build/bin/bench_import "${2:-10000}"
build/bin/bench_processing "${3:-100000}"
build/bin/bench_list "${4:-5000}" "${5:-1000000}"
