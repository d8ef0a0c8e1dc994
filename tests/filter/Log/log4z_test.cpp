// Tests of the logging kit. Every scenario runs in a probe process of its own
// (a fresh process-wide manager) that logs into a private temporary folder;
// each run must leave standard output and standard error empty.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "log_test_util.h"

using namespace logtest;

namespace {

// Fixture giving every test its own temporary folder as root. probe() starts the probe with a
// report file in that folder, so r.value and r.get read back what each command recorded; logDir()
// is the folder most tests point logger 0 at.
class Log4z : public ::testing::Test {
protected:
    // An empty path means the temporary folder could not be made, so the test stops before any
    // probe runs against it.
    void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }

    const std::string& root() const { return tmp_.path(); }
    std::string logDir() const { return root() + "/log"; }

    // The probe's first argument is always the report file, followed by the commands in the given
    // order. Leaving opt.cwd empty makes the probe run inside root, so relative logger paths such
    // as ./log/ resolve under the temporary folder rather than the test's own directory.
    ProbeRun probe(const std::vector<std::string>& commands, RunOptions opt = RunOptions())
    {
        std::vector<std::string> argv = {LOG4Z_PROBE, root() + "/report"};
        argv.insert(argv.end(), commands.begin(), commands.end());
        if (opt.cwd.empty()) opt.cwd = root();
        return runProgram(root(), argv, opt);
    }

    // Writes text to a file directly under root and returns its full path, ready to be passed as a
    // probe argument.
    std::string file(const std::string& name, const std::string& text)
    {
        std::string path = root() + "/" + name;
        writeFile(path, text);
        return path;
    }

private:
    TempDir tmp_;
};

// The probe ended normally and wrote nothing to its outputs.
void expectQuiet(const ProbeRun& r)
{
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "") << "standard output must stay empty";
    EXPECT_EQ(r.err, "") << "standard error must stay empty";
}

// Zero-pads a decimal thread id to at least four digits, the width the kit prints between
// brackets: "7" becomes "0007", while "12345" stays as it is. std::stoul throws on text that is
// not a number, which ends the test with an error.
std::string padded(const std::string& tid)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%04lu", std::stoul(tid));
    return buf;
}

// Text of a line written by the kit itself, its " log4z.cpp:N" position removed.
std::string kitText(const LogLine& line)
{
    // rfind picks the last " log4z.cpp:", so a text that itself contains that phrase keeps it; 11
    // is the length of the phrase, so number is everything after the colon.
    size_t pos = line.rest.rfind(" log4z.cpp:");
    // Malformed lines come back marked instead of throwing, so the EXPECT_EQ comparing them prints
    // the whole line.
    if (pos == std::string::npos) return "(no kit position) " + line.rest;
    std::string number = line.rest.substr(pos + 11);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return "(bad position) " + line.rest;
    return line.rest.substr(0, pos);
}

// The "logger id=..." start-up lines of a log file.
std::vector<std::string> loggerLines(const std::string& path)
{
    std::vector<std::string> found;
    for (const std::string& line : logLines(path)) {
        LogLine p = parseLine(line);
        // 10 is the length of "logger id="; only LOG_ALARM lines starting so are kept, which skips
        // the started line and ordinary texts, and each kept line has its kit position stripped.
        if (p.ok && p.word == "LOG_ALARM" && p.rest.compare(0, 10, "logger id=") == 0) found.push_back(kitText(p));
    }
    return found;
}

// Texts of the lines of a log file (the part after the level word).
std::vector<std::string> texts(const std::string& path)
{
    std::vector<std::string> found;
    for (const std::string& line : logLines(path)) {
        LogLine p = parseLine(line);
        // EXPECT rather than ASSERT: a malformed line is reported yet its rest is still pushed, so
        // the caller's size checks see every line.
        EXPECT_TRUE(p.ok) << "malformed line: " << line;
        found.push_back(p.rest);
    }
    return found;
}

