#!/usr/bin/env bash
# Prints, in one run, the performance figures of the build, the database and
# the core event path against their floors:
#   - the whole profile build against libyaml reading the same YAML,
#   - the build's peak memory against the size of the profile JSON,
#   - ms per MB of YAML at 1k, 10k and 50k proxies,
#   - the whole core event path against the raw socket,
#   - database insert and list against plain sqlite3.
# Usage: scripts/perf-figures.sh [BUILD_DIR]   (default: build)
# BEFORE_DIR=folder also runs database_bench and transport_bench found there
# (e.g. built from an earlier commit, with dravikCore beside them), so before
# and after are measured under the same load.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
BIN="$BUILD_DIR/bin"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

for b in profile_build_bench database_bench transport_bench; do
  [ -x "$BIN/$b" ] || { echo "missing $BIN/$b: build it first (cmake -S . -B $BUILD_DIR -DDRAVIK_BUILD_BENCH=ON && cmake --build $BUILD_DIR --target $b)" >&2; exit 1; }
done

echo "== profile build"
"$BIN/profile_build_bench" --benchmark_filter='BM_(BuildPeakMemory|WholeBuild|LibyamlRead|BuildScaling)' \
  --benchmark_out="$OUT/profile.json" --benchmark_out_format=json > "$OUT/profile.txt"
grep -E "golden digest" "$OUT/profile.txt" || true
python3 - "$OUT/profile.json" <<'EOF'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"}
def ms(name):
    for key, b in runs.items():
        if key.startswith(name):
            unit = {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
            return b["real_time"] * unit, b
    raise SystemExit("no result for " + name)
build, whole = ms("BM_WholeBuild")
libyaml, _ = ms("BM_LibyamlRead")
print(f"  whole build {build:.0f} ms, libyaml read of the same YAML {libyaml:.0f} ms: build/libyaml = {build / libyaml:.2f}x (aim: no slower)")
print(f"  page faults per build: {whole['page_faults']:.0f} (memory given back after each build, taken again by the next)")
_, peak = ms("BM_BuildPeakMemory")
print(f"  peak memory of the build {peak['peak_added_MB']:.1f} MB for {peak['json_MB']:.1f} MB of JSON = {peak['peak_per_json']:.2f}x (aim: under 4x)")
per = []
for n in (1000, 10000, 50000):
    _, b = ms(f"BM_BuildScaling/{n}")
    per.append(b["ms_per_MB"])
    print(f"  {n:>6} proxies: {b['ms_per_MB']:.1f} ms per MB of YAML ({b['yaml_MB']:.1f} MB)")
print(f"  spread of ms per MB: largest/smallest = {max(per) / min(per):.2f} (aim: within 1.20)")
EOF

run_pair() {
  local name=$1 pattern=$2
  if [ -n "${BEFORE_DIR:-}" ] && [ -x "$BEFORE_DIR/$name" ]; then
    echo "-- before ($BEFORE_DIR)"
    "$BEFORE_DIR/$name" 2>/dev/null | grep -E "$pattern" || true
    echo "-- after"
  fi
  "$BIN/$name" 2>/dev/null | grep -E "$pattern" || true
}

echo "== database"
run_pair database_bench "against|x \(|_median"
echo "== core event path"
run_pair transport_bench "against|x \(|_median"
