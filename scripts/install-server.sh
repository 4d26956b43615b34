#!/usr/bin/env bash
# Sets up the server machine of an installation for several users: Debian's Firebird 3 server, a data folder owned
# by the server's account with the shared database in it, the database's owner (a database user of its own, not
# SYSDBA, whose password stays in the root-only /etc/norvalex/client.ini of the tools on this machine), the
# catalog-reader account the desktops show the login card with, the settings of the coordination service
# (/etc/norvalex/server.ini: database location and a transport key of its own), the desktops' client.ini
# (/etc/norvalex/desktop/client.ini: no password of any account that may write) and the coordservice systemd unit.
# Every person signs in as a Firebird account of their own. Prints what it did and the desktops' client.ini lines.
# Running it again changes nothing that is already in place.
#
#   sudo scripts/install-server.sh [--host NAME] [--database FILE] [--port PORT]
#
#   --host NAME      the name or address under which the desktops reach this machine (default: hostname -f)
#   --database FILE  an existing database to take over (copied into the data folder through a backup and restore
#                    by the database user); without it a new database is created from the shipped template
#   --port PORT      the coordination service's TCP port (default 3040)
#
# Environment: NORVALEX_ETC (/etc/norvalex), NORVALEX_DATA (/var/lib/norvalex), NORVALEX_BIN (/usr/lib/norvalex/bin).
set -euo pipefail

etc="${NORVALEX_ETC:-/etc/norvalex}"
data="${NORVALEX_DATA:-/var/lib/norvalex}"
bin="${NORVALEX_BIN:-/usr/lib/norvalex/bin}"
host=""
source_db=""
port=3040
db_user=NORVALEX
reader_user=NORVALEX_READER
account=norvalex
fb_conf=/etc/firebird/3.0/firebird.conf
fb_sysdba=/etc/firebird/3.0/SYSDBA.password

while [ $# -gt 0 ]; do
  case "$1" in
    --host) host="$2"; shift 2 ;;
    --database) source_db="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-server: неизвестный параметр $1" >&2; exit 64 ;;
  esac
done

say() { echo "install-server: $*"; }
die() { echo "install-server: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "запустите от имени root (sudo)."
[ -n "$host" ] || host="$(hostname -f 2>/dev/null || hostname)"
case "$port" in ''|*[!0-9]*) die "порт должен быть числом: $port" ;; esac
systemd_runs() { [ -d /run/systemd/system ]; }

# Reads key= of [section] from an INI file (empty when missing).
ini_get() {
  [ -f "$1" ] || return 0
  awk -v s="[$2]" -v k="$3" '
    $0 == s { insec = 1; next }
    /^\[/ { insec = 0 }
    insec && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }
  ' "$1"
}

# Writes a file only when its content differs, with the given owner and mode; says whether it changed.
put_file() {
  local path="$1" owner="$2" mode="$3" content="$4" tmp
  tmp="$(mktemp)"
  printf '%s\n' "$content" > "$tmp"
  if [ -f "$path" ] && cmp -s "$tmp" "$path"; then
    rm -f "$tmp"
  else
    install -D -m "$mode" -o "${owner%%:*}" -g "${owner##*:}" "$tmp" "$path"
    rm -f "$tmp"
    say "записан $path"
    changed_files+=("$path")
  fi
  chown "$owner" "$path"
  chmod "$mode" "$path"
}
changed_files=()

# 1. The Firebird server from Debian's packages.
missing=()
for p in firebird3.0-server firebird3.0-utils openssl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "устанавливаются пакеты: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The desktops attach to the Firebird server over the network: it must listen on every interface, not only on
# localhost as Debian configures it.
if grep -Eq '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*(localhost|127\.0\.0\.1)[[:space:]]*$' "$fb_conf"; then
  sed -i -E 's/^([[:space:]]*RemoteBindAddress[[:space:]]*=.*)$/# (install-server: listen on every interface)\n# \1/' "$fb_conf"
  say "Firebird принимает подключения со всех адресов ($fb_conf)"
  fb_restart=1
