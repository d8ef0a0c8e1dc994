// Job settings read from real PPDs through libcups, and the values derived
// from them. No scheduler is reachable (CUPS_SERVER names a missing socket),
// so the job's page count is always 0.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Job/JobInfo.h"
#include "PpdFixture.h"

using ppdfixture::Option;
using ppdfixture::Ppd;
using ppdfixture::ShippedPpd;
using ppdfixture::TempDir;
using ppdfixture::WritePpd;

namespace {

// Runs at static initialisation. The missing socket makes every scheduler request fail, and
// clearing the root variable lets the folder tests see the default root unless they set it
// themselves.
const bool kNoScheduler = [] {
    setenv("CUPS_SERVER", "/nonexistent/tarvo-test/cups.sock", 1);
    unsetenv("RASTERTOTARVO_CONFIG_ROOT");
    return true;
}();

// Settings of a written PPD with the given model number and options, each a
// single choice with the code given.
JobInfo FromCodes(int modelNumber, const std::vector<std::pair<std::string, std::string>>& codes,
                  const char* jobId = "1")
{
    // The folder and the PPD are released when the function returns, so every test uses the
    // returned settings only after both are gone.
    TempDir dir;
    std::vector<Option> options;
    for (const auto& code : codes) {
        // Each option gets one choice, named Only, whose code is the string given.
        options.push_back({code.first, {{"Only", code.second}}, ""});
    }
    Ppd ppd(WritePpd(dir, modelNumber, options));
    return JobInfo(ppd.get(), jobId);
}

// Settings of a shipped PPD with the job's options marked over its defaults.
JobInfo FromShipped(const std::string& file, const std::string& jobOptions = "")
{
    Ppd ppd(ShippedPpd(file), true, jobOptions);
    return JobInfo(ppd.get(), "7");
}

// Value-initialised, so every field not set here is zero and only the resolution and size shape
// the results.
cups_page_header2_t Header(unsigned int resX, unsigned int resY, unsigned int width, unsigned int height)
{
    cups_page_header2_t header = {};
    header.HWResolution[0] = resX;
    header.HWResolution[1] = resY;
    header.cupsWidth = width;
    header.cupsHeight = height;
    return header;
}

// Every setting as a job without any option has it (the CMS switch aside).
void ExpectDefaults(const JobInfo& job, bool cms)
{
    EXPECT_TRUE(job.IsSimplex());
    EXPECT_EQ(job.Rotate(), ROTATE_NONE);
    EXPECT_EQ(job.Ribbon(), RBN_YMCKO);
    EXPECT_FALSE(job.IsNeedSplit());
    EXPECT_EQ(job.TwiceTransfer(), TWICE_TRANSFER_DISABLE);
    EXPECT_EQ(job.CardType(), CARD_THICK);
    EXPECT_EQ(job.UsedCMS(), cms);
    EXPECT_FALSE(job.Bidirection());
    EXPECT_FALSE(job.IsMonoPrint());
    EXPECT_EQ(job.Halftone(), HALFTONE_ERROR_DIFF);
    EXPECT_EQ(job.RWCardType(), RW_CARD_MITSUBISHI_BALCK);
    EXPECT_EQ(job.RWCardInput(), RW_CARD_INPUT_FEEDER);
    EXPECT_EQ(job.RWCardOutput(), RW_CARD_OUTPUT_HOPPER);
    EXPECT_EQ(job.RWPrtTemp(), 10);
    EXPECT_EQ(job.RWSpeed(), 10);
    EXPECT_EQ(job.RWEraseTemp(), 10);
    EXPECT_EQ(job.QuessaPrintArea(), QUESSA_ALL);
    EXPECT_EQ(job.QuessaPrintAreaB(), QUESSA_ALL);
    // job is const and SetPage changes the page, so each side is checked on a copy; for these
    // simplex jobs both pages are fronts.
    for (int page : {1, 2}) {
        JobInfo side = job;
        side.SetPage(page);
        EXPECT_EQ(side.BrightnessValue(), 0);
        EXPECT_EQ(side.ContrastValue(), 0);
        EXPECT_EQ(side.SaturateValue(), 0);
        EXPECT_EQ(side.RWErasing(), RW_ERASING_FULL);
        EXPECT_EQ(side.QuessaMarginOfNonErasable(), 2);
        EXPECT_EQ(side.QuessaMarginOfErasable(), 2);
        EXPECT_EQ(side.QuessaHorOffsetOfErasable(), 0);
        EXPECT_EQ(side.QuessaVerOffsetOfErasable(), 0);
    }
}

} // namespace

