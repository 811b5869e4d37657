#!/bin/sh
# Installs the build into a throwaway prefix and checks the layout, that the
# installed program finds its resources there, the desktop entry, and the .deb
# with its dependencies. Usage: install-test.sh BUILD-FOLDER
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
prefix="$work/usr"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/drivanta bin/drivanta-cli bin/elm327-sim share/applications/drivanta.desktop \
            share/icons/hicolor/scalable/apps/drivanta.svg share/icons/hicolor/48x48/apps/drivanta.png \
            share/man/man1/drivanta-cli.1 share/drivanta/QuenmarshTroubleCodeDB.db \
            share/drivanta/translations/drivanta_en.qm share/drivanta/images/AppBackground@2x.png \
            share/drivanta/profiles/can11-500k.json sbin/drivanta-server share/man/man8/drivanta-server.8 \
            lib/systemd/system/drivanta-server.service share/drivanta-server/server.conf; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ ! -e "$prefix/share/drivanta/cmake_install.cmake" ] || fail "build files installed with the resources"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/drivanta.desktop" || fail "desktop entry"
fi
for page in man1/drivanta-cli.1 man8/drivanta-server.8; do
  man -l "$prefix/share/man/$page" >/dev/null 2>&1 || [ "$(command -v man)" = "" ] || fail "man page $page"
done

# The installed window starts and paints with the installed resources: no error.
run_installed() {
  env -u DRIVANTA_RESOURCE_DIR HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    QT_QPA_PLATFORM=offscreen DRIVANTA_REPORT_FIRST_FRAME=quit timeout 30 "$prefix/bin/drivanta" \
    >"$work/out" 2>"$work/err" || fail "installed drivanta did not run: $(cat "$work/err")"
  grep -q "first frame" "$work/out" || fail "installed drivanta painted nothing"
}
run_installed
! grep "\[ERROR\]" "$work/err" || fail "installed drivanta reported errors"
# A broken table in the prefix shows that the prefix is where it reads from.
echo broken >"$prefix/share/drivanta/translations/drivanta_en.qm"
run_installed
grep -q "Cannot load the translation table $prefix/share/drivanta/translations" "$work/err" ||
  fail "installed drivanta does not read its resources from its prefix"
# Each installed program once, from the prefix: the command-line tool reads the car
# profiles there too (its simulated GoLink accessory), the simulator serves one.
in_prefix() {
  env -u DRIVANTA_RESOURCE_DIR -u DRIVANTA_TOOLS_DIR HOME="$work/home" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" timeout 60 "$@"
}
in_prefix "$prefix/bin/drivanta-cli" scan --device golink --seconds 1 >"$work/out" 2>"$work/err" ||
  fail "installed drivanta-cli scan --device golink: $(cat "$work/err")"
grep -q "0C" "$work/out" || fail "installed drivanta-cli scan read nothing: $(cat "$work/out")"
in_prefix "$prefix/bin/elm327-sim" --port 0 >"$work/sim" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q "listening on" "$work/sim" && break; sleep 0.1; done
kill "$sim"; wait "$sim" 2>/dev/null || true
grep -q "listening on 127.0.0.1:" "$work/sim" || fail "installed elm327-sim: $(cat "$work/sim")"

# The Debian packages: our files in each, and the runtime packages of the linked libraries.
if command -v dpkg-shlibdeps >/dev/null 2>&1; then
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null) || fail "cpack"
  client=$(ls "$work"/deb/drivanta_*.deb) server=$(ls "$work"/deb/drivanta-server_*.deb) ||
    fail "cpack made $(ls "$work"/deb)"
  dpkg-deb --contents "$client" >"$work/contents"
  for file in ./usr/bin/drivanta ./usr/share/applications/drivanta.desktop ./usr/share/drivanta/images/logo.svg; do
    grep -q " $file\$" "$work/contents" || fail "$file is not in the package"
  done
  ! grep -q "drivanta-server" "$work/contents" || fail "the window's package holds the server"
  depends=$(dpkg-deb --field "$client" Depends)
  for package in libqt6widgets6 libcurl4 libsqlite3-0 libsecret-1-0; do
    echo "$depends" | grep -q "$package" || fail "the package does not depend on $package: $depends"
  done
  dpkg-deb --contents "$server" >"$work/contents"
  for file in ./usr/sbin/drivanta-server ./usr/lib/systemd/system/drivanta-server.service \
              ./usr/share/drivanta-server/server.conf ./usr/share/man/man8/drivanta-server.8; do
    grep -q " $file\$" "$work/contents" || fail "$file is not in the server package"
  done
  ! grep -q "/usr/bin/drivanta\$" "$work/contents" || fail "the server's package holds the window"
  dpkg-deb --ctrl-tarfile "$server" | tar -t | grep -q "postinst" || fail "the server package has no postinst"
  depends=$(dpkg-deb --field "$server" Depends)
  for package in libsodium23 libsqlite3-0 libssl3; do
    echo "$depends" | grep -q "$package" || fail "the server package does not depend on $package: $depends"
  done
fi
echo "installed layout, resources from the prefix, desktop entry and package are right"