// Restores the test's own time zone on leaving a scope.
class ZoneGuard {
public:
    // Saves TZ, noting whether it was set at all, installs the new zone and calls tzset so
    // localtime and stampOf in this process use it at once.
    explicit ZoneGuard(const char* zone)
    {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the saved value, or removes TZ when there was none, then calls tzset again so
    // later tests see the restored zone.
    ~ZoneGuard()
    {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// ---------------------------------------------------------------------------
// Line format

TEST_F(Log4z, LinesCarryLocalTimeThreadLevelWordTextAndSource)
{
    // A half-hour zone for the probe, so the stamp check below proves the kit prints local time
    // rather than UTC.
    RunOptions opt;
    opt.env = {"TZ=XST-5:30"};
    // Order matters: the two "clock" commands bracket the first "log", and "log 0 below the level"
    // comes before "set level 0 -10", so it is dropped at the default level 1 shown on the logger
    // line.
    ProbeRun r = probe({"umask", "022", "path", "0", logDir(), "name", "0", "fmt", "start", "tid",
                   "clock", "log", "1", "abc", "clock",
                   "log", "2", "info", "log", "3", "warn", "log", "4", "error", "log", "5", "alarm",
                   "log", "6", "fatal", "log", "0", "below the level",
                   "set", "level", "0", "-10", "log", "-3", "below the table", "log", "42", "above the table",
                   "log", "0", "trace", "stop"},
                  opt);
    expectQuiet(r);
    std::vector<std::string> lines = logLines(logDir() + "/fmt.log");
    // Eleven lines: two start-up lines plus nine logged ones, six at levels 1 to 6 and three after
    // the level is lowered (-3, 42 and 0); "below the level" is the only call left out.
    ASSERT_EQ(lines.size(), 11u);

    // Start-up lines first, written by the manager's own thread.
    const std::string mainTid = padded(r.value("maintid"));
    LogLine started = parseLine(lines[0]);
    LogLine logger = parseLine(lines[1]);
    ASSERT_TRUE(started.ok && logger.ok) << lines[0] << "\n" << lines[1];
    EXPECT_EQ(started.word, "LOG_ALARM");
    EXPECT_EQ(kitText(started), STARTED_LINE);
    // Pins the length of the start-up text, so a change to STARTED_LINE is caught here.
    EXPECT_EQ(std::string(STARTED_LINE).size(), 71u);
    EXPECT_EQ(kitText(logger), "logger id=0 key=Main name=fmt path=" + logDir() + "/ level=1 display=true");
    EXPECT_EQ(started.tid, logger.tid);
    // The start-up lines come from the manager's thread, not the probe's main thread, and that id
    // is already at least four digits.
    EXPECT_NE(started.tid, mainTid);
    EXPECT_EQ(started.tid, padded(started.tid));

    // Each word is followed by one blank: INFO and WARN have 8 characters.
    const std::string suffix = " log4z_probe.cpp:" + r.value("logline");
    // Levels outside the table map to its ends in the expected words: -3 prints as LOG_TRACE and
    // 42 as LOG_FATAL.
    const struct {
        const char* word;
        const char* text;
    } expected[] = {
        {"LOG_DEBUG", "abc"},        {"LOG_INFO", "info"},   {"LOG_WARN", "warn"},
        {"LOG_ERROR", "error"},      {"LOG_ALARM", "alarm"}, {"LOG_FATAL", "fatal"},
        {"LOG_TRACE", "below the table"}, {"LOG_FATAL", "above the table"}, {"LOG_TRACE", "trace"},
    };
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) {
        const std::string& line = lines[2 + i];
        LogLine p = parseLine(line);
        ASSERT_TRUE(p.ok) << line;
        // The whole line is compared, so any extra or missing blank between stamp, bracketed id,
        // word, text and position fails.
        EXPECT_EQ(line, p.stamp + " [" + mainTid + "] " + expected[i].word + " " + expected[i].text + suffix);
    }

    // The stamp is the local time (half-hour zone) of the call, in milliseconds.
    ZoneGuard zone("XST-5:30");
    // Each "clock" entry holds two numbers, a seconds count and a finer part, taken just before
    // and just after the first log call.
    std::vector<std::string> before = r.get("clock", 0), after = r.get("clock", 1);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    std::string stamp = parseLine(lines[2]).stamp;
    // The stamp has a fixed width, so string order equals time order and the stamp of lines[2]
    // must lie between the two readings.
    EXPECT_LE(stampOf(std::stoll(before[0]), std::stol(before[1])), stamp);
    EXPECT_GE(stampOf(std::stoll(after[0]), std::stol(after[1])), stamp);
}

TEST_F(Log4z, ShortThreadIdsArePaddedToFourDigits)
{
    // In a PID namespace of its own the probe is process 1.
    std::vector<std::string> argv = {"unshare", "--pid", "--fork", LOG4Z_PROBE, root() + "/report",
                                     "path", "0", logDir(), "name", "0", "pad", "start", "log", "1", "x", "stop"};
    // runProgram is called directly because unshare must start the probe; the report path is still
    // root/report.
    ProbeRun r = runProgram(root(), argv);
    // With no report the probe never ran, which is how a refused unshare shows; the test is
    // skipped rather than failed.
    if (r.report.empty()) GTEST_SKIP() << "no PID namespace for this user: " << r.err;
    expectQuiet(r);
    ASSERT_EQ(r.value("maintid"), "1");
    std::vector<std::string> lines = logLines(logDir() + "/pad.log");
    ASSERT_EQ(lines.size(), 3u);
    // The stamp takes 23 characters, as in "2024-01-05 09:07:02.045", so the thread field starts
    // at offset 23: id 1 prints as " [0001] ".
    EXPECT_EQ(lines[2].substr(23, 8), " [0001] ");
    LogLine manager = parseLine(lines[0]);
    ASSERT_TRUE(manager.ok);
    EXPECT_EQ(manager.tid.size(), 4u);
    // The manager thread's id is also small inside the namespace, so it too must be padded to
    // exactly four digits.
    EXPECT_LT(std::stoul(manager.tid), 1000u);
}

TEST_F(Log4z, SourcePositionIsTheBaseNameAndLine)
{
    // Each case logs "text" through push with the given file and line; suffix is what must follow
    // it. The base name is the part after the last slash or backslash of either kind, so "folder/"
    // leaves an empty name and only ":9".
    const struct {
        const char* file;
        const char* line;
        const char* suffix;
    } cases[] = {
        {"/src/filter/Command/CmdHandler.cpp", "12", " CmdHandler.cpp:12"},
        {"C:\\src\\filter\\vrex.cpp", "7", " vrex.cpp:7"},
        {"a/b\\c/d\\Mixed.h", "1", " Mixed.h:1"},
        {"plain.cpp", "2147483647", " plain.cpp:2147483647"},
        {"folder/", "9", " :9"},
        {"-", "5", ""},  // no file name: no position
    };
    std::vector<std::string> commands = {"path", "0", logDir(), "name", "0", "src", "start"};
    for (const auto& c : cases) {
        for (const char* part : {"push", "1", c.file, c.line, "text"}) commands.push_back(part);
    }
    // With file positions turned off for logger 0, the position must be left out even though a
    // file and line are given.
    for (const char* part : {"set", "fileline", "0", "0", "push", "1", "/x/y.cpp", "4", "no position"}) {
        commands.push_back(part);
    }
    commands.push_back("stop");
    ProbeRun r = probe(commands);
    expectQuiet(r);
    std::vector<std::string> found = texts(logDir() + "/src.log");
    // Two start-up lines, one line per case, and the final line without a position.
    ASSERT_EQ(found.size(), 2 + sizeof(cases) / sizeof(cases[0]) + 1);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(found[2 + i], std::string("text") + cases[i].suffix) << cases[i].file;
    }
    EXPECT_EQ(found.back(), "no position");
}

TEST_F(Log4z, LongTextsAreCutToOneLineOf8191Bytes)
{
    // room: bytes left in the record after the text; kept: how many of the
    // text's bytes stay, relative to its length; the rest of the line.
    const std::string position = "log4z_probe.cpp:";
    // A '#' at the end of tail stands for the probe's logging line number, filled in below.
    const struct {
        int room;
        int kept;
        std::string tail;
        const char* what;
    } cases[] = {
        {82, 0, " " + position + "#", "65 bytes after the colon: whole position"},
        {81, 0, " " + position, "64 bytes after the colon: no line number"},
        {10, 0, " log4z_", "the position is cut with the line"},
        {2, -1, "", "text reaching the record's end loses a byte to CR LF"},
        {0, -3, "", "text filling the record"},
    };
    std::vector<std::string> commands = {"path", "0", logDir(), "name", "0", "long", "start"};
    for (const auto& c : cases) {
        // "logfill N" logs a text sized so that N bytes of the record remain after it; its report
        // holds the text's length at index 1.
        commands.push_back("logfill");
        commands.push_back(std::to_string(c.room));
    }
    // After the cases a 10000-byte text, longer than the whole record, is logged.
    for (const char* part : {"logn", "1", "10000", "stop"}) commands.push_back(part);
    ProbeRun r = probe(commands);
    expectQuiet(r);

    std::vector<std::string> lines = logLines(logDir() + "/long.log");
    // Two start-up lines, one line per case, and the 10000-byte line.
    ASSERT_EQ(lines.size(), 2 + sizeof(cases) / sizeof(cases[0]) + 1);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const std::string& line = lines[2 + i];
        // 10 is the length of "LOG_DEBUG ", so head is where the text begins.
        size_t head = line.find("LOG_DEBUG ") + 10;
        ASSERT_TRUE(parseLine(line).ok) << cases[i].what;
        int len = std::stoi(r.get("logfill", static_cast<int>(i)).at(1));
        std::string tail = cases[i].tail;
        // Swaps the '#' for the real line number, so the first case expects the full "
        // log4z_probe.cpp:N".
        if (!tail.empty() && tail.back() == '#') tail = tail.substr(0, tail.size() - 1) + r.value("logline");
        // kept adjusts the reported length: 0 keeps every byte of the text, while -1 and -3 mean
        // the cut reached into the text itself.
        EXPECT_EQ(line.substr(head), std::string(static_cast<size_t>(len + cases[i].kept), 'a') + tail)
            << cases[i].what;
        // The added 2 is the CR LF line end that line does not hold; no record may exceed 8191
        // bytes.
        EXPECT_LE(line.size() + 2, 8191u) << cases[i].what;
        if (cases[i].room <= 10) {
            // With 10 bytes or fewer left the cut happens, so the line fills the 8191-byte record
            // exactly.
            EXPECT_EQ(line.size() + 2, 8191u) << cases[i].what;
        }
    }
    const std::string& longest = lines.back();
    EXPECT_EQ(longest.size() + 2, 8191u);
    // Nothing but 'a' after the word: the 10000-byte text is cut before any position could follow.
    EXPECT_EQ(longest.find_first_not_of('a', longest.find("LOG_DEBUG ") + 10), std::string::npos);
}

