#!/usr/bin/env bash
# Writes src/app/startup-order.txt: the executable's functions a start runs,
# in the order the link lays them out (those of a signed-out start first,
# then those a signed-in start with 10,000 proxies adds, each group sorted),
# then the compiled QML files the two starts read (their data, in the same
# order) and the read-only tables a start reads wherever they lie (every
# class's meta-object tables, the QML plugins' metadata, the resource
# trees). The link puts them side by side, so the start touches a few
# megabytes of start-up code and data instead of a little of every page of
# the program.
#
#   scripts/startup-order.sh [BUILD_DIR]    (default build; needs valgrind)
#
# Each start runs under callgrind (offscreen, in a temporary folder, with
# every outside address at a closed local port or at panel-sim) until it has
# idled a while after its first frame. Run it again after large changes to
# what a start does; a function missing from the list only lies elsewhere,
# and the previous list's functions the runs did not see are kept after theirs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
BIN="$BUILD_DIR/bin"
for b in Dravik panel-sim panel-sign-in; do
  [ -x "$BIN/$b" ] || { echo "missing $BIN/$b: build first (scripts/build.sh)" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "needs valgrind (apt-get install valgrind)" >&2; exit 1; }
export DRAVIK_DEMO_CHECKIN=0
export DRAVIK_HOST_TOOLS_DIR=${DRAVIK_HOST_TOOLS_DIR:-$PWD/$BUILD_DIR/host-standins}
OUT=$(mktemp -d)
. scripts/demo-service.sh
trap 'demo_service_stop; rm -rf "$OUT"' EXIT

# One start under callgrind until SECONDS after its first frame.
profile_start() {
  local name=$1 seconds=$2
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --demangle=no --dump-instr=no \
    --callgrind-out-file="$OUT/$name.callgrind" "$BIN/Dravik" > "$OUT/$name.log" 2>&1 &
  local pid=$!
  for _ in $(seq 1 600); do grep -q "first frame" "$OUT/$name.log" 2>/dev/null && break; sleep 0.5; done
  sleep "$seconds"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$OUT/$name.callgrind" ] || { echo "no profile of the $name start:" >&2; tail -20 "$OUT/$name.log" >&2; exit 1; }
}

# The QML files a start reads, from the log of the QML imports of a second
# start of the same folder, without callgrind, for SECONDS.
qml_files_of_start() {
  local name=$1 seconds=$2
  QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.qml.import.debug=true" timeout "$seconds" "$BIN/Dravik" \
    > "$OUT/$name.qml.log" 2>&1 || true
}

# Signed out: a fresh folder, the shipped settings with every outside
# address at a closed local port.
use_run_dir "$OUT/signed-out"
python3 - resources/secrets.json "$OUT/secrets.json" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
text = re.sub(r'https?://[^/" ]+', "http://127.0.0.1:9", text)
text = re.sub(r'"[a-z0-9.-]+\.example"', '"127.0.0.1"', text)
open(sys.argv[2], "w").write(text)
PY
DRAVIK_SECRETS_FILE="$OUT/secrets.json" profile_start signed-out 20
use_run_dir "$OUT/signed-out-qml"
DRAVIK_SECRETS_FILE="$OUT/secrets.json" qml_files_of_start signed-out 10

# Signed in with the large profile, from a copy of the prepared folder.
large_signed_in_start "$OUT/large"
cp -r "$OUT/large/signed-in" "$OUT/signed-in"
use_run_dir_keep "$OUT/signed-in"
profile_start signed-in 60
cp -r "$OUT/large/signed-in" "$OUT/signed-in-qml"
use_run_dir_keep "$OUT/signed-in-qml"
qml_files_of_start signed-in 15

nm "$BIN/Dravik" > "$OUT/symbols.txt"
python3 - "$OUT/signed-out.callgrind" "$OUT/signed-in.callgrind" src/app/startup-order.txt \
  "$OUT/signed-out.qml.log" "$OUT/signed-in.qml.log" "$OUT/symbols.txt" <<'PY'
