#!/usr/bin/env bash
# Builds the Debian packages of the platform into build-packages/:
#   norvalex-tools   dbadmin, the administrator's tool (both other packages depend on it)
#   norvalex-client  the desktop program with its menu entry and icon
#   norvalex-server  coordservice with its systemd unit and system account, and the server set-up script
#
#   scripts/build-packages.sh [--bin-dir DIR] [--out DIR]
#
# Without --bin-dir the programs are built in release mode in build-release/; with it, the programs already built
# there are packed (the tests pack their own build). Needs dpkg-dev (dpkg-deb, dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
bin_dir=""
out="$src/build-packages"
while [ $# -gt 0 ]; do
  case "$1" in
    --bin-dir) bin_dir="$(cd "$2" && pwd)"; shift 2 ;;
    --out) mkdir -p "$2"; out="$(cd "$2" && pwd)"; shift 2 ;;
    *) echo "build-packages: неизвестный параметр $1" >&2; exit 64 ;;
  esac
done

if [ -z "$bin_dir" ]; then
  bash scripts/install-deps.sh
  cmake -G Ninja -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNORVALEX_TESTS=OFF >/dev/null
  cmake --build build-release --target client coordservice dbadmin
  bin_dir="$src/build-release/bin"
fi
for p in client coordservice dbadmin; do
  [ -x "$bin_dir/$p" ] || { echo "build-packages: нет $bin_dir/$p" >&2; exit 1; }
done

version="$(sed -n 's/^project(Norvalex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
arch="$(dpkg --print-architecture)"
maintainer="Norvalex Platform team <platform@norvalex.example>"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/norvalex-*.deb

# The package's folder with the copyright and changelog every package carries.
new_package() {
  local name="$1" root="$work/$1"
  install -d -m 755 "$root/DEBIAN" "$root/usr/share/doc/$name"
  cat > "$root/usr/share/doc/$name/copyright" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: norvalex
Source: https://norvalex.example/platform

Files: *
Copyright: 2024-2026 Norvalex Platform team
License: proprietary
 All rights reserved.
EOF
  chmod 644 "$root/usr/share/doc/$name/copyright"
  printf '%s (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$name" "$version" "$version" "$maintainer" "$(date -R -d @"${SOURCE_DATE_EPOCH:-$(date +%s)}")" \
    | gzip -9n > "$root/usr/share/doc/$name/changelog.gz"
  chmod 644 "$root/usr/share/doc/$name/changelog.gz"
}

# A program, stripped, into /usr/lib/norvalex/bin.
put_program() {
  local root="$work/$1" program="$2"
  install -d -m 755 "$root/usr/lib/norvalex/bin"
  install -m 755 "$bin_dir/$program" "$root/usr/lib/norvalex/bin/$program"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/lib/norvalex/bin/$program"
}

