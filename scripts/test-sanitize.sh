#!/usr/bin/env bash
# Builds the sanitized tree (build-sanitize/: AddressSanitizer with LeakSanitizer and
# UndefinedBehaviorSanitizer, see VORTA_SANITIZE in CMakeLists.txt) and runs every test in it on both
# engines. A memory fault, a leak or undefined behaviour ends the test program that meets it with an
# error, so the test fails. The PostgreSQL cluster is a throwaway one, or the one the caller names in
# VORTA_TEST_PG_URI (scripts/test.sh passes its own).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --sanitize
source scripts/test-common.sh
start_test_cluster reuse
# The sanitized programs run slower: more time per test than in the normal pass.
run_suite build-sanitize 900
