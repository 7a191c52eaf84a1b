#!/usr/bin/env bash
# Builds Korvex in release mode (build-bench/), runs every benchmark and
# prints one table in Markdown, with the machine it ran on.
#
#   bench/run.sh                   # the full run (about five minutes)
#   IDLE_SECONDS=10 CALLGRIND=0 bench/run.sh   # a quicker look
#   BEFORE=7d53751 bench/run.sh    # durable appends beside an older commit's
#
# IDLE_SECONDS   how long the resend timer idles (default 60)
# PACED_SECONDS  how long the delay-1 run goes on (default 10)
# SCAN_ROWS      rows in the scanned table (default 100000)
# CALLGRIND=0    skips the instruction counts (needs valgrind)
# FILL_ROUNDS    durable 2,000-row appends timed, each beside the disk's floors (default 3)
# RECOVERY_RUNS  timed recoveries of each kind, and as many clean runs (default 7)
# BEFORE         a commit whose bwstool appends the same rows, alternated with
#                this tree's in every round (needs git history; built once in
#                BEFORE_DIR, default /tmp/korvex-before, a git worktree kept
#                for the next run: `git worktree remove` it when done)
# Flush counts and recovery times need strace; without it those lines are left out.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
idle_seconds=${IDLE_SECONDS:-60}
paced_seconds=${PACED_SECONDS:-10}
scan_rows=${SCAN_ROWS:-100000}
callgrind=${CALLGRIND:-1}
fill_rounds=${FILL_ROUNDS:-3}
recovery_runs=${RECOVERY_RUNS:-7}
before=${BEFORE:-}
before_dir=${BEFORE_DIR:-/tmp/korvex-before}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvex_bench bwstool korvex >/dev/null
bin="$build/bin"

if [[ -n "$before" ]]; then
    commit=$(git -C "$root" rev-parse --verify "$before^{commit}")
    if [[ ! -e "$before_dir" ]]; then
        git -C "$root" worktree add --detach "$before_dir" "$commit" >/dev/null 2>&1
    elif [[ "$(git -C "$before_dir" rev-parse HEAD 2>/dev/null)" != "$commit" ]]; then
        echo "bench: $before_dir does not hold $before; remove it (git worktree remove) or set BEFORE_DIR" >&2
        exit 1
    fi
    cmake -S "$before_dir" -B "$before_dir/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$before_dir/build-bench" -j"$(nproc)" --target bwstool >/dev/null
    before_bin="$before_dir/build-bench/bin/bwstool"
    before_name=$(git -C "$root" rev-parse --short "$commit")
fi
has_strace=0
command -v strace >/dev/null && has_strace=1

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
# The append goals' event: 12 sections of 13 tables, 13 rounds of 1 board.
"$bin/bwstool" make-event "$work/large12.bws" --sections 12 --tables 13 --rounds 13 --boards 1 >/dev/null

