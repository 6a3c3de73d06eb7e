#!/usr/bin/env bash
# Installs what is missing, builds, and starts the host program on a fresh demo database with the
# screen "Integração EPTA-ZNT" open. (The SQL console: build/bin/vorta-sql --database build/demo.vdb)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only what running needs (the host pulls in the plug-in and its libraries), not the tests and benchmarks.
scripts/build.sh vorta-host vorta-sql epta
db="${VORTA_DEMO_DB:-build/demo.vdb}"
rm -f "$db" "$db-wal" "$db-shm"
exec build/bin/vorta-host --database "$db" --demo --open-console "$@"
