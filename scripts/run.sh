#!/bin/sh
# scripts/run.sh: installs what is missing, builds target/varnel and runs it; on the demo
# projects (made when missing) until a project folder has been set up.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B target -G Ninja -DCMAKE_BUILD_TYPE="${VARNEL_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
# The program and what it links only; the tests, benchmarks and picture tools are make test's.
cmake --build target --target varnel

if [ ! -d demo/fixtures ] && [ -f varnel/demo/demo_data.py ]; then
  python3 varnel/demo/demo_data.py --fixtures
fi

# A folder is set up once the checkout's settings name a discovery root other than the start
# root ".." that a first plain run writes back.
if python3 - <<'PY'
import json, sys
try:
    with open(".varnel/settings.json", encoding="utf-8") as f:
        roots = json.load(f).get("discovery_roots") or []
    paths = [str(r.get("path", "")).strip() for r in roots]
    paths = [p for p in paths if p]
    sys.exit(0 if paths and paths != [".."] else 1)
except Exception:
    sys.exit(1)
PY
then
  exec ./target/varnel "$@"
else
  exec ./target/varnel --demo "$@"
fi
