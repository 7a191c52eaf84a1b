#pragma once
// The benchmarks of korvex_bench. Each prints one line of `key value` pairs
// that bench/run.sh puts into its table, and returns a process exit status.

#include <string>
#include <vector>

namespace korvex::bench {

using Args = std::vector<std::string>;

// scores FILE: every score of the event at delay 0, as `bwstool play --no-numbers`.
int scoresBench(const Args& args);
// poll FILE N: N round-update polls back to back; median and 99th percentile.
int pollBench(const Args& args);
// idle FILE SECONDS: the resend timer's poll every 500 ms; processor share.
int idleBench(const Args& args);
// scan FILE TABLE: every field of every row through a cursor.
int scanBench(const Args& args);
// sync SCRATCH_FILE N [--append | --reuse]: one page rewritten, a journal
// record appended, or one written over space the file already has, and
// fdatasync, N times; the median.
int syncBench(const Args& args);
// restart-journal JOURNAL: makes a journal look as if the machine restarted
// since it was written (for timing recovery); not a benchmark.
int restartJournal(const Args& args);

}  // namespace korvex::bench
