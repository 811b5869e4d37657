#!/usr/bin/env bash
# Sets Drivanta up on Debian 12: installs the packages that are missing, builds, and
# then runs the demo (the live view on the simulated car) or every test.
#
#   tools/setup.sh run        install, build, start the simulated car and watch it live
#   tools/setup.sh test       install, build, run every test
#   tools/setup.sh sanitize   the same tests in a build with AddressSanitizer + UBSan
#   tools/setup.sh tsan       the logic tests (not the screens') in a build with ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev mold
  libsecret-1-dev gnome-keyring dbus libgps-dev libcpp-httplib-dev libsodium-dev libudev-dev ccache
  libmuparser-dev libpqxx-dev postgresql-15
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libxkbcommon-dev fonts-dejavu-core xvfb xauth xdotool x11-utils imagemagick
  qt6-virtualkeyboard-plugin qml6-module-qtquick-virtualkeyboard qml6-module-qtquick qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qt-labs-folderlistmodel
  dpkg-dev desktop-file-utils xdg-utils
  libjs-chart.js chromium chromium-driver
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for package in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build() {  # build FOLDER OPTIMISATION [cmake options]
  local folder=$1 optimisation=$2
  shift 2
  local launcher=()
  if command -v ccache >/dev/null; then
    # Paths relative to the source and no build folder in the hash: a clone in another
    # folder (CI) reuses the objects of earlier builds.
    export CCACHE_BASEDIR=/ CCACHE_NOHASHDIR=1
    # What ccache needs to cache the objects built on precompiled headers too.
    export CCACHE_SLOPPINESS=pch_defines,time_macros
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  # Line tables only (-g1): backtraces and sanitizer reports still name file and line,
  # at a fraction of the compile and link time of full debug information.
  local flags="$optimisation -g1 -DNDEBUG"
  # CI sets DRIVANTA_WERROR=ON: a warning in our own code fails the build there.
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRIVANTA_WERROR="${DRIVANTA_WERROR:-OFF}" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
        "${launcher[@]}" "$@" >/dev/null
  cmake --build "$folder" --parallel "$(nproc)"
}

run_tests() {  # run_tests FOLDER [ctest options]
  local folder=$1
  shift
  # Most tests wait on a simulator, a server or a child program rather than compute
  # (75 s of CPU in 210 s on 2 cores): a few more at once than there are cores.
  ctest --test-dir "$folder" --output-on-failure --parallel "$(( $(nproc) + 4 ))" --timeout 600 "$@"
}

thread_sanitizer_tests() {
  # Qt is not built with ThreadSanitizer, so the screens and their tests stay out.
  build build-tsan -O1 -DDRIVANTA_TSAN=ON -DDRIVANTA_BENCHMARKS=OFF -DDRIVANTA_SCREENS=OFF
  # The kill test measures how fresh the reply journal is at a SIGKILL, which the sanitizer's
  # slowdown of every thread distorts; it runs in the other two builds.
  TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}" run_tests build-tsan -LE '^(ui|e2e)$' -E '^RecordKill\.'
}

demo() {
  local port
  SIM_LOG=$(mktemp)
  DEMO_HOME=$(mktemp -d)
  # A session of its own, so that Ctrl-C ends the scan first and the trap ends the car.
  setsid build/tools/elm327-sim/elm327-sim --port 0 >"$SIM_LOG" 2>/dev/null &
  SIM_PID=$!
  trap 'kill "$SIM_PID" 2>/dev/null || true; rm -rf "$SIM_LOG" "$DEMO_HOME"' EXIT
  for _ in $(seq 50); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$SIM_LOG")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "the simulated adapter did not start" >&2; exit 1; }
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): the live view runs in this terminal instead."
    echo "Simulated car on 127.0.0.1:$port; Ctrl-C ends the scan."
    build/tools/drivanta-cli/drivanta-cli scan --host 127.0.0.1 --port "$port"
    return
  fi
  # The window runs on private settings and data (your own cars and settings stay
  # untouched): the scanner is the simulated car, one demo car, no first-run walk-through.
  export XDG_CONFIG_HOME="$DEMO_HOME/config" XDG_DATA_HOME="$DEMO_HOME/data"
  mkdir -p -m 700 "$XDG_CONFIG_HOME/Drivanta" "$XDG_DATA_HOME"
  printf '{"QuenmarshScanToolIPAddressKey": "127.0.0.1", "QuenmarshScanToolPortNumberKey": %s, "QuenmarshPreviouslyRunKey": true}\n' \
    "$port" >"$XDG_CONFIG_HOME/Drivanta/settings.json"
  build/tools/drivanta-cli/drivanta-cli cars add --name "Demo car" --year 2009 --make Saab --model 9-3 >/dev/null
  echo "Simulated car on 127.0.0.1:$port; tap Quick Scan or the demo car. Closing the window ends the car."
  build/screens/drivanta
}

case "${1:-}" in
  run) install_missing; build build -O2; demo ;;
  test) install_missing; build build -O2; run_tests build ;;
  # The end-to-end test drives the real window once, in the test build; here the same
  # screens run under the sanitizers offscreen.
  # The sanitizers' usual -O1: quicker to build, and reports keep their frames.
  sanitize) install_missing; build build-sanitize -O1 -DDRIVANTA_SANITIZE=ON -DDRIVANTA_BENCHMARKS=OFF
            LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp ${LSAN_OPTIONS:-}" run_tests build-sanitize -LE '^e2e$' ;;
  tsan) install_missing; thread_sanitizer_tests ;;
  *) echo "usage: tools/setup.sh run|test|sanitize|tsan" >&2; exit 2 ;;
esac
