#!/usr/bin/env bash
# Windows target in CI: installs the MinGW-w64 cross compilers and wine when a
# fresh machine lacks them, builds TalvaneDLL.dll, the simulated GPIB-32.dll and
# the test programs for 32-bit Windows, and runs the whole suite under wine
# through CTest. Wine runs headless in a fresh prefix inside the build folder,
# with its server started first and stopped at exit.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
build=build/ci-win32

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

# wine32 is an i386 package.
if ! dpkg --print-architecture | grep -qx i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo_cmd dpkg --add-architecture i386
  added_architecture=1
fi
need=()
for pkg in g++-mingw-w64-i686 mingw-w64 wine wine32 googletest; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ] || [ -n "${added_architecture:-}" ]; then
  $sudo_cmd apt-get update -qq
fi
if [ ${#need[@]} -gt 0 ]; then
  for i in "${!need[@]}"; do [ "${need[$i]}" = wine32 ] && need[$i]=wine32:i386; done
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
fi

echo "== Windows (MinGW-w64 i686) build"
# The serial test under wine puts the plain build's talvane serve --pty
# behind a COM port.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DTALVANE_NATIVE_TALVANE="$PWD/build/ci/bin/talvane"
cmake --build "$build" -j "$jobs"

echo "== Windows tests under wine"
# Headless and reproducible: a fresh 32-bit prefix, no display, no debug
# channels, no Mono or Gecko installers.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine has German_Germany.1252 built in: the decimal-comma tests must find it.
export TALVANE_REQUIRE_LOCALE=1
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# A persistent server and a finished prefix before CTest starts anything, so
# that no test waits on wine's first-start services; their streams go to
# /dev/null, or CTest would wait for them to close.
wineserver -p </dev/null >/dev/null 2>&1
timeout 300 wineboot -i </dev/null >/dev/null 2>&1

# Wine itself has been seen to crash (SIGSEGV in its own teardown) once a test
# program had passed and was exiting; a test that fails that way gets one more
# run. A test that really fails fails both runs. The tests that passed only on
# their second run are listed at the end, so that a retry never goes unseen.
timeout 1200 ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" \
  --repeat until-pass:2 2>&1 | tee "$build/ctest.log"
# A failed run shows as "Test  #12: name ....***Failed" (or ***Exception, ***Timeout).
retried=$(sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) \.*\*\*\*.*$/\1/p' "$build/ctest.log" | sort -u)
if [ -n "$retried" ]; then
  echo "== Windows tests that passed only on their second run:"
  printf '  %s\n' $retried
else
  echo "== no Windows test needed a second run"
fi
