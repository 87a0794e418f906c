#!/usr/bin/env bash
# Starts or stops the database servers that the live connection tests and the
# connection benchmark use: PostgreSQL, MariaDB and Firebird, each on a free
# loopback port, with throw-away data in a scratch folder.
#
#   scripts/test-servers.sh start STATE_DIR   starts all three, writes STATE_DIR/servers.env
#   scripts/test-servers.sh stop STATE_DIR    stops what the state names, removes the data
#
# servers.env holds shell assignments (KEY=value) that the tests read:
#   PG_PORT PG_USER PG_DATABASE
#   MYSQL_PORT MYSQL_USER MYSQL_PASSWORD MYSQL_DATABASE
#   FB_PORT FB_USER FB_PASSWORD FB_DATABASE (a file path on the server)
# A server that does not start makes `start` fail (exit 1) after stopping the
# others. Several builds may run this at the same time: every run has its own
# ports and folders.
set -uo pipefail

cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop STATE_DIR" >&2; exit 2; }

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
FB_LIB=$(ls -d /usr/lib/*-linux-gnu/firebird/3.0 2>/dev/null | head -1)
as_root() { [ "$(id -u)" -eq 0 ]; }

# A loopback port that nothing listens on now (a start that still loses the
# race picks another one).
free_port() {
  local used port
  used=$(awk 'NR > 1 && $4 == "0A" { split($2, a, ":"); print strtonum("0x" a[2]) }' /proc/net/tcp /proc/net/tcp6 2>/dev/null)
  while :; do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    grep -qx "$port" <<<"$used" || { echo "$port"; return; }
  done
}

wait_for_port() {   # port seconds
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# ---- PostgreSQL ------------------------------------------------------------------
start_pg() {
  local d=$1/pg run=()
  mkdir -p "$d"
  if as_root; then chown postgres:postgres "$d"; run=(runuser -u postgres --); fi
  "${run[@]}" "$PG_BIN/initdb" -D "$d/data" -U postgres --auth=trust -E UTF8 --no-locale -N >"$d/init.log" 2>&1 || return 1
  local try port
  for try in 1 2 3 4 5; do
    port=$(free_port)
    if "${run[@]}" "$PG_BIN/pg_ctl" -D "$d/data" -l "$d/server.log" -w -t 30 \
         -o "-c listen_addresses=127.0.0.1 -p $port -k $d -c fsync=off -c full_page_writes=off" start >>"$d/init.log" 2>&1; then
      "${run[@]}" "$PG_BIN/psql" -q -h 127.0.0.1 -p "$port" -U postgres -c "create database testdb" >>"$d/init.log" 2>&1 || return 1
      printf 'PG_PORT=%s\nPG_USER=postgres\nPG_DATABASE=testdb\n' "$port" >"$1/pg.env"
      return 0
    fi
  done
  return 1
}

stop_pg() {
  local d=$1/pg run=()
  [ -f "$d/data/postmaster.pid" ] || return 0
  as_root && run=(runuser -u postgres --)
  "${run[@]}" "$PG_BIN/pg_ctl" -D "$d/data" -m immediate -w -t 30 stop >/dev/null 2>&1
}

# ---- MariaDB ---------------------------------------------------------------------
start_mysql() {
  local d=$1/mysql user=()
  mkdir -p "$d"
  as_root && user=(--user=root)
  mariadb-install-db --no-defaults --datadir="$d/data" "${user[@]}" --auth-root-authentication-method=normal \
    --skip-test-db >"$d/init.log" 2>&1 || return 1
  local try port i
  for try in 1 2 3 4 5; do
    port=$(free_port)
    mariadbd --no-defaults --datadir="$d/data" "${user[@]}" --bind-address=127.0.0.1 --port="$port" \
      --socket="$d/sock" --pid-file="$d/pid" --log-error="$d/err.log" --skip-name-resolve \
      --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=0 --skip-log-bin \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci >/dev/null 2>&1 &
    echo $! >"$d/server.pid"
    for ((i = 0; i < 300; i++)); do
      kill -0 "$(cat "$d/server.pid")" 2>/dev/null || break
      mariadb-admin --no-defaults -uroot --socket="$d/sock" ping >/dev/null 2>&1 && break
      sleep 0.1
    done
    if mariadb-admin --no-defaults -uroot --socket="$d/sock" ping >/dev/null 2>&1; then
      mariadb --no-defaults -uroot --socket="$d/sock" -e "CREATE DATABASE testdb; \
        CREATE USER 'testdb'@'127.0.0.1' IDENTIFIED BY 'testdb'; GRANT ALL ON *.* TO 'testdb'@'127.0.0.1';" \
        >>"$d/init.log" 2>&1 || return 1
      printf 'MYSQL_PORT=%s\nMYSQL_USER=testdb\nMYSQL_PASSWORD=testdb\nMYSQL_DATABASE=testdb\n' "$port" >"$1/mysql.env"
      return 0
    fi
    stop_mysql "$1"
  done
  return 1
}

stop_mysql() {
  local d=$1/mysql pid i
  [ -f "$d/server.pid" ] || return 0
  pid=$(cat "$d/server.pid")
  kill -TERM "$pid" 2>/dev/null
  for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  rm -f "$d/server.pid"
}

# ---- Firebird --------------------------------------------------------------------
start_fb() {
  local d=$1/fb f
  mkdir -p "$d/root" "$d/lock" "$d/tmp" "$d/data"
  for f in firebird.msg intl plugins UDF lib; do ln -sfn "$FB_LIB/$f" "$d/root/$f"; done
  cp /etc/firebird/3.0/plugins.conf /etc/firebird/3.0/fbintl.conf "$d/root/"
  # The template of the security database is readable by root (and the
  # firebird user) only.
  cp /var/lib/firebird/3.0/system/security3.fdb "$d/security3.fdb" \
    || { echo "Firebird: cannot copy its security database (run as root)" >"$d/init.log"; return 1; }
  : >"$d/root/databases.conf"
  export FIREBIRD="$d/root" FIREBIRD_LOCK="$d/lock" FIREBIRD_TMP="$d/tmp"
  local try port i
  for try in 1 2 3 4 5; do
    port=$(free_port)
    printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s/security3.fdb\nUdfAccess = None\nWireCrypt = Enabled\n' \
      "$port" "$d" >"$d/root/firebird.conf"
    if [ "$try" -eq 1 ]; then
      echo "create or alter user SYSDBA password 'masterkey' using plugin Srp; commit;" \
        | isql-fb -q -user SYSDBA "$d/security3.fdb" >"$d/init.log" 2>&1 || return 1
    fi
    /usr/sbin/firebird >"$d/server.log" 2>&1 &
    echo $! >"$d/server.pid"
    if wait_for_port "$port" 10; then
      echo "create database '127.0.0.1/$port:$d/data/testdb.fdb' user 'SYSDBA' password 'masterkey' default character set NONE; commit;" \
        | isql-fb -q >>"$d/init.log" 2>&1 || return 1
      printf 'FB_PORT=%s\nFB_USER=SYSDBA\nFB_PASSWORD=masterkey\nFB_DATABASE=%s\n' "$port" "$d/data/testdb.fdb" >"$1/fb.env"
      return 0
    fi
    stop_fb "$1"
  done
  return 1
}

stop_fb() {
  local d=$1/fb pid i
  [ -f "$d/server.pid" ] || return 0
  pid=$(cat "$d/server.pid")
  # The data is thrown away: a second of grace, then the server is ended.
  kill -TERM "$pid" 2>/dev/null
  for ((i = 0; i < 10; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -f "$d/server.pid"
}

# ---- the commands ----------------------------------------------------------------
stop_all() {
  local scratch
  [ -f "$state/scratch" ] || return 0
  scratch=$(cat "$state/scratch")
  stop_fb "$scratch" & stop_mysql "$scratch" & stop_pg "$scratch" & wait
  rm -rf "$scratch"
  rm -f "$state/scratch" "$state/servers.env"
}

case $cmd in
  start)
    mkdir -p "$state"
    stop_all
    scratch=$(mktemp -d /tmp/lm-servers-XXXXXX)
    chmod 755 "$scratch"
    echo "$scratch" >"$state/scratch"
    start_pg "$scratch" & pg=$!
    start_mysql "$scratch" & my=$!
    start_fb "$scratch" & fb=$!
    ok=1
    wait $pg || { echo "PostgreSQL did not start:" >&2; cat "$scratch"/pg/*.log >&2; ok=0; }
    wait $my || { echo "MariaDB did not start:" >&2; cat "$scratch"/mysql/*.log >&2; ok=0; }
    wait $fb || { echo "Firebird did not start:" >&2; cat "$scratch"/fb/*.log >&2; ok=0; }
    if [ $ok -eq 0 ]; then stop_all; exit 1; fi
    cat "$scratch/pg.env" "$scratch/mysql.env" "$scratch/fb.env" >"$state/servers.env"
    cat "$state/servers.env"
    ;;
  stop) stop_all ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