// ---------------------------------------------------------------------------
// Start, stop and dropped calls

TEST_F(Log4z, CallsBeforeStartBelowTheLevelAndAfterStopAreNotEvenFormatted)
{
    // Each "count" reports how often the probe's message argument has been evaluated, so the
    // evaluated entries show which calls never built their text.
    ProbeRun r = probe({"path", "0", logDir(), "name", "0", "drop", "log", "4", "before start", "count",
                   "start", "start",
                   "set", "level", "0", "3", "log", "1", "debug", "log", "2", "info", "count",
                   "log", "3", "kept", "count", "status",
                   "stop", "stop", "log", "4", "after stop", "count", "enabled", "0",
                   // A second start runs the thread again, but the loggers stay off.
                   "start", "log", "4", "while disabled", "count",
                   "set", "enable", "0", "1", "log", "4", "enabled again", "count", "stop"});
    expectQuiet(r);
    // Before start and below level 3 nothing is evaluated; "kept" is the first; calls after stop
    // and while disabled add none; "enabled again" is the second.
    EXPECT_EQ(r.value("evaluated", 0), "0");
    EXPECT_EQ(r.value("evaluated", 1), "0");
    EXPECT_EQ(r.value("evaluated", 2), "1");
    EXPECT_EQ(r.value("evaluated", 3), "1");
    EXPECT_EQ(r.value("evaluated", 4), "1");
    EXPECT_EQ(r.value("evaluated", 5), "2");
    EXPECT_EQ(r.value("start", 0), "1");
    EXPECT_GE(std::stoi(r.get("start", 0).at(1)), 50) << "start waits for the thread's first cycle";
    EXPECT_EQ(r.value("start", 1), "0") << "start while running";
    EXPECT_EQ(r.value("start", 2), "1");
    EXPECT_EQ(r.value("stop", 0), "1");
    EXPECT_EQ(r.value("stop", 1), "0") << "stop while stopped";
    EXPECT_EQ(r.value("stop", 2), "1");
    EXPECT_EQ(r.value("enabled"), "0") << "stop disables the loggers";
    // Three lines written so far: the two start-up lines and "kept".
    EXPECT_EQ(r.get("status").at(0), "3");

    std::vector<std::string> found = texts(logDir() + "/drop.log");
    // Four lines: the two start-up lines, "kept" and "enabled again"; the compared prefixes
    // include the blank that comes before the position.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[2].substr(0, 5), "kept ");
    EXPECT_EQ(found[3].substr(0, 14), "enabled again ");
}

TEST_F(Log4z, LoggerTableAndSettings)
{
    // "status" runs first on the fresh manager; path and name are each tried with an empty value,
    // and "set name 3" comes before any create.
    std::vector<std::string> commands = {"status", "path", "0", logDir(), "path", "0", "", "name", "0", "",
                                         "name", "0", "set", "name", "3", "x"};
    // Twenty creates on top of the main logger: ids 1 to 19 are handed out and the twentieth finds
    // the table full.
    for (int i = 1; i <= 20; ++i) {
        commands.push_back("create");
        commands.push_back("k" + std::to_string(i));
    }
    // The padded key "  k3\t" is created again and searched for both as given and trimmed; the
    // later "set" commands try two valid settings and two out-of-range logger ids.
    for (const char* part : {"create", "  k3\t", "find", "  k3\t", "find", "k3", "find", "Main", "status",
                             "set", "limitsize", "0", "0", "set", "reserve", "0", "-5", "set", "level", "20", "1",
                             "set", "level", "-1", "1", "start", "stop"}) {
        commands.push_back(part);
    }
    ProbeRun r = probe(commands);
    expectQuiet(r);
    EXPECT_EQ(r.get("status", 0).at(4), "1") << "a fresh manager has the main logger only";
    EXPECT_EQ(r.value("path", 0), "1");
    EXPECT_EQ(r.value("path", 1), "0") << "empty path";
    EXPECT_EQ(r.value("name", 0), "0") << "empty name";
    EXPECT_EQ(r.value("name", 1), "1");
    EXPECT_EQ(r.value("name", 2), "0") << "no logger 3 yet";
    for (int i = 0; i < 19; ++i) EXPECT_EQ(r.value("create", i), std::to_string(i + 1));
    // 20 ids in all, 0 to 19, so the create for k20 returns -1 and no k20 logger exists.
    EXPECT_EQ(r.value("create", 19), "-1") << "all 20 ids taken";
    // Creating a key that matches an existing one after trimming returns that logger's id, not a
    // new one.
    EXPECT_EQ(r.value("create", 20), "3") << "the key is trimmed";
    EXPECT_EQ(r.value("find", 0), "-1") << "find does not trim";
    EXPECT_EQ(r.value("find", 1), "3");
    EXPECT_EQ(r.value("find", 2), "0");
    EXPECT_EQ(r.get("status", 1).at(4), "20");
    EXPECT_EQ(r.get("set", 0).at(1), "1");
    EXPECT_EQ(r.get("set", 1).at(1), "1");
    EXPECT_EQ(r.get("set", 2).at(1), "0") << "id above the last one";
    EXPECT_EQ(r.get("set", 3).at(1), "0") << "negative id";

    std::vector<std::string> loggers = loggerLines(logDir() + "/set.log");
    // Twenty logger lines, for ids 0 to 19, are written at start.
    ASSERT_EQ(loggers.size(), 20u);
    EXPECT_EQ(loggers[0], "logger id=0 key=Main name=set path=" + logDir() + "/ level=1 display=true");
    // Loggers made by create get the relative default path ./log/, level 1 and display on, with a
    // name equal to the key.
    EXPECT_EQ(loggers[3], "logger id=3 key=k3 name=k3 path=./log/ level=1 display=true");
    EXPECT_EQ(loggers[19], "logger id=19 key=k19 name=k19 path=./log/ level=1 display=true");
}

// ---------------------------------------------------------------------------
// Folders and files

