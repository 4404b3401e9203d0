#!/bin/sh
# tests/markdown/fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]: builds the Markdown parser's fuzz target
# with clang into WORK_DIR and runs it for SECONDS (default 60) from the seed corpus. Fails on
# any finding, and fails loudly when clang or its fuzzer runtime is missing.
set -eu
src=$1
work=$2
seconds=${3:-60}

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ is missing; scripts/setup.sh installs clang and libclang-rt-14-dev" >&2
  exit 1
fi

mkdir -p "$work/corpus" "$work/artifacts"
if ! cmake -S "$src/tests/markdown/fuzz" -B "$work/build" -G Ninja \
     -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=None >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  echo "fuzz: configuring the fuzz target failed" >&2
  exit 1
fi
if ! cmake --build "$work/build" >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "fuzz: building the fuzz target failed (is libclang-rt-14-dev installed?)" >&2
  exit 1
fi

# New inputs go to the first corpus folder, so the seeds in the checkout stay as they are.
exec "$work/build/markdown_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  -dict="$src/tests/markdown/fuzz/markdown.dict" "$work/corpus" "$src/tests/fixtures/markdown-seeds"
