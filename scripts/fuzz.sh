#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build-fuzz/, VORTA_FUZZ) and runs each for a while,
# starting from its corpus in tests/fuzz/corpus/<name>/.
#   scripts/fuzz.sh [seconds per target=600] [target names...]   (epta_file oracle_translator filter_criteria)
# New inputs libFuzzer finds go to build-fuzz/found/<name>/; a crashing input to build-fuzz/crash-*. Add the
# ones worth keeping to the corpus (after mending what they found) with:
#   build-fuzz/bin/fuzz_<name> -merge=1 tests/fuzz/corpus/<name> build-fuzz/found/<name>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(epta_file oracle_translator filter_criteria)
compiler=$(command -v clang++ || command -v clang++-14) || { echo "fuzz.sh: clang++ is not installed" >&2; exit 2; }
options=(-DCMAKE_BUILD_TYPE=Debug -DVORTA_FUZZ=ON -DCMAKE_CXX_COMPILER="$compiler")
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake -S . -B build-fuzz -G Ninja "${options[@]}" >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for name in "${targets[@]}"; do
  mkdir -p "build-fuzz/found/$name"
  echo "== fuzz_$name for $seconds s"
  (cd build-fuzz && bin/fuzz_$name -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=4096 \
     -print_final_stats=1 "found/$name" "../tests/fuzz/corpus/$name")
done