TEST_F(Log4z, MissingFolderChainIsMadeWithTheProcessMask)
{
    // folder is the mode every made folder must have, 0777 without the mask's bits: 022 gives
    // 0755, 027 gives 0750.
    const struct {
        const char* mask;
        mode_t folder;
        mode_t file;  // 0: no file, the folder is writable by others
    } cases[] = {
        {"022", 0755, 0644},
        {"027", 0750, 0640},
        {"000", 0777, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        std::string base = root() + "/m" + c.mask;
        std::string path = base + "/a/b/c";
        ProbeRun r = probe({"umask", c.mask, "path", "0", path, "name", "0", "chain", "start", "log", "1", "x", "stop"});
        expectQuiet(r);
        EXPECT_EQ(r.value("start"), "1") << "start succeeds even when no line can be written";
        // All four folders of the chain, from the missing base down, get the same mask-derived
        // mode.
        for (const std::string& dir : {base, base + "/a", base + "/a/b", path}) EXPECT_EQ(modeOf(dir), c.folder) << dir;
        if (c.file != 0) {
            EXPECT_EQ(modeOf(path + "/chain.log"), c.file);
            // Three lines: two start-up lines and "x".
            EXPECT_EQ(texts(path + "/chain.log").size(), 3u);
        } else {
            // Mask 000 leaves the folder writable by others, so no file is opened there, yet start
            // still returned 1.
            EXPECT_FALSE(exists(path + "/chain.log"));
        }
    }
}

TEST_F(Log4z, AnExistingFileIsAppendedTo)
{
    // The folder's mode is 0755 at most after the umask, so it is not writable by others and the
    // kit accepts it.
    mkdir(logDir().c_str(), 0755);
    // A line in the kit's own format, so texts parses it and the size count includes it.
    writeFile(logDir() + "/keep.log", "2024-01-05 09:07:02.045 [0812] LOG_DEBUG old x:12\r\n");
    ProbeRun r = probe({"path", "0", logDir(), "name", "0", "keep", "start", "log", "1", "new", "stop"});
    expectQuiet(r);
    std::vector<std::string> found = texts(logDir() + "/keep.log");
    // The old line stays first, followed by the two start-up lines and "new".
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], "old x:12");
    EXPECT_EQ(found[3].substr(0, 4), "new ");
}

TEST_F(Log4z, MonthFolderLiesBetweenFolderAndFile)
{
    ProbeRun r = probe({"umask", "022", "path", "0", logDir(), "name", "0", "month", "set", "monthdir", "0", "1",
                   "clock", "start", "stop"});
    expectQuiet(r);
    // The month folder name is built as "YYYY_MM" from the probe's clock reading, in this
    // process's local time.
    time_t now = static_cast<time_t>(std::stoll(r.value("clock")));
    tm local;
    localtime_r(&now, &local);
    char month[32];
    snprintf(month, sizeof(month), "%04d_%02d", local.tm_year + 1900, local.tm_mon + 1);
    // The start-up lines land in the month folder, and no file is made directly in logDir.
    EXPECT_EQ(texts(logDir() + "/" + month + "/month.log").size(), 2u);
    EXPECT_FALSE(exists(logDir() + "/month.log"));
}

TEST_F(Log4z, AFileThatCannotBeOpenedStopsTheLoggerUntilFileOutputIsSetAgain)
{
    // A regular file where a folder should be: nothing can be made below it.
    std::string blocked = file("plain", "not a folder") + "/sub";
    // file() returns the path of a regular file, so the appended /sub is a folder that can never
    // be made. Changing the path alone does not bring the logger back; only "set outfile 0 1"
    // after it does, so "lost" and "still lost" are both dropped.
    ProbeRun r = probe({"path", "0", blocked, "name", "0", "out", "start", "log", "1", "lost",
                   "path", "0", logDir(), "log", "1", "still lost", "set", "outfile", "0", "1",
                   "log", "1", "back", "stop"});
    expectQuiet(r);
    EXPECT_EQ(r.value("start"), "1");
    std::vector<std::string> found = texts(logDir() + "/out.log");
    // Only "back" is in out.log; the start-up lines were aimed at the blocked path.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].substr(0, 5), "back ");
}

TEST_F(Log4z, AFileNameThatDoesNotFitIts500BytesOpensNoFile)
{
    // The name may hold folders; 54 of 9 bytes each make room for the rest.
    std::string chain;
    // 54 × 9 = 486 bytes of folders; with nine n the name is 495 bytes, with ".log" 499, with the
    // terminating zero exactly 500.
    for (int i = 0; i < 54; ++i) chain += "dddddddd/";
    // The folders are made beforehand so that only the name's length decides whether a file opens.
    std::filesystem::create_directories(logDir() + "/" + chain);
    std::string fits = chain + "nnnnnnnnn";  // 495 bytes: "%s.log" takes 499 and the zero
    // One byte longer: 496 + 4 + 1 = 501 bytes do not fit.
    std::string tooLong = chain + "nnnnnnnnnn";
    ASSERT_EQ(fits.size(), 495u);
    ProbeRun ok = probe({"path", "0", logDir(), "name", "0", fits, "start", "stop"});
    expectQuiet(ok);
    EXPECT_EQ(texts(logDir() + "/" + fits + ".log").size(), 2u);
    ProbeRun cut = probe({"path", "0", logDir(), "name", "0", tooLong, "start", "stop"});
    expectQuiet(cut);
    EXPECT_FALSE(exists(logDir() + "/" + tooLong + ".log"));
    // The too-long name is refused whole, not truncated to fit.
    EXPECT_FALSE(exists(logDir() + "/" + tooLong + ".lo")) << "never a cut name";
}

TEST_F(Log4z, ReserveTimeDeletesOlderFilesOfTheLogger)
{
    // reserve is the value passed to "set reserve"; firstKept says whether A.log must survive.
    const struct {
        const char* reserve;
        bool firstKept;
    } cases[] = {{"1", false}, {"-5", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reserve);
        std::string dir = root() + "/r" + c.reserve;
        // Each "name" switches logger 0 to a new file. A and B are written at once, then 2.1
        // seconds pass before C, so A is older than a one-second reserve when C is opened.
        ProbeRun r = probe({"path", "0", dir, "name", "0", "A", "set", "reserve", "0", c.reserve, "start",
                       "log", "1", "a", "name", "0", "B", "log", "1", "b", "sleep", "2100",
                       "name", "0", "C", "log", "1", "c", "stop"});
        expectQuiet(r);
        // With a reserve of 1 A.log is deleted; with -5 it is kept.
        EXPECT_EQ(exists(dir + "/A.log"), c.firstKept);
        EXPECT_TRUE(exists(dir + "/B.log")) << "the newest older file is always kept";
        EXPECT_TRUE(exists(dir + "/C.log"));
    }
}

// ---------------------------------------------------------------------------
// Unsafe folders and files

struct Planted {
    std::string path;                             // the logger's folder
    std::vector<std::string> mustNotExist;        // files the logger must not make
    std::map<std::string, std::string> unchanged;  // files whose content must stay
};

void makeDir(const std::string& path, mode_t mode)
{
    // mkdir applies the process umask, so the chmod afterwards sets the exact mode, sticky bit
    // included; errors are ignored, so a folder that already exists just has its mode changed.
    mkdir(path.c_str(), 0700);
    chmod(path.c_str(), mode);
}

