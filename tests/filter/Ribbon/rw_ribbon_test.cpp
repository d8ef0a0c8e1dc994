// The rewritable ribbons: print and erase bitmaps checked dot for dot as the
// simulated printer received them, erase mask files of every kind, the
// combined model's erase margin and shift, and how the two are sent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "RibbonFixture.h"
#include "Ribbon/RbnRW.h"
#include "rw_fixture.h"

using namespace rwtest;
using ribbontest::JobSpec;
using ribbontest::MakeJob;

namespace {

// Bitmaps are 656 dots wide on Quessa and 648 on every other model, which gives 82 or 81 bytes a
// row.
uint BitmapWidth(printer_t model)
{
    return model == Quessa ? 656 : 648;
}

// Only the model and extra options are set here. Callers adjust the other JobSpec fields
// afterwards.
JobSpec RWJob(printer_t model, std::vector<std::pair<std::string, std::string>> extra = {})
{
    JobSpec spec;
    spec.model = model;
    spec.extra = std::move(extra);
    return spec;
}

// --- Print bitmap -------------------------------------------------------

struct PrintCase {
    const char* name;
    printer_t model;
    uint width, height; // of the page handed in
    Picture page;
    halftone tone;
    // The expected dots are given in bitmap coordinates, after any scaling of the page.
    Dots expected;
};

// Lets gtest show a case by its name in failure messages instead of dumping the struct.
void PrintTo(const PrintCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrintBitmap : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintBitmap, DarkPixelsBecomeDots)
{
    const PrintCase& c = GetParam();
    ConfigRoot root;
    JobSpec spec = RWJob(c.model);
    spec.tone = c.tone;
    sim::Printer printer(c.model);
    // The log is not captured, because only the print bitmap is checked.
    RWRun run = RunRW(printer, MakeJob(spec), MakePage(c.width, c.height, c.page), nullptr, false);
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(run.hasImage);
    // The bitmap width is the model's, not the page's, so scaled pages are checked at bitmap
    // coordinates.
    EXPECT_EQ(DiffDots(run.image, BitmapWidth(c.model), c.expected), "");
}

// Scaling examples: the 1296 x 2032 page halves every coordinate, so a rectangle at row 200,
// column 40, 80 high and 200 wide lands at row 100, column 20, 40 by 100. On the 656-dot page, a
// band spanning all 656 columns becomes a band across all 648.
INSTANTIATE_TEST_SUITE_P(
    RW, PrintBitmap,
    ::testing::Values(
        PrintCase{"blank page writes no dot", Morlen, 648, 1016, White(), HALFTONE_ERROR_DIFF, NoDots()},
        PrintCase{"black page, error diffusion", Morlen, 648, 1016, Black(), HALFTONE_ERROR_DIFF, AllDots()},
        PrintCase{"black page, ordered dither", Morlen, 648, 1016, Black(), HALFTONE_ORDER_DITHER, AllDots()},
        PrintCase{"black page, threshold", Morlen, 648, 1016, Black(), HALFTONE_BLACK_WIHTE, AllDots()},
        // Row 0 of the bitmap is the page's first row; the leftmost dot is
        // a byte's high bit.
        PrintCase{"square keeps its place", Morlen, 648, 1016, Rect(100, 20, 40, 100), HALFTONE_BLACK_WIHTE,
                  DotsIn(100, 20, 40, 100)},
        PrintCase{"band under error diffusion", Morlen, 648, 1016, Rect(500, 0, 10, 648), HALFTONE_ERROR_DIFF,
                  DotsIn(500, 0, 10, 648)},
        PrintCase{"odd square under ordered dither", Morlen, 648, 1016, Rect(3, 7, 9, 13), HALFTONE_ORDER_DITHER,
                  DotsIn(3, 7, 9, 13)},
        // Any other page size is scaled to the bitmap.
        PrintCase{"656-dot page scaled to 648", Morlen, 656, 1016, Rect(500, 0, 10, 656), HALFTONE_BLACK_WIHTE,
                  DotsIn(500, 0, 10, 648)},
        PrintCase{"double-size page scaled down", Morlen, 1296, 2032, Rect(200, 40, 80, 200), HALFTONE_BLACK_WIHTE,
                  DotsIn(100, 20, 40, 100)},
        PrintCase{"combined model, 656 dots", Quessa, 656, 1016, Rect(100, 600, 40, 56), HALFTONE_BLACK_WIHTE,
                  DotsIn(100, 600, 40, 56)}));

// --- Erase bitmap -------------------------------------------------------

struct EraseCase {
    const char* name;
    printer_t model;
    rw_erasing erasing;
    const char* file; // written in the model folder; null: no file
    uint width, height;
    Depth depth;
    Picture picture;
    std::vector<std::pair<std::string, std::string>> extra;
    Dots expected;
    // A substring the log must contain. Null skips that check.
    const char* logged = nullptr;
};

void PrintTo(const EraseCase& c, std::ostream* os)
{
    *os << c.name;
}

class EraseBitmap : public ::testing::TestWithParam<EraseCase> {};

TEST_P(EraseBitmap, BlackOfTheMaskIsErased)
{
    const EraseCase& c = GetParam();
    ConfigRoot root;
    // The mask file goes into the model's folder under the temporary configuration root, the
    // folder the ribbon's path is built from.
    const std::string folder = root.Folder(c.model);
    if (c.file) {
        ASSERT_TRUE(WriteBmp(folder + c.file, c.width, c.height, c.depth, c.picture));
    }
    JobSpec spec = RWJob(c.model, c.extra);
    // The erase pattern travels as its enum number in the Erase option.
    spec.extra.push_back({"Erase", std::to_string(c.erasing)});
    sim::Printer printer(c.model);
    // The page is white, so the print bitmap must stay empty and only the erase bitmap varies
    // between cases.
    RWRun run = RunRW(printer, MakeJob(spec), MakePage(BitmapWidth(c.model), 1016, White()));
    ASSERT_TRUE(run.ok) << run.log;
    ASSERT_TRUE(run.hasErase);
    EXPECT_EQ(DiffDots(run.erase, BitmapWidth(c.model), c.expected), "");
    EXPECT_EQ(DiffDots(run.image, BitmapWidth(c.model), NoDots()), "");
    if (c.logged) {
        EXPECT_NE(run.log.find(c.logged), std::string::npos) << run.log;
    }
    // The log must name the path that was tried, the folder plus the pattern's file name, even
    // when no file exists.
    const std::string path = folder + RbnRW::GetEraseMask(c.erasing);
    EXPECT_NE(run.log.find("EraseMask is " + path), std::string::npos) << run.log;
}

// Quessa cases that check exact area edges turn the margin off, because a margin moves the edges.
const std::pair<std::string, std::string> kNoMargin = {"MarginOfErasable", "0"};
// Offsets travel with 30 added.
std::pair<std::string, std::string> HorOffset(int dots)
{
    // Adding 30 makes HorOffset(5) send 35 and HorOffset(-30) send 0. A positive horizontal shift
    // moves the erase area right: with shift 5, columns 0 to 4 are uncovered and 651 columns stay
    // erased.
    return {"HorOffsetOfErasable", std::to_string(dots + 30)};
}
std::pair<std::string, std::string> VerOffset(int dots)
{
    // A positive vertical shift moves the area up: shift 7 uncovers the last 7 rows and leaves
    // 1009. Combined with shift 5, a rectangle at row 100, column 100 lands at row 93, column 105.
    // Shifts of -30 move it down and left, to row 130, column 70.
    return {"VerOffsetOfErasable", std::to_string(dots + 30)};
}

// Quarter-turn example: the file's rows 100 to 199 become bitmap columns 101 to 200. Its columns
// 300 to 399 become rows 1015 - 399 = 616 to 715, giving DotsIn(616, 101, 100, 100). A missing
// file on this model erases nothing.
INSTANTIATE_TEST_SUITE_P(
    Morlen, EraseBitmap,
    ::testing::Values(
        EraseCase{"full erase", Morlen, RW_ERASING_FULL, "erasing_black.bmp", 648, 1016, Depth::OneBlackFirst,
                  Black(), {}, AllDots()},
        EraseCase{"no erase", Morlen, RW_ERASING_NO, "erasing_white.bmp", 648, 1016, Depth::OneBlackFirst, White(),
                  {}, NoDots()},
        // Row 0 is the picture's top row.
        EraseCase{"custom area, black listed first", Morlen, RW_ERASING_CUSTOM, "erasing_custom.bmp", 648, 1016,
                  Depth::OneBlackFirst, Rect(10, 100, 50, 100), {}, DotsIn(10, 100, 50, 100)},
        EraseCase{"custom area, white listed first", Morlen, RW_ERASING_CUSTOM, "erasing_custom.bmp", 648, 1016,
                  Depth::OneWhiteFirst, Rect(10, 100, 50, 100), {}, DotsIn(10, 100, 50, 100)},
        // Turned a quarter: the picture's top row becomes column 1 and its
        // column c row 1015 - c.
        EraseCase{"landscape file turned upright", Morlen, RW_ERASING_ISO, "erasing_ISO.bmp", 1016, 648,
                  Depth::OneBlackFirst, Rect(100, 300, 100, 100), {}, DotsIn(616, 101, 100, 100)},
        EraseCase{"8-bit file of the bitmap's size", Morlen, RW_ERASING_AFNOR, "erasing_AFNOR.bmp", 648, 1016,
                  Depth::Eight, Rect(900, 0, 116, 648), {}, DotsIn(900, 0, 116, 648)},
        EraseCase{"24-bit file of another size", Morlen, RW_ERASING_MAGNETIC, "erasing_Magnetic.bmp", 1296, 2032,
                  Depth::Twentyfour, Rect(200, 40, 80, 200), {}, DotsIn(100, 20, 40, 100)},
        EraseCase{"missing file erases nothing", Morlen, RW_ERASING_CUSTOM, nullptr, 0, 0, Depth::OneBlackFirst,
                  White(), {}, NoDots(), "Load EraseMask failed, Create: 1"}));

// Here a missing file erases everything. Margin 2 takes 2 dots off each side of an area, so 200 x
// 200 at (100, 100) becomes 196 x 196 at (102, 102). A 4-wide strip loses all its columns, and a
// 5-wide strip at column 300 keeps only column 302. A strip at the left edge loses only its inner
// side, so 50 columns become 48, and every row is kept.
INSTANTIATE_TEST_SUITE_P(
    Quessa, EraseBitmap,
    ::testing::Values(
        EraseCase{"full erase", Quessa, RW_ERASING_FULL, "erasing_black.bmp", 656, 1016, Depth::OneBlackFirst,
                  Black(), {}, AllDots()},
        EraseCase{"no erase", Quessa, RW_ERASING_NO, "erasing_white.bmp", 656, 1016, Depth::OneBlackFirst, White(),
                  {}, NoDots()},
        EraseCase{"missing file erases everything", Quessa, RW_ERASING_CUSTOM, nullptr, 0, 0, Depth::OneBlackFirst,
                  White(), {}, AllDots(), "Color type is 1"},
        EraseCase{"area without margin", Quessa, RW_ERASING_CUSTOM, "erasing_custom.bmp", 656, 1016,
                  Depth::OneWhiteFirst, Rect(100, 100, 200, 200), {kNoMargin}, DotsIn(100, 100, 200, 200)},
        // The kept area grows into the erase area by the margin.
        EraseCase{"margin 2 shrinks an area", Quessa, RW_ERASING_CUSTOM, "erasing_custom.bmp", 656, 1016,
                  Depth::OneBlackFirst, Rect(100, 100, 200, 200), {{"MarginOfErasable", "2"}},
                  DotsIn(102, 102, 196, 196)},
        EraseCase{"margin 2: a 4-dot strip goes, a 5-dot strip keeps its middle", Quessa, RW_ERASING_CUSTOM,
                  "erasing_custom.bmp", 656, 1016, Depth::OneBlackFirst,
                  Union({Rect(100, 100, 800, 4), Rect(100, 300, 800, 5)}), {{"MarginOfErasable", "2"}},
                  DotsIn(102, 302, 796, 1)},
        EraseCase{"margin 2 leaves the bitmap's edges", Quessa, RW_ERASING_CUSTOM, "erasing_custom.bmp", 656, 1016,
                  Depth::OneBlackFirst, Rect(0, 0, 1016, 50), {{"MarginOfErasable", "2"}}, DotsIn(0, 0, 1016, 48)},
        EraseCase{"shift 5 to the right uncovers 5 columns", Quessa, RW_ERASING_FULL, "erasing_black.bmp", 656,
                  1016, Depth::OneBlackFirst, Black(), {kNoMargin, HorOffset(5)}, DotsIn(0, 5, 1016, 651)},
        EraseCase{"shift up uncovers the last rows", Quessa, RW_ERASING_FULL, "erasing_black.bmp", 656, 1016,
                  Depth::OneBlackFirst, Black(), {kNoMargin, VerOffset(7)}, DotsIn(0, 0, 1009, 656)},
        EraseCase{"area shifted both ways", Quessa, RW_ERASING_CUSTOM, "erasing_custom.bmp", 656, 1016,
                  Depth::OneBlackFirst, Rect(100, 100, 100, 100), {kNoMargin, HorOffset(5), VerOffset(7)},
                  DotsIn(93, 105, 100, 100)},
        EraseCase{"negative shift", Quessa, RW_ERASING_CUSTOM, "erasing_custom.bmp", 656, 1016,
                  Depth::OneBlackFirst, Rect(100, 100, 100, 100), {kNoMargin, HorOffset(-30), VerOffset(-30)},
                  DotsIn(130, 70, 100, 100)}));

// --- Names and sending --------------------------------------------------

TEST(RWEraseMask, FileOfEachPattern)
{
    // Each pattern maps to one file name. Values 7 and -1 lie outside the patterns and must map to
    // an empty name.
    const struct {
        int erasing;
        const char* file;
    } rows[] = {
        {RW_ERASING_FULL, "erasing_black.bmp"},      {RW_ERASING_NO, "erasing_white.bmp"},
        {RW_ERASING_ISO, "erasing_ISO.bmp"},         {RW_ERASING_AFNOR, "erasing_AFNOR.bmp"},
        {RW_ERASING_MAGNETIC, "erasing_Magnetic.bmp"}, {RW_ERASING_CUSTOM, "erasing_custom.bmp"},
        {RW_ERASING_CUSTOM_R, "erasing_custom_r.bmp"}, {7, ""},
        {-1, ""},
    };
    for (const auto& row : rows) {
        // The casts to rw_erasing also feed values outside the listed patterns.
        EXPECT_EQ(RbnRW::GetEraseMask(static_cast<rw_erasing>(row.erasing)), row.file) << row.erasing;
    }
}

TEST(RWSend, MorlenSendsTwoTextBitmaps)
{
    ConfigRoot root;
    sim::Printer printer(Morlen);
    printer.AnswerCommands(8);
    JobSpec spec = RWJob(Morlen);
    spec.bidi = true;
    RWRun run = RunRW(printer, MakeJob(spec), MakePage(648, 1016, Black()));
    ASSERT_TRUE(run.ok) << run.log;
    // Status queries are excluded, leaving the print bitmap and then the erase bitmap.
    EXPECT_EQ(run.Names(), (std::vector<std::string>{"rwImage", "rwErase"}));
    for (const sim::Command& cmd : run.result.commands) {
        EXPECT_TRUE(cmd.complete && cmd.closed) << sim::Describe(cmd);
        // Each bitmap is 81 bytes a row times 1016 rows, 82296 bytes, and must arrive complete and
        // closed.
        EXPECT_EQ(cmd.data.size(), 81u * 1016u) << sim::Describe(cmd);
    }
    EXPECT_NE(run.log.find("Print RW image function"), std::string::npos);
    EXPECT_NE(run.log.find("Print Erase function"), std::string::npos);
}

TEST(RWSend, QuessaSendsTwoPanels)
{
    ConfigRoot root;
    sim::Printer printer(Quessa);
    printer.AnswerCommands(8);
    JobSpec spec = RWJob(Quessa);
    spec.bidi = true;
    spec.ribbon = RBN_YMCKO; // not carried by the rewritable panels
    RWRun run = RunRW(printer, MakeJob(spec), MakePage(656, 1016, White()));
    ASSERT_TRUE(run.ok) << run.log;
    ASSERT_EQ(run.Names(), (std::vector<std::string>{"WrBitMap", "ErBitMap"}));
    for (const sim::Command& cmd : run.result.commands) {
        EXPECT_EQ(cmd.kind, sim::Kind::Panel);
        // Both panels cover the whole card: 656 dots wide, 1016 rows, starting at row 0.
        EXPECT_EQ(cmd.width, 656);
        EXPECT_EQ(cmd.height, 1016);
        EXPECT_EQ(cmd.top, 0);
        EXPECT_EQ(cmd.rbnType, RBN_RW);
        EXPECT_EQ(cmd.printType, PRINT_TYPE_NORMAL);
        EXPECT_EQ(cmd.sideType, PRINT_SIDE_AUTO);
        // Each panel carries 82 bytes a row times 1016 rows, 83312 bytes.
        EXPECT_EQ(cmd.data.size(), 82u * 1016u);
        EXPECT_EQ(cmd.answered, 8u);
    }
    EXPECT_NE(run.log.find("Print RW2 image function"), std::string::npos);
    EXPECT_NE(run.log.find("Print RW2 Erase function"), std::string::npos);
}

// A print bitmap that cannot be written is not followed by the erase bitmap.
TEST(RWSend, FailedPrintBitmapStopsTheSide)
{
    // Each model gets its own configuration root and printer. The send is expected to fail once
    // standard output is closed in the child just before sending. Then no command may be recorded
    // and no erase step may be logged.
    for (printer_t model : {Morlen, Quessa}) {
        ConfigRoot root;
        sim::Printer printer(model);
        RWRun run = RunRW(printer, MakeJob(RWJob(model)), MakePage(BitmapWidth(model), 1016, Black()),
                          [] { close(STDOUT_FILENO); });
        EXPECT_FALSE(run.ok) << model;
        EXPECT_TRUE(run.result.commands.empty()) << model;
        EXPECT_EQ(run.log.find("Erase function"), std::string::npos) << run.log;
    }
}

// Bitmaps that are not the printer's size are never sent.
TEST(RWSend, BitmapOfTheWrongSizeIsNotSent)
{
    ConfigRoot root;
    sim::Printer printer(Morlen);
    // With no page, the print bitmap comes out empty. The log reports 0 bytes for it against 82296
    // = 81 x 1016 for the erase bitmap, and nothing is sent.
    RWRun run = RunRW(printer, MakeJob(RWJob(Morlen)), nullptr);
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.result.commands.empty());
    const std::string line = LogLine(run.log, "Rewritable bitmaps of 0 and 82296 bytes, 82296 expected");
    // The size mismatch must be logged at error level.
    EXPECT_NE(line.find("LOG_ERROR"), std::string::npos) << run.log;
}

} // namespace