// The id comes from the string "1". The page count is 0 because no scheduler answers, and the
// current page stays 0 until SetPage.
TEST(JobInfoDefaults, PpdWithoutOptionsGivesEveryDefault)
{
    JobInfo job = FromCodes(Tavik, {});
    ExpectDefaults(job, true);
    EXPECT_EQ(job.Printer(), Tavik);
    EXPECT_EQ(job.ResColorY(), 300u);
    EXPECT_EQ(job.ResMonoY(), 300u);
    EXPECT_EQ(job.DpiModeColor(), DPI_300_300);
    EXPECT_EQ(job.DpiModeMono(), DPI_300_300);
    EXPECT_EQ(job.ID(), 1);
    EXPECT_EQ(job.TotalPage(), 0);
    EXPECT_EQ(job.CurrentPage(), 0);
}

// A copy made before Initialize must not carry garbage into a card printer.
TEST(JobInfoDefaults, DefaultConstructedIsFullyInitialised)
{
    JobInfo job;
    ExpectDefaults(job, true);
    EXPECT_EQ(job.Printer(), Tavik);
    EXPECT_EQ(job.CurrentPage(), 0);
    EXPECT_EQ(job.ResColorX(), 300u);
    EXPECT_EQ(job.ResMonoY(), 300u);
    EXPECT_EQ(job.DpiModeColor(), DPI_300_300);
    EXPECT_EQ(job.DpiModeMono(), DPI_300_300);
    EXPECT_EQ(job.StdInputWidth(), 656);
    EXPECT_EQ(job.StdInputHeight(), 1016);
}

TEST(JobInfoDefaults, NullPpdAndJobIdDoNotCrash)
{
    // A null job id reads as 0.
    JobInfo job(nullptr, nullptr);
    ExpectDefaults(job, true);
    EXPECT_EQ(job.ID(), 0);
    EXPECT_EQ(job.Printer(), Tavik);
}

// The shipped PPDs' defaults are the settings' defaults, except colour
// management, which is off until the printer's profile is installed (the
// Morlen has no colour option at all).
class ShippedDefaults : public testing::TestWithParam<printer_t> {};

TEST_P(ShippedDefaults, DefaultChoicesGiveTheDefaults)
{
    // Indexed by the model value, so the list relies on Tavik to Pelvar being 1 to 7 in this
    // order; entry 0 is never used.
    static const char* const kFiles[] = {"", "tavik.ppd", "morlen.ppd", "brival.ppd", "quessa.ppd",
                                         "zandor.ppd", "ulvana.ppd", "pelvar.ppd"};
    printer_t model = GetParam();
    JobInfo job = FromShipped(kFiles[model]);
    EXPECT_EQ(job.Printer(), model);
    ExpectDefaults(job, model == Morlen);
    // Brival and Ulvana print at 600x600, which gives DPI_600_600 for both colour and black.
    bool retransfer = model == Brival || model == Ulvana;
    EXPECT_EQ(job.ResColorX(), retransfer ? 600u : 300u);
    EXPECT_EQ(job.ResColorY(), retransfer ? 600u : 300u);
    EXPECT_EQ(job.ResMonoY(), retransfer ? 600u : 300u);
    EXPECT_EQ(job.DpiModeColor(), retransfer ? DPI_600_600 : DPI_300_300);
    EXPECT_EQ(job.DpiModeMono(), retransfer ? DPI_600_600 : DPI_300_300);
}

INSTANTIATE_TEST_SUITE_P(AllModels, ShippedDefaults,
                         testing::Values(Tavik, Morlen, Brival, Quessa, Zandor, Ulvana, Pelvar));

