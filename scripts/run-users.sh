#!/usr/bin/env bash
# The demo of several users, started by "./run --users" after the build: a Firebird server of its own on
# 127.0.0.1:NORVALEX_FB_PORT (3051 by default) with its configuration, security database, one database user (not
# SYSDBA, the database's owner) and the demo database in run-data/users/; the catalog reader the clients show the
# login card with, and an account of its own for the administrator "admin" with a password made on the first run
# (run-data/users/admin-password); the coordination service on the given port; two clients side by side. Stops the
# service and the server when both clients are closed. Arguments after the port go to each client.
set -euo pipefail
cd "$(dirname "$0")/.."
port="$1"
shift
fb_port="${NORVALEX_FB_PORT:-3051}"
root="$PWD/run-data/users"
fbroot="$root/firebird"
dbfile="$root/data/demo.fdb"
location="127.0.0.1/$fb_port:$dbfile"
fblib="$(dirname "$(ls /usr/lib/*/firebird/3.0/firebird.msg | head -n 1)")"
mkdir -p "$fbroot/lock" "$fbroot/tmp" "$root/data"

ini_get() {
  [ -f "$1" ] || return 0
  awk -v s="[$2]" -v k="$3" '
    $0 == s { insec = 1; next }
    /^\[/ { insec = 0 }
    insec && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }
  ' "$1"
}

fb_env() {
  FIREBIRD="$fbroot" FIREBIRD_LOCK="$fbroot/lock" FIREBIRD_TMP="$fbroot/tmp" "$@"
}

# The server's folder: its configuration, links to the installed plugins and messages, its security database with
# the demo's database user (made once; the password stays in client.ini).
for name in plugins intl firebird.msg plugins.conf UDF; do
  [ -e "$fblib/$name" ] && ln -sfn "$fblib/$name" "$fbroot/$name"
done
cat > "$fbroot/firebird.conf" <<EOF
RemoteServicePort = $fb_port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $fbroot/security3.fdb
ServerMode = Super
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
DatabaseAccess = Restrict $root/data
EOF
password="$(ini_get "$root/client.ini" Database Password)"
if [ ! -f "$fbroot/security3.fdb" ] || [ -z "$password" ]; then
  rm -f "$fbroot/security3.fdb" "$dbfile"
  password="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  echo "create database '$fbroot/security3.fdb';" | fb_env isql-fb -q -b -user SYSDBA
  fb_env isql-fb -q -b -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$fbroot/security3.fdb"
  printf "create user NORVALEX password '%s' using plugin Srp;\ngrant create database to user NORVALEX;\ncommit;\n" \
    "$password" | fb_env isql-fb -q -b -user SYSDBA "$fbroot/security3.fdb"
fi
# The owner manages the persons' accounts (a security database of an earlier run may lack the right).
printf "alter user NORVALEX grant admin role;\ncommit;\n" | fb_env isql-fb -q -b -user SYSDBA "$fbroot/security3.fdb"
reader_password="$(ini_get "$root/client.ini" Database ReaderPassword)"
[ -n "$reader_password" ] || reader_password="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
[ -s "$root/admin-password" ] || (umask 077; od -An -N6 -tx1 /dev/urandom | tr -d ' \n' > "$root/admin-password")
admin_password="$(cat "$root/admin-password")"
umask 077
cat > "$root/client.ini" <<EOF
[Info]
ServerAddr=127.0.0.1
Port=$port

[Database]
User=NORVALEX
Password=$password
ReaderUser=NORVALEX_READER
ReaderPassword=$reader_password
EOF
cat > "$root/server.ini" <<EOF
[Info]
DatabaseName=$location
Port=$port
EOF

pids=()
stop_all() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    if kill -0 "${pids[$i]}" 2>/dev/null; then
      kill -TERM "${pids[$i]}"
      # A client waiting in a dialog does not end on TERM: after five seconds it is ended outright.
      for _ in $(seq 1 50); do
        kill -0 "${pids[$i]}" 2>/dev/null || break
        sleep 0.1
      done
      kill -KILL "${pids[$i]}" 2>/dev/null || true
      wait "${pids[$i]}" 2>/dev/null || true
    fi
  done
}
trap stop_all EXIT
# Interrupted or terminated, the script still stops what it started.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

wait_port() {
  local what="$1" pid="$2" p="$3"
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || { echo "run: $what не запустился." >&2; exit 1; }
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "run: $what не принимает подключения на порту $p." >&2
  exit 1
}

# Started directly (not through fb_env, a function, which would run in a subshell of its own): the pid is the
# server's, so that stopping reaches the server itself.
FIREBIRD="$fbroot" FIREBIRD_LOCK="$fbroot/lock" FIREBIRD_TMP="$fbroot/tmp" /usr/sbin/firebird &
pids+=($!)
wait_port "сервер Firebird" "${pids[-1]}" "$fb_port"

if [ ! -f "$dbfile" ]; then
  build/bin/dbadmin create "$location" --db-user NORVALEX --password "$password"
fi
build/bin/dbadmin upgrade "$location" --db-user NORVALEX --password "$password"
printf '%s\n' "$reader_password" | build/bin/dbadmin reader "$location" NORVALEX_READER --db-user NORVALEX \
  --password "$password" >/dev/null
printf '%s\n' "$admin_password" | build/bin/dbadmin passwd "$location" admin --db-user NORVALEX \
  --password "$password" >/dev/null

build/bin/coordservice --config "$root/server.ini" &
pids+=($!)
wait_port "coordservice" "${pids[-1]}" "$port"

echo "run: два клиента на одной базе $location; вход: admin, пароль $admin_password (run-data/users/admin-password)."
build/bin/client --config-dir "$root" --place left "$@" &
first=$!
pids+=($first)
build/bin/client --config-dir "$root" --place right "$@" &
second=$!
pids+=($second)
wait "$first" || true
wait "$second" || true
