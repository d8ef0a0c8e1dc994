// Jobs through a private cupsd: queues made with lpadmin from the
// project's PPDs, jobs sent with lp, and a test backend that plays the
// printer on the back channel that the scheduler gives the filter. The
// filter and the backend run as lp, as on a real print server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>

#include "CupsHarness.h"
#include "E2eSupport.h"
#include "SimPrinter.h"

namespace {

// Commands that one full-colour side decodes to; the expected sequences join it with feed,
// reverse, status and eject.
const std::string kColour = "setYMC Yellow Magenta Cyan setK Black";

// One job's queue, id, final state, state reasons and decoded commands, filled once by
// SetUpTestSuite and only read by the tests.
struct Submitted {
    std::string queue;
    int job = -1;
    // Zero stands until WaitDone stores the job's real state.
    ipp_jstate_t state = static_cast<ipp_jstate_t>(0);
    std::string reasons;
    std::vector<sim::Command> commands;
};

class CupsdJobs : public ::testing::Test {
protected:
    // Runs all four jobs once for the whole suite. Without root it returns at once, so s_ready
    // stays false and SetUp skips each test.
    static void SetUpTestSuite()
    {
        if (geteuid() != 0) {
            return;
        }
        s_dir = new e2e::WorkDir();
        e2e::MakeFolder(s_dir->File("models"));
        // The scheduler is started with RASTERTOTARVO_CONFIG_ROOT set to the empty models folder.
        s_cupsd = new e2e::Cupsd(s_dir->File("cups"), {"RASTERTOTARVO_CONFIG_ROOT=" + s_dir->File("models")});
        const std::string pdf = s_dir->File("two-pages.pdf");
        // A pelvar PPD rewritten for the YMCKKHalf ribbon; its job is expected to fail in the
        // filter and be stopped.
        const std::string noClass = e2e::PpdWithRibbon(s_dir->Path(), "pelvar", "YMCKKHalf", 3);
        // The && chain stops at the first failure, so a cupsd that does not start gets no queues.
        // The strings after the PPD set up each queue's test backend: zandor is busy, then ready;
        // busy stays busy.
        s_ready = e2e::MakeCardPdf(pdf, 2) && s_cupsd->Start() &&
                  s_cupsd->AddQueue("tavik", e2e::ShippedPpd("tavik")) &&
                  s_cupsd->AddQueue("zandor", e2e::ShippedPpd("zandor"), "model=Zandor&answer=8&status=busy,ready") &&
                  s_cupsd->AddQueue("pelvar", noClass, "model=Pelvar") &&
                  s_cupsd->AddQueue("busy", e2e::ShippedPpd("tavik"), "answer=8&status=busy");
        if (!s_ready) {
            return;
        }
        // One job per queue; the queues print side by side.
        s_duplex = Submit("tavik", pdf, {"Rbn=YMCK", "DualSidePrinting=Duplex"});
        s_bidi = Submit("zandor", e2e::SamplePicture(), {"Rbn=YMCK", "Bidi=True"});
        s_failed = Submit("pelvar", e2e::SamplePicture(), {"Rbn=YMCKKHalf"});
        s_cancelled = Submit("busy", e2e::SamplePicture(), {"Rbn=YMCK", "Bidi=True"});

        // The busy printer is asked again and again until the job is cancelled.
        for (int i = 0; i < 200 && s_cupsd->Stream("busy", s_cancelled.job).size() < 32; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        s_cupsd->Cancel("busy", s_cancelled.job);

        // Each job gets up to 60 s in turn, and its reasons are kept for failure messages.
        for (Submitted* s : {&s_duplex, &s_bidi, &s_failed, &s_cancelled}) {
            s->state = s_cupsd->WaitDone(s->job, 60.0, &s->reasons);
            // The backend lists the stream once it has ended.
            for (int i = 0; i < 100 && s_cupsd->Listing(s->queue, s->job).empty() &&
                            s->state == IPP_JSTATE_COMPLETED;
                 ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            const std::string stream = s_cupsd->Stream(s->queue, s->job);
            // Every stream is decoded as Tavik commands, whatever the queue's model.
            s->commands = sim::DecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), Tavik);
        }
    }
    // Deleting the Cupsd before the WorkDir it runs in.
    static void TearDownTestSuite()
    {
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
        // A failed setup fails every test and shows the first 4000 bytes of the scheduler's error
        // log.
        ASSERT_TRUE(s_ready) << (s_cupsd ? s_cupsd->ErrorLog().substr(0, 4000) : "");
    }
    static Submitted Submit(const std::string& queue, const std::string& file, const std::vector<std::string>& options)
    {
        Submitted s;
        s.queue = queue;
        s.job = s_cupsd->Submit(queue, file, options);
        return s;
    }
    // Failure message: id, numeric state, reasons and the backend's listing of the job.
    static std::string Why(const Submitted& s)
    {
        return "job " + std::to_string(s.job) + " state " + std::to_string(s.state) + " (" + s.reasons + ")\n" +
               s_cupsd->Listing(s.queue, s.job);
    }