TEST(JobInfoOptions, JobOptionsOverrideTheDefaults)
{
    // The job is duplex, so page 1 reads the options ending in F and page 2 those ending in B.
    JobInfo tavik = FromShipped("tavik.ppd",
                                "DualSidePrinting=Duplex Rbn=K SplitRibbon=True MonoPrint=True CMS=True Bidi=True "
                                "Halftone=Dither Rotation=Back BrightnessF=-50 ContrastF=100 SaturateF=10 "
                                "BrightnessB=30 ContrastB=-100 SaturateB=-20 "
                                "ResolutionColor=300x600dpi ResolutionMono=300x1200dpi");
    EXPECT_TRUE(tavik.IsDuplex());
    EXPECT_EQ(tavik.Ribbon(), RBN_K);
    EXPECT_TRUE(tavik.IsNeedSplit());
    EXPECT_TRUE(tavik.IsMonoPrint());
    EXPECT_TRUE(tavik.UsedCMS());
    EXPECT_TRUE(tavik.Bidirection());
    EXPECT_EQ(tavik.Halftone(), HALFTONE_ORDER_DITHER);
    EXPECT_EQ(tavik.Rotate(), ROTATE_BACK);
    EXPECT_EQ(tavik.DpiModeColor(), DPI_300_600);
    EXPECT_EQ(tavik.DpiModeMono(), DPI_300_1200);
    tavik.SetPage(1);
    EXPECT_EQ(tavik.BrightnessValue(), -50);
    EXPECT_EQ(tavik.ContrastValue(), 100);
    EXPECT_EQ(tavik.SaturateValue(), 10);
    tavik.SetPage(2);
    EXPECT_EQ(tavik.BrightnessValue(), 30);
    EXPECT_EQ(tavik.ContrastValue(), -100);
    EXPECT_EQ(tavik.SaturateValue(), -20);

    // Here too page 1 reads the options without a suffix and page 2 those ending in B; Erase and
    // EraseBack split the same way.
    JobInfo quessa = FromShipped("quessa.ppd",
                                 "DualSidePrinting=Duplex PrintArea=Colour PrintAreaB=Rewritable CardType=Thin "
                                 "PrintTemp=20 Speed=0 ErasingTemp=3 Erase=ISO EraseBack=CustomBack "
                                 "MarginOfNonErasable=0 MarginOfNonErasableB=30 MarginOfErasable=5 "
                                 "MarginOfErasableB=7 HorOffsetOfErasable=-30 HorOffsetOfErasableB=30 "
                                 "VerOffsetOfErasable=-1 VerOffsetOfErasableB=12");
    EXPECT_EQ(quessa.QuessaPrintArea(), QUESSA_TAVIK);
    EXPECT_EQ(quessa.QuessaPrintAreaB(), QUESSA_RW);
    EXPECT_EQ(quessa.RWCardType(), RW_CARD_THIN);
    EXPECT_EQ(quessa.RWPrtTemp(), 20);
    EXPECT_EQ(quessa.RWSpeed(), 0);
    EXPECT_EQ(quessa.RWEraseTemp(), 3);
    quessa.SetPage(1);
    EXPECT_EQ(quessa.RWErasing(), RW_ERASING_ISO);
    EXPECT_EQ(quessa.QuessaMarginOfNonErasable(), 0);
    EXPECT_EQ(quessa.QuessaMarginOfErasable(), 5);
    EXPECT_EQ(quessa.QuessaHorOffsetOfErasable(), -30);
    EXPECT_EQ(quessa.QuessaVerOffsetOfErasable(), -1);
    quessa.SetPage(2);
    EXPECT_EQ(quessa.RWErasing(), RW_ERASING_CUSTOM_R);
    EXPECT_EQ(quessa.QuessaMarginOfNonErasable(), 30);
    EXPECT_EQ(quessa.QuessaMarginOfErasable(), 7);
    EXPECT_EQ(quessa.QuessaHorOffsetOfErasable(), 30);
    EXPECT_EQ(quessa.QuessaVerOffsetOfErasable(), 12);

    // This Morlen job is simplex and never given a page, yet Rotation=Front still turns it.
    JobInfo morlen = FromShipped("morlen.ppd", "CardInput=Auto CardOutput=Manual Erase=Magnetic Rotation=Front");
    EXPECT_EQ(morlen.RWCardInput(), RW_CARD_INPUT_AUTO);
    EXPECT_EQ(morlen.RWCardOutput(), RW_CARD_OUTPUT_MANUAL);
    EXPECT_EQ(morlen.RWErasing(), RW_ERASING_MAGNETIC);
    EXPECT_TRUE(morlen.NeedRotate());

    JobInfo brival = FromShipped("brival.ppd", "TwiceTrans=BlankLast");
    EXPECT_EQ(brival.TwiceTransfer(), TWICE_TRANSFER_CONTENT_BLANK);
}

