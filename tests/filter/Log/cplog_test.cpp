// The filter's own log "/tmp/vltk_log/cp.log": every run of rastertotarvo
// starts it afresh with the two start-up lines. Runs with a /tmp of its own
// (tests/support/private-tmp.sh), so that the machine's log folder is never
// touched and the folder is made by the first job.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log_test_util.h"

using namespace logtest;

namespace {

const std::string FOLDER = "/tmp/vltk_log";
const std::string LOG = FOLDER + "/cp.log";

std::string kitText(const std::string& line)
{
    LogLine p = parseLine(line);
    EXPECT_TRUE(p.ok) << line;
    EXPECT_EQ(p.word, "LOG_ALARM") << line;
    return p.rest.substr(0, p.rest.rfind(" log4z.cpp:"));
}

TEST(FilterLog, EveryJobStartsTheSharedLogAfresh)
{
    ASSERT_FALSE(exists(FOLDER)) << "runs only with a /tmp of its own (tests/support/private-tmp.sh)";
    TempDir tmp;
    ASSERT_FALSE(tmp.path().empty());

    // A scheduler's mask of 0 must not leave the log writable by others.
    RunOptions opt;
    opt.umaskValue = 0;
    const std::vector<std::string> argv = {RASTERTOTARVO, "1", "user", "title", "1", ""};
    // Without raster input the job fails, so the filter exits with 1.
    ProbeRun first = runProgram(tmp.path(), argv, opt);
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.out, "") << "the log never reaches the printer data";
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(modeOf(FOLDER), 0755u);
    EXPECT_EQ(modeOf(LOG), 0644u);

    writeFile(LOG, readFile(LOG) + "left over from another job\r\n");
    ProbeRun second = runProgram(tmp.path(), argv, opt);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    std::vector<std::string> lines = logLines(LOG);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(kitText(lines[0]), STARTED_LINE);
    EXPECT_EQ(kitText(lines[1]), "logger id=0 key=Main name=cp path=/tmp/vltk_log/ level=1 display=true");
    EXPECT_EQ(readFile(LOG).find("left over"), std::string::npos);
}

} // namespace