else
  fb_restart=0
fi

start_firebird() {
  if systemd_runs; then
    systemctl enable firebird3.0 >/dev/null 2>&1 || true
    if [ "$fb_restart" = 1 ]; then systemctl restart firebird3.0; else systemctl start firebird3.0; fi
  else
    # Without systemd (containers): the init script starts the guardian directly.
    if [ "$fb_restart" = 1 ]; then /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true; fi
    pgrep -x firebird >/dev/null || /etc/init.d/firebird3.0 start >/dev/null
  fi
  for _ in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && return 0
    sleep 0.1
  done
  die "сервер Firebird не принимает подключения на порту 3050."
}
start_firebird

# 2. The programs: from the norvalex-server package, or from this source tree's build.
src_dir="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -x "$bin/coordservice" ] || [ ! -x "$bin/dbadmin" ]; then
  if [ -x "$src_dir/build/bin/coordservice" ] && [ -x "$src_dir/build/bin/dbadmin" ]; then
    install -D -m 755 "$src_dir/build/bin/coordservice" "$bin/coordservice"
    install -D -m 755 "$src_dir/build/bin/dbadmin" "$bin/dbadmin"
    say "программы установлены в $bin"
  else
    die "нет $bin/coordservice и $bin/dbadmin: установите пакет norvalex-server или соберите программы (./run)."
  fi
fi

# 3. The service's system account and the data folder owned by the server's account.
if ! id "$account" >/dev/null 2>&1; then
  adduser --system --group --no-create-home --home /nonexistent "$account" >/dev/null
  say "создана системная учётная запись $account"
fi
install -d -m 750 -o firebird -g firebird "$data"
install -d -m 755 "$etc"

# 4. The database user (the owner of the database, allowed to manage the users' accounts) and its password (kept in
# the root-only client.ini of this machine; a new one only when there is none yet).
password="$(ini_get "$etc/client.ini" Database Password)"
[ -n "$password" ] || password="$(openssl rand -hex 16)"
[ -f "$fb_sysdba" ] || die "нет $fb_sysdba: пароль SYSDBA неизвестен (dpkg-reconfigure firebird3.0-server)."
sysdba_password="$( . "$fb_sysdba"; printf '%s' "${ISC_PASSWORD:-}")"
[ -n "$sysdba_password" ] || die "в $fb_sysdba нет пароля SYSDBA (dpkg-reconfigure firebird3.0-server)."
scratch="$data/install-server.tmp.fdb"
rm -f "$scratch"
isql-fb -q -b >/dev/null <<SQL || die "не удалось завести пользователя базы $db_user."
create database 'localhost:$scratch' user 'SYSDBA' password '$sysdba_password';
create or alter user $db_user password '$password' using plugin Srp grant admin role;
grant create database to user $db_user;
commit;
drop database;
SQL