// One option with one code: numbers out of range keep the default, codes are
// read as strtol reads them.
struct CodeCase {
    const char* what;
    const char* keyword;
    const char* code;
    bool back;  // read on the back of a duplex card
    // Picks the value under test out of the settings as an int.
    std::function<int(const JobInfo&)> read;
    int expected;
};

class OptionCodes : public testing::TestWithParam<CodeCase> {};

// Back rows add DualSidePrinting code 1 so that page 2 is a back side; front rows read page 1.
TEST_P(OptionCodes, NumberKeptOrDefault)
{
    const CodeCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> codes = {{c.keyword, c.code}};
    if (c.back) {
        codes.push_back({"DualSidePrinting", "1"});
    }
    JobInfo job = FromCodes(Tavik, codes);
    job.SetPage(c.back ? 2 : 1);
    EXPECT_EQ(c.read(job), c.expected) << c.what;
}

const auto kRibbon = [](const JobInfo& j) { return static_cast<int>(j.Ribbon()); };
const auto kHorOffset = [](const JobInfo& j) { return j.QuessaHorOffsetOfErasable(); };
const auto kBrightness = [](const JobInfo& j) { return j.BrightnessValue(); };
const auto kErasing = [](const JobInfo& j) { return static_cast<int>(j.RWErasing()); };

// Offsets are the code minus 30 for codes 0 to 60, so 45 gives 15. Brightness is the code minus
// 100 for 0 to 200, so 80 gives -20. Codes outside these ranges leave the default. 2abc reads as 2
// because strtol stops at the first letter, while text without digits and the empty code read as
// 0. 36 is the last ribbon code, and codes past or below an int keep the default ribbon.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionCodes,
    testing::Values(
        CodeCase{"ribbon 37 is past the last type", "Rbn", "37", false, kRibbon, RBN_YMCKO},
        CodeCase{"ribbon 36 is the last type", "Rbn", "36", false, kRibbon, RBN_K3PAPER},
        CodeCase{"negative ribbon", "Rbn", "-1", false, kRibbon, RBN_YMCKO},
        CodeCase{"digits then letters", "Rbn", "2abc", false, kRibbon, RBN_YMCK_HALF},
        CodeCase{"letters only count as 0", "Rbn", "abc", false, kRibbon, RBN_YMCK},
        CodeCase{"empty code counts as 0", "Rbn", "", false, kRibbon, RBN_YMCK},
        CodeCase{"number past an int", "Rbn", "99999999999", false, kRibbon, RBN_YMCKO},
        CodeCase{"number below an int", "Rbn", "-99999999999", false, kRibbon, RBN_YMCKO},
        CodeCase{"offset 0 is -30", "HorOffsetOfErasable", "0", false, kHorOffset, -30},
        CodeCase{"offset 30 is none", "HorOffsetOfErasable", "30", false, kHorOffset, 0},
        CodeCase{"offset 60 is 30", "HorOffsetOfErasable", "60", false, kHorOffset, 30},
        CodeCase{"offset 61 keeps 0", "HorOffsetOfErasable", "61", false, kHorOffset, 0},
        CodeCase{"back offset", "HorOffsetOfErasableB", "45", true, kHorOffset, 15},
        CodeCase{"front offset not on the back", "HorOffsetOfErasable", "45", true, kHorOffset, 0},
        CodeCase{"brightness 0 is -100", "BrightnessF", "0", false, kBrightness, -100},
        CodeCase{"brightness 200 is 100", "BrightnessF", "200", false, kBrightness, 100},
        CodeCase{"brightness 201 keeps 0", "BrightnessF", "201", false, kBrightness, 0},
        CodeCase{"back brightness", "BrightnessB", "80", true, kBrightness, -20},
        CodeCase{"front erase stops at 5", "Erase", "6", false, kErasing, RW_ERASING_FULL},
        CodeCase{"back erase takes 6", "EraseBack", "6", true, kErasing, RW_ERASING_CUSTOM_R},
        CodeCase{"CMS 0 turns it off", "CMS", "0", false, [](const JobInfo& j) { return int(j.UsedCMS()); }, 0},
        CodeCase{"CMS 2 keeps it on", "CMS", "2", false, [](const JobInfo& j) { return int(j.UsedCMS()); }, 1},
        CodeCase{"split 1", "SplitRibbon", "1", false, [](const JobInfo& j) { return int(j.IsNeedSplit()); }, 1},
        CodeCase{"temperature 21 keeps 10", "PrintTemp", "21", false,
                 [](const JobInfo& j) { return j.RWPrtTemp(); }, 10},
        CodeCase{"margin 31 keeps 2", "MarginOfErasableB", "31", true,
                 [](const JobInfo& j) { return j.QuessaMarginOfErasable(); }, 2},
        CodeCase{"duplex 2 keeps simplex", "DualSidePrinting", "2", false,
                 [](const JobInfo& j) { return int(j.IsDuplex()); }, 0},
        CodeCase{"card output 2 keeps hopper", "CardOutput", "2", false,
                 [](const JobInfo& j) { return int(j.RWCardOutput()); }, RW_CARD_OUTPUT_HOPPER}));

