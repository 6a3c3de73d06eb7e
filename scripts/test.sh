#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test against a throwaway PostgreSQL cluster that
# lives only for this run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen

pg_dir=$(mktemp -d)
# The cluster goes on any way out: the end, a failure, Ctrl-C or a kill.
trap 'scripts/pg-cluster.sh stop "$pg_dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if ! VORTA_TEST_PG_URI=$(scripts/pg-cluster.sh start "$pg_dir"); then
  echo "test.sh: the throwaway PostgreSQL cluster did not start (see above); the tests need it" >&2
  exit 1
fi
export VORTA_TEST_PG_URI
echo "PostgreSQL test cluster: $VORTA_TEST_PG_URI"
ctest --test-dir build --output-on-failure -j2 --timeout 300