# The shared libraries a package's programs need, as package dependencies.
shlib_depends() {
  local root="$work/$1"
  mkdir -p "$work/shlibs/debian"
  printf 'Source: norvalex\n\nPackage: %s\nArchitecture: any\n' "$1" > "$work/shlibs/debian/control"
  local args=() f
  for f in "$root"/usr/lib/norvalex/bin/*; do
    [ -L "$f" ] || args+=("-e$f")
  done
  (cd "$work/shlibs" && dpkg-shlibdeps -O "${args[@]}" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
}

write_control() {
  local name="$1" depends="$2" summary="$3" description="$4" root="$work/$1"
  local size
  size="$(du -sk --exclude=DEBIAN "$root" | cut -f1)"
  cat > "$root/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: misc
Priority: optional
Homepage: https://norvalex.example/platform
Description: $summary
$description
EOF
}

build() {
  find "$work/$1" -type d -exec chmod 755 {} +
  dpkg-deb --root-owner-group -Zxz --build "$work/$1" "$out/${1}_${version}_${arch}.deb" >/dev/null
  echo "build-packages: $out/${1}_${version}_${arch}.deb"
}

# norvalex-tools: dbadmin. It reads client.ini beside itself, which is /etc/norvalex/client.ini.
new_package norvalex-tools
put_program norvalex-tools dbadmin
ln -s /etc/norvalex/client.ini "$work/norvalex-tools/usr/lib/norvalex/bin/client.ini"
install -d -m 755 "$work/norvalex-tools/usr/bin"
ln -s ../lib/norvalex/bin/dbadmin "$work/norvalex-tools/usr/bin/norvalex-dbadmin"
# The sample application's document template (".\templates\order.docx"): the programs look for shipped files in
# /usr/share/norvalex when they are not beside them. dbadmin fills it as well as the client.
install -d -m 755 "$work/norvalex-tools/usr/share/norvalex/templates"
install -m 644 database/documents/order.docx "$work/norvalex-tools/usr/share/norvalex/templates/order.docx"
write_control norvalex-tools "$(shlib_depends norvalex-tools)" \
  "administrator's tool of the Norvalex Platform" \
" dbadmin creates, upgrades and checks the platform's Firebird databases and
 shows their catalog and rows as a user sees them."
build norvalex-tools

# norvalex-client: the desktop program.
new_package norvalex-client
put_program norvalex-client client
install -d -m 755 "$work/norvalex-client/usr/bin" "$work/norvalex-client/usr/share/applications" \
  "$work/norvalex-client/usr/share/icons/hicolor/scalable/apps"
ln -s ../lib/norvalex/bin/client "$work/norvalex-client/usr/bin/norvalex"
install -m 644 client/app/icons/norvalex.svg "$work/norvalex-client/usr/share/icons/hicolor/scalable/apps/norvalex.svg"
cat > "$work/norvalex-client/usr/share/applications/norvalex.desktop" <<'EOF'
[Desktop Entry]
Type=Application
Name=Norvalex Platform
Name[ru]=Norvalex Platform
GenericName=Business database
GenericName[ru]=Деловая база данных
Comment=Work with the shared business database
Comment[ru]=Работа с общей деловой базой данных
Exec=norvalex
Icon=norvalex
Terminal=false
Categories=Office;Database;
EOF
chmod 644 "$work/norvalex-client/usr/share/applications/norvalex.desktop"
write_control norvalex-client "$(shlib_depends norvalex-client), qt6-qpa-plugins, qt6-translations-l10n, norvalex-tools (= $version)" \
  "desktop program of the Norvalex Platform" \
" The client works with the shared database of an installation: data windows,
 cards, reports, import and export, and the configurator. It reads
 /etc/norvalex/client.ini (ServerAddr of the coordination service)."
build norvalex-client

# norvalex-server: the coordination service, its unit and account, and the server set-up script.
new_package norvalex-server
put_program norvalex-server coordservice
install -d -m 755 "$work/norvalex-server/lib/systemd/system" "$work/norvalex-server/usr/sbin"
install -m 644 service/coordservice.service "$work/norvalex-server/lib/systemd/system/coordservice.service"
install -m 755 scripts/install-server.sh "$work/norvalex-server/usr/sbin/norvalex-install-server"
cat > "$work/norvalex-server/DEBIAN/postinst" <<'EOF'
#!/bin/sh
# Creates the system account the coordination service runs as. The service is enabled and started by
# norvalex-install-server, which writes its settings first.
set -e
if [ "$1" = configure ]; then
    if ! getent passwd norvalex >/dev/null; then
        adduser --system --group --no-create-home --home /nonexistent norvalex >/dev/null
    fi
    if [ -d /run/systemd/system ]; then
        systemctl --system daemon-reload >/dev/null || true
        if systemctl is-enabled --quiet coordservice 2>/dev/null; then
            systemctl restart coordservice || true
        fi
    fi
fi
exit 0
EOF
cat > "$work/norvalex-server/DEBIAN/prerm" <<'EOF'
#!/bin/sh
set -e
if [ "$1" = remove ] && [ -d /run/systemd/system ]; then
    systemctl stop coordservice >/dev/null 2>&1 || true
    systemctl disable coordservice >/dev/null 2>&1 || true
fi
exit 0
EOF
cat > "$work/norvalex-server/DEBIAN/postrm" <<'EOF'
#!/bin/sh
set -e
if [ -d /run/systemd/system ]; then
    systemctl --system daemon-reload >/dev/null || true
fi
exit 0
EOF
chmod 755 "$work/norvalex-server/DEBIAN/postinst" "$work/norvalex-server/DEBIAN/prerm" \
  "$work/norvalex-server/DEBIAN/postrm"
write_control norvalex-server \
  "$(shlib_depends norvalex-server), adduser, openssl, firebird3.0-server, firebird3.0-utils, norvalex-tools (= $version)" \
  "coordination service of the Norvalex Platform" \
" coordservice runs once per installation beside the Firebird server: it hands
 every client the location of the shared database and one clock.
 norvalex-install-server sets up the Firebird server, the database, the
 settings and the systemd unit."
build norvalex-server
