#!/usr/bin/env bash
# Builds Korvex in release mode (build-bench/), runs every benchmark and
# prints one table in Markdown, with the machine it ran on.
#
#   bench/run.sh                   # the full run (about five minutes)
#   IDLE_SECONDS=10 CALLGRIND=0 bench/run.sh   # a quicker look
#
# IDLE_SECONDS   how long the resend timer idles (default 60)
# PACED_SECONDS  how long the delay-1 run goes on (default 10)
# SCAN_ROWS      rows in the scanned table (default 100000)
# CALLGRIND=0    skips the instruction counts (needs valgrind)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
idle_seconds=${IDLE_SECONDS:-60}
paced_seconds=${PACED_SECONDS:-10}
scan_rows=${SCAN_ROWS:-100000}
callgrind=${CALLGRIND:-1}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvex_bench bwstool korvex >/dev/null
bin="$build/bin"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"  # the window's settings stay out of the user's
note() { echo "bench: $*" >&2; }
# value KEY LINE: the number after KEY in a line of `key value` pairs.
value() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) { print $(i + 1); exit } }' <<<"$2"; }
fmt() { LC_ALL=C printf "%.${1}f" "$2"; }
rows=()
row() { rows+=("| $1 | $2 | $3 |"); }

# 11,700 rows: 30 sections (A to Z, then AA to AD) of 15 tables, 13 rounds of 2 boards.
"$bin/bwstool" make-event "$work/large.bws" --sections 30 --tables 15 --rounds 13 --boards 2 >/dev/null
"$bin/bwstool" make-event "$work/demo.bws" >/dev/null

# The disk decides what a durable row costs: measured before and after the
# score run, since it drifts on shared machines.
sync_us() { value median_us "$("$bin/korvex_bench" sync "$work/sync.scratch" 300)"; }

note "scores at delay 0 on the large event"
sync_before=$(sync_us)
out=$("$bin/korvex_bench" scores "$work/large.bws")
sync_after=$(sync_us)
sync=$(awk -v a="$sync_before" -v b="$sync_after" 'BEGIN { print (a + b) / 2 }')
row "Disk: one page written and fdatasync, median" "$(fmt 0 "$sync") us (before the score run $(fmt 0 "$sync_before"), after $(fmt 0 "$sync_after"))" \
    "floor of a durable row: $(fmt 0 "$(awk -v s="$sync" 'BEGIN { print 1e6 / s }')") rows/s"
row "Scores, delay 0, 30 sections x 15 tables x 13 rounds x 2 boards ($(value rows "$out") rows), fsync each row" \
    "$(fmt 0 "$(value rows_per_s "$out")") rows/s, $(fmt 2 "$(value writes_per_row "$out")") page writes/row, $(fmt 0 "$(value cpu_us_per_row "$out")") us CPU/row ($(fmt 0 "$(value system_us_per_row "$out")") of it in the kernel)" \
    "floor: 4 writes (data page, table definition, a leaf of each of 2 indexes), plus a map page now and then"

note "append through the engine, with and without fsync"
cp "$work/demo.bws" "$work/fill.bws"
out=$("$bin/bwstool" fill "$work/fill.bws" ReceivedData 2000)
row "Append 2,000 rows to ReceivedData (bwstool fill), fsync each row" \
    "$(sed -E 's/.*: ([0-9]+) rows per second, ([0-9.]+) page writes per row/\1 rows\/s, \2 page writes\/row/' <<<"$out")" ""
out=$("$bin/bwstool" fill "$work/fill.bws" ReceivedData 2000 --no-sync)
row "Same, --no-sync (no fsync; not what Korvex does)" \
    "$(sed -E 's/.*: ([0-9]+) rows per second, ([0-9.]+) page writes per row/\1 rows\/s, \2 page writes\/row/' <<<"$out")" ""

note "round-update poll"
cp "$work/demo.bws" "$work/poll.bws"
out=$("$bin/korvex_bench" poll "$work/poll.bws" 2000)
row "Round-update poll (open, read, clear, close; fsync), 2,000 polls" \
    "median $(fmt 0 "$(value median_us "$out")") us, p99 $(fmt 0 "$(value p99_us "$out")") us, $(fmt 1 "$(value writes_per_poll "$out")") page writes" ""

note "resend timer idling for $idle_seconds s"
out=$("$bin/korvex_bench" idle "$work/poll.bws" "$idle_seconds")
row "Resend timer idling, poll every 500 ms for $idle_seconds s" \
    "$(fmt 3 "$(awk -v s="$(value cpu_share "$out")" 'BEGIN { print s * 100 }')")% of one core" "aim: well under 1%"

