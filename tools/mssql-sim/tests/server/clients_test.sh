#!/bin/sh
# FreeTDS's tsql and unixODBC's isql connect to mssql-sim and run a SELECT.
# usage: clients_test.sh <mssql-sim> <seed.sql>   (the seed must create login demo/demo)
set -u
SIM=$1
SEED=$2
WORK=$(mktemp -d)
trap 'kill $PID 2>/dev/null; wait $PID 2>/dev/null; rm -rf "$WORK"' EXIT
"$SIM" --seed "$SEED" >"$WORK/out" 2>"$WORK/err" &
PID=$!
i=0
while ! grep -q listening "$WORK/out" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 $PID 2>/dev/null; then
    echo "mssql-sim did not start:"; cat "$WORK/err"; exit 1
  fi
  sleep 0.1
done
PORT=$(sed -n 's/^mssql-sim listening port=\([0-9]*\) control=.*/\1/p' "$WORK/out")
status=0

# tsql reads its commands from stdin; "go" sends the batch.
printf 'SELECT 42 AS x\ngo\nexit\n' | timeout 20 tsql -H 127.0.0.1 -p "$PORT" -U demo -P demo >"$WORK/tsql" 2>&1
if grep -q '^42$' "$WORK/tsql" && grep -q '(1 row affected)' "$WORK/tsql"; then
  echo "tsql: ok"
else
  echo "tsql: FAILED"; cat "$WORK/tsql"; status=1
fi

# isql: -k takes a connection string; -e uses SQLExecDirect (no prepare, no RPC).
CS="DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=$PORT;DATABASE=KorvitanDemo;UID=demo;PWD=demo;TDS_Version=7.4;Encryption=off;ClientCharset=UTF-8"
echo "SELECT 42 AS x" | timeout 20 isql -v -e -k "$CS" >"$WORK/isql" 2>&1
if grep -q '| 42 *|' "$WORK/isql" && grep -q 'SQLRowCount returns 1' "$WORK/isql"; then
  echo "isql: ok"
else
  echo "isql: FAILED"; cat "$WORK/isql"; status=1
fi
[ $status -eq 0 ] || { echo "mssql-sim stderr:"; cat "$WORK/err"; }
exit $status
