#!/bin/sh
# scripts/test.sh: installs what is missing, builds everything into target/ and runs every test
# under a private Xvfb server, ending with CTest's summary.
#   VARNEL_BUILD_TYPE  CMake build type (default RelWithDebInfo; CI uses Debug)
#   VARNEL_SANITIZE    ON for AddressSanitizer and UndefinedBehaviorSanitizer (CI)
#   VARNEL_JOBS        parallel build and test jobs (default: the processor count)
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh

build_type=${VARNEL_BUILD_TYPE:-RelWithDebInfo}
sanitize=${VARNEL_SANITIZE:-OFF}
jobs=${VARNEL_JOBS:-$(nproc)}

cmake -S . -B target -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DVARNEL_SANITIZE="$sanitize" >/dev/null
cmake --build target -j "$jobs"

# A 24-bit screen on a display number the server picks itself; stopped whatever happens.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$displayfile" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$displayfile"' EXIT INT TERM
tries=0
while [ ! -s "$displayfile" ] && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
if [ ! -s "$displayfile" ]; then echo "test: Xvfb did not start" >&2; exit 1; fi
DISPLAY=":$(head -n1 "$displayfile")"
export DISPLAY

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

ctest --test-dir target --output-on-failure -j "$jobs"
