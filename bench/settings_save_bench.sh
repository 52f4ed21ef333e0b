#!/usr/bin/env bash
# settings_save_bench.sh <program>: the program with a 50 MB settings file (a
# million keys of another program's section, which it keeps), started on the
# offscreen platform and ended by SIGTERM after 4 s. Prints how long the end
# takes (the settings save) and the peak memory of the whole run.
set -euo pipefail
program=$(realpath "$1")
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
cp "$program" "$sandbox/Kamvist"
mkdir "$sandbox/dat"
{
  printf '[Judge]\nstrstsl=1\n[Foreign]\n'
  awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "k%07d=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", i }'
} >"$sandbox/Kamvist.ini"
echo "settings file: $(stat -c %s "$sandbox/Kamvist.ini") bytes"
cd "$sandbox"
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "peak memory: %M KiB" -o "$sandbox/time.log" ./Kamvist 2>/dev/null &
sleep 4
pid=$(pgrep -f "^./Kamvist$" -n)
start=$(date +%s%N)
kill -TERM "$pid"
wait
echo "SIGTERM to exit: $(( ($(date +%s%N) - start) / 1000000 )) ms"
cat "$sandbox/time.log"
