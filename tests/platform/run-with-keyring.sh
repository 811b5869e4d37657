#!/bin/sh
# Runs a test program against a real Secret Service: a private session bus and an
# unlocked gnome-keyring in a throwaway home. Exits 77 (skipped) when the tools are missing.
set -u

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed; Secret Service test skipped"
    exit 77
  fi
done

home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/run" && chmod 700 "$home/run"

# Nothing of the caller's session may leak in: the daemon would otherwise unlock
# (and the test write to) the caller's own keyring.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" DRIVANTA_THROWAWAY_KEYRING=1 \
  dbus-run-session -- sh -c '
    printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    # The daemon forks before it owns its bus name; wait (at most 5 s) so the test
    # does not start a second, locked one through bus activation.
    tries=50
    while [ $tries -gt 0 ] && ! dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean true"; do
      sleep 0.1
      tries=$((tries - 1))
    done
    exec "$@"' sh "$@"
