#!/usr/bin/env bash
# The real program under Xvfb, as a clerk meets it: the stored password is wrong, the program says
# so, the clerk types the password into the dialog and confirms, the program stores it; the next
# start opens the database with it. Every step waits for its window by title, never for a time.
# Usage: xvfb-password-recovery.sh PATH-TO-Brelunt SCHEMA.sql
set -euo pipefail

brelunt="$1"
schema="$2"
if [ -z "${BRELUNT_TEST_SERVER:-}" ] || [ -z "${BRELUNT_TEST_FB_PASSWORD:-}" ]; then
  echo "the test server is not configured"
  exit 77
fi

work=$(mktemp -d /tmp/brelunt-xvfb-XXXXXX)
chmod 755 "$work"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A database made through the server, with the exchange disabled: a successful start then ends
# with the "not enabled" warning.
db="$work/db/tervol.fdb"
mkdir "$work/db"
chown firebird:firebird "$work/db"
{
  echo "CREATE DATABASE '$BRELUNT_TEST_SERVER:$db' USER 'SYSDBA' PASSWORD '$BRELUNT_TEST_FB_PASSWORD' DEFAULT CHARACTER SET WIN1250;"
  cat "$schema"
  echo "INSERT INTO PARAMETR (PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK) VALUES (0, 0, 0, 0);"
  echo "COMMIT;"
} | isql-fb -q -b -ch WIN1250 >"$work/isql.log" 2>&1 || { cat "$work/isql.log"; fail "cannot create the database"; }

cp "$brelunt" "$work/Brelunt"
printf '[Baza]\nTervol=%s:%s\n' "$BRELUNT_TEST_SERVER" "$db" >"$work/Brelunt.ini"
echo "not an encrypted password" >"$work/Brelunt.psw"

# Xvfb picks a free display and tells it through the pipe.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r -t 30 display <&3 || fail "Xvfb did not start"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM

# Waits until a visible window with exactly this title exists that is not one of the ids given,
# and prints its id.
wait_window() {
  local title="$1"
  shift
  for _ in $(seq 1 600); do
    for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true); do
      local known=0
      for old in "$@"; do [ "$id" = "$old" ] && known=1; done
      [ $known -eq 0 ] && { echo "$id"; return 0; }
    done
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for \"$title\""
    sleep 0.1
  done
  fail "no window \"$title\" within 60 s"
}

press() {
  local id="$1"
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool "$@"
}

wait_exit() {
  for _ in $(seq 1 600); do
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; return $?; }
    sleep 0.1
  done
  fail "the program did not end"
}

before=$(cat "$work/Brelunt.psw")
"$work/Brelunt" >"$work/first.log" 2>&1 &
app_pid=$!

wrong=$(wait_window "Hasło dostępu")
press "$wrong" key Return
dialog=$(wait_window "Użytkownik i hasło")
press "$dialog" type --delay 20 "$BRELUNT_TEST_FB_PASSWORD"
press "$dialog" key Return
saved=$(wait_window "Hasło dostępu" "$wrong")
press "$saved" key Return
wait_exit || fail "exit code $? from the first start"
app_pid=""

after=$(cat "$work/Brelunt.psw")
[ "$before" != "$after" ] || fail "the password file was not replaced"
case "$after" in -----BEGIN\ PGP\ MESSAGE-----*) ;; *) fail "the new password file is not an armoured message" ;; esac

"$work/Brelunt" >"$work/second.log" 2>&1 &
app_pid=$!
warning=$(wait_window "Dane do PUP")
press "$warning" key Return
wait_exit || fail "exit code $? from the second start"
app_pid=""
echo "PASS: the password typed under Xvfb was stored and opened the database at the next start"