// Rbn has choices A and B with codes 5 and 7 and default B; the default of Rotation names a choice
// that does not exist.
TEST(JobInfoOptions, ChoiceNumberComesFromMarkedOrDefaultChoice)
{
    TempDir dir;
    std::string path = WritePpd(dir, Tavik,
                                {{"Rbn", {{"A", "5"}, {"B", "7"}}, "B"},
                                 {"Rotation", {{"A", "1"}}, "Missing"}});
    {
        // Opened without marking, so only the PPD's default choice counts.
        Ppd unmarked(path, false);
        EXPECT_EQ(JobInfo::GetOptionChoiceIndex("Rbn", unmarked.get()), 7) << "default choice when none is marked";
        EXPECT_EQ(JobInfo::GetOptionChoiceIndex("Rotation", unmarked.get()), -1) << "default names no choice";
        EXPECT_EQ(JobInfo::GetOptionChoiceIndex("Bidi", unmarked.get()), -1) << "no such option";
        EXPECT_EQ(JobInfo::GetOptionChoiceIndex("Rbn", nullptr), -1);
    }
    Ppd marked(path, true, "Rbn=A");
    EXPECT_EQ(JobInfo::GetOptionChoiceIndex("Rbn", marked.get()), 5) << "the job's choice wins";
    // The marked code 5 becomes the ribbon RBN_YMCKH.
    EXPECT_EQ(JobInfo(marked.get(), "1").Ribbon(), RBN_YMCKH);
}

// Model numbers and the resolution options, per model.
struct ResolutionCase {
    const char* what;
    int modelNumber;
    const char* color;  // code of ResolutionColor, or null for none
    const char* mono;   // code of ResolutionMono, or null for none
    printer_t printer;
    unsigned int colorY, monoY, resX;
    dpi_mode dpiColor, dpiMono;
    unsigned int outColorW, outColorH, outMonoW, outMonoH;
};

class Resolutions : public testing::TestWithParam<ResolutionCase> {};

// Only the codes given are written, so a null code leaves its option out of the PPD.
TEST_P(Resolutions, ModelAndPanels)
{
    const ResolutionCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> codes;
    if (c.color) {
        codes.push_back({"ResolutionColor", c.color});
    }
    if (c.mono) {
        codes.push_back({"ResolutionMono", c.mono});
    }
    JobInfo job = FromCodes(c.modelNumber, codes);
    EXPECT_EQ(job.Printer(), c.printer) << c.what;
    EXPECT_EQ(job.ResColorX(), c.resX) << c.what;
    // Colour and black share one X resolution, resX.
    EXPECT_EQ(job.ResMonoX(), c.resX) << c.what;
    EXPECT_EQ(job.ResColorY(), c.colorY) << c.what;
    EXPECT_EQ(job.ResMonoY(), c.monoY) << c.what;
    EXPECT_EQ(job.DpiModeColor(), c.dpiColor) << c.what;
    EXPECT_EQ(job.DpiModeMono(), c.dpiMono) << c.what;
    EXPECT_EQ(job.OutputColorWidth(), c.outColorW) << c.what;
    EXPECT_EQ(job.OutputColorHeight(), c.outColorH) << c.what;
    EXPECT_EQ(job.OutputMonoWidth(), c.outMonoW) << c.what;
    EXPECT_EQ(job.OutputMonoHeight(), c.outMonoH) << c.what;
}

