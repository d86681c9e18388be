#!/usr/bin/env bash
# Prints, in one run, the performance figures of the build, the database and
# the core event path against their floors:
#   - the whole profile build against libyaml reading the same YAML,
#   - the build's peak memory against the size of the profile JSON,
#   - ms per MB of YAML at 1k, 10k and 50k proxies,
#   - the whole core event path against the raw socket,
#   - database insert and list against plain sqlite3,
#   - the busy pages' frame times and memory against bare Qt Quick
#     (views_bench, both render loops),
#   - start-up: first frame, memory and idle CPU (startup_bench) against a
#     bare Qt Quick window of the same size and style (bare_window), also for a
#     signed-in user with a 10,000-proxy profile and connected with the
#     window hidden (panel-sim and the stand-in core on this machine).
# Usage: scripts/perf-figures.sh [BUILD_DIR]   (default: build)
# ONLY="views startup" runs only those sections (profile, database, core,
# views, startup). QUICK=1: shorter runs (3 s per view case, three rounds
# of launches, 10 s of connected idling) for a quick look.
# BEFORE_DIR=folder also runs database_bench and transport_bench found there
# (e.g. built from an earlier commit, with dravikCore beside them), so before
# and after are measured under the same load.
set -euo pipefail
cd "$(dirname "$0")/.."
# The demonstration service's daily check-in pops up over the dashboard: off
# here unless a state asks for it.
export DRAVIK_DEMO_CHECKIN=${DRAVIK_DEMO_CHECKIN:-0}
BUILD_DIR=${1:-build}
BIN="$BUILD_DIR/bin"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

ONLY=${ONLY:-profile database core views startup}
section() { case " $ONLY " in *" $1 "*) return 0 ;; esac; return 1; }
needed=()
section profile && needed+=(profile_build_bench)
section database && needed+=(database_bench)
section core && needed+=(transport_bench)
section views && needed+=(views_bench)
section startup && needed+=(startup_bench bare_window Dravik panel-sim panel-sign-in)
for b in "${needed[@]}"; do
  [ -x "$BIN/$b" ] || { echo "missing $BIN/$b: build it first (cmake -S . -B $BUILD_DIR -DDRAVIK_BUILD_BENCH=ON && cmake --build $BUILD_DIR --target $b)" >&2; exit 1; }
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

if section profile; then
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
# The ratio from the build and the floor timed in turn in the same seconds
# (per_libyaml); the floor's own window drifts with the machine.
paired = whole.get("per_libyaml")
if paired is not None:
    print(f"  whole build {build:.0f} ms, libyaml read of the same YAML {whole['libyaml_ms']:.0f} ms in the same seconds ({libyaml:.0f} ms alone): build/libyaml = {paired:.2f}x (aim: no slower)")
else:
    print(f"  whole build {build:.0f} ms, libyaml read of the same YAML {libyaml:.0f} ms: build/libyaml = {build / libyaml:.2f}x (aim: no slower)")
print(f"  page faults per build: {whole['page_faults']:.0f} (pages taken from the system again; a build after one that gave memory back takes them once)")
_, peak = ms("BM_BuildPeakMemory")
print(f"  peak memory of the build {peak['peak_added_MB']:.1f} MB for {peak['json_MB']:.1f} MB of JSON = {peak['peak_per_json']:.2f}x (aim: under 4x)")
# The sizes built in turn in the same seconds (BM_BuildScalingRounds) when
# the bench has them; sizes in windows of their own drift with the machine.
try:
    _, rounds = ms("BM_BuildScalingRounds")
except SystemExit:
    rounds = None
per = []
for n in (1000, 10000, 50000):
    _, b = ms(f"BM_BuildScaling/{n}")
    per.append(rounds[f"ms_per_MB_{n}"] if rounds else b["ms_per_MB"])
    print(f"  {n:>6} proxies: {per[-1]:.1f} ms per MB of YAML ({b['yaml_MB']:.1f} MB)")
print(f"  spread of ms per MB: largest/smallest = {max(per) / min(per):.2f} (aim: within 1.20)")
EOF
fi

run_pair() {
  local name=$1 pattern=$2
  if [ -n "${BEFORE_DIR:-}" ] && [ -x "$BEFORE_DIR/$name" ]; then
    echo "-- before ($BEFORE_DIR)"
    "$BEFORE_DIR/$name" 2>/dev/null | grep -E "$pattern" || true
    echo "-- after"
  fi
  "$BIN/$name" 2>/dev/null | grep -E "$pattern" || true
}

if section database; then
  echo "== database"
  run_pair database_bench "against|x \(|_median"
fi
if section core; then
  echo "== core event path"
  run_pair transport_bench "against|x \(|_median"
fi

if section views; then
  echo "== views under load (offscreen, software renderer; aims: p99 within 1.5x the floor's, memory within 1.5x the floor's plus the page's fixed cost)"
  views_args=()
  [ -n "${QUICK:-}" ] && views_args=(--seconds=3 --frames=300)
  "$BIN/views_bench" "${views_args[@]}" 2>"$OUT/views.err" || { echo "views_bench failed:" >&2; tail -20 "$OUT/views.err" >&2; }
fi

if section startup; then
  echo "== start-up and idle (aims: first frame under 300 ms; hidden idle under 0.2 % CPU; memory after 10 s idle under 80 MiB)"
  . scripts/demo-service.sh
  trap 'demo_service_stop; rm -rf "$OUT"' EXIT
  large_signed_in_start "$OUT"
  secrets=$DRAVIK_SECRETS_FILE
  unset DRAVIK_SECRETS_FILE DRAVIK_SUPPORT_DIR DRAVIK_CACHE_DIR DRAVIK_TEMP_DIR DRAVIK_DOWNLOADS_DIR DRAVIK_HOST_STATE XDG_CONFIG_HOME
  startup_args=()
  [ -n "${QUICK:-}" ] && startup_args=(3 --idle-seconds=10)
  DRAVIK_BENCH_SIGNED_IN_DIR="$OUT/signed-in" DRAVIK_BENCH_SIGNED_IN_SECRETS="$secrets" "$BIN/startup_bench" "${startup_args[@]}"
fi
