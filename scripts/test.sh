#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test against a throwaway PostgreSQL cluster that
# lives only for this run; then makes the Debian packages from that build (scripts/package.sh, checked
# by lintian) and tries them installed into a throwaway root (scripts/test-install.sh); then the same
# tests again in the sanitized build (scripts/test-sanitize.sh), on the same cluster.
# VORTA_SKIP_SANITIZE=1 leaves that last pass out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
source scripts/test-common.sh
start_test_cluster
run_suite build
scripts/package.sh
scripts/test-install.sh
if [ "${VORTA_SKIP_SANITIZE:-0}" != 1 ]; then
  scripts/test-sanitize.sh
fi
