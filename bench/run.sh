#!/usr/bin/env bash
# Builds and runs the benchmarks; prints the figures quoted on the issues.
#   bench/run.sh [dataset rows] [import lines] [processing lines] [list imports] [list lines]
#   (VORTA_BENCH_PG_URI: a PostgreSQL server for bench_pg; else a throwaway cluster is started)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
build/bin/bench_dataset "${1:-100000}"
build/bin/bench_import "${2:-10000}"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/bin/bench_window_import "${3:-10000}"
build/bin/bench_processing 100000
build/bin/bench_list 5000 1000000
build/bin/bench_epta 100000 200000
build/bin/bench_warnings 200000
# PostgreSQL beside SQLite: on the server named by VORTA_BENCH_PG_URI, or on a throwaway cluster.
if [ -n "${VORTA_BENCH_PG_URI:-}" ]; then
  build/bin/bench_pg "$VORTA_BENCH_PG_URI" 100000
  build/bin/bench_warnings 200000 "$VORTA_BENCH_PG_URI"
else
  cluster=$(mktemp -d)
  chmod o+x "$cluster"   # the server runs as another user when this one is root
  trap 'scripts/pg-cluster.sh stop "$cluster" >/dev/null 2>&1 || true' EXIT
  # The server's default durable settings: every commit reaches the disk, as at a customer's.
  uri=$(scripts/pg-cluster.sh start "$cluster/pg" --durable)
  build/bin/bench_pg "$uri" 100000
  build/bin/bench_warnings 200000 "$uri"
fi