    static e2e::WorkDir* s_dir;
    static e2e::Cupsd* s_cupsd;
    static bool s_ready;
    static Submitted s_duplex, s_bidi, s_failed, s_cancelled;
};

e2e::WorkDir* CupsdJobs::s_dir = nullptr;
e2e::Cupsd* CupsdJobs::s_cupsd = nullptr;
bool CupsdJobs::s_ready = false;
// Default-constructed until SetUpTestSuite fills them.
Submitted CupsdJobs::s_duplex, CupsdJobs::s_bidi, CupsdJobs::s_failed, CupsdJobs::s_cancelled;

TEST_F(CupsdJobs, PrintsADuplexPdfJob)
{
    EXPECT_EQ(s_duplex.state, IPP_JSTATE_COMPLETED) << Why(s_duplex);
    EXPECT_EQ(e2e::Sequence(s_duplex.commands), "feed " + kColour + " reverse setK Black eject");
}

TEST_F(CupsdJobs, PassesTheStatusChecksOnTheBackChannel)
{
    EXPECT_EQ(s_bidi.state, IPP_JSTATE_COMPLETED) << Why(s_bidi);
    EXPECT_EQ(e2e::Sequence(s_bidi.commands), "status status feed " + kColour + " eject status");
    const std::string listing = s_cupsd->Listing("zandor", s_bidi.job);
    // The stream has 11 commands: three status requests are answered with 40 bytes, and the eight
    // others with 8.
    EXPECT_EQ(e2e::Count(listing, "answered=8"), 8u) << listing;
    EXPECT_EQ(e2e::Count(listing, "answered=40"), 3u) << listing;
}

TEST_F(CupsdJobs, StopsAFailedJobForTheOperator)
{
    EXPECT_EQ(s_failed.state, IPP_JSTATE_STOPPED) << Why(s_failed);
    EXPECT_TRUE(s_failed.commands.empty()) << Why(s_failed);
    // The filter's exit status 1 is what stops the job instead of aborting it.
    EXPECT_TRUE(e2e::Has(s_cupsd->ErrorLog(), "rastertotarvo) stopped with status 1"));
}

TEST_F(CupsdJobs, CancelStopsAJobThatWaitsForThePrinter)
{
    EXPECT_EQ(s_cancelled.state, IPP_JSTATE_CANCELED) << Why(s_cancelled);
    // ASSERT, so the loop below cannot pass over an empty stream.
    ASSERT_FALSE(s_cancelled.commands.empty());
    for (const sim::Command& c : s_cancelled.commands) {
        EXPECT_TRUE(c.IsStatusRequest()) << sim::Describe(c);
    }
}

TEST_F(CupsdJobs, LogsAsTheUserTheFilterRunsAs)
{
    struct stat st;
    // The filter's log file is owned by lp, which shows that the filter ran as lp and not as root.
    ASSERT_EQ(stat("/tmp/vltk_log/cp.log", &st), 0);
    struct passwd* lp = getpwnam("lp");
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(st.st_uid, lp->pw_uid);
    EXPECT_GT(st.st_size, 0);
}

} // namespace