# The disk decides what a durable row costs: measured before and after the
# score run, and beside every timed append, since it drifts on shared machines.
# In place: one page rewritten and flushed, what every Update paid before the
# journal. Append: a 4-page Update's journal record appended and flushed, what
# every Update paid while the journal grew with each record (the file's new
# length goes to the disk with it). Reuse: the same records written over space
# the file already has, what every Update pays now that the journal keeps its
# length (it grows in steps of zeros written once, and a checkpoint writes a
# new header over the old one).
sync_us() { value median_us "$("$bin/korvex_bench" sync "$work/sync.scratch" "${1:-300}")"; }
append_us() { value median_us "$("$bin/korvex_bench" sync "$work/sync.scratch" "${1:-300}" --append)"; }
reuse_us() { value median_us "$("$bin/korvex_bench" sync "$work/sync.scratch" "${1:-300}" --reuse)"; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
rate() { awk -v us="$1" 'BEGIN { printf "%.0f", 1e6 / us }'; }
list() { local IFS=/; echo "$*"; }

note "scores at delay 0 on the large event"
sync_before=$(sync_us)
append_before=$(append_us)
reuse_before=$(reuse_us)
out=$("$bin/korvex_bench" scores "$work/large.bws")
sync_after=$(sync_us)
append_after=$(append_us)
reuse_after=$(reuse_us)
sync=$(awk -v a="$sync_before" -v b="$sync_after" 'BEGIN { print (a + b) / 2 }')
append=$(awk -v a="$append_before" -v b="$append_after" 'BEGIN { print (a + b) / 2 }')
reuse=$(awk -v a="$reuse_before" -v b="$reuse_after" 'BEGIN { print (a + b) / 2 }')
row "Disk: one page written in place and fdatasync, median" "$(fmt 0 "$sync") us (before the score run $(fmt 0 "$sync_before"), after $(fmt 0 "$sync_after"))" \
    "one flush a row, the old protocol's floor: $(rate "$sync") rows/s"
row "Disk: one journal record (4 pages, $(value bytes "$("$bin/korvex_bench" sync "$work/sync.scratch" 1 --append)") bytes) appended and fdatasync, median" \
    "$(fmt 0 "$append") us (before $(fmt 0 "$append_before"), after $(fmt 0 "$append_after"))" \
    "what the journal paid while each record grew it: $(rate "$append") rows/s"
row "Disk: the same record written over space the file already has and fdatasync, median" \
    "$(fmt 0 "$reuse") us (before $(fmt 0 "$reuse_before"), after $(fmt 0 "$reuse_after"))" \
    "the journal's floor, now that it keeps its length: $(rate "$reuse") rows/s"
row "Scores, delay 0, 30 sections x 15 tables x 13 rounds x 2 boards ($(value rows "$out") rows), one journal flush each row" \
    "$(fmt 0 "$(value rows_per_s "$out")") rows/s, $(fmt 2 "$(value writes_per_row "$out")") write calls/row (the pages, the journal record and its applied mark), $(fmt 0 "$(value cpu_us_per_row "$out")") us CPU/row ($(fmt 0 "$(value system_us_per_row "$out")") of it in the kernel)" \
    "floor: 4 pages (data page, table definition, a leaf of each of 2 indexes), plus a map page now and then, and 2 journal writes"

# fresh FILE [EVENT]: a fresh copy of the demo event (or of EVENT), flushed,
# so that no run's flushes carry another's pages (nor the copy's).
fresh() { rm -f "$work/$1" "$work/$1.korvex-journal"; cp "$work/${2:-demo.bws}" "$work/$1"; sync "$work/$1"; }
# fill BWSTOOL FILE N [ARGS]: the tool's `rows per second` and `page writes per row`.
fill() { "$1" fill "$work/$2" ReceivedData "${@:3}" | sed -E 's/.*: ([0-9]+) rows per second, ([0-9.]+) page writes per row/\1 \2/'; }

note "durable appends, $fill_rounds rounds${before:+, alternated with $before}"
new_rates=(); old_rates=(); ratios=(); floors=(); journal_floors=(); reuse_floors=(); floor_ratios=()
for ((r = 1; r <= fill_rounds; r++)); do
    floors+=("$(fmt 0 "$(sync_us 100)")")
    journal_floors+=("$(fmt 0 "$(append_us 100)")")
    reuse_floors+=("$(fmt 0 "$(reuse_us 100)")")
    # Old and new take turns going first, so that a drift within a round
    # falls on each alike.
    if [[ -n "$before" ]] && ((r % 2 == 1)); then fresh fill-old.bws; old=$(fill "$before_bin" fill-old.bws 2000); fi
    fresh fill.bws
    new=$(fill "$bin/bwstool" fill.bws 2000)
    if [[ -n "$before" ]] && ((r % 2 == 0)); then fresh fill-old.bws; old=$(fill "$before_bin" fill-old.bws 2000); fi
    new_rates+=("${new% *}")
    # Against one 4 KiB write and flush a row, measured just before.
    floor_ratios+=("$(awk -v n="${new% *}" -v us="${floors[-1]}" 'BEGIN { printf "%.2f", n * us / 1e6 }')")
    writes=${new#* }
    if [[ -n "$before" ]]; then
        old_rates+=("${old% *}")
        ratios+=("$(awk -v n="${new% *}" -v o="${old% *}" 'BEGIN { printf "%.2f", n / o }')")
    fi
done
row "Append 2,000 rows to ReceivedData (bwstool fill), one journal flush each row, median of $fill_rounds" \
    "$(median "${new_rates[@]}") rows/s ($(list "${new_rates[@]}")), $writes page writes/row" \
    "disk floors just before each run: in place $(list "${floors[@]}") us, journal record $(list "${journal_floors[@]}") us, reused space $(list "${reuse_floors[@]}") us"
row "Same, beside the one-flush floor (one 4 KiB page written in place and flushed a row, just before each run)" \
    "$(median "${floor_ratios[@]}") of the floor's rows/s, median ($(list "${floor_ratios[@]}") round by round)" "aim: at least 0.80"
if [[ -n "$before" ]]; then
    row "Same, old protocol ($before_name: the database file fdatasync each row), alternated with the above" \
        "$(median "${old_rates[@]}") rows/s ($(list "${old_rates[@]}"))" \
        "journal / old, round by round: $(list "${ratios[@]}"), median $(median "${ratios[@]}") (aim: at least 0.80)"
fi
# Without flushes what is left is the processor's share, the journal's
# record and checksums included.
nosync_rates=(); nosync_old=()
for ((r = 1; r <= fill_rounds; r++)); do
    if [[ -n "$before" ]] && ((r % 2 == 1)); then fresh fill-old.bws; nosync_old+=("$(fill "$before_bin" fill-old.bws 2000 --no-sync)"); fi
    fresh fill.bws
    out=$(fill "$bin/bwstool" fill.bws 2000 --no-sync)
    nosync_rates+=("${out% *}")
    if [[ -n "$before" ]] && ((r % 2 == 0)); then fresh fill-old.bws; nosync_old+=("$(fill "$before_bin" fill-old.bws 2000 --no-sync)"); fi
done
row "Same, --no-sync (no fsync; not what Korvex does), median of $fill_rounds" "$(median "${nosync_rates[@]}") rows/s ($(list "${nosync_rates[@]}")), ${out#* } page writes/row" \
    "${before:+old protocol ($before_name), alternated: $(median "${nosync_old[@]% *}") rows/s ($(list "${nosync_old[@]% *}"))}"

note "fill --no-sync, 20,000 rows on the 12-section event"
fresh fill12.bws large12.bws
out=$(fill "$bin/bwstool" fill12.bws 20000 --no-sync)
row "Append 20,000 rows to ReceivedData of a 12-section event (13 tables, 13 rounds, 1 board), --no-sync" \
    "${out% *} rows/s, ${out#* } page writes/row" "aim: at least 60,000 rows/s on this machine"

if ((has_strace)); then
    note "flushes per Update"
    # flushes BWSTOOL: fsync and fdatasync calls of a 2,000-row fill, per row.
    flushes() {
        fresh flushes.bws
        strace -f -qq -c -o "$work/strace.out" -e trace=fsync,fdatasync "$1" fill "$work/flushes.bws" ReceivedData 2000 >/dev/null
        awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { printf "%.3f (%d flushes)", n / 2000, n }' "$work/strace.out"
    }
    row "Flushes per Update (strace -c, fsync and fdatasync of a 2,000-row fill)" "$(flushes "$bin/bwstool")" \
        "${before:+old protocol ($before_name): $(flushes "$before_bin"); }expected 1 + 1/64 (checkpoints) + 2/2000 (the last checkpoint, the folder once the journal is made)"

    note "system calls per Update"
    # calls FILL_ROWS: every system call of a durable fill on the 12-section
    # event, as strace -c lists them (the program's start and end included).
    calls() {
        fresh calls.bws large12.bws
        strace -f -qq -c -o "$work/strace-calls.out" "$bin/bwstool" fill "$work/calls.bws" ReceivedData "$1" >/dev/null
        awk '$NF != "total" && $4 ~ /^[0-9]+$/ { print $NF, $4 }' "$work/strace-calls.out"
    }
    # The difference between 2,001 rows and 1 is what 2,000 Updates cost,
    # leaving out the start, the first look at the journal and the end.
    one=$(calls 1)
    many=$(calls 2001)
    per_kind=$(awk -v one="$one" 'BEGIN { n = split(one, l, "\n"); for (i = 1; i <= n; i++) { split(l[i], f, " "); base[f[1]] = f[2] } }
        { d = $2 - base[$1]; if (d > 0) printf "%s %.2f\n", $1, d / 2000 }' <<<"$many" | sort -k2,2 -nr)
    per_update="$(awk '{ t += $2 } END { printf "%.2f", t }' <<<"$per_kind") ($(awk '$2 >= 0.01 { printf "%s%s %s", sep, $1, $2; sep = ", " }' <<<"$per_kind"))"
    row "System calls per Update (strace -c, durable fill on the 12-section event, 2,001 rows less 1)" "$per_update" \
        "the lock taken and let go, the journal record written and flushed, the pages written, the applied mark"

    note "recovery, $recovery_runs runs of each kind"
    rows_of() { "$bin/bwstool" export "$work/$1" ReceivedData | tail -n +2 | wc -l; }
    # elapsed FILE: microseconds for `bwstool fill FILE ReceivedData 1`, the first writer after.
    elapsed() {
        local t0
        t0=$(date +%s%N)
        "$bin/bwstool" fill "$work/$1" ReceivedData 1 >/dev/null 2>"$work/$1.notice"
        echo $((($(date +%s%N) - t0) / 1000))
    }
    # Killed after its record is in the journal and flushed, with the fourth
    # write: the record's, and some but not all of its pages in the file.
    interrupted() {
        fresh "$1"
        (strace -f -o /dev/null -e inject=pwrite64:signal=SIGKILL:when=4 "$bin/bwstool" fill "$work/$1" ReceivedData 1 >/dev/null || true) 2>/dev/null
    }
    # 63 rows whose records are all applied, killed as the last checkpoint
    # begins (the 64th flush), then its journal made to look older than the
    # machine's last start. With `lost`, the file goes back to its state at
    # the last checkpoint, as a power cut may leave it.
    restarted() {
        fresh "$1"
        (strace -f -o /dev/null -e inject=fdatasync:signal=SIGKILL:when=64 "$bin/bwstool" fill "$work/$1" ReceivedData 63 >/dev/null || true) 2>/dev/null
        "$bin/korvex_bench" restart-journal "$work/$1.korvex-journal"
        if [[ "${2:-}" == lost ]]; then cp "$work/demo.bws" "$work/$1"; fi
    }
    base=$(rows_of demo.bws)
    declare -A took=()
    for ((r = 1; r <= recovery_runs; r++)); do
        interrupted rec-torn.bws
        restarted rec-applied.bws
        restarted rec-lost.bws lost
        fresh rec-clean.bws
        [[ -s "$work/rec-torn.bws.korvex-journal" && -s "$work/rec-applied.bws.korvex-journal" ]] || {
            echo "bench: the killed fill left no journal; strace could not inject the kill" >&2
            exit 1
        }
        sync "$work"/rec-*
        # The clean run goes first in odd runs and last in even ones.
        if ((r % 2 == 1)); then took[clean]+=" $(elapsed rec-clean.bws)"; fi
        took[torn]+=" $(elapsed rec-torn.bws)"
        took[applied]+=" $(elapsed rec-applied.bws)"
        took[lost]+=" $(elapsed rec-lost.bws)"
        if ((r % 2 == 0)); then took[clean]+=" $(elapsed rec-clean.bws)"; fi
        for f in torn:2 applied:64 lost:64; do
            n=$(rows_of "rec-${f%:*}.bws")
            [[ $n == $((base + ${f#*:})) ]] || { echo "bench: recovery of rec-${f%:*}.bws left $n rows, not $((base + ${f#*:}))" >&2; exit 1; }
        done
    done
    # pages FILE: the pages the last recovery of FILE wrote, from its notice.
    pages() { sed -nE 's/.*\(([0-9]+) pages? written\).*/\1/p' "$work/$1.notice"; }
    # ms MICROSECONDS...: the median in milliseconds.
    ms() { fmt 1 "$(awk -v us="$(median "$@")" 'BEGIN { print us / 1000 }')"; }
    # extra KIND: the median of the run-by-run differences to the clean run.
    extra() {
        local -a kind clean diffs=()
        read -ra kind <<<"${took[$1]}"
        read -ra clean <<<"${took[clean]}"
        for i in "${!kind[@]}"; do diffs+=("$((kind[i] - clean[i]))"); done
        ms "${diffs[@]}"
    }
    # shellcheck disable=SC2086
    clean_ms=$(ms ${took[clean]})
    # shellcheck disable=SC2086
    row "Recovering an interrupted Update: bwstool fill FILE ReceivedData 1 after a fill killed between its journal flush and its last page, median of $recovery_runs" \
        "+$(extra torn) ms over the same command on a clean file, $(pages rec-torn.bws) pages rewritten ($(ms ${took[torn]}) ms against $clean_ms ms)" \
        "the record is read and its pages put back, then the file flushed before the journal is emptied"
    # shellcheck disable=SC2086
    row "Same, the journal holding 63 applied records after a simulated restart" \
        "+$(extra applied) ms with their pages in the file ($(ms ${took[applied]}) ms); +$(extra lost) ms with the file as at its last checkpoint, $(pages rec-lost.bws) pages rewritten ($(ms ${took[lost]}) ms)" \
        "after a restart every record is checked against the file, applied or not"
fi

note "round-update poll"
cp "$work/demo.bws" "$work/poll.bws"
out=$("$bin/korvex_bench" poll "$work/poll.bws" 2000)
row "Round-update poll, no request waiting (open, read, clear the 0, close; one journal flush), 2,000 polls" \
    "median $(fmt 0 "$(value median_us "$out")") us, p99 $(fmt 0 "$(value p99_us "$out")") us, $(fmt 1 "$(value writes_per_poll "$out")") write calls" "the page, the journal record and its applied mark"
out=$("$bin/korvex_bench" poll "$work/poll.bws" 200 --requests)
row "Round-update poll answering a request (open, read, clear, close; one journal flush), 200 polls" \
    "median $(fmt 0 "$(value median_us "$out")") us, p99 $(fmt 0 "$(value p99_us "$out")") us, $(fmt 1 "$(value writes_per_poll "$out")") write calls" "the page, the journal record and its applied mark"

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
    row "Instructions (callgrind): scores at delay 0 on the demo event" "$(( ir / n )) per row" "$ir in all, $n rows; aim: at most 60,000"
    note "callgrind: bwstool fill --no-sync, 2,000 rows on the 12-section event"
    fresh cg-fill.bws large12.bws
    valgrind --tool=callgrind --callgrind-out-file="$work/cg-fill.out" "$bin/bwstool" fill "$work/cg-fill.bws" ReceivedData 2000 --no-sync >/dev/null 2>&1
    ir=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/cg-fill.out")
    row "Instructions (callgrind): bwstool fill --no-sync, 2,000 rows into ReceivedData of the 12-section event" \
        "$(( ir / 2000 )) per row" "$ir in all, the whole command (start and end included); aim: at most 60,000"
    note "callgrind: poll"
    ir=$(instructions "$bin/korvex_bench" poll "$work/poll.bws" 200)
    row "Instructions (callgrind): round-update poll, no request waiting" "$(( ir / 200 )) per poll" "$ir in all; aim: at most 40,000"
    ir=$(instructions "$bin/korvex_bench" poll "$work/poll.bws" 200 --requests)
    row "Instructions (callgrind): round-update poll answering a request (cleared: one Update)" "$(( ir / 200 )) per poll" "$ir in all; the request is posted between polls, uncounted"
fi

echo
echo "Taken $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores of $(sed -nE 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
     "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) memory, $(uname -sr)," \
     "storage under $(df -T "$work" | awk 'NR == 2 { print $2 }')."
echo
echo "| benchmark | figure | note |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"