note "paced run at delay 1 for $paced_seconds s"
# Processor time from the kernel's per-thread account (nanoseconds), leaving
# out the first second (start-up and the first table).
cpu_ns() { local t=0 ns; for f in /proc/"$1"/task/*/schedstat; do read -r ns _ <"$f" && t=$((t + ns)); done; echo "$t"; }
cp "$work/demo.bws" "$work/paced.bws"
"$bin/bwstool" play "$work/paced.bws" --delay 1 --no-numbers >/dev/null 2>&1 &
pid=$!
sleep 1
a=$(cpu_ns "$pid")
sleep "$paced_seconds"
b=$(cpu_ns "$pid")
kill -INT "$pid"
wait "$pid" || true
row "Paced run, delay 1 (bwstool play, 3 boards a table), $paced_seconds s" \
    "$(awk -v a="$a" -v b="$b" -v s="$paced_seconds" 'BEGIN { printf "%.3f", (b - a) / (s * 1e9) * 100 }')% of one core" "aim: close to 0"

note "start-up to the window shown and loaded"
starts=()
peaks=()
whole=()
for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    out=$(QT_QPA_PLATFORM=offscreen KORVEX_AUTO_ANSWER=1 KORVEX_EXIT_AFTER_LOAD=1 \
          /usr/bin/time -f "PEAK %M" "$bin/korvex" "/f:\"$work/demo.bws\"" /s /r 2>&1 >/dev/null)
    whole+=("$(( ($(date +%s%N) - t0) / 1000000 ))")
    starts+=("$(sed -nE 's/.*loaded after ([0-9.]+) ms.*/\1/p' <<<"$out")")
    peaks+=("$(sed -nE 's/^PEAK ([0-9]+)/\1/p' <<<"$out")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
row "Start-up on the demo event (2 sections x 7 tables), offscreen, median of 5" \
    "$(fmt 0 "$(median "${starts[@]}")") ms from main() to the window shown and loaded; $(median "${whole[@]}") ms launch to exit; peak RSS $(( $(median "${peaks[@]}") / 1024 )) MiB" ""

note "window idle for $paced_seconds s"
cp "$work/demo.bws" "$work/window.bws"
(exec env QT_QPA_PLATFORM=offscreen KORVEX_AUTO_ANSWER=1 "$bin/korvex" "/f:\"$work/window.bws\"" /s /r >/dev/null 2>&1) &
pid=$!
sleep 1
a=$(cpu_ns "$pid")
sleep "$paced_seconds"
b=$(cpu_ns "$pid")
kill "$pid"
wait "$pid" || true
row "Window open and idle before a run (offscreen), $paced_seconds s" \
    "$(awk -v a="$a" -v b="$b" -v s="$paced_seconds" 'BEGIN { printf "%.3f", (b - a) / (s * 1e9) * 100 }')% of one core" "the caret of the delay box blinks"

note "full scan of a $scan_rows-row table"
cp "$work/demo.bws" "$work/scan.bws"
"$bin/bwstool" fill "$work/scan.bws" ReceivedData "$scan_rows" --no-sync >/dev/null
out=$("$bin/korvex_bench" scan "$work/scan.bws" ReceivedData)
row "Full scan, every field of $(value rows "$out") rows" "$(fmt 0 "$(value rows_per_s "$out")") rows/s" ""

if [[ "$callgrind" == 1 ]] && command -v valgrind >/dev/null; then
    # Instructions of the measured loop only (the program toggles collection).
    instructions() {
        local file="$work/callgrind.out"
        valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$file" "$@" >/dev/null 2>&1
        awk '/^(summary|totals):/ { print $2; exit }' "$file"
    }
    note "callgrind: scan"
    ir=$(instructions "$bin/korvex_bench" scan "$work/scan.bws" ReceivedData)
    row "Instructions (callgrind): scan" "$(( ir / (scan_rows + 0) )) per row" "$ir in all"
    note "callgrind: append (scores at delay 0, demo event)"
    cp "$work/demo.bws" "$work/cg-scores.bws"
    ir=$(instructions "$bin/korvex_bench" scores "$work/cg-scores.bws")
    n=$("$bin/bwstool" export "$work/cg-scores.bws" ReceivedData | tail -n +2 | wc -l)
    row "Instructions (callgrind): scores at delay 0 on the demo event" "$(( ir / n )) per row" "$ir in all, $n rows"
    note "callgrind: poll"
    ir=$(instructions "$bin/korvex_bench" poll "$work/poll.bws" 200)
    row "Instructions (callgrind): round-update poll" "$(( ir / 200 )) per poll" "$ir in all"
fi

echo
echo "Taken $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores of $(sed -nE 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
     "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) memory, $(uname -sr)," \
     "storage under $(df -T "$work" | awk 'NR == 2 { print $2 }')."
echo
echo "| benchmark | figure | note |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"
