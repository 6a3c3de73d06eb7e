#!/usr/bin/env bash
# The packages of build/packages (scripts/package.sh makes them) installed as an administrator would,
# into a throwaway root (dpkg --root; the machine's own /usr is not touched), and used from there:
#   - every installed program finds its libraries (and the host its plug-in) in that root, none in build/;
#   - epta --version says the packages' version; vorta-host --help and --list-services need no display;
#   - the installed vorta-sql makes a demo database (the EPTA folder: the installed sample files), the
#     installed epta imports and processes a sample file into it, the database named by the installed
#     /etc/epta-znt/epta-znt.conf;
#   - the folder-import service of a company whose folder is missing fails with the folder import's
#     message (its ExecStart run as systemd would run it);
#   - dpkg --remove leaves only the configuration files, dpkg --purge only the administrator's own.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
debs=(build/packages/*.deb)
[ ${#debs[@]} -eq 4 ] || { echo "test-install: expected the 4 packages in build/packages (scripts/package.sh)" >&2; exit 1; }

root=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$root" "$work"' EXIT
failures=0
fail() { echo "test-install: FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "test-install: ok: $*"; }

# An empty dpkg database; Qt, libpq and the rest are the machine's, not the root's (--force-depends).
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root() { dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null "$@"; }
dpkg_root --install "${debs[@]}" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --install"; exit 1; }
pass "installed: $(dpkg-query --root="$root" -W -f='${Package} ${Version}, ' | sed 's/, $//')"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
libdir="$root/usr/lib/$multiarch/epta-znt"
version=$(dpkg-deb -f build/packages/epta-znt-tools_*.deb Version)

# The programs run as a user of the installed machine: no display, the root's configuration only.
mkdir -m 700 "$work/runtime"
export VORTA_SYSCONFDIR="$root/etc/epta-znt" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM VORTA_CONFIG VORTA_DB_SERVER LD_LIBRARY_PATH || true
run() { "$root/usr/bin/$1" "${@:2}"; }

outside=0
for file in "$root/usr/bin/epta" "$root/usr/bin/vorta-sql" "$root/usr/bin/vorta-host" "$libdir/libIntegracaoEPTA.so"; do
  [ -f "$file" ] || { fail "${file#"$root"} is not installed"; outside=1; continue; }
  deps=$(ldd "$file")
  if grep -q "not found" <<<"$deps"; then fail "${file#"$root"}: $(grep 'not found' <<<"$deps" | tr -s ' \t' ' ')"; outside=1; fi
  while read -r name path; do
    [ "$(readlink -f "$path")" = "$(readlink -f "$libdir")/$name" ] || { fail "${file#"$root"} loads $name from $path"; outside=1; }
  done < <(awk '$1 ~ /^libvorta_/ {print $1, $3}' <<<"$deps")
done
[ $outside = 0 ] && pass "the installed programs load our libraries from /usr/lib/$multiarch/epta-znt"

out=$(run epta --version) || fail "epta --version"
[[ "$out" == "epta $version (esquema do banco de dados: versão "*")" ]] && pass "$out" || fail "epta --version said: $out"
out=$(run vorta-host --help) || fail "vorta-host --help"
grep -q "Versão $version" <<<"$out" && pass "vorta-host --help without a display" || fail "vorta-host --help said: $out"
out=$(run vorta-host --list-services) || fail "vorta-host --list-services (the plug-in): $out"
grep -q "interface" <<<"$out" && pass "vorta-host finds the installed plug-in" || fail "vorta-host --list-services said: $out"

# A demo database named by the system's configuration file (the conffile, changed as an administrator would).
db="$work/demo.vdb"
printf '[database]\nserver=%s\n' "$db" >>"$root/etc/epta-znt/epta-znt.conf"
run vorta-sql --create --demo 2>"$work/err" || fail "vorta-sql --create --demo: $(cat "$work/err")"
folder=$(run vorta-sql "select CAMINHO_ARQUIVO_EPTA from VORTA_FRO.PARAMETRO_EPTA;" 2>/dev/null | sed -n 2p)
[ "$folder" = "$root/usr/share/epta-znt/samples" ] && pass "demo database, its EPTA folder the installed samples" \
  || fail "the demo's EPTA folder is '$folder'"
sample="$root/usr/share/epta-znt/samples/ABAST_EMPRESA1_20250106.txt"
run epta import --company 1 --file "$sample" >"$work/out" 2>&1 || fail "epta import: $(cat "$work/out")"
run epta process --id 1 --yes >"$work/out" 2>&1 || fail "epta process: $(cat "$work/out")"
out=$(run epta list --company 1 --from 01/01/2025 --all) || fail "epta list"
grep -q "ABAST_EMPRESA1_20250106" <<<"$out" && grep -q "Processado" <<<"$out" \
  && pass "a sample file imported and processed by the installed epta" || fail "epta list said: $out"

# The timer's service for company 1, its folder missing: the command of the installed unit, with the
# environment of its files, as systemd would run it.
unit="$root/lib/systemd/system/epta-import-folder@.service"
[ -f "$unit" ] && [ -f "$root/lib/systemd/system/epta-import-folder@.timer" ] || fail "the systemd units are not installed"
printf 'EPTA_IMPORT_OPTIONS="--process --folder %s"\n' "$work/missing" >"$root/etc/epta-znt/import-folder-1.conf"
(
  while IFS= read -r file; do
    file=${file#-}; file=${file//%i/1}
    [ -f "$root$file" ] && set -a && source "$root$file" && set +a
  done < <(sed -n 's/^EnvironmentFile=//p' "$unit")
  exec_line=$(sed -n 's/^ExecStart=//p' "$unit")
  exec_line=${exec_line//%i/1}
  read -ra words <<<"$exec_line"
  command=()
  for w in "${words[@]}"; do
    if [[ $w == \$* ]]; then name=${w#\$}; read -ra more <<<"${!name:-}"; command+=("${more[@]}"); else command+=("$w"); fi
  done
  command[0]="$root${command[0]}"
  set +e
  "${command[@]}" >"$work/service.out" 2>"$work/service.err"
  echo $? >"$work/service.status"
)
status=$(cat "$work/service.status")
if [ "$status" -ne 0 ] && grep -q "A pasta dos arquivos EPTA \"$work/missing\" não existe." "$work/service.err"; then
  pass "the service of a company whose folder is missing fails (status $status): $(cat "$work/service.err")"
else
  fail "the service with a missing folder ended $status: $(cat "$work/service.out" "$work/service.err")"
fi
# systemd's own reading of the installed units, in a copy of the root that also holds the machine's
# units (the targets they name); the instance of company 1.
if command -v systemd-analyze >/dev/null && [ -d /lib/systemd/system ]; then
  verify_root="$work/verify-root"
  mkdir -p "$verify_root/lib/systemd/system"
  cp -a /lib/systemd/system/. "$verify_root/lib/systemd/system/"
  cp -a "$root/usr" "$root/etc" "$verify_root/"
  cp -a "$root/lib/systemd/system/." "$verify_root/lib/systemd/system/"
  if systemd-analyze verify --root="$verify_root" epta-import-folder@1.service epta-import-folder@1.timer >"$work/verify" 2>&1; then
    pass "systemd-analyze verify of the service and the timer"
  else
    fail "systemd-analyze verify: $(cat "$work/verify")"
  fi
fi

# Removing keeps the configuration, purging removes the packages' own; the administrator's file stays.
left() { (cd "$root" && find . -path ./var/lib/dpkg -prune -o \( -type f -o -type l \) -print | sort | tr '\n' ' '); }
dpkg_root --remove epta-znt-server epta-znt-desktop epta-znt-tools epta-znt-common >>"$work/dpkg.log" 2>&1 || fail "dpkg --remove"
expected="./etc/epta-znt/epta-znt.conf ./etc/epta-znt/import-folder-1.conf ./etc/epta-znt/import-folder.conf "
[ "$(left)" = "$expected" ] && pass "dpkg --remove left the configuration only" || fail "dpkg --remove left: $(left)"
dpkg_root --purge epta-znt-server epta-znt-desktop epta-znt-tools epta-znt-common >>"$work/dpkg.log" 2>&1 || fail "dpkg --purge"
[ "$(left)" = "./etc/epta-znt/import-folder-1.conf " ] && pass "dpkg --purge left only the administrator's own file" \
  || fail "dpkg --purge left: $(left)"

if [ $failures -gt 0 ]; then
  echo "test-install: $failures check(s) failed" >&2
  exit 1
fi
echo "test-install: every check passed"
