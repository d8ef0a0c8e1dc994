// Overlay ribbons on the simulated printer: the overlay's mask, its print
// area and its failures, and the half-card colour band of the YMCKO-half
// ribbon.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Job/ModelTable.h"
#include "SpecialFixture.h"

using namespace specialtest;

namespace {

// Both the written masks and every OverCort panel checked below use this size.
const uint kOW = 656; // the overlay's size, the Tavik page at 300 dpi
const uint kOH = 1016;

// Picture rows 100-199 and columns 50-149 are white; the Tavik keeps the
// picture's bottom row first, so they are stored rows 816-915.
bool BlackBesideTheRectangle(uint row, uint col)
{
    // Returns true (black) everywhere except the 100 x 100 rectangle, whose bounds are inclusive.
    // Stored rows: 1016 - 1 - 199 = 816 and 1016 - 1 - 100 = 915.
    return !(row >= 100 && row <= 199 && col >= 50 && col <= 149);
}

TEST(Overlay, MaskShapesTheOverlayOnTavik)
{
    ConfigRoot root;
    ASSERT_TRUE(root.WriteMask(Tavik, "oValid.bmp", kOW, kOH, BlackBesideTheRectangle));
    JobInfo job = MakeJob(Job(Tavik, RBN_YMCKO));
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, Unlogged());
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.Summary(), Expected(job, 0, {"YMC", "K", "O"})) << run.result.Listing();
    // Black mask pixels become 200 in the overlay and the white rectangle becomes 0, at its
    // flipped rows.
    EXPECT_TRUE(PanelIs(run.Panel("OverCort"), kOW, kOH, [](uint row, uint col) -> uint8_t {
        return row >= 816 && row <= 915 && col >= 50 && col <= 149 ? 0 : 200;
    }));
    const sim::Command* head = run.Panel("OverCort");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->sideType, PRINT_SIDE_AUTO);
}

TEST(Overlay, BackSideTakesTheBackMask)
{
    ConfigRoot root;
    ASSERT_TRUE(root.WriteMask(Tavik, "oValid.bmp", kOW, kOH, BlackBesideTheRectangle));
    // The back mask is black on the left half (col < 328). If the back read oValid, the panel
    // would show the rectangle instead of this split.
    ASSERT_TRUE(root.WriteMask(Tavik, "oValidR.bmp", kOW, kOH, [](uint, uint col) { return col < kOW / 2; }));
    JobSpec spec = Job(Tavik, RBN_YMCKO);
    // A duplex job at page 2 is the card's back side.
    spec.duplex = true;
    spec.page = 2;
    JobInfo job = MakeJob(spec);
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, Unlogged());
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(PanelIs(run.Panel("OverCort"), kOW, kOH,
                        [](uint, uint col) -> uint8_t { return col < kOW / 2 ? 200 : 0; }));
}

TEST(Overlay, WithoutMaskTheOverlayIsUniform)
{
    // A fresh ConfigRoot each pass means no mask exists for either ribbon. SCOPED_TRACE tags any
    // failure with the ribbon value.
    for (rbn_type rbn : {RBN_YMCKO, RBN_YMCKO_HALF}) {
        SCOPED_TRACE(rbn);
        ConfigRoot root;
        JobInfo job = MakeJob(Job(Tavik, rbn));
        sim::Printer printer(Tavik);
        // Default options rather than Unlogged, because the log line is checked below.
        SideRun run = RunSide(printer, job, RunOptions());
        EXPECT_TRUE(run.ok);
        EXPECT_TRUE(PanelIs(run.Panel("OverCort"), kOW, kOH, [](uint, uint) -> uint8_t { return 200; }));
        // Both ribbons report the failed load from RbnYMCKO.cpp, the half ribbon included.
        EXPECT_TRUE(LoggedFrom(run.log, "RbnYMCKO Load oValid bitmap failed", "RbnYMCKO.cpp"));
    }
}

// A 600-dpi page: the mask is scaled to it and no longer fits the overlay.
TEST(Overlay, PageOfAnotherSizeLeavesTheOverlayUniformSilently)
{
    ConfigRoot root;
    ASSERT_TRUE(root.WriteMask(Tavik, "oValid.bmp", kOW, kOH, BlackBesideTheRectangle));
    JobInfo job = MakeJob(Job(Tavik, RBN_YMCKO));
    sim::Printer printer(Tavik);
    RunOptions options;
    options.width = kOW;
    // The page is 656 x 2032, so the mask scaled to it no longer matches the 656 x 1016 overlay.
    // The overlay stays at 200 and no line naming oValid is logged.
    options.height = 2 * kOH;
    SideRun run = RunSide(printer, job, options);
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(PanelIs(run.Panel("OverCort"), kOW, kOH, [](uint, uint) -> uint8_t { return 200; }));
    EXPECT_EQ(run.log.find("oValid"), std::string::npos) << run.log;
}

TEST(Overlay, RefusedAreaCommandEndsTheSideBeforeThePanel)
{
    ConfigRoot root;
    JobSpec spec = Job(Tavik, RBN_YMCKO);
    // Bidirectional, so the simulated printer answers commands. The handler answers setO with
    // nothing and closes the back channel.
    spec.bidi = true;
    JobInfo job = MakeJob(spec);
    sim::Printer printer(Tavik);
    printer.AnswerCommands(8).OnCommand([](const sim::Command& cmd, sim::Reply& reply) {
        if (cmd.name == "setO") {
            reply.answer.clear();
            reply.closeBackChannel = true;
        }
    });
    SideRun run = RunSide(printer, job, Unlogged());
    // The run must end on the failed answer rather than by waiting out a timeout.
    ASSERT_FALSE(run.result.timedOut);
    EXPECT_FALSE(run.ok);
    std::vector<std::string> expected = Expected(job, 0, {"YMC", "K", "O"});
    // Drops the last expected entry; the setO command itself stays, since the printer received it
    // before failing.
    expected.pop_back(); // the overlay panel
    EXPECT_EQ(run.Summary(), expected) << run.result.Listing();
}

