#!/usr/bin/env bash
# Starts or stops the Firebird server that the tests reach on 127.0.0.1.
#   firebird-test-server.sh start   sets the test SYSDBA password, starts the server, waits until it answers
#   firebird-test-server.sh stop    stops the server that "start" started
# The test password comes from BRELUNT_TEST_FB_PASSWORD; it is a test setting only.
set -euo pipefail

password="${BRELUNT_TEST_FB_PASSWORD:?BRELUNT_TEST_FB_PASSWORD must be set}"
state_dir="${BRELUNT_TEST_STATE_DIR:-/tmp/brelunt-test-server}"
pid_file="$state_dir/firebird.pid"
security_db=/var/lib/firebird/3.0/system/security3.fdb
as_firebird=(setpriv --reuid=firebird --regid=firebird --init-groups)

answers() {
  fbsvcmgr localhost:service_mgr -user SYSDBA -password "$password" -info_server_version >/dev/null 2>&1
}

start() {
  mkdir -p "$state_dir"
  if answers; then
    echo "firebird: a server with the test password already answers; using it"
    return 0
  fi
  if pgrep -x firebird >/dev/null; then
    echo "firebird: another server runs and does not take the test password; stop it first" >&2
    exit 1
  fi
  # The password is set with the embedded engine while no server runs.
  printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "${password//\'/\'\'}" |
    "${as_firebird[@]}" isql-fb -b -q -user SYSDBA "$security_db" >/dev/null
  "${as_firebird[@]}" /usr/sbin/firebird >"$state_dir/firebird.log" 2>&1 &
  echo $! >"$pid_file"
  for _ in $(seq 1 300); do
    if answers; then
      echo "firebird: server $(cat "$pid_file") answers on 127.0.0.1"
      return 0
    fi
    sleep 0.1
  done
  echo "firebird: the server did not answer within 30 s" >&2
  cat "$state_dir/firebird.log" >&2 || true
  exit 1
}

stop() {
  [ -f "$pid_file" ] || return 0
  pid=$(cat "$pid_file")
  rm -f "$pid_file"
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || { echo "firebird: server $pid stopped"; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  echo "firebird: server $pid killed"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