// Heights are the base 1016 times the Y resolution over 300, so 900 gives 3048 and 1200 gives
// 4064. The Tavik's black 300x900 has no DPI mode and keeps DPI_300_300. Colour code 3 and black
// code 5 are out of range and keep 300x300. Brival and Ulvana start from 1324x2112 at 600x600 and
// ignore the options. The Morlen keeps 300x300 with a width of 648. Model numbers 0 and 99 print
// as a Tavik.
INSTANTIATE_TEST_SUITE_P(
    Table, Resolutions,
    testing::Values(
        ResolutionCase{"Tavik plain", Tavik, nullptr, nullptr, Tavik, 300, 300, 300, DPI_300_300, DPI_300_300,
                       656, 1016, 656, 1016},
        ResolutionCase{"Tavik black 300x900 has no mode of its own", Tavik, "1", "3", Tavik, 300, 900, 300,
                       DPI_300_300, DPI_300_300, 656, 1016, 656, 3048},
        ResolutionCase{"Tavik black 300x1200", Tavik, nullptr, "4", Tavik, 300, 1200, 300, DPI_300_300,
                       DPI_300_1200, 656, 1016, 656, 4064},
        ResolutionCase{"Tavik colour 3 is out of range", Tavik, "3", "5", Tavik, 300, 300, 300, DPI_300_300,
                       DPI_300_300, 656, 1016, 656, 1016},
        ResolutionCase{"Zandor colour 300x600", Zandor, "2", "2", Zandor, 600, 600, 300, DPI_300_600, DPI_300_600,
                       656, 2032, 656, 2032},
        ResolutionCase{"Quessa", Quessa, "2", "4", Quessa, 600, 1200, 300, DPI_300_600, DPI_300_1200, 656, 2032,
                       656, 4064},
        ResolutionCase{"Pelvar reads the options like the Tavik", Pelvar, "2", "4", Pelvar, 600, 1200, 300,
                       DPI_300_600, DPI_300_1200, 656, 2032, 656, 4064},
        ResolutionCase{"unknown model prints as the Tavik", 99, "2", nullptr, Tavik, 600, 300, 300, DPI_300_600,
                       DPI_300_300, 656, 2032, 656, 1016},
        ResolutionCase{"model number 0", 0, nullptr, nullptr, Tavik, 300, 300, 300, DPI_300_300, DPI_300_300, 656,
                       1016, 656, 1016},
        ResolutionCase{"Brival ignores the options", Brival, "2", "4", Brival, 600, 600, 600, DPI_600_600,
                       DPI_600_600, 1324, 2112, 1324, 2112},
        ResolutionCase{"Ulvana", Ulvana, nullptr, nullptr, Ulvana, 600, 600, 600, DPI_600_600, DPI_600_600, 1324,
                       2112, 1324, 2112},
        ResolutionCase{"Morlen keeps 300x300", Morlen, "2", "4", Morlen, 300, 300, 300, DPI_300_300, DPI_300_300,
                       648, 1016, 648, 1016}));

// Sides, card ends and turns of simplex and duplex pages.
struct PageCase {
    bool duplex;
    int page;
    side_t side;
    bool cardEnd;
    bool rotateFront, rotateBack, rotateBoth;
};

class Pages : public testing::TestWithParam<PageCase> {};

