#!/usr/bin/env bash
# Makes the Debian packages (cmake/Packaging.cmake) from the build tree into build/packages/ and checks
# them with lintian, which must find no error (its warnings are printed). Builds only what the packages
# hold, through scripts/build.sh: nothing when the tree is built already (as in scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh epta vorta-sql vorta-host IntegracaoEPTA
# A tree configured before the packages existed kept CMake's /usr/local: the packages install under /usr
# (and the programs' way to their libraries changes with it, so what uses it is built again).
if ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' build/CMakeCache.txt; then
  cmake build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  scripts/build.sh epta vorta-sql vorta-host IntegracaoEPTA
fi
rm -rf build/packages
# cpack runs the install rules of the built tree; the programs' RPATH is rewritten, nothing is linked.
(cd build && cpack -G DEB --config CPackConfig.cmake >/dev/null)
ls build/packages/*.deb
if command -v lintian >/dev/null; then
  lintian --fail-on error build/packages/*.deb
else
  echo "package.sh: lintian is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
