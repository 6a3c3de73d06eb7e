#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests, reachable only through a Unix socket in its own folder.
#
#   scripts/pg-cluster.sh start DIR [--env] [--durable]
#                                             creates the cluster in DIR (missing or empty), starts it and
#                                             prints its URI (with --env: an export line for the tests);
#                                             --durable keeps the server's default durable settings (fsync,
#                                             synchronous commit) instead of turning them off, for benchmarks
#   scripts/pg-cluster.sh uri DIR [--env]     prints the URI of the cluster running in DIR
#   scripts/pg-cluster.sh restart DIR [--mode=fast|immediate]
#                                             restarts the cluster running in DIR (pg_ctl restart, fast by
#                                             default; immediate as after a crash) and waits until it serves
#   scripts/pg-cluster.sh stop DIR            stops the cluster and removes DIR; nothing running is fine
#
# Login role "vorta" (superuser, no password) on the maintenance database "postgres". Run as root, the
# server runs as "nobody" (PostgreSQL refuses root) and DIR is given to that user.
set -euo pipefail

readonly state_file=pg-cluster.port      # in DIR: the port; marks DIR as a cluster folder of this script
readonly port=54321                      # only names the socket file in DIR (no TCP), so clusters never clash
readonly role=vorta
readonly service_user=nobody

die() { echo "pg-cluster: $*" >&2; exit 1; }

usage() {
  echo "usage: $0 start DIR [--env] [--durable] | uri DIR [--env] | restart DIR [--mode=fast|immediate] | stop DIR" >&2
  exit 2
}

bindir() {
  local d
  for d in /usr/lib/postgresql/15/bin "$(pg_config --bindir 2>/dev/null || true)"; do
    if [ -n "$d" ] && [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then echo "$d"; return; fi
  done
  d=$(command -v initdb 2>/dev/null) || die "no PostgreSQL server programs (initdb, pg_ctl): run scripts/install-deps.sh"
  dirname "$d"
}

# Runs a command as the given user: directly when that is who we are, otherwise (as root) through
# setpriv or runuser. The working folder is DIR, since the caller's one may be closed to that user.
as_user() {
  local user=$1; shift
  if [ "$(id -un)" = "$user" ]; then
    (cd "$dir" && "$@")
  elif [ "$(id -u)" -ne 0 ]; then
    die "$dir belongs to $user; only $user or root can run its server"
  elif command -v setpriv >/dev/null; then
    (cd "$dir" && setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@")
  else
    (cd "$dir" && runuser -u "$user" -- "$@")
  fi
}

# The owner of the data folder, who alone may run pg_ctl on it.
owner() { stat -c %U "$dir/data"; }

# Whether a server answers on the socket (pg_ctl status alone is fooled by a killed server that nobody
# reaped yet, as happens in a container whose first process reaps no orphans).
running() {
  [ -f "$dir/$state_file" ] || return 1
  local rc=0
  "$bin/pg_isready" -q -h "$dir" -p "$(cat "$dir/$state_file")" -d postgres -U "$role" || rc=$?
  [ "$rc" -le 1 ]  # 0 accepting, 1 still starting
}

# Percent-encodes what a URI query value cannot hold as is; '/' stays readable.
encode() {
  local s=$1 out="" c i
  local LC_ALL=C
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      [A-Za-z0-9._~/-]) out+=$c ;;
      *) printf -v c '%%%02X' "'$c"; out+=$c ;;
    esac
  done
  printf '%s' "$out"
}

uri_of() { echo "postgresql://$role@/postgres?host=$(encode "$dir")&port=$(cat "$dir/$state_file")"; }

print_uri() {
  local uri
  uri=$(uri_of)
  if [ "$env_form" = 1 ]; then
    printf "export VORTA_TEST_PG_URI='%s'\n" "${uri//\'/\'\\\'\'}"
  else
    printf '%s\n' "$uri"
  fi
}

show_log() {
  local f
  for f in "$@"; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
  done
  return 0
}

start() {
  if [ -e "$dir" ]; then
    [ -d "$dir" ] || die "$dir is not a folder"
    if running; then
      die "a cluster is already running in $dir ($(uri_of)); stop it first: $0 stop $dir"
    fi
    [ -z "$(ls -A "$dir")" ] || die "$dir is not empty; give a new or empty folder (a leftover cluster folder goes with: $0 stop $dir)"
  else
    mkdir -p "$dir"
  fi
  # The socket path must fit in sun_path (107 bytes).
  [ ${#dir} -le 90 ] || die "$dir is too long a path for the server's socket; choose a shorter one"

  local user
  user=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    user=$service_user
    chown "$user:$(id -gn "$user")" "$dir"
    as_user "$user" test -w "$dir" 2>/dev/null \
      || die "user $user cannot reach $dir: every folder above it must be open to others (o+x)"
  fi
  chmod 700 "$dir"
  echo "$port" > "$dir/$state_file"

  if ! as_user "$user" "$bin/initdb" -D "$dir/data" -U "$role" --locale=C.UTF-8 --encoding=UTF8 \
      --auth-local=trust --auth-host=reject >"$dir/initdb.log" 2>&1; then
    show_log "$dir/initdb.log"
    die "initdb failed in $dir"
  fi
  local quoted=${dir//\'/\'\'}
  cat >> "$dir/data/postgresql.conf" <<EOF

# Throwaway test cluster: Unix socket only.
listen_addresses = ''
unix_socket_directories = '$quoted'
port = $port
max_connections = 100
EOF
  if [ "$durable" = 0 ]; then
    cat >> "$dir/data/postgresql.conf" <<EOF
# No durability: the tests' data lives only for the run.
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
  fi
  if ! as_user "$user" "$bin/pg_ctl" start -w -t 60 -D "$dir/data" -l "$dir/server.log" >/dev/null 2>&1; then
    show_log "$dir/server.log"
    die "the server did not start in $dir"
  fi
  print_uri
}

stop() {
  [ -e "$dir" ] || return 0
  if [ ! -f "$dir/$state_file" ] && [ -n "$(ls -A "$dir")" ]; then
    die "$dir holds no cluster made by this script; left as it is"
  fi
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_user "$(owner)" "$bin/pg_ctl" stop -m immediate -w -D "$dir/data" >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

uri() {
  running || die "no cluster is running in $dir"
  print_uri
}

restart() {
  running || die "no cluster is running in $dir"
  if ! as_user "$(owner)" "$bin/pg_ctl" restart -m "$mode" -w -t 60 -D "$dir/data" -l "$dir/server.log" >/dev/null 2>&1; then
    show_log "$dir/server.log"
    die "the server did not restart in $dir"
  fi
}

[ $# -ge 2 ] || usage
command=$1
dir=$2
env_form=0
durable=0
mode=fast
shift 2
for arg in "$@"; do
  case $arg in
    --env) [ "$command" = start ] || [ "$command" = uri ] || usage; env_form=1 ;;
    --durable) [ "$command" = start ] || usage; durable=1 ;;
    --mode=fast|--mode=smart|--mode=immediate) [ "$command" = restart ] || usage; mode=${arg#--mode=} ;;
    *) usage ;;
  esac
done
# Absolute, since libpq takes a host that begins with '/' as a socket folder.
dir=$(realpath -m -- "$dir")
[ "$dir" != / ] || die "refusing to use /"
bin=$(bindir)
case $command in
  start) start ;;
  stop) stop ;;
  uri) uri ;;
  restart) restart ;;
  *) usage ;;
esac
