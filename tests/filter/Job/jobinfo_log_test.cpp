// The log lines of the job settings, written by the logging kit into a
// private folder. No scheduler is reachable (CUPS_SERVER names a missing
// socket), so the attribute list logged is empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Job/JobInfo.h"
#include "Log/log4z.h"
#include "PpdFixture.h"

using ppdfixture::Ppd;
using ppdfixture::TempDir;
using ppdfixture::WritePpd;

namespace {

// Runs at static initialisation, before any test, so every libcups request in this file fails
// instead of reaching a running scheduler.
const bool kNoScheduler = [] {
    setenv("CUPS_SERVER", "/nonexistent/tarvo-test/cups.sock", 1);
    return true;
}();

// Logged before and after the attribute list; two of them with nothing between mean the list is
// empty.
const char kListLine[] =
    "--------------------------------------------------------list-------------------------------------";

class JobInfoLog : public testing::Test {
protected:
    // One folder and one logger serve the whole suite, so every test appends to the same
    // jobinfo.log. The folder is passed with a trailing slash, and the path and name are set
    // before start.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        log4z::ILog4zManager* manager = log4z::ILog4zManager::getInstance();
        manager->setLoggerPath(log4z::LOG4Z_MAIN_LOGGER_ID, (s_dir->Path() + "/").c_str());
        manager->setLoggerName(log4z::LOG4Z_MAIN_LOGGER_ID, "jobinfo");
        manager->start();
    }

    static void TearDownTestSuite()
    {
        // The logger is stopped before its folder is deleted.
        log4z::ILog4zManager::getInstance()->stop();
        delete s_dir;
        s_dir = nullptr;
    }

    // Everything logged so far.
    std::string Log()
    {
        // Before anything is logged the file may not exist; the empty string returned then fails
        // the callers' non-empty checks.
        std::ifstream in(s_dir->File("jobinfo.log"));
        if (!in) {
            return std::string();
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Position of the text in the log, after the position given.
    static size_t Find(const std::string& log, const std::string& text, size_t from = 0)
    {
        // A miss is recorded as a non-fatal failure and npos is returned. A search from npos finds
        // nothing, so every later search chained on it fails too instead of matching earlier text.
        size_t pos = log.find(text, from);
        EXPECT_NE(pos, std::string::npos) << "missing log text: " << text;
        return pos;
    }

    static TempDir* s_dir;
};

TempDir* JobInfoLog::s_dir = nullptr;

} // namespace

TEST_F(JobInfoLog, InitializeLogsEveryReadInOrder)
{
    TempDir dir;
    Ppd ppd(WritePpd(dir, Tavik,
                     {{"DualSidePrinting", {{"Only", "1"}}, ""},
                      {"BrightnessF", {{"Only", "50"}}, ""},
                      {"BrightnessB", {{"Only", "201"}}, ""},
                      {"HorOffsetOfErasable", {{"Only", "45"}}, ""},
                      {"ResolutionColor", {{"Only", "2"}}, ""}}));
    JobInfo job(ppd.get(), "7");
    // DualSidePrinting code 1 makes the job duplex, so page 2 is the back and ends the card.
    job.SetPage(2);
    EXPECT_TRUE(job.IsCardEndPage());

    std::string log = Log();
    ASSERT_FALSE(log.empty()) << "nothing was logged";
    size_t pos = Find(log, "jobinfo Initialize in, ppd: ");
    pos = Find(log, "jobId: 7", pos);
    pos = Find(log, "Job id is:7", pos);
    pos = Find(log, "m_totalPage:0", pos);
    EXPECT_EQ(log.find("ippget"), std::string::npos);
    // The attribute list is empty: the second list line follows the first.
    size_t list = Find(log, kListLine, pos);
    pos = Find(log, kListLine, list + 1);
    EXPECT_EQ(std::count(log.begin() + list, log.begin() + pos, '\n'), 1) << "no line between the list lines";

    pos = Find(log, "Duplex idx:1, duplex:1", pos);
    pos = Find(log, "Rotation idx:-1, rotate:0", pos);
    pos = Find(log, "Printer idx:1, printer:1", pos);
    // Colour code 2 gives 300x600; the black option is absent, so its index is -1 and it stays
    // 300x300.
    pos = Find(log, "dpiModeColor :2, dpiModeMono: 1", pos);
    pos = Find(log, "ResolutionColor idx:2, HWResColor[0]:300, HWResColor[1]:600", pos);
    pos = Find(log, "ResolutionMono idx:-1, HWResMono[0]:300, HWResMono[1]:300", pos);
    pos = Find(log, "rbnType idx:-1, rbnType:4", pos);
    pos = Find(log, "split :0,", pos);
    pos = Find(log, "twiceTransfer :0,", pos);
    pos = Find(log, "cardType :0", pos);
    pos = Find(log, "CMS idx:-1, cms:1", pos);
    // Offset code 45 minus 30 gives 15, and brightness code 50 minus 100 gives -50, while 201 is
    // out of range and leaves 0.
    pos = Find(log, "HorOffsetOfErasable front idx:45, quessaHorOffsetOfErasable:15", pos);
    pos = Find(log, "Front Brightness idx:-50, m_brightness:-50", pos);
    pos = Find(log, "Back Brightness idx:201, m_brightness:0", pos);
    Find(log, "m_curPage:2, m_totalPage:0", pos);
}

TEST_F(JobInfoLog, RetransferModelLogsItsModelNumberForTheResolutions)
{
    TempDir dir;
    Ppd ppd(WritePpd(dir, Brival, {{"ResolutionColor", {{"Only", "2"}}, ""}}));
    JobInfo job(ppd.get(), "8");
    std::string log = Log();
    ASSERT_FALSE(log.empty()) << "nothing was logged";
    // The log still holds the earlier test's lines, so the search starts at this job's own id.
    size_t pos = Find(log, "Job id is:8");
    // A Brival takes 600x600 whatever ResolutionColor says: index 3 is logged and both DPI modes
    // are 0, the value of DPI_600_600.
    pos = Find(log, "dpiModeColor :0, dpiModeMono: 0", pos);
    pos = Find(log, "ResolutionColor idx:3, HWResColor[0]:600, HWResColor[1]:600", pos);
    Find(log, "ResolutionMono idx:3, HWResMono[0]:600, HWResMono[1]:600", pos);
}
