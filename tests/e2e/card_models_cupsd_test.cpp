// The retransfer, rewritable-card and combined models through a private
// cupsd: one queue per model made with lpadmin from the shipped PPD, the
// sample picture sent with lp, and the test backend playing the printer.
// With the direct-to-card jobs of the other tests, every model prints
// through real CUPS.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "CupsHarness.h"
#include "E2eSupport.h"
#include "RibbonFixture.h"
#include "SimPrinter.h"
#include "rw_fixture.h"

namespace {

// One CUPS queue per model: the name is also the shipped PPD's name, query goes to AddQueue with
// that PPD, and options go to lp.
struct Queue {
    const char* name;
    printer_t model;
    // The Ulvana's query asks for answer=22, which the back-channel test later counts in the
    // backend's listing.
    const char* query;
    std::vector<std::string> options;
};

const Queue kQueues[] = {
    {"brival", Brival, "model=Brival", {"Rbn=YMCK", "TwiceTrans=BlankLast"}},
    {"ulvana", Ulvana, "model=Ulvana&answer=22", {"Rbn=YMCK", "Bidi=True"}},
    {"morlen", Morlen, "model=Morlen", {"Erase=None"}},
    {"quessa", Quessa, "model=Quessa", {"Rbn=YMCK", "Erase=None"}},
    {"pelvar", Pelvar, "model=Pelvar", {"Rbn=YMCK"}},
};

// What one job left behind; state starts at 0, none of the CUPS job states, until WaitDone sets
// it.
struct Submitted {
    int job = -1;
    ipp_jstate_t state = static_cast<ipp_jstate_t>(0);
    std::string reasons;
    std::vector<sim::Command> commands;
};

class ModelQueues : public ::testing::Test {
protected:
    // Runs once for the whole suite: every job is submitted and waited for here, and the tests
    // only read s_jobs.
    static void SetUpTestSuite()
    {
        // Without root nothing starts and s_ready stays false; SetUp then skips each test.
        if (geteuid() != 0) {
            return;
        }
        s_dir = new e2e::WorkDir();
        const std::string models = s_dir->File("models");
        e2e::MakeFolder(models);
        // The combined model erases nothing and keeps its colour whole.
        const std::string quessa = ribbontest::ModelFolder(models, Quessa);
        // Only the Quessa's model folder gets erasing_white.bmp, white at 656 by 1016.
        rwtest::WriteBmp(quessa + "erasing_white.bmp", 656, 1016, rwtest::Depth::OneBlackFirst, rwtest::White());
        // Filters run by this daemon find their model folders under the root this variable names.
        s_cupsd = new e2e::Cupsd(s_dir->File("cups"), {"RASTERTOTARVO_CONFIG_ROOT=" + models});
        s_ready = s_cupsd->Start();
        for (const Queue& q : kQueues) {
            // The && stops at the first failure: once Start or an AddQueue fails, no later queue
            // is added.
            s_ready = s_ready && s_cupsd->AddQueue(q.name, e2e::ShippedPpd(q.name), q.query);
        }
        if (!s_ready) {
            return;
        }
        // One job per queue; the queues print side by side.
        for (const Queue& q : kQueues) {
            // Every job is submitted before any wait, so the queues print side by side.
            s_jobs[q.name].job = s_cupsd->Submit(q.name, e2e::SamplePicture(), q.options);
        }
        for (const Queue& q : kQueues) {
            Submitted& s = s_jobs[q.name];
            // Up to 90 seconds per job; the reasons are kept for failure messages.
            s.state = s_cupsd->WaitDone(s.job, 90.0, &s.reasons);
            // The backend lists the stream once it has ended.
            for (int i = 0; i < 100 && s_cupsd->Listing(q.name, s.job).empty() && s.state == IPP_JSTATE_COMPLETED;
                 ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            const std::string stream = s_cupsd->Stream(q.name, s.job);
            // Decoding with the queue's model gives its commands the names the tests expect.
            s.commands = sim::DecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), q.model);
        }
    }
    static void TearDownTestSuite()
    {
        // The daemon goes before the folder that holds its files.
        delete s_cupsd;
        s_cupsd = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "a private cupsd needs root";
        }
        // The first 4000 characters of cupsd's error log explain a setup that failed.
        ASSERT_TRUE(s_ready) << (s_cupsd ? s_cupsd->ErrorLog().substr(0, 4000) : "");
    }
    // The job's commands, and why when a check fails.
    static std::string Printed(const std::string& queue, std::string* why)
    {
        const Submitted& s = s_jobs[queue];
        *why = "job " + std::to_string(s.job) + " state " + std::to_string(s.state) + " (" + s.reasons + ")\n" +
               s_cupsd->Listing(queue, s.job);
        // Status queries are left out, so the expected sequences start at feed or at the first
        // setting.
        return e2e::Sequence(s.commands, false);
    }

    static e2e::WorkDir* s_dir;
    static e2e::Cupsd* s_cupsd;
    static bool s_ready;
    static std::map<std::string, Submitted> s_jobs;
};

