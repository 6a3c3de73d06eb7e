# Sourced (not run) by scripts/test.sh and scripts/test-sanitize.sh, from the checkout's top folder:
# the throwaway PostgreSQL cluster of a test run and ctest over a build folder.

# Starts a throwaway PostgreSQL cluster for this run and exports its URI as VORTA_TEST_PG_URI; the
# cluster goes on any way out (the end, a failure, Ctrl-C or a kill). With reuse given, a cluster the
# caller already named in VORTA_TEST_PG_URI is used instead.
start_test_cluster() {
  export QT_QPA_PLATFORM=offscreen
  if [ "${1:-}" = reuse ] && [ -n "${VORTA_TEST_PG_URI:-}" ]; then
    echo "PostgreSQL test cluster (given): $VORTA_TEST_PG_URI"
    return
  fi
  pg_dir=$(mktemp -d)
  trap 'scripts/pg-cluster.sh stop "$pg_dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if ! VORTA_TEST_PG_URI=$(scripts/pg-cluster.sh start "$pg_dir"); then
    echo "$(basename "$0"): the throwaway PostgreSQL cluster did not start (see above); the tests need it" >&2
    exit 1
  fi
  export VORTA_TEST_PG_URI
  echo "PostgreSQL test cluster: $VORTA_TEST_PG_URI"
}

# Runs every test of a build folder, two at a time: run_suite DIR [TIMEOUT_SECONDS_PER_TEST].
run_suite() {
  ctest --test-dir "$1" --output-on-failure -j2 --timeout "${2:-300}"
}