// Each case builds one unsafe layout under a fresh folder and returns the logger folder and what
// must stay untouched; the test below runs them all.
const struct UnsafeCase {
    const char* what;
    std::function<Planted(const std::string& root)> plant;
} UNSAFE_CASES[] = {
    {"folder is a symbolic link",
     [](const std::string& root) {
         makeDir(root + "/real", 0755);
         // The logger's folder is a link to real, so a file made through it would appear as
         // real/x.log.
         symlink((root + "/real").c_str(), (root + "/log").c_str());
         return Planted{root + "/log/", {root + "/real/x.log"}, {}};
     }},
    {"folder is a symbolic link, named without the slash",
     [](const std::string& root) {
         makeDir(root + "/real", 0755);
         symlink((root + "/real").c_str(), (root + "/log").c_str());
         // The same link, named without the trailing slash, so both spellings of the folder are
         // covered.
         return Planted{root + "/log", {root + "/real/x.log"}, {}};
     }},
    {"file is a symbolic link to another file",
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         writeFile(root + "/victim", "victim\n");
         // Opening x.log through the link would append to victim, whose content must stay.
         symlink((root + "/victim").c_str(), (root + "/log/x.log").c_str());
         return Planted{root + "/log/", {}, {{root + "/victim", "victim\n"}}};
     }},
    {"file is a hard link to another file",
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         writeFile(root + "/victim", "victim\n");
         // A second name for victim inside the log folder; appending there would change victim
         // too.
         link((root + "/victim").c_str(), (root + "/log/x.log").c_str());
         return Planted{root + "/log/", {}, {{root + "/victim", "victim\n"}}};
     }},
    {"file is a dangling symbolic link",
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         // Following the link would create made, outside the log folder.
         symlink((root + "/made").c_str(), (root + "/log/x.log").c_str());
         return Planted{root + "/log/", {root + "/made"}, {}};
     }},
    {"folder writable by its group",
     [](const std::string& root) {
         makeDir(root + "/log", 0775);
         return Planted{root + "/log/", {root + "/log/x.log"}, {}};
     }},
    {"folder writable by all, sticky like /tmp",
     [](const std::string& root) {
         // The sticky bit does not make a folder writable by all acceptable.
         makeDir(root + "/log", 01777);
         return Planted{root + "/log/", {root + "/log/x.log"}, {}};
     }},
    {"folder of another user",
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         // Changing the owner needs privilege; an empty Planted tells the test the case could not
         // be set up.
         if (chown((root + "/log").c_str(), 65534, 65534) != 0) return Planted{};
         return Planted{root + "/log/", {root + "/log/x.log"}, {}};
     }},
    {"a named pipe in place of the file",
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         mkfifo((root + "/log/x.log").c_str(), 0644);
         // No file check: the probe must still end normally and write "recovered" to the safe
         // folder.
         return Planted{root + "/log/", {}, {}};
     }},
    {"a folder in place of the file",
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         makeDir(root + "/log/x.log", 0755);
         // A folder named x.log; nothing may be made inside it.
         return Planted{root + "/log/", {root + "/log/x.log/x.log"}, {}};
     }},
};

TEST_F(Log4z, UnsafeFolderOrFileGetsNoLineAndTheJobGoesOn)
{
    for (const UnsafeCase& c : UNSAFE_CASES) {
        SCOPED_TRACE(c.what);
        // A new TempDir per case, so the layouts never mix.
        TempDir dir;
        Planted planted = c.plant(dir.path());
        if (planted.path.empty()) {
            ADD_FAILURE() << "cannot set up (not root?)";
            continue;
        }
        // The safe folder is made before the run; after "refused" the logger is pointed there and
        // file output is switched on again, the recovery shown by the blocked-path test.
        makeDir(dir.path() + "/safe", 0755);
        std::vector<std::string> argv = {LOG4Z_PROBE, dir.path() + "/report", "umask", "022",
                                         "path", "0", planted.path, "name", "0", "x", "start",
                                         "log", "1", "refused", "path", "0", dir.path() + "/safe",
                                         "set", "outfile", "0", "1", "log", "1", "recovered", "stop"};
        RunOptions opt;
        opt.cwd = dir.path();
        ProbeRun r = runProgram(dir.path(), argv, opt);
        expectQuiet(r);
        EXPECT_EQ(r.value("start"), "1");
        for (const std::string& path : planted.mustNotExist) EXPECT_FALSE(exists(path)) << path;
        for (const auto& kept : planted.unchanged) EXPECT_EQ(readFile(kept.first), kept.second) << kept.first;
        std::vector<std::string> found = texts(dir.path() + "/safe/x.log");
        // Only "recovered" reaches the safe file; the start-up lines and "refused" were aimed at
        // the unsafe target.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].substr(0, 10), "recovered ");
    }
}

// emptied is the expected result of "empty"; plant returns the folder with a trailing slash, and
// check looks at the disk afterwards.
const struct EmptyCase {
    const char* what;
    bool emptied;
    std::function<std::string(const std::string& root)> plant;  // returns the folder
    std::function<void(const std::string& root)> check;
} EMPTY_CASES[] = {
    {"missing folder", false,
     [](const std::string& root) { return root + "/none/"; },
     [](const std::string& root) { EXPECT_FALSE(exists(root + "/none")); }},
    {"file with lines", true,
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         writeFile(root + "/log/cp.log", "old line\r\n");
         return root + "/log/";
     },
     [](const std::string& root) { EXPECT_EQ(readFile(root + "/log/cp.log"), ""); }},
    {"missing file", true,
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         return root + "/log/";
     },
     [](const std::string& root) { EXPECT_EQ(modeOf(root + "/log/cp.log"), 0644u); }},
    {"file is a symbolic link", false,
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         writeFile(root + "/victim", "victim\n");
         symlink((root + "/victim").c_str(), (root + "/log/cp.log").c_str());
         return root + "/log/";
     },
     [](const std::string& root) { EXPECT_EQ(readFile(root + "/victim"), "victim\n"); }},
    {"file is a hard link to another file", false,
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         writeFile(root + "/victim", "victim\n");
         link((root + "/victim").c_str(), (root + "/log/cp.log").c_str());
         return root + "/log/";
     },
     [](const std::string& root) { EXPECT_EQ(readFile(root + "/victim"), "victim\n"); }},
    {"folder is a symbolic link", false,
     [](const std::string& root) {
         makeDir(root + "/real", 0755);
         writeFile(root + "/real/cp.log", "victim\n");
         symlink((root + "/real").c_str(), (root + "/log").c_str());
         return root + "/log/";
     },
     [](const std::string& root) { EXPECT_EQ(readFile(root + "/real/cp.log"), "victim\n"); }},
    {"folder writable by others", false,
     [](const std::string& root) {
         // 0757 lets others write, so the file is left as it is.
         makeDir(root + "/log", 0757);
         writeFile(root + "/log/cp.log", "kept\n");
         return root + "/log/";
     },
     [](const std::string& root) { EXPECT_EQ(readFile(root + "/log/cp.log"), "kept\n"); }},
    {"a named pipe in place of the file", false,
     [](const std::string& root) {
         makeDir(root + "/log", 0755);
         mkfifo((root + "/log/cp.log").c_str(), 0644);
         return root + "/log/";
     },
     [](const std::string&) {}},
};