import re, sys

def executed(path):
    """Names (mangled) of the executable's functions callgrind saw run."""
    objects, names, out = {}, {}, set()
    current = None
    def ref(table, text):
        m = re.match(r"\((\d+)\)(?: (.*))?$", text)
        if not m:
            return text
        if m.group(2):
            table[m.group(1)] = m.group(2)
        return table.get(m.group(1))
    for line in open(path, errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("ob="):
            current = ref(objects, line[3:])
        elif line.startswith("cob="):
            ref(objects, line[4:])
        elif line.startswith("cfn="):
            ref(names, line[4:])
        elif line.startswith("fn="):
            name = ref(names, line[3:])
            if current and current.endswith("/Dravik") and name:
                name = re.sub(r"'\d+$", "", name)  # callgrind's recursion mark
                if not name.startswith(("(", "0x")):
                    out.add(name)
    return out

def qml_data(path):
    """The data symbols of the compiled QML files a start's import log names
    (qrc:/qt/qml/Dravik/Login/LoginForm.qml: QmlCacheGeneratedCode::
    _qt_qml_Dravik_Login_LoginForm_qml::qmlData)."""
    out = set()
    for url in re.findall(r"qrc:/qt/qml/([A-Za-z0-9_/.]+\.qml)", open(path, errors="replace").read()):
        ident = "_qt_qml_" + re.sub(r"[^A-Za-z0-9]", "_", url)
        out.add(f"_ZN21QmlCacheGeneratedCode{len(ident)}{ident}7qmlDataE")
    return out

def meta_tables(path):
    """The read-only tables a start reads wherever they lie, among the
    executable's symbols (nm's listing): moc's meta-object tables
    (qt_meta_data_*, qt_meta_stringdata_*) and meta-type names, the QML
    modules' plugin metadata (every static plugin's is read at an import)
    and the modules' resource trees and data (each look-up walks every
    module's tree). Each lies beside its module's compiled QML files
    otherwise, and the page the start touches maps its neighbours too."""
    out = set()
    for line in open(path, errors="replace"):
        parts = line.split()
        if len(parts) == 3 and parts[1] in ("r", "R", "u") and re.search(
                r"qt_meta_(string)?data_|^_ZN9QtPrivate16QMetaTypeForType.*4nameE$|"
                r"qt_plugin_query_metadata_.*E2md$|^_ZL1[68]qt_resource_(struct|name|data)$", parts[2]):
            out.add(parts[2])
    return out

# The program's entry, which callgrind names apart from the program.
signed_out = executed(sys.argv[1]) | {"_start"}
signed_in = executed(sys.argv[2]) - signed_out
qml_out = qml_data(sys.argv[4])
qml_in = qml_data(sys.argv[5]) - qml_out
meta = meta_tables(sys.argv[6])
# A start's branches follow its timing (a delay test ending before or after
# the profile's end, a retry): functions the previous list had that this
# run did not see, and that the program still has, stay after the run's own.
code = set()
for line in open(sys.argv[6], errors="replace"):
    parts = line.split()
    if len(parts) == 3 and parts[1] in ("t", "T", "w", "W"):
        code.add(parts[2])
try:
    previous = {line.strip() for line in open(sys.argv[3])}
except FileNotFoundError:
    previous = set()
kept = (previous & code) - signed_out - signed_in
with open(sys.argv[3], "w") as f:
    f.write("\n".join(sorted(signed_out) + sorted(signed_in) + sorted(kept) + sorted(qml_out) + sorted(qml_in) +
                      sorted(meta)) + "\n")
print(f"{sys.argv[3]}: {len(signed_out)} functions of the signed-out start, {len(signed_in)} more signed in, "
      f"{len(kept)} kept from the previous list; {len(qml_out)} QML files of the signed-out start, "
      f"{len(qml_in)} more signed in; {len(meta)} tables read wherever they lie")
PY