TEST_P(Pages, SideCardEndAndRotation)
{
    const PageCase& c = GetParam();
    // Each of the four Rotation choices is tried on a fresh job built from the shipped Zandor PPD.
    std::string sides = c.duplex ? "DualSidePrinting=Duplex" : "DualSidePrinting=Simplex";
    std::string turns[] = {"Rotation=None", "Rotation=Front", "Rotation=Back", "Rotation=Both"};
    // None never turns a page; the other three take their expectation from the row.
    bool expected[] = {false, c.rotateFront, c.rotateBack, c.rotateBoth};
    for (int r = 0; r < 4; ++r) {
        JobInfo job = FromShipped("zandor.ppd", sides + " " + turns[r] + " BrightnessF=-20 BrightnessB=40");
        job.SetPage(c.page);
        SCOPED_TRACE(std::string(c.duplex ? "duplex" : "simplex") + " page " + std::to_string(c.page) + " " +
                     turns[r]);
        EXPECT_EQ(job.Side(), c.side);
        EXPECT_EQ(job.IsCardEndPage(), c.cardEnd);
        EXPECT_EQ(job.IsOddPage(), c.page % 2 == 1);
        EXPECT_EQ(job.IsEvenPage(), c.page % 2 == 0);
        EXPECT_EQ(job.NeedRotate(), expected[r]);
        // The brightness follows the side: the front reads BrightnessF and the back BrightnessB.
        EXPECT_EQ(job.BrightnessValue(), c.side == FRONT ? -20 : 40);
        EXPECT_FALSE(job.IsFrontToBack());
        EXPECT_FALSE(job.IsBackToFront());
    }
}

// Simplex pages are all fronts that end their card. In duplex, odd pages are fronts and even pages
// backs, and only the back ends the card. Front turns fronts, Back turns backs and Both turns
// every page.
INSTANTIATE_TEST_SUITE_P(Table, Pages,
                         testing::Values(PageCase{false, 1, FRONT, true, true, false, true},
                                         PageCase{false, 2, FRONT, true, true, false, true},
                                         PageCase{true, 1, FRONT, false, true, false, true},
                                         PageCase{true, 2, BACK, true, false, true, true},
                                         PageCase{true, 3, FRONT, false, true, false, true}));

// Expected raster sizes per model and header.
struct SizeCase {
    const char* what;
    int model;
    unsigned int resX, resY, width, height;
    int stdWidth, stdHeight;
};

class InputSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(InputSizes, FromTheHeader)
{
    const SizeCase& c = GetParam();
    JobInfo job = FromCodes(c.model, {});
    cups_page_header2_t header = Header(c.resX, c.resY, c.width, c.height);
    // The job keeps the pointer given, as the copy test shows, so the header must outlive its use
    // by the job.
    job.SetHeader(&header);
    EXPECT_EQ(job.StdInputWidth(), c.stdWidth) << c.what;
    EXPECT_EQ(job.StdInputHeight(), c.stdHeight) << c.what;
}

// In portrait, width is the base width times X over the base resolution, and height the base
// height times Y. When the header is wider than tall the two swap roles: Tavik 300x600 landscape
// gives 656*600/300 = 1312 by 1016. 450/300 gives 1 before multiplying, so 450x450 keeps 656x1016.
// A zero or lower resolution counts as the base, and a size past an int is cut to INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Table, InputSizes,
    testing::Values(SizeCase{"Quessa portrait", Quessa, 300, 300, 656, 1016, 656, 1016},
                    SizeCase{"Tavik 300x600 landscape", Tavik, 300, 600, 2032, 656, 1312, 1016},
                    SizeCase{"Tavik 300x600 portrait", Tavik, 300, 600, 656, 2032, 656, 2032},
                    SizeCase{"remainder dropped first", Tavik, 450, 450, 984, 1524, 656, 1016},
                    SizeCase{"Pelvar", Pelvar, 300, 300, 656, 1016, 656, 1016},
                    SizeCase{"Morlen", Morlen, 300, 300, 648, 1016, 648, 1016},
                    SizeCase{"Morlen 600", Morlen, 600, 600, 1296, 2032, 1296, 2032},
                    SizeCase{"Brival", Brival, 600, 600, 1324, 2112, 1324, 2112},
                    SizeCase{"Ulvana landscape 1200x600", Ulvana, 1200, 600, 2112, 1324, 1324, 4224},
                    SizeCase{"zero resolution is never a zero size", Tavik, 0, 0, 0, 0, 656, 1016},
                    SizeCase{"below the base counts as the base", Brival, 300, 300, 662, 1056, 1324, 2112},
                    SizeCase{"huge resolution is cut, never negative", Tavik, UINT_MAX, UINT_MAX, 1, 2, INT_MAX,
                             INT_MAX}));

// Without a header the sizes are the model's base.
TEST(JobInfoSizes, WithoutHeaderTheBaseSize)
{
    EXPECT_EQ(FromCodes(Brival, {}).StdInputWidth(), 1324);
    EXPECT_EQ(FromCodes(Brival, {}).StdInputHeight(), 2112);
    EXPECT_EQ(FromCodes(Morlen, {}).StdInputWidth(), 648);
}