TEST_F(Log4z, EmptyingTheLogFileTouchesOnlyASafeRegularFile)
{
    for (const EmptyCase& c : EMPTY_CASES) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string folder = c.plant(dir.path());
        // Only "empty <folder> cp.log" runs, without start, so nothing but the emptying can touch
        // the folder.
        std::vector<std::string> argv = {LOG4Z_PROBE, dir.path() + "/report", "umask", "022", "empty", folder, "cp.log"};
        ProbeRun r = runProgram(dir.path(), argv);
        expectQuiet(r);
        EXPECT_EQ(r.value("empty"), c.emptied ? "1" : "0");
        c.check(dir.path());
    }
}

// ---------------------------------------------------------------------------
// Durability: the line leaves the stdio buffer before the syncs.

struct Call {
    std::string name;
    std::string fd;  // first argument
    std::string line;
};

// System calls of an strace -f log, calls split by other threads joined again.
std::vector<Call> readTrace(const std::string& path)
{
    std::vector<Call> calls;
    std::map<std::string, std::string> pending;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        std::string pid = line.substr(0, blank);
        // Skips the padding after the pid to reach the call text.
        std::string body = line.substr(line.find_first_not_of(' ', blank));  // pids are padded to 5
        size_t unfinished = body.find(" <unfinished ...>");
        if (unfinished != std::string::npos) {
            pending[pid] = body.substr(0, unfinished);
            continue;
        }
        if (body.compare(0, 5, "<... ") == 0) {
            size_t resumed = body.find("resumed>");
            // A resumed line without "resumed>" is ignored.
            if (resumed == std::string::npos) continue;
            // 8 is the length of "resumed>"; the prefix stored for this pid and the rest form one
            // complete call line.
            body = pending[pid] + body.substr(resumed + 8);
        }
        size_t paren = body.find('(');
        // Lines without '(', such as strace's exit or signal notes, are skipped.
        if (paren == std::string::npos) continue;
        Call call;
        call.name = body.substr(0, paren);
        // fd is the text between '(' and the first ',' or ')': "write(3, \"x\", 1) = 1" gives "3",
        // and an openat gives its directory argument.
        call.fd = body.substr(paren + 1, body.find_first_of(",)", paren) - paren - 1);
        call.line = body;
        calls.push_back(call);
    }
    return calls;
}

TEST_F(Log4z, EachLineIsWrittenFlushedSyncedDroppedFromCacheAndClosed)
{
    std::string trace = root() + "/trace";
    // Only the five calls of interest are traced; -s 200 keeps written strings long enough to find
    // "durable-line", and -qq hides strace's own notes.
    std::vector<std::string> argv = {"strace", "-f", "-qq", "-s", "200", "-e",
                                     "trace=openat,write,fsync,fadvise64,close", "-o", trace,
                                     LOG4Z_PROBE, root() + "/report", "path", "0", logDir(), "name", "0", "dur",
                                     "start", "log", "1", "durable-line", "stop"};
    RunOptions opt;
    opt.env = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak check cannot run under ptrace
    ProbeRun r = runProgram(root(), argv, opt);
    // A failed run with no trace file means strace itself could not run; the test is skipped.
    if (r.status != 0 && !exists(trace)) GTEST_SKIP() << "strace cannot run here: " << r.err;
    expectQuiet(r);
    std::vector<Call> calls = readTrace(trace);

    int lines = 0;
    bool durableSeen = false;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& open = calls[i];
        // Every open of dur.log is checked, since the file is opened anew for each line.
        if (open.name != "openat" || open.line.find("\"dur.log\"") == std::string::npos) continue;
        ++lines;
        for (const char* flag : {"O_WRONLY", "O_APPEND", "O_CREAT", "O_NOFOLLOW", "O_NONBLOCK"}) {
            EXPECT_NE(open.line.find(flag), std::string::npos) << flag << " in " << open.line;
        }
        // A directory descriptor in place of AT_FDCWD shows the file is opened relative to the
        // already opened folder.
        EXPECT_EQ(open.line.find("AT_FDCWD"), std::string::npos) << "opened relative to the folder";
        // The folder itself was opened just before, as a directory, without following a link.
        bool folderOpened = false;
        // Walks backward from the call before the open to the first one, stopping at the nearest
        // open of the log folder.
        for (size_t j = i; j-- > 0;) {
            if (calls[j].name == "openat" && calls[j].line.find("\"" + logDir() + "\"") != std::string::npos) {
                folderOpened = calls[j].line.find("O_DIRECTORY") != std::string::npos &&
                               calls[j].line.find("O_NOFOLLOW") != std::string::npos;
                break;
            }
        }
        EXPECT_TRUE(folderOpened);
        // The descriptor is the return value after the last "= ".
        std::string fd = open.line.substr(open.line.rfind("= ") + 2);
        std::vector<std::string> names;
        bool durable = false;
        // Follows later calls on that descriptor up to its close; stopping there keeps a reused
        // descriptor number from pulling in another file's calls.
        for (size_t j = i + 1; j < calls.size(); ++j) {
            if (calls[j].fd != fd) continue;
            names.push_back(calls[j].name);
            if (calls[j].name == "write" && calls[j].line.find("durable-line") != std::string::npos) durable = true;
            if (calls[j].name == "close") break;
        }
        durableSeen = durableSeen || durable;
        // Per line: one write, fsync, fadvise64, a second fsync, then close, in that order.
        EXPECT_EQ(names, (std::vector<std::string>{"write", "fsync", "fadvise64", "fsync", "close"}));
    }
    EXPECT_EQ(lines, 3) << "two start-up lines and one logged line, each opening the file anew";
    EXPECT_TRUE(durableSeen);
}

// ---------------------------------------------------------------------------
// Configuration text

struct ConfigCase {
    const char* what;
    std::string text;
    std::vector<std::string> before;  // probe commands before the text is applied
    std::string mainFile;             // where the start-up lines land, under the test folder
    std::vector<std::string> loggers;  // start-up lines; "@" stands for the log folder
};

