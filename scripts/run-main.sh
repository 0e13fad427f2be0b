#!/usr/bin/env bash
# The main job: a full export to the labour office from a fresh demo database on the embedded
# engine. Installs what is needed, builds Brelunt and the demo-database tool, prepares the program
# folder run/ (the executable, Brelunt.ini, Brelunt.psw, the database, the data folder), runs Brelunt
# and shows what it wrote. Safe to run again: run/ is made anew every time.
#
# Settings from the environment: BRELUNT_BUILD_DIR (default build/), BRELUNT_RUN_DIR (default run/),
# BRELUNT_DEMO_RECIPIENTS (default 40), BRELUNT_DEMO_SEED (default 1), BRELUNT_RUN_TIMEOUT (seconds,
# default 300).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

build="${BRELUNT_BUILD_DIR:-$root/build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target Brelunt brelunt-demodb -j "$(nproc)"

run="${BRELUNT_RUN_DIR:-$root/run}"
recipients="${BRELUNT_DEMO_RECIPIENTS:-40}"
seed="${BRELUNT_DEMO_SEED:-1}"
timeout_s="${BRELUNT_RUN_TIMEOUT:-300}"

# The program finds Brelunt.ini and Brelunt.psw beside its own path, which Qt takes from
# /proc/self/exe with symbolic links resolved: so the executable is copied, not linked.
rm -rf "$run"
mkdir -p "$run/dane" "$run/Eksport"
run=$(cd "$run" && pwd)
cp "$build/app/Brelunt" "$run/Brelunt"

# The embedded engine keeps its lock files in /tmp/firebird, which only root may share with a
# running server; anyone else gets a lock folder of their own.
if [ "$(id -u)" -ne 0 ]; then
  export FIREBIRD_LOCK="$run/.firebird-lock"
  mkdir -p "$FIREBIRD_LOCK"
fi

echo "== demo database"
"$build/db/brelunt-demodb" "$run/demo.fdb" "$recipients" --seed "$seed"

cat >"$run/Brelunt.ini" <<EOF
[Baza]
Tervol=$run/demo.fdb

[Plik]
ZasilanieCalosciowe=Tak
paror_c=$run/Eksport/paror_c.xml
paror_p=$run/Eksport/paror_p.xml
MaksymalnaLiczbaObiektow=25

[Katalog]
Dane=$run/dane/
EOF
# The embedded engine checks no password; any will do.
"$build/db/brelunt-demodb" --password-file "$run/Brelunt.psw" demo-password

echo "== Brelunt"
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$run/.runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
fi
# Every path is configured, so the only windows are the self-closing progress windows. A message
# box would wait for a click that never comes without a display: the time limit ends such a run.
status=0
(cd "$run" && timeout --kill-after=10 "$timeout_s" ./Brelunt) || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "Brelunt did not end within $timeout_s s: a message box is probably waiting." >&2
  echo "Run $run/Brelunt with a display to see it." >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "Brelunt ended with exit code $status" >&2
  exit 1
fi

echo "== files written"
mapfile -t data_files < <(find "$run/dane" -maxdepth 1 -type f -name '*.xml' | sort)
param_file="$run/Eksport/paror_c.xml"
find "$run/dane" "$run/Eksport" -type f -printf '%10s  %p\n' | sort -k2
if [ "${#data_files[@]}" -eq 0 ] || [ ! -s "$param_file" ]; then
  echo "Brelunt wrote no data file or no parameter file." >&2
  exit 1
fi

echo "== head of ${data_files[0]}"
head -n 60 "${data_files[0]}"
echo "== $param_file"
cat "$param_file"

echo "== xmllint"
xmllint --noout "${data_files[@]}" "$param_file"
echo "well-formed: ${#data_files[@]} data file(s) and the parameter file"

echo "== export position stored in PARAMETR"
printf 'SELECT PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK FROM PARAMETR;\n' |
  isql-fb -b -q -user SYSDBA -password demo-password "$run/demo.fdb"
