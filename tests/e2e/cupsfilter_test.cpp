// The filter in CUPS's own filter chain, run by cupsfilter with the PPD's
// filter lines: PDF and PNG turned into raster by cups-filters and
// Ghostscript, then into cards. cupsfilter gives the filter no back channel
// (descriptor 3 is /dev/null), so these jobs are one-way.
#include <gtest/gtest.h>

#include <thread>

#include "CupsHarness.h"
#include "E2eSupport.h"
#include "SimPrinter.h"

namespace {

// Commands that one full-colour side decodes to.
const std::string kColour = "setYMC Yellow Magenta Cyan setK Black";

class CupsFilterJobs : public ::testing::Test {
protected:
    // Runs the three jobs once for the suite. Without root it leaves s_ready false and SetUp skips
    // each test.
    static void SetUpTestSuite()
    {
        if (geteuid() != 0) {
            return;
        }
        s_dir = new e2e::WorkDir();
        e2e::CupsFilter filter(s_dir->File("cups"));
        const std::string pdf = s_dir->File("two-pages.pdf");
        // On failure no job runs, and every test fails in SetUp.
        s_ready = filter.Ready() && e2e::MakeCardPdf(pdf, 2);
        if (!s_ready) {
            return;
        }
        // A tavik PPD rewritten for the YMCKKHalf ribbon; the filter is expected to fail on it
        // with no output.
        const std::string noClass = e2e::PpdWithRibbon(s_dir->Path(), "tavik", "YMCKKHalf", 3);
        // The jobs run side by side: each pauses a second after every page.
        std::thread a([&] {
            s_pdf = filter.Run(e2e::ShippedPpd("tavik"), pdf, {"Rbn=YMCK", "DualSidePrinting=Duplex"});
        });
        std::thread b([&] { s_png = filter.Run(e2e::ShippedPpd("zandor"), e2e::SamplePicture(), {"Rbn=YMCK"}); });
        std::thread c([&] { s_failed = filter.Run(noClass, e2e::SamplePicture(), {"Rbn=YMCKKHalf"}); });
        a.join();
        b.join();
        c.join();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "cupsfilter runs only root's filters";
        }
        ASSERT_TRUE(s_ready) << "no private ServerBin or no PDF";
    }
    // Decodes the filter's stdout as commands for the given model.
    static std::vector<sim::Command> Decode(const e2e::Ran& ran, printer_t model)
    {
        return sim::DecodeStream(std::vector<uint8_t>(ran.out.begin(), ran.out.end()), model);
    }

    static e2e::WorkDir* s_dir;
    static bool s_ready;
    static e2e::Ran s_pdf;
    static e2e::Ran s_png;
    static e2e::Ran s_failed;
};

e2e::WorkDir* CupsFilterJobs::s_dir = nullptr;
bool CupsFilterJobs::s_ready = false;
e2e::Ran CupsFilterJobs::s_pdf;
e2e::Ran CupsFilterJobs::s_png;
e2e::Ran CupsFilterJobs::s_failed;

TEST_F(CupsFilterJobs, PrintsATwoPagePdfAsOneTwoSidedCard)
{
    ASSERT_EQ(s_pdf.status, 0) << s_pdf.err.substr(0, 4000);
    const std::vector<sim::Command> commands = Decode(s_pdf, Tavik);
    EXPECT_EQ(e2e::Sequence(commands), "feed " + kColour + " reverse setK Black eject");
    for (const sim::Command& c : commands) {
        if (c.kind == sim::Kind::Panel) {
            // One byte per pixel, so each panel holds 656 × 1016 = 666,496 bytes.
            EXPECT_EQ(c.width, 656u);
            EXPECT_EQ(c.height, 1016u);
            EXPECT_EQ(c.data.size(), 656u * 1016u);
        }
    }
}

TEST_F(CupsFilterJobs, PrintsTheSamplePictureOnAZandor)
{
    ASSERT_EQ(s_png.status, 0) << s_png.err.substr(0, 4000);
    const std::vector<sim::Command> commands = Decode(s_png, Zandor);
    EXPECT_EQ(e2e::Sequence(commands), "feed " + kColour + " eject");
    // imagetoraster in stderr shows that the PNG went through the cups-filters image chain.
    EXPECT_TRUE(e2e::Has(s_png.err, "imagetoraster"));
}

TEST_F(CupsFilterJobs, ReportsAFailedJobAndSendsNothing)
{
    // Any nonzero status counts; the test checks only that the job failed and that stdout is
    // empty.
    EXPECT_NE(s_failed.status, 0);
    EXPECT_TRUE(s_failed.out.empty());
}

} // namespace
