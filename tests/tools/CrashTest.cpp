// bwstool stopped for real in the middle of a change: strace kills it at a
// chosen system call, or makes one call fail, and a small tmpfs runs out of
// space under it. The in-process fault tests (tests/jetwrite/AtomicWriteTest)
// play every step against a simulated disk; these show that the program as
// shipped, with its real files, flushes and exit path, keeps the promise:
// after a kill the next writer finishes exactly the changes whose journal
// record reached the OS and nothing else; a change that fails is reported
// and leaves the file as it was.
//
// Which call to stop is found in a traced run of the same command, so the
// cases name a stage of an Update ("the second page write of the third
// row") rather than a call number that any change to the engine would move.
// The killed run is traced too: what it completed is read from its own
// trace, not assumed.

#include "support/MdbTools.h"
#include "support/Spawn.h"
#include "support/TempCopy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

const char kFixture[] = "event-numeric.bws";
const char kJournalSuffix[] = ".korvex-journal";

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Ran {
    int exit = -1;  // -1 when it did not end normally
    std::string out;
    std::string err;
};

// Runs a program found on PATH (or by its path), its output kept in `scratch`.
Ran runProgram(std::vector<std::string> argv, const fs::path& scratch)
{
    const std::string out = (scratch / "stdout").string();
    const std::string err = (scratch / "stderr").string();
    Ran r;
    const pid_t pid = korvex::test::spawnProgram(argv, out, err);
    if (pid < 0) {
        r.err = "cannot start " + argv[0];
        return r;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.exit = WEXITSTATUS(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

std::string bwstoolPath() { return std::string(KORVEX_BIN_DIR) + "/bwstool"; }

Ran bwstool(std::vector<std::string> args, const fs::path& scratch)
{
    args.insert(args.begin(), bwstoolPath());
    return runProgram(std::move(args), scratch);
}

// bwstool under strace, every disk call the engine makes written to `trace`
// with the file each descriptor names; `inject` is strace's -e inject=...
Ran tracedBwstool(const std::vector<std::string>& args, const fs::path& trace, const std::string& inject,
                  const fs::path& scratch)
{
    std::vector<std::string> argv{"strace", "-f", "-y", "-o", trace.string(),
                                  "-e", "trace=pwrite64,fdatasync,fallocate,ftruncate"};
    if (!inject.empty()) {
        argv.push_back("-e");
        argv.push_back("inject=" + inject);
    }
    argv.push_back(bwstoolPath());
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(std::move(argv), scratch);
}

bool straceWorks(const fs::path& scratch)
{
    const Ran r = runProgram({"strace", "-f", "-o", "/dev/null", "true"}, scratch);
    return r.exit == 0;
}

// The steps of an Update on disk, in their order, and the checkpoint's.
enum class Step {
    JournalRecord,   // the record with every new page image: one pwrite
    JournalFlush,    // the commit point
    Reserve,         // room for the pages when the file grows
    Page,            // one page into the database
    Applied,         // the record's one-byte mark
    FileFlush,       // a checkpoint: the database flushed...
    JournalEmptied,  // ...then the journal emptied
    Other,
};

struct Call {
    Step step = Step::Other;
    std::string syscall;
    std::string file;
    bool completed = false;    // returned, and a pwrite wrote all it was given
    std::uint64_t length = 0;  // of a pwrite, the continuations of a short one included
    std::uint64_t offset = 0;
    std::uint64_t written = 0;
    int syscalls = 1;          // a short pwrite and the ones that finish it are one Call
    int update = 0;            // 1 for the first journal record and what follows it
};

struct Trace {
    std::vector<Call> calls;
    bool killed = false;
};

// Reads `strace -f -y` output: "PID name(FD</path>, ..., LENGTH, OFFSET) = RESULT".
Trace readTrace(const fs::path& path)
{
    Trace t;
    std::istringstream in(slurp(path));
    std::string line;
    int update = 0;
    constexpr std::size_t kNone = std::string::npos;
    std::size_t shortWrite = kNone;  // a pwrite that wrote less than asked, and returned
    while (std::getline(in, line)) {
        if (line.find("+++ killed by SIGKILL") != std::string::npos)
            t.killed = true;
        // The process id is padded to a width of its own.
        const std::size_t name = line.find_first_not_of(' ', line.find(' '));
        const std::size_t open = line.find('(');
        const std::size_t result = line.rfind(") = ");
        if (name == std::string::npos || open == std::string::npos || result == std::string::npos || open < name)
            continue;
        Call c;
        c.syscall = line.substr(name, open - name);
        const std::size_t pathStart = line.find('<', open);
        const std::size_t pathEnd = line.find('>', pathStart);
        if (pathStart < pathEnd && pathEnd != std::string::npos)
            c.file = line.substr(pathStart + 1, pathEnd - pathStart - 1);
        const bool journal = c.file.ends_with(kJournalSuffix);
        const std::string value = line.substr(result + 4);
        const bool returned = !value.starts_with("?") && !value.starts_with("-1");
        c.completed = returned;
        if (c.syscall == "pwrite64") {
            const std::string args = line.substr(0, result);
            const std::size_t lastComma = args.rfind(',');
            const std::size_t comma = args.rfind(',', lastComma - 1);
            c.length = std::stoull(args.substr(comma + 1, lastComma - comma - 1));
            c.offset = std::stoull(args.substr(lastComma + 1));
            c.written = returned ? std::stoull(value) : 0;
            if (shortWrite != kNone) {
                Call& first = t.calls[shortWrite];
                shortWrite = kNone;
                if (first.file == c.file && first.offset + first.written == c.offset &&
                    first.length - first.written == c.length) {
                    first.written += c.written;
                    first.completed = returned && first.written == first.length;
                    ++first.syscalls;
                    if (returned && !first.completed)
                        shortWrite = static_cast<std::size_t>(&first - t.calls.data());
                    continue;
                }
            }
            c.completed = returned && c.written == c.length;
            if (returned && !c.completed)
                shortWrite = t.calls.size();
            // In the journal: the one-byte applied mark; 64 zero bytes over the
            // header, which empties it; 32 over a record's head, which takes a
            // failed record out; else a record (with zeros after it when the
            // journal grows).
            if (!journal)
                c.step = Step::Page;
            else if (c.length == 1)
                c.step = Step::Applied;
            else if (c.offset == 0 && c.length == 64)
                c.step = Step::JournalEmptied;
            else if (c.length == 32)
                c.step = Step::Other;
            else
                c.step = Step::JournalRecord;
        } else if (c.syscall == "fdatasync") {
            c.step = journal ? Step::JournalFlush : Step::FileFlush;
        } else if (c.syscall == "fallocate") {
            c.step = Step::Reserve;
        }
        if (c.step == Step::JournalRecord)
            ++update;
        c.update = update;
        t.calls.push_back(c);
    }
    return t;
}

// Pages a journal record carries: the pages the same Update wrote in an
// undisturbed run of the same command (a record's write may carry the
// zeros that grow the journal, so its length does not tell).
std::uint64_t pagesInRecord(const Trace& sample, int update)
{
    std::uint64_t pages = 0;
    for (const Call& c : sample.calls)
        if (c.update == update && c.step == Step::Page)
            ++pages;
    return pages;
}

// What a killed run left: the records that reached the OS (each one Update
// the next writer must keep) and the pages of the last one not yet in the file.
struct Left {
    int records = 0;
    int applied = 0;
    std::uint64_t pagesMissing = 0;
};

Left whatWasLeft(const Trace& t, const Trace& sample)
{
    Left left;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < t.calls.size(); ++i) {
        const Call& c = t.calls[i];
        if (!c.completed)
            continue;
        if (c.step == Step::JournalRecord) {
            ++left.records;
            last = i;
        } else if (c.step == Step::Applied) {
            ++left.applied;
        }
    }
    if (!last)
        return left;
    std::uint64_t pages = 0;
    for (std::size_t i = *last + 1; i < t.calls.size(); ++i) {
        const Call& c = t.calls[i];
        if (c.completed && c.step == Step::Applied)
            return left;
        if (c.completed && c.step == Step::Page)
            ++pages;
    }
    left.pagesMissing = pagesInRecord(sample, t.calls[*last].update) - pages;
    return left;
}

// The strace `when` for the `ordinal`-th step of its kind within `update`
// (0: the last one): how many calls of that system call come up to it.
std::optional<int> callNumber(const Trace& t, Step step, int update, int ordinal)
{
    std::optional<std::size_t> target;
    int seen = 0;
    for (std::size_t i = 0; i < t.calls.size(); ++i)
        if (t.calls[i].step == step && t.calls[i].update == update && (++seen == ordinal || ordinal == 0))
            target = i;
    if (!target)
        return std::nullopt;
    int number = 0;
    for (std::size_t i = 0; i <= *target; ++i)
        number += t.calls[i].syscall == t.calls[*target].syscall ? t.calls[i].syscalls : 0;
    return number - (t.calls[*target].syscalls - 1);
}

std::string syscallOf(Step step)
{
    switch (step) {
    case Step::JournalRecord:
    case Step::Page:
    case Step::Applied:
    case Step::JournalEmptied: return "pwrite64";
    case Step::JournalFlush:
    case Step::FileFlush: return "fdatasync";
    case Step::Reserve: return "fallocate";
    case Step::Other: break;
    }
    return "";
}

std::string pages(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class Crash : public testing::Test {
protected:
    void SetUp() override
    {
        if (!straceWorks(m_scratch.folder()))
            GTEST_SKIP() << "strace is missing or may not trace here (install it: scripts/setup.sh)";
        if (!korvex::test::haveMdbTools())
            GTEST_SKIP() << "mdb-export (mdbtools) is missing";
    }

    // A fresh private copy of the fixture at `path`.
    static void copyFixture(const fs::path& path)
    {
        fs::copy_file(fs::path(TEST_DATA_DIR) / kFixture, path, fs::copy_options::overwrite_existing);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }

    const fs::path& dir() const { return m_scratch.folder(); }

    std::string exportRows(const fs::path& file)
    {
        const Ran r = bwstool({"export", file.string(), "ReceivedData"}, dir());
        EXPECT_EQ(r.exit, 0) << r.err;
        return r.out;
    }

    // The file passes check, and both readers see the same rows as `reference`.
    void expectSameRows(const fs::path& file, const fs::path& reference)
    {
        const Ran check = bwstool({"check", file.string()}, dir());
        EXPECT_EQ(check.exit, 0) << check.out << check.err;
        EXPECT_EQ(check.out, "no problems found\n");
        const std::string rows = exportRows(file);
        EXPECT_EQ(rows, exportRows(reference));
        const auto independent = korvex::test::mdbExport(file.string(), "ReceivedData");
        EXPECT_EQ(independent.size(), lines(rows));
        EXPECT_EQ(independent, korvex::test::mdbExport(reference.string(), "ReceivedData"));
    }

    // A copy of the fixture with `rows` rows filled in, then `more` by a second
    // run: what a file must hold after `rows` Updates and the next `fill`.
    fs::path referenceFile(int rows, int more)
    {
        const fs::path reference = dir() / "reference.bws";
        copyFixture(reference);
        for (int n : {rows, more}) {
            if (n > 0) {
                EXPECT_EQ(bwstool({"fill", reference.string(), "ReceivedData", std::to_string(n)}, dir()).exit, 0);
            }
        }
        return reference;
    }

    korvex::test::TempCopy m_scratch{kFixture};
};

// ---- 1. Killed at each stage of an Update and of a checkpoint ----

constexpr int kRows = 70;  // past the checkpoint after 64 records

struct KillCase {
    const char* name;
    Step step;
    int update;   // which row's Update
    int ordinal;  // which of its steps of that kind; 0 for the last
};

const KillCase kKills[] = {
    {"JournalRecordOfFirstRow", Step::JournalRecord, 1, 1},
    {"JournalRecordOfThirdRow", Step::JournalRecord, 3, 1},
    {"JournalFlush", Step::JournalFlush, 2, 1},
    {"ReservingRoomForNewPages", Step::Reserve, 1, 1},
    {"FirstPageAfterTheFlush", Step::Page, 2, 1},
    {"BetweenTwoPageWrites", Step::Page, 1, 4},
    {"LastPageWrite", Step::Page, 3, 0},
    {"AppliedMark", Step::Applied, 2, 1},
    {"AppliedMarkBeforeTheCheckpoint", Step::Applied, 64, 1},
    {"CheckpointFlush", Step::FileFlush, 64, 1},
    {"CheckpointEmptyingTheJournal", Step::JournalEmptied, 64, 1},
    {"FirstRecordAfterTheCheckpoint", Step::JournalRecord, 65, 1},
    {"PageWriteAfterTheCheckpoint", Step::Page, 65, 2},
    {"FlushAtExit", Step::FileFlush, kRows, 1},
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

class CrashKill : public Crash, public testing::WithParamInterface<KillCase> {};

TEST_P(CrashKill, NextWriterKeepsExactlyTheChangesWhoseRecordWasWritten)
{
    const KillCase& k = GetParam();
    const fs::path file = m_scratch.path();
    const fs::path journal = file.string() + kJournalSuffix;
    const std::string fillArgs[] = {"fill", file.string(), "ReceivedData", std::to_string(kRows)};
    const std::vector<std::string> fill(std::begin(fillArgs), std::end(fillArgs));

    // Where that step falls, from an undisturbed run on another copy.
    const fs::path sampleFile = dir() / "sample.bws";
    copyFixture(sampleFile);
    std::vector<std::string> sampleFill = fill;
    sampleFill[1] = sampleFile.string();
    ASSERT_EQ(tracedBwstool(sampleFill, dir() / "sample.trace", "", dir()).exit, 0);
    const Trace sample = readTrace(dir() / "sample.trace");
    const std::optional<int> when = callNumber(sample, k.step, k.update, k.ordinal);
    if (!when && k.step == Step::Reserve)
        GTEST_SKIP() << "this file system takes no fallocate: the engine writes zeros instead";
    ASSERT_TRUE(when.has_value()) << "an undisturbed fill has no such step";

    const std::string inject = syscallOf(k.step) + ":signal=SIGKILL:when=" + std::to_string(*when);
    tracedBwstool(fill, dir() / "killed.trace", inject, dir());
    const Trace trace = readTrace(dir() / "killed.trace");
    ASSERT_TRUE(trace.killed) << "strace -e inject=" << inject << " did not kill it";
    ASSERT_FALSE(trace.calls.empty());
    const Call& stoppedAt = trace.calls.back();
    ASSERT_FALSE(stoppedAt.completed);
    ASSERT_EQ(stoppedAt.step, k.step) << "killed at another kind of step";
    ASSERT_EQ(stoppedAt.update, k.update);
    const Left left = whatWasLeft(trace, sample);
    ASSERT_GE(left.records - left.applied, 0);
    ASSERT_LE(left.records - left.applied, 1) << "at most the interrupted Update lacks its mark";

    // Before any writer: sound, or naming the journal that holds the rest.
    const Ran early = bwstool({"check", file.string()}, dir());
    if (left.pagesMissing == 0) {
        EXPECT_EQ(early.exit, 0) << early.out << early.err;
        EXPECT_EQ(early.out, "no problems found\n");
    } else {
        EXPECT_EQ(early.exit, 1);
        EXPECT_THAT(early.out, HasSubstr("the journal " + journal.string() +
                                         " holds an interrupted update that is not yet in the file (" +
                                         pages(left.pagesMissing) + ")"));
    }

    const Ran next = bwstool({"fill", file.string(), "ReceivedData", "1"}, dir());
    EXPECT_EQ(next.exit, 0) << next.err;
    if (left.pagesMissing == 0) {
        EXPECT_THAT(next.err, Not(HasSubstr("interrupted"))) << "nothing was left to finish";
    } else {
        EXPECT_THAT(next.err, HasSubstr("Finished an interrupted update of " + file.string() +
                                        " from its journal (" + pages(left.pagesMissing) + " written)"));
    }
    EXPECT_FALSE(fs::exists(journal)) << "a writer that ended removes its journal";

    expectSameRows(file, referenceFile(left.records, 1));
}

INSTANTIATE_TEST_SUITE_P(Stages, CrashKill, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<KillCase>& c) { return std::string(c.param.name); });

// A new event file killed while one of its tables is being created: the
// next writer finishes that table or it was never begun, and both readers
// list the same tables.
TEST_F(Crash, KilledWhileMakingAnEventFileKeepsWholeTables)
{
    const fs::path sampleFile = dir() / "sample.bws";
    ASSERT_EQ(tracedBwstool({"make-event", sampleFile.string()}, dir() / "sample.trace", "", dir()).exit, 0);
    const Ran all = bwstool({"tables", sampleFile.string()}, dir());
    ASSERT_EQ(all.exit, 0);
    std::vector<std::string> tables;
    std::istringstream names(all.out);
    for (std::string name; std::getline(names, name);)
        tables.push_back(name);
    ASSERT_GE(tables.size(), 4u);

    // The third table's second page: its definition is in the journal, part of it in the file.
    const Trace sample = readTrace(dir() / "sample.trace");
    const std::optional<int> when = callNumber(sample, Step::Page, 3, 2);
    ASSERT_TRUE(when.has_value());
    const fs::path file = dir() / "event.bws";
    tracedBwstool({"make-event", file.string()}, dir() / "killed.trace",
                  "pwrite64:signal=SIGKILL:when=" + std::to_string(*when), dir());
    const Trace trace = readTrace(dir() / "killed.trace");
    ASSERT_TRUE(trace.killed);
    const Left left = whatWasLeft(trace, sample);
    ASSERT_EQ(left.records, 3);
    ASSERT_GT(left.pagesMissing, 0u);

    const Ran early = bwstool({"check", file.string()}, dir());
    EXPECT_EQ(early.exit, 1);
    EXPECT_THAT(early.out, HasSubstr("the journal " + file.string() + kJournalSuffix));

    const Ran next = bwstool({"fill", file.string(), tables.front(), "0"}, dir());
    EXPECT_EQ(next.exit, 0) << next.err;
    EXPECT_THAT(next.err, HasSubstr("Finished an interrupted update of " + file.string() +
                                    " from its journal (" + pages(left.pagesMissing) + " written)"));
    const Ran check = bwstool({"check", file.string()}, dir());
    EXPECT_EQ(check.exit, 0) << check.out;
    EXPECT_EQ(check.out, "no problems found\n");

    const Ran now = bwstool({"tables", file.string()}, dir());
    std::string expected;
    for (int i = 0; i < left.records; ++i)
        expected += tables[static_cast<std::size_t>(i)] + "\n";
    EXPECT_EQ(now.out, expected);
    const std::string independent =
        korvex::test::runChecked("mdb-tables -1 " + korvex::test::shellQuote(file.string()));
    std::vector<std::string> ours(tables.begin(), tables.begin() + left.records);
    std::vector<std::string> theirs;
    std::istringstream listed(independent);
    for (std::string name; std::getline(listed, name);)
        if (!name.empty())
            theirs.push_back(name);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(theirs, ours);
}

// ---- 2. A step that fails: reported, and the file as it was ----

struct FailCase {
    const char* name;
    const char* inject;
    int error;
};

const FailCase kFailures[] = {
    {"IoErrorOnTheFirstFlush", "fdatasync:error=EIO:when=1", 3043},
    {"IoErrorOnASecondPageWrite", "pwrite64:error=EIO:when=3", 3043},
    {"NoRoomToGrowTheFile", "fallocate:error=ENOSPC:when=1", 3026},
};

void PrintTo(const FailCase& c, std::ostream* out) { *out << c.inject; }

class CrashFail : public Crash, public testing::WithParamInterface<FailCase> {};

TEST_P(CrashFail, ReportsTheErrorAndLeavesTheFileAsItWas)
{
    const fs::path file = m_scratch.path();
    const fs::path journal = file.string() + kJournalSuffix;
    const std::string before = slurp(file);

    const Ran failed = tracedBwstool({"fill", file.string(), "ReceivedData", "1"}, dir() / "failed.trace",
                                     GetParam().inject, dir());
    EXPECT_EQ(failed.exit, 1) << failed.err;
    EXPECT_THAT(failed.err, HasSubstr("bwstool: error " + std::to_string(GetParam().error) + " ("));
    EXPECT_TRUE(slurp(file) == before) << "the database file changed";
    EXPECT_TRUE(!fs::exists(journal) || fs::file_size(journal) == 0) << "the journal kept the failed change";

    const Ran check = bwstool({"check", file.string()}, dir());
    EXPECT_EQ(check.exit, 0) << check.out;
    EXPECT_EQ(check.out, "no problems found\n");

    // The retry adds the one row, and nothing of the failed attempt comes back with it.
    const Ran retry = bwstool({"fill", file.string(), "ReceivedData", "1"}, dir());
    EXPECT_EQ(retry.exit, 0) << retry.err;
    EXPECT_EQ(retry.err, "");
    expectSameRows(file, referenceFile(1, 0));
}

INSTANTIATE_TEST_SUITE_P(Steps, CrashFail, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailCase>& c) { return std::string(c.param.name); });

// ---- 3. A disk that fills up ----

// A tmpfs of a few hundred kilobytes, mounted for one test.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& where) : m_where(where)
    {
        fs::create_directories(where);
        if (::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=600k,mode=0700") == 0)
            m_mounted = true;
        else
            m_error = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_where.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }

private:
    fs::path m_where;
    bool m_mounted = false;
    std::string m_error;
};

TEST_F(Crash, FullDiskStopsTheFillWithExactlyTheAcknowledgedRows)
{
    const fs::path mountPoint = dir() / "disk";
    SmallDisk disk(mountPoint);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << "); needs root";

    const fs::path file = mountPoint / kFixture;
    copyFixture(file);
    const fs::path filler = mountPoint / "filler";
    std::ofstream(filler, std::ios::binary) << std::string(64 * 1024, 'f');

    const Ran full = tracedBwstool({"fill", file.string(), "ReceivedData", "100000"}, dir() / "full.trace", "", dir());
    EXPECT_EQ(full.exit, 1);
    EXPECT_THAT(full.err, HasSubstr("bwstool: error 3026 ("));
    // Acknowledged: an Update returns once its record is marked applied.
    const Trace trace = readTrace(dir() / "full.trace");
    const Left left = whatWasLeft(trace, trace);
    ASSERT_GT(left.applied, 0) << "the disk was full before the first row";
    EXPECT_FALSE(fs::exists(file.string() + kJournalSuffix)) << "the failed fill left its journal behind";
    expectSameRows(file, referenceFile(left.applied, 0));

    // With room again, the next row goes in after exactly those.
    fs::remove(filler);
    const Ran after = bwstool({"fill", file.string(), "ReceivedData", "1"}, dir());
    EXPECT_EQ(after.exit, 0) << after.err;
    EXPECT_EQ(after.err, "");
    expectSameRows(file, referenceFile(left.applied, 1));
}

}  // namespace