TEST(Overlay, OverlayThatWasNotMadeFailsTheSide)
{
    ConfigRoot root;
    JobInfo job = MakeJob(Job(Tavik, RBN_YMCKO));
    sim::Printer printer(Tavik);
    RunOptions options = Unlogged();
    // With the combined mask off the overlay is not made; YMC and K still go out, but the side
    // fails without an O panel.
    options.combiMask = false;
    SideRun run = RunSide(printer, job, options);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.Summary(), Expected(job, 0, {"YMC", "K"})) << run.result.Listing();
}

// The YMCKO-half ribbon: the colour panels of the rows that hold colour, at
// most half the page; black and overlay whole.
struct HalfCase {
    const char* name;
    printer_t model;
    // Picture rows, both ends inclusive; e.g. 100 and 399 give 300 rows.
    uint first; // rows that hold colour
    uint last;
    // The band's top as sent in the commands.
    uint y;      // the band
    // The band's row count, cut to half the page when more rows hold colour.
    uint height;
    uint firstRow; // the band's first stored row
};

// gtest calls this to print a parameter, so failures show the case name instead of the struct's
// bytes.
void PrintTo(const HalfCase& c, std::ostream* os)
{
    *os << c.name;
}

class HalfBand : public ::testing::TestWithParam<HalfCase> {};

TEST_P(HalfBand, ColourPanelsCarryTheBand)
{
    const HalfCase& c = GetParam();
    ConfigRoot root;
    JobInfo job = MakeJob(Job(c.model, RBN_YMCKO_HALF));
    sim::Printer printer(c.model);
    RunOptions options;
    options.page = ColourRows(c.first, c.last);
    SideRun run = RunSide(printer, job, options);
    EXPECT_TRUE(run.ok);

    // On retransfer models the expected list has no setYMC and no overlay commands, only the three
    // colour panels.
    bool retransfer = ModelOf(c.model).retransfer;
    uint width = static_cast<uint>(job.StdInputWidth());
    // Every colour panel shares this width, height and top. Example: Tavik rows 100-399 give "
    // w=656 h=300 top=616 rbn=13 print=0".
    std::string band = " w=" + std::to_string(width) + " h=" + std::to_string(c.height) + " top=" + std::to_string(c.y)
                       + " rbn=13 print=0";
    std::vector<std::string> expected;
    if (!retransfer) {
        expected.push_back("setYMC x=0 y=" + std::to_string(c.y) + " w=" + std::to_string(width)
                           + " h=" + std::to_string(c.height) + " mode=1");
    }
    for (const char* code : {"Yellow", "Magenta", "Cyan"}) {
        expected.push_back(code + band);
    }
    if (!retransfer) {
        // These values are Tavik's page size; Tavik is the only model in these cases that reaches
        // this branch. The overlay covers the whole page even though colour is a band.
        expected.push_back("setO x=0 y=0 w=656 h=1016 mode=1");
        expected.push_back("OverCort w=656 h=1016 top=0 rbn=13 print=0");
    }
    EXPECT_EQ(run.Summary(), expected) << run.result.Listing();

    // Yellow is 255 less blue, (row + column) % 200.
    uint firstRow = c.firstRow;
    EXPECT_TRUE(PanelIs(run.Panel("Yellow"), width, c.height, [firstRow](uint row, uint col) -> uint8_t {
        return static_cast<uint8_t>(255 - (firstRow + row + col) % 200);
    }));
    // The rectangle logs the height under "bottom"; the first case logs "top: 616, bottom: 300".
    std::string rect = "Rect left:0, right: " + std::to_string(width) + ", top: " + std::to_string(c.y)
                       + ", bottom: " + std::to_string(c.height);
    EXPECT_TRUE(LoggedFrom(run.log, rect, "RbnYMCKOHalf.cpp"));
}

// Tavik counts from the end: rows 100-399 give y = 1016 - 400 = 616. Rows 0-1015 are cut to 508 at
// y 0. Rows 0-507, exactly half, stay whole at y 508. Brival keeps y = 100. Ulvana's 2112 rows are
// cut to the first 1056.
INSTANTIATE_TEST_SUITE_P(
    Ribbons, HalfBand,
    ::testing::Values(HalfCase{"TavikRowsCountedFromTheEnd", Tavik, 100, 399, 616, 300, 100},
                      HalfCase{"TavikWholePageIsCutToTheLastHalf", Tavik, 0, 1015, 0, 508, 508},
                      HalfCase{"TavikExactlyHalfIsNotLessThanHalf", Tavik, 0, 507, 508, 508, 0},
                      HalfCase{"BrivalRowsFromTheTop", Brival, 100, 399, 100, 300, 100},
                      HalfCase{"UlvanaWholePageIsCutToTheFirstHalf", Ulvana, 0, 2111, 0, 1056, 0}),
    [](const ::testing::TestParamInfo<HalfCase>& info) { return info.param.name; });

// With no colour rows there are no colour panels; only the overlay goes out.
TEST(HalfBand, BlankPageSendsTheOverlayAlone)
{
    ConfigRoot root;
    JobInfo job = MakeJob(Job(Tavik, RBN_YMCKO_HALF));
    sim::Printer printer(Tavik);
    RunOptions options = Unlogged();
    options.page = BlankPage;
    SideRun run = RunSide(printer, job, options);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.Summary(), Expected(job, 0, {"O"})) << run.result.Listing();
}

} // namespace
