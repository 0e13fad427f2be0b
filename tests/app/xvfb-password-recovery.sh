#!/usr/bin/env bash
# The real program under Xvfb, as a clerk meets it: the stored password is wrong, the program says
# so, the clerk types the password into the dialog and confirms, the program stores it; the next
# start opens the database with it. Then the same with a password in Polish letters and "€" for a
# database on the embedded engine. Every step waits for its window by title, never for a time.
# Usage: xvfb-password-recovery.sh PATH-TO-Brelunt SCHEMA.sql
set -euo pipefail

brelunt="$1"
schema="$2"
if [ -z "${BRELUNT_TEST_SERVER:-}" ] || [ -z "${BRELUNT_TEST_FB_PASSWORD:-}" ]; then
  echo "the test server is not configured"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brelunt-xvfb-XXXXXX")
chmod 755 "$work"
# Qt's runtime folder, which it would otherwise make in the temporary folder and leave there.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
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

# A database with the exchange disabled: a successful start then ends with the "not enabled"
# warning. Arguments: the name to create, what follows USER 'SYSDBA' in CREATE DATABASE.
create_database() {
  {
    echo "CREATE DATABASE '$1' USER 'SYSDBA' $2 DEFAULT CHARACTER SET WIN1250;"
    cat "$schema"
    echo "INSERT INTO PARAMETR (PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK) VALUES (0, 0, 0, 0);"
    echo "COMMIT;"
  } | isql-fb -q -b -ch WIN1250 >"$work/isql.log" 2>&1 || { cat "$work/isql.log"; fail "cannot create $1"; }
}

# Made through the server.
db="$work/db/tervol.fdb"
mkdir "$work/db"
chown firebird:firebird "$work/db"
create_database "$BRELUNT_TEST_SERVER:$db" "PASSWORD '$BRELUNT_TEST_FB_PASSWORD'"

cp "$brelunt" "$work/Brelunt"
printf '[Baza]\nTervol=%s:%s\n' "$BRELUNT_TEST_SERVER" "$db" >"$work/Brelunt.ini"
echo "not an encrypted password" >"$work/Brelunt.psw"

# Xvfb picks a free display and tells it through the pipe.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r -t 30 display <&3 || fail "Xvfb did not start"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM

# The literal data of a password file, in hex.
stored_octets() {
  GNUPGHOME="$work/gnupg" gpg --batch --quiet --ignore-mdc-error --passphrase wodospad --decrypt "$1" \
    2>"$work/gpg.log" | od -An -tx1 | tr -d ' \n'
}
mkdir -m 700 "$work/gnupg"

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

# A start that fails to connect: the clerk confirms the message, types the password given into the
# dialog and confirms it, then the message that it was saved. Arguments: the start's name, the password.
recovering_start() {
  "$work/Brelunt" >"$work/$1.log" 2>&1 &
  app_pid=$!
  local wrong dialog saved
  wrong=$(wait_window "Hasło dostępu")
  press "$wrong" key Return
  dialog=$(wait_window "Użytkownik i hasło")
  press "$dialog" type --delay 150 "$2"
  press "$dialog" key Return
  saved=$(wait_window "Hasło dostępu" "$wrong")
  press "$saved" key Return
  wait_exit || fail "exit code $? from the $1 start"
  app_pid=""
}

# A start that connects: it ends with the "not enabled" warning. Argument: the start's name.
connecting_start() {
  "$work/Brelunt" >"$work/$1.log" 2>&1 &
  app_pid=$!
  local warning
  warning=$(wait_window "Dane do PUP")
  press "$warning" key Return
  wait_exit || fail "exit code $? from the $1 start"
  app_pid=""
}

before=$(cat "$work/Brelunt.psw")
recovering_start first "$BRELUNT_TEST_FB_PASSWORD"
after=$(cat "$work/Brelunt.psw")
[ "$before" != "$after" ] || fail "the password file was not replaced"
case "$after" in -----BEGIN\ PGP\ MESSAGE-----*) ;; *) fail "the new password file is not an armoured message" ;; esac
connecting_start second

# A password in Polish letters and "€" (all of them in code page 1250, in which the password file
# keeps it), for a database on the embedded engine in a folder with Polish letters. The engine
# checks no password, but the connection must hand it over whole: the database is not there at the
# first start, so that the recovery asks. The client library reads a database name with Polish
# letters in the locale's character set: the desktop's UTF-8 locale, as a clerk's.
export LC_ALL=C.UTF-8
polish_password='Zażółć€'
embedded="$work/Zażółć/tervol.fdb"
mkdir "$work/Zażółć"
printf '[Baza]\nTervol=%s\n' "$embedded" >"$work/Brelunt.ini"
# xdotool types a letter that its keyboard map lacks by binding it to a spare key for the moment of
# the key press; on a busy machine the program may read the keyboard map after it was put back and
# miss the letter (measured with every core busy: one run in six at a 20 ms delay, one in thirty at
# 150 ms). What the program received shows in the file; the whole start is repeated when a letter
# did not arrive.
for attempt in 1 2 3; do
  recovering_start "third-$attempt" "$polish_password"
  octets=$(stored_octets "$work/Brelunt.psw") || { cat "$work/gpg.log"; fail "cannot decrypt the password file"; }
  [ "$octets" = "5a61bff3b3e680" ] && break
  echo "typing attempt $attempt: the password file holds $octets"
done
[ "$octets" = "5a61bff3b3e680" ] || fail "the password file holds $octets, not \"$polish_password\" in code page 1250"
create_database "$embedded" ""
connecting_start fourth

# In the C locale too, with the database at a name in ASCII.
mkdir "$work/ascii"
cp "$embedded" "$work/ascii/tervol.fdb"
printf '[Baza]\nTervol=%s\n' "$work/ascii/tervol.fdb" >"$work/Brelunt.ini"
LC_ALL=C connecting_start fifth
echo "PASS: the passwords typed under Xvfb were stored and opened the databases at the next start"
