#!/bin/sh
# tests/fuzz.sh SOURCE_DIR PROJECT TARGET WORK_DIR SECONDS [ARGS...]: builds the libFuzzer target
# TARGET of the CMake project SOURCE_DIR/PROJECT with clang into WORK_DIR and runs it for SECONDS
# on WORK_DIR/corpus (where new inputs go, so the seeds in the checkout stay as they are). ARGS
# are more libFuzzer flags and seed folders. Fails on any finding, and fails loudly when clang
# or its fuzzer runtime is missing.
set -eu
src=$1
project=$2
target=$3
work=$4
seconds=$5
shift 5

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ is missing; scripts/setup.sh installs clang and libclang-rt-14-dev" >&2
  exit 1
fi

mkdir -p "$work/corpus" "$work/artifacts"
if ! cmake -S "$src/$project" -B "$work/build" -G Ninja \
     -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=None >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  echo "fuzz: configuring $target failed" >&2
  exit 1
fi
if ! cmake --build "$work/build" >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "fuzz: building $target failed (is libclang-rt-14-dev installed?)" >&2
  exit 1
fi

exec "$work/build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$@"