e2e::WorkDir* ModelQueues::s_dir = nullptr;
e2e::Cupsd* ModelQueues::s_cupsd = nullptr;
bool ModelQueues::s_ready = false;
std::map<std::string, Submitted> ModelQueues::s_jobs;

TEST_F(ModelQueues, EveryModelPrintsTheSamplePicture)
{
    const std::string ymc = "Yellow Magenta Cyan";
    const struct {
        const char* queue;
        std::string begins; // the card's first commands
        std::string ends;   // and its last
    } cards[] = {
        {"brival", "feed cardType " + ymc, "transfer reverse transfer eject cardType"},
        {"ulvana", "feed cardType " + ymc, "transfer eject cardType"},
        {"morlen", "rwCardType rwInput rwOutput rwPrintTemp rwContrast rwSpeed rwEraseTemp rwSerialStart rwSurface",
         "rwImage rwErase rwCardOut"},
        {"quessa", "feed setYMC " + ymc, "rwLeave WrBitMap ErBitMap eject"},
        {"pelvar", "feed setYMC " + ymc, "eject"},
    };
    for (const auto& card : cards) {
        std::string why;
        const std::string printed = Printed(card.queue, &why);
        EXPECT_EQ(s_jobs[card.queue].state, IPP_JSTATE_COMPLETED) << card.queue << ": " << why;
        // compare returns 0 only when printed starts with begins; a shorter printed compares
        // unequal.
        EXPECT_EQ(printed.compare(0, card.begins.size(), card.begins), 0) << card.queue << ": " << printed;
        // The size check comes first because size() minus ends.size() would wrap around for a
        // shorter string.
        EXPECT_TRUE(printed.size() >= card.ends.size() &&
                    printed.compare(printed.size() - card.ends.size(), card.ends.size(), card.ends) == 0)
            << card.queue << ": " << printed;
    }
}

// The scheduler's back channel carries the Ulvana's answers.
TEST_F(ModelQueues, UlvanaFramesGoOutNumberedOnARealBackChannel)
{
    const std::string printed = e2e::Sequence(s_jobs["ulvana"].commands);
    // Here status queries are kept: "status feed " is 12 characters and " status" 7.
    EXPECT_EQ(printed.compare(0, 12, "status feed "), 0) << printed;
    EXPECT_EQ(printed.compare(printed.size() - 7, 7, " status"), 0) << printed;
    int expected = 0;
    // Frames are numbered from 0 across the whole job; after the loop expected holds the number of
    // commands.
    for (const sim::Command& c : s_jobs["ulvana"].commands) {
        EXPECT_EQ(c.frameNo, expected++) << sim::Describe(c);
        EXPECT_TRUE(c.headerSumOk && c.dataSumOk) << sim::Describe(c);
    }
    const std::string listing = s_cupsd->Listing("ulvana", s_jobs["ulvana"].job);
    // Each frame got either a 22-byte or a 40-byte answer, so the 22-byte ones equal all frames
    // less the 40-byte ones.
    EXPECT_EQ(e2e::Count(listing, "answered=22"), static_cast<size_t>(expected) - e2e::Count(listing, "answered=40"))
        << listing;
}

} // namespace
