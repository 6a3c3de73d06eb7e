#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test against a throwaway PostgreSQL cluster that
# lives only for this run; then the same tests again in the sanitized build (scripts/test-sanitize.sh),
# on the same cluster. VORTA_SKIP_SANITIZE=1 leaves that second pass out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
source scripts/test-common.sh
start_test_cluster
run_suite build
if [ "${VORTA_SKIP_SANITIZE:-0}" != 1 ]; then
  scripts/test-sanitize.sh
fi