// Each case runs the commands in before, applies text with "configstr", then starts and stops;
// loggers lists the logger lines expected in mainFile. Sections become loggers in name order,
// after any made earlier; level words map trace and ALL to 0, debug 1, info 2, warn and warning 3,
// error 4, alarm 5, fatal 6, and an unknown word leaves 1. Lines before the first section and '#'
// comments are ignored.
const ConfigCase CONFIG_CASES[] = {
    {"a main section renames the main logger and resets its other settings",
     "[main]\nname = Test\n", {"set", "level", "0", "4", "set", "display", "0", "0"}, "log/Test.log",
     {"logger id=0 key=Main name=Test path=./log/ level=1 display=true"}},
    {"sections are made in the order of their names", "[B]\n[A]\n", {}, "log/m.log",
     {"logger id=0 key=Main name=m path=@ level=1 display=true",
      "logger id=1 key=A name=A path=./log/ level=1 display=true",
      "logger id=2 key=B name=B path=./log/ level=1 display=true"}},
    {"byte order mark and CR LF line ends",
     "\xEF\xBB\xBF[Main]\r\nlevel = WARNING\r\ndisplay = FALSE\r\nname=bom\r\npath=./log\r\n", {}, "log/bom.log",
     {"logger id=0 key=Main name=bom path=./log/ level=3 display=false"}},
    {"flag values: false and 0 are false, anything else true",
     "[a]\ndisplay = 0\n[b]\ndisplay = no\n[c]\ndisplay =\n[d]\ndisplay\n[e]\ndisplay=False\n",
     {"create", "b", "set", "display", "1", "0", "create", "c", "set", "display", "2", "0",
      "create", "d", "set", "display", "3", "0"},
     "log/m.log",
     {"logger id=0 key=Main name=m path=@ level=1 display=true",
      "logger id=1 key=b name=b path=./log/ level=1 display=true",
      "logger id=2 key=c name=c path=./log/ level=1 display=true",
      "logger id=3 key=d name=d path=./log/ level=1 display=true",
      "logger id=4 key=a name=a path=./log/ level=1 display=false",
      "logger id=5 key=e name=e path=./log/ level=1 display=false"}},
    {"level words",
     "[l0]\nlevel=trace\n[l1]\nlevel=ALL\n[l2]\nlevel=debug\n[l3]\nlevel=Info\n[l4]\nlevel=warn\n"
     "[l5]\nlevel=warning\n[l6]\nlevel=error\n[l7]\nlevel=alarm\n[l8]\nlevel=fatal\n[l9]\nlevel=loud\n",
     {}, "log/m.log",
     {"logger id=0 key=Main name=m path=@ level=1 display=true",
      "logger id=1 key=l0 name=l0 path=./log/ level=0 display=true",
      "logger id=2 key=l1 name=l1 path=./log/ level=0 display=true",
      "logger id=3 key=l2 name=l2 path=./log/ level=1 display=true",
      "logger id=4 key=l3 name=l3 path=./log/ level=2 display=true",
      "logger id=5 key=l4 name=l4 path=./log/ level=3 display=true",
      "logger id=6 key=l5 name=l5 path=./log/ level=3 display=true",
      "logger id=7 key=l6 name=l6 path=./log/ level=4 display=true",
      "logger id=8 key=l7 name=l7 path=./log/ level=5 display=true",
      "logger id=9 key=l8 name=l8 path=./log/ level=6 display=true",
      "logger id=10 key=l9 name=l9 path=./log/ level=1 display=true"}},
    {"lines before any section and comments change nothing",
     "level = fatal\nname = stray\n[A]\n# level = fatal\n#name=c\n  # display = false\n",
     {"set", "level", "0", "2"}, "log/m.log",
     {"logger id=0 key=Main name=m path=@ level=2 display=true",
      "logger id=1 key=A name=A path=./log/ level=1 display=true"}},
    {"keys in any case, name and path keep theirs",
     "[ MAIN ]\nNAME = MixedCase\nPath = ./Log/\nLEVEL = Error\nDisplay = FALSE\n", {}, "Log/MixedCase.log",
     {"logger id=0 key=Main name=MixedCase path=./Log/ level=4 display=false"}},
    {"the same text again is skipped", "[main]\nname=cfg\npath=./log/\n",
     {"configstr", "@text", "name", "0", "other"}, "log/other.log",
     {"logger id=0 key=Main name=other path=./log/ level=1 display=true"}},
    {"an empty text changes nothing", "", {"set", "level", "0", "3"}, "log/m.log",
     {"logger id=0 key=Main name=m path=@ level=3 display=true"}},
    {"a disabled section keeps its id", "[A]\nenable=false\n[B]\n", {}, "log/m.log",
     {"logger id=0 key=Main name=m path=@ level=1 display=true",
      "logger id=2 key=B name=B path=./log/ level=1 display=true"}},
};

TEST_F(Log4z, ConfigurationTextSetsTheLoggers)
{
    // Each case gets its own folder, so loggers and files from one case never reach another.
    for (const ConfigCase& c : CONFIG_CASES) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string textFile = dir.path() + "/text.cfg";
        writeFile(textFile, c.text);
        std::vector<std::string> argv = {LOG4Z_PROBE, dir.path() + "/report", "path", "0", dir.path() + "/log",
                                         "name", "0", "m"};
        // "@text" in before becomes the text file's path, so a case can apply the same text twice.
        for (const std::string& part : c.before) argv.push_back(part == "@text" ? textFile : part);
        for (const std::string& part : {std::string("configstr"), textFile, std::string("start"),
                                        std::string("stop")}) {
            argv.push_back(part);
        }
        RunOptions opt;
        opt.cwd = dir.path();
        ProbeRun r = runProgram(dir.path(), argv, opt);
        expectQuiet(r);
        EXPECT_EQ(r.value("configstr"), "1");
        std::vector<std::string> expected;
        for (std::string line : c.loggers) {
            size_t at = line.find('@');
            // Only the first '@' of a line is replaced, by the log folder with its slash, matching
            // the path printed for logger 0.
            if (at != std::string::npos) line.replace(at, 1, dir.path() + "/log/");
            expected.push_back(line);
        }
        // Whole vectors are compared, which checks the ids, their order and that a disabled
        // section leaves no line.
        EXPECT_EQ(loggerLines(dir.path() + "/" + c.mainFile), expected);
    }
}

TEST_F(Log4z, ConfigurationTextSetsFileOutput)
{
    // Each section makes a logger with one file-output setting changed.
    std::string text = file("text.cfg",
                            "[A]\noutfile=false\n[B]\nfileline=false\n[C]\nmonthdir=true\n[D]\nlevel=error\n"
                            "[E]\nname=e-name\npath=./other\n");
    ProbeRun r = probe({"path", "0", logDir(), "name", "0", "m", "configstr", text, "clock", "start", "alllevels", "stop"});
    expectQuiet(r);
    time_t now = static_cast<time_t>(std::stoll(r.value("clock")));
    tm local;
    localtime_r(&now, &local);
    char month[32];
    snprintf(month, sizeof(month), "%04d_%02d", local.tm_year + 1900, local.tm_mon + 1);

    const std::vector<std::string> withPosition = {"L1 all.cpp:1", "L2 all.cpp:1", "L3 all.cpp:1",
                                                   "L4 all.cpp:1", "L5 all.cpp:1", "L6 all.cpp:1"};
    // outfile=false: no file at all.
    EXPECT_FALSE(exists(logDir() + "/A.log"));
    // fileline=false drops the positions; B.log has no start-up lines, which go only to the main
    // logger's file.
    EXPECT_EQ(texts(logDir() + "/B.log"), (std::vector<std::string>{"L1", "L2", "L3", "L4", "L5", "L6"}));
    EXPECT_EQ(texts(logDir() + "/" + month + "/C.log"), withPosition);
    // level=error keeps levels 4 to 6 only.
    EXPECT_EQ(texts(logDir() + "/D.log"),
              (std::vector<std::string>{"L4 all.cpp:1", "L5 all.cpp:1", "L6 all.cpp:1"}));
    // A relative path resolves against the probe's working folder, root.
    EXPECT_EQ(texts(root() + "/other/e-name.log"), withPosition);
}

