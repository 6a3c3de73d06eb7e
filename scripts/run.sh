#!/usr/bin/env bash
# Installs what is missing, builds, and opens the SQL console on a freshly created demo database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
db="${VORTA_DEMO_DB:-build/demo.vdb}"
rm -f "$db" "$db-wal" "$db-shm"
exec build/bin/vorta-sql --database "$db" --create --demo "$@"