// Copies share the job driver's header but keep their own page.
TEST(JobInfoSizes, CopiesFollowTheCurrentHeader)
{
    JobInfo master = FromCodes(Tavik, {{"DualSidePrinting", "1"}});
    cups_page_header2_t header = Header(300, 300, 656, 1016);
    master.SetHeader(&header);
    master.SetPage(1);
    // The copy shares the pointer to header but not the page, so the header change below reaches
    // it while master's SetPage(2) does not.
    JobInfo copy = master;
    master.SetPage(2);
    header = Header(600, 600, 1312, 2032);
    // 600 over 300 doubles the base width 656 to 1312.
    EXPECT_EQ(copy.StdInputWidth(), 1312);
    EXPECT_EQ(copy.Side(), FRONT);
    EXPECT_EQ(master.Side(), BACK);
}

TEST(JobInfoFolders, PerModelFolderAndMaskPath)
{
    const std::pair<printer_t, const char*> folders[] = {
        {Tavik, "/opt/velmar/tavik_driver/bin/"},   {Morlen, "/opt/velmar/morlen_driver/bin/"},
        {Zandor, "/opt/velmar/zandor_driver/bin/"}, {Pelvar, "/opt/velmar/pelvar_driver/bin/"},
        {Brival, "/opt/velmar/brival_driver/bin/"}, {Ulvana, "/opt/velmar/ulvana_driver/bin/"},
        {Quessa, "/opt/velmar/quessa_driver/bin/"},
    };
    for (const auto& f : folders) {
        // The job is duplex, so page 1 takes the front mask kValid.bmp and page 2 the back mask
        // kValidR.bmp.
        JobInfo job = FromCodes(f.first, {{"DualSidePrinting", "1"}});
        job.SetPage(1);
        EXPECT_EQ(job.ConfigFolder(), f.second);
        EXPECT_EQ(job.KValidMaskPath(), std::string(f.second) + "kValid.bmp");
        job.SetPage(2);
        EXPECT_EQ(job.KValidMaskPath(), std::string(f.second) + "kValidR.bmp");
    }
    EXPECT_EQ(FromCodes(42, {}).ConfigFolder(), "/opt/velmar/tavik_driver/bin/") << "unknown model is a Tavik";
}

TEST(JobInfoFolders, RootVariableReplacesTheRoot)
{
    // The job is built before the variable changes, so ConfigFolder reads the root again on each
    // call.
    JobInfo job = FromCodes(Zandor, {});
    job.SetPage(1);
    // A trailing slash on the root is not doubled, and an empty root falls back to the default.
    const std::pair<const char*, const char*> roots[] = {
        {"/srv/cards", "/srv/cards/zandor_driver/bin/"},
        {"/srv/cards/", "/srv/cards/zandor_driver/bin/"},
        {"", "/opt/velmar/zandor_driver/bin/"},
    };
    for (const auto& r : roots) {
        setenv("RASTERTOTARVO_CONFIG_ROOT", r.first, 1);
        EXPECT_EQ(job.ConfigFolder(), r.second) << "root \"" << r.first << "\"";
    }
    setenv("RASTERTOTARVO_CONFIG_ROOT", "/srv/cards", 1);
    EXPECT_EQ(job.KValidMaskPath(), "/srv/cards/zandor_driver/bin/kValid.bmp");
    unsetenv("RASTERTOTARVO_CONFIG_ROOT");
    EXPECT_EQ(job.ConfigFolder(), "/opt/velmar/zandor_driver/bin/");
}

// Without a scheduler the request fails at once: page count 0, job id kept.
TEST(JobInfoScheduler, UnreachableSchedulerGivesNoPageCount)
{
    // Ids read as numbers: text without digits and the empty string give 0, and -3 keeps its sign.
    const std::pair<const char*, int> ids[] = {{"42", 42}, {"abc", 0}, {"-3", -3}, {"", 0}};
    for (const auto& id : ids) {
        JobInfo job = FromCodes(Tavik, {}, id.first);
        EXPECT_EQ(job.ID(), id.second) << id.first;
        EXPECT_EQ(job.TotalPage(), 0) << id.first;
    }
}
