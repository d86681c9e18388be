#!/usr/bin/env bash
# Compiles library source files on their own, for the syntax only. The
# ordinary build compiles files in unity batches, where a file can use a name
# that only an earlier file of its batch included; here each file has to bring
# in what it uses.
#
#   scripts/check-includes.sh [--all] [--record] [BUILD_DIR] [FILE.cpp...]
#
# BUILD_DIR (default: build) is a built folder: its generated headers, each
# target's flags and the build's record of included headers are used.
# A file is checked when it, or one of the project's headers its batch
# includes, differs from when it last passed (cmake/includes-checked.txt);
# --all checks every .cpp under src/; FILE.cpp... only those. --record writes the file anew once every
# checked file passes (commit it with the change that made it differ).
set -euo pipefail
cd "$(dirname "$0")/.."
all=0
record=0
BUILD_DIR=build
files=()
for arg in "$@"; do
  case "$arg" in
    --all) all=1 ;;
    --record) record=1 ;;
    -*) echo "usage: $0 [--all] [--record] [BUILD_DIR] [FILE.cpp...]" >&2; exit 2 ;;
    *.cpp) files+=("$PWD/$arg") ;;
    *) BUILD_DIR=$arg ;;
  esac
done
JOBS=${JOBS:-$(nproc)}
[ -f "$BUILD_DIR/compile_commands.json" ] || { echo "no $BUILD_DIR/compile_commands.json: build first" >&2; exit 2; }

python3 - "$BUILD_DIR" "$JOBS" "$all" "$record" "${files[@]}" <<'EOF'
import hashlib, json, os, re, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor
build, jobs, check_all, write_record = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1", sys.argv[4] == "1"
only = {os.path.normpath(f) for f in sys.argv[5:]}
root = os.getcwd()
src = os.path.join(root, "src") + os.sep
record_path = os.path.join(root, "cmake", "includes-checked.txt")

def split(command):
    """Flags of a compile command without its output, input, optimisation and
    debug options, and the output."""
    args = shlex.split(command)
    if "ccache" in os.path.basename(args[0]):
        args = args[1:]
    out, output, skip = [], None, None
    for a in args:
        if skip == "-o":
            output = a
        if skip:
            skip = None
        elif a in ("-o", "-c"):
            skip = a
        elif not (a.startswith("-g") or a.startswith("-O")):
            out.append(a)
    return out, output

# Every library source, with its target's flags and the object it is built in:
# a unity batch names the files it includes.
sources = {}
for e in json.load(open(os.path.join(build, "compile_commands.json"))):
    f = e["file"]
    files = re.findall(r'#include "([^"]+\.cpp)"', open(f).read()) if "/Unity/unity_" in f else [f]
    flags, output = split(e["command"])
    for g in files:
        g = os.path.abspath(os.path.join(e["directory"], g))
        if g.startswith(src):
            sources[g] = (flags, e["directory"], output)

# The project's headers each object included, from the build's own record.
deps, current = {}, None
objects = sorted({o for _, _, o in sources.values()})
listing = subprocess.run(["ninja", "-C", build, "-t", "deps", *objects], capture_output=True, text=True, check=True).stdout
for line in listing.splitlines():
    if not line.startswith(" ") and ":" in line:
        current = line.split(":", 1)[0]
        deps[current] = []
    elif line.strip() and current:
        p = os.path.normpath(os.path.join(build, line.strip()))
        p = os.path.abspath(p)
        if p.startswith(src) and p.endswith(".h"):
            deps[current].append(p)

digests = {}
def digest(path):
    if path not in digests:
        try:
            digests[path] = hashlib.sha256(open(path, "rb").read()).hexdigest()
        except OSError:
            digests[path] = "gone"
    return digests[path]

def key(f):
    h = hashlib.sha256(digest(f).encode())
    for header in sorted(set(deps.get(sources[f][2], []))):
        h.update((os.path.relpath(header, root) + digest(header)).encode())
    return h.hexdigest()[:20]

keys = {os.path.relpath(f, root): key(f) for f in sources}
passed = {}
if os.path.exists(record_path):
    for line in open(record_path):
        if line.strip() and not line.startswith("#"):
            name, k = line.split()
            passed[name] = k
if only:
    todo = sorted(f for f in sources if f in only)
    write_record = False
else:
    todo = sorted(f for f in sources if check_all or passed.get(os.path.relpath(f, root)) != keys[os.path.relpath(f, root)])

def check(f):
    flags, cwd, _ = sources[f]
    r = subprocess.run(flags + ["-fsyntax-only", f], cwd=cwd, capture_output=True, text=True)
    return f, r.returncode, r.stderr

failed = []
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for f, rc, err in pool.map(check, todo):
        if rc != 0:
            failed.append(f)
            sys.stderr.write(err)
rest = "not asked for" if only else "unchanged since they last passed"
print(f"{len(todo) - len(failed)}/{len(todo)} source files checked compile on their own ({len(sources) - len(todo)} {rest})")
for f in failed:
    print("  fails alone:", os.path.relpath(f, root))
if failed:
    sys.exit(1)
if write_record:
    with open(record_path, "w") as out:
        out.write("# Written by scripts/check-includes.sh --record: each library source and a digest of it\n"
                  "# and of the project's headers its build includes, as they were when it last compiled on its own.\n")
        for name in sorted(keys):
            out.write(f"{name} {keys[name]}\n")
    print(f"recorded {len(keys)} files in {os.path.relpath(record_path, root)}")
EOF