# 5. Settings. This machine's client.ini holds the owner's password: readable by root only (dbadmin reads it beside
# itself through a link). The desktops' client.ini names the catalog reader only: the people sign in with their own
# passwords, which the server checks. server.ini holds the transport key: readable by the service's account.
location="$host:$data/main.fdb"
key="$(ini_get "$etc/server.ini" Transport Key)"
[ ${#key} -eq 296 ] || key="$(openssl rand -hex 148)"
reader_password="$(ini_get "$etc/desktop/client.ini" Database ReaderPassword)"
[ -n "$reader_password" ] || reader_password="$(openssl rand -hex 16)"
put_file "$etc/server.ini" "root:$account" 640 "[Info]
DatabaseName=$location
Port=$port

[Transport]
Key=$key"
put_file "$etc/client.ini" root:root 600 "[Info]
ServerAddr=$host
Port=$port

[Transport]
Key=$key

[Database]
User=$db_user
Password=$password"
ln -sfn "$etc/client.ini" "$bin/client.ini"
desktop_lines="[Info]
ServerAddr=$host
Port=$port

[Transport]
Key=$key

[Database]
ReaderUser=$reader_user
ReaderPassword=$reader_password"
install -d -m 755 "$etc/desktop"
put_file "$etc/desktop/client.ini" root:root 600 "$desktop_lines"

# 6. The database: an existing one is taken over once; otherwise a new one is made; either is brought up to the
# current version (nothing happens when it already is).
local_location="localhost:$data/main.fdb"
if [ ! -f "$data/main.fdb" ]; then
  if [ -n "$source_db" ]; then
    [ -f "$source_db" ] || die "нет файла базы $source_db"
    backup="$(mktemp -d)/takeover.fbk"
    say "перенос базы $source_db в $data/main.fdb"
    gbak -b -user SYSDBA "$source_db" "$backup"
    ISC_USER="$db_user" ISC_PASSWORD="$password" gbak -c "$backup" "$local_location"
    rm -rf "$(dirname "$backup")"
  else
    "$bin/dbadmin" create "$local_location"
  fi
fi
"$bin/dbadmin" upgrade "$local_location"
# The catalog reader: the desktops attach with it before anybody has signed in; it reads the catalog and the users'
# logins and names, nothing else (made again on every run: an upgrade may have added catalog tables).
printf '%s\n' "$reader_password" | "$bin/dbadmin" reader "$local_location" "$reader_user" >/dev/null \
  || die "не удалось завести учетную запись читателя каталога $reader_user."
say "учетная запись читателя каталога $reader_user: только чтение каталога и логинов (пароль в $etc/desktop/client.ini)"
# Every person signs in as an account of their own whose privileges follow the rights: the accounts that exist get
# their grants. A user whose password cannot be known (only its digest is stored: a database taken over, or the
# shipped administrator's empty password) gets an account when "dbadmin passwd" gives one.
grants_out="$("$bin/dbadmin" grants "$local_location")" || { echo "$grants_out" >&2; die "не удалось привести права учетных записей в соответствие."; }
echo "$grants_out" | sed 's/^/install-server:   /'
without="$(printf '%s\n' "$grants_out" | awk -F '\t' '$3 ~ /^нет учетной записи/ { print $1 }')"
if [ -n "$without" ]; then
  say "у этих пользователей нет учетной записи сервера: их пароль неизвестен (хранится только его свертка)."
  say "они не смогут войти, пока администратор не задаст им пароль на этой машине:"
  printf '%s\n' "$without" | while IFS= read -r login; do
    say "  sudo $bin/dbadmin passwd $local_location '$login'"
  done
fi

# 7. The coordination service's systemd unit (the package's, or this tree's copy).
unit=/etc/systemd/system/coordservice.service
if [ -f /lib/systemd/system/coordservice.service ]; then
  unit=/lib/systemd/system/coordservice.service
elif [ -f "$src_dir/service/coordservice.service" ]; then
  put_file "$unit" root:root 644 "$(cat "$src_dir/service/coordservice.service")"
fi
if systemd_runs; then
  systemctl daemon-reload
  systemctl enable coordservice >/dev/null 2>&1
  if [ ${#changed_files[@]} -gt 0 ]; then systemctl restart coordservice; else systemctl start coordservice; fi
  systemctl is-active --quiet coordservice || die "служба coordservice не запустилась: journalctl -u coordservice"
  say "служба coordservice работает (порт $port)"
else
  say "systemd не запущен: служба coordservice не запущена ($unit установлен)."
fi

echo
say "пароль владельца базы $db_user — только в $etc/client.ini (доступен только root); на рабочие места его не копируйте."
echo
echo "client.ini для рабочих мест: скопируйте $etc/desktop/client.ini в /etc/norvalex/client.ini каждого рабочего места."
echo "Пароля учетной записи, которая может писать в базу, в нем нет: каждый входит под своим логином и паролем, их"
echo "проверяет сервер."
echo
echo "$desktop_lines"