TEST_F(Log4z, ConfigurationFileIsReadOnceAndUpdatedForExistingLoggers)
{
    std::string cfg = file("log.cfg", "[main]\npath=./log/\nname=u\nlevel=debug\n");
    std::string next = file("next.cfg", "[main]\npath=./log/\nname=u\nlevel=error\n[Fresh]\n");
    std::string other = file("other.cfg", "[main]\nname=x3\n");

    // A run without start: "update" before any file was given, then a missing file, then a real
    // one.
    ProbeRun none = probe({"update", "config", root() + "/missing.cfg", "config", cfg});
    expectQuiet(none);
    EXPECT_EQ(none.value("update"), "0") << "no file given yet";
    EXPECT_EQ(none.value("config", 0), "0") << "missing file";
    // Once a file name has been given, even a missing one, a second "config" returns 0.
    EXPECT_EQ(none.value("config", 1), "0") << "a file was given before";

    // The second "config" is refused, so x3 is never used. next is copied over cfg, and "update"
    // rereads it, raising the main logger's level to error.
    ProbeRun r = probe({"config", cfg, "config", other, "start", "log", "1", "debug before",
                   "copy", next, cfg, "update", "find", "Fresh", "log", "1", "debug after",
                   "log", "4", "error after", "stop"});
    expectQuiet(r);
    EXPECT_EQ(r.value("config", 0), "1");
    EXPECT_EQ(r.value("config", 1), "0");
    EXPECT_EQ(r.value("update"), "1");
    // The update reads [Fresh] but makes no logger; only existing loggers' settings change.
    EXPECT_EQ(r.value("find"), "-1") << "an update makes no logger";
    std::vector<std::string> found = texts(logDir() + "/u.log");
    // Four lines: two start-up lines with level=1, "debug before" and "error after"; "debug after"
    // is dropped by the updated level.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[1].substr(0, found[1].find(" log4z.cpp:")),
              "logger id=0 key=Main name=u path=./log/ level=1 display=true");
    EXPECT_EQ(found[2].substr(0, 13), "debug before ");
    EXPECT_EQ(found[3].substr(0, 12), "error after ");
    EXPECT_FALSE(exists(logDir() + "/x3.log"));
}

TEST_F(Log4z, ManagerThreadReloadsTheFileAtItsInterval)
{
    std::string cfg = file("log.cfg", "[main]\npath=./log/\nname=h1\n");
    std::string next = file("next.cfg", "[main]\npath=./log/\nname=h2\n");
    // After the file is replaced, waitfile waits up to 6000 for h2.log, which can only appear if
    // the manager thread reloads the file at the interval set by "autoupdate" with no "update"
    // command.
    ProbeRun r = probe({"config", cfg, "autoupdate", "1", "start", "copy", next, cfg,
                   "waitfile", logDir() + "/h2.log", "6000", "stop"});
    expectQuiet(r);
    EXPECT_EQ(r.value("waitfile"), "1");
    // h1.log still holds the start-up lines written before the reload.
    EXPECT_EQ(texts(logDir() + "/h1.log").size() >= 2, true);
}

// ---------------------------------------------------------------------------
// Threads and the day change

TEST_F(Log4z, LinesOfManyThreadsStayWhole)
{
    // Four threads each log 40 lines; "status" then reports the count of lines written.
    ProbeRun r = probe({"path", "0", logDir(), "name", "0", "thr", "start", "threads", "4", "40", logDir() + "/",
                   "status", "stop"});
    expectQuiet(r);
    // 4 × 40 logged lines plus 2 start-up lines = 162.
    EXPECT_EQ(r.get("status").at(0), "162");
    std::vector<std::string> lines = logLines(logDir() + "/thr.log");
    ASSERT_EQ(lines.size(), 162u);
    std::map<int, int> next;  // thread -> next line number
    std::map<int, std::string> tids;
    // Starts after the two start-up lines; each text reads "thread T line L tid N position".
    for (size_t i = 2; i < lines.size(); ++i) {
        LogLine p = parseLine(lines[i]);
        ASSERT_TRUE(p.ok) << lines[i];
        int thread = -1, line = -1;
        unsigned int tid = 0;
        char position[64] = "";
        ASSERT_EQ(sscanf(p.rest.c_str(), "thread %d line %d tid %u %63s", &thread, &line, &tid, position), 4)
            << lines[i];
        // next[thread] is 0 on first use, so each thread's lines must appear as 0, 1, 2, … with
        // none lost or reordered.
        EXPECT_EQ(line, next[thread]++) << "lines of one thread keep their order";
        // The bracketed id must be the reporting thread's own id, padded.
        EXPECT_EQ(p.tid, padded(std::to_string(tid)));
        if (tids.count(thread)) {
            EXPECT_EQ(tids[thread], p.tid);
        }
        tids[thread] = p.tid;
    }
    EXPECT_EQ(next.size(), 4u);
    // Each of the four threads has exactly 40 lines.
    for (const auto& n : next) EXPECT_EQ(n.second, 40);
}

TEST_F(Log4z, FirstLineOfANewDayShowsTheNewDate)
{
    // "midnight" is expected to log one line just before a midnight and one just after it.
    ProbeRun r = probe({"path", "0", logDir(), "name", "0", "mid", "start", "midnight", "stop"});
    expectQuiet(r);
    std::vector<std::string> lines = logLines(logDir() + "/mid.log");
    ASSERT_EQ(lines.size(), 4u);
    LogLine before = parseLine(lines[2]), after = parseLine(lines[3]);
    ASSERT_TRUE(before.ok && after.ok);
    EXPECT_EQ(before.rest.substr(0, 16), "before midnight ");
    EXPECT_EQ(before.stamp.substr(11, 9), "23:59:59.");
    EXPECT_EQ(after.stamp.substr(11, 9), "00:00:00.");
    // The expected date is the next day: timegm normalizes a tm_mday past the month's end, so
    // 2023-12-31 becomes 2024-01-01, and gmtime_r reads the fields back in the same UTC frame, so
    // no zone offset enters.
    tm day = {};
    day.tm_year = std::stoi(before.stamp.substr(0, 4)) - 1900;
    day.tm_mon = std::stoi(before.stamp.substr(5, 2)) - 1;
    day.tm_mday = std::stoi(before.stamp.substr(8, 2)) + 1;
    day.tm_hour = 12;
    time_t next = timegm(&day);
    gmtime_r(&next, &day);
    char date[32];
    snprintf(date, sizeof(date), "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    EXPECT_EQ(after.stamp.substr(0, 10), date);
}

} // namespace
