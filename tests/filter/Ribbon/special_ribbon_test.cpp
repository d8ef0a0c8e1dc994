// Interval, silver, white, heat seal and fluorescent ribbons on the
// simulated printer: panels shaped by their mask files or left uniform, and
// missing masks and panels.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SpecialFixture.h"

using namespace specialtest;

namespace {

const uint kW = 1324; // the special panels' size, the retransfer page at 600 dpi
const uint kH = 2112;

bool LeftHalf(uint, uint col)
{
    return col < kW / 2;
}

bool Everywhere(uint, uint)
{
    return true;
}

bool Nowhere(uint, uint)
{
    return false;
}

// A mask file written into the model's folder before the run.
struct Mask {
    const char* file;
    uint width;
    uint height;
    bool (*isBlack)(uint row, uint col);
};

struct ShapeCase {
    const char* name;
    JobSpec job;
    Send op;
    std::vector<Mask> masks;
    const char* code;                    // the panel checked
    uint8_t (*want)(uint row, uint col); // its bytes, in stored rows
    const char* logged;                  // a line the log must hold, or null
    const char* notLogged;               // a line it must not hold, or null
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ShapeCase> ShapeCases()
{
    const Mask leftHalf = {"wValid.bmp", kW, kH, LeftHalf};
    return {
        // On the retransfer models at 600 dpi the mask has the panel's size.
        {"WhiteOnBrivalKeepsItsLevelUnderTheBlack", Job(Brival, RBN_YMCWK), Send::One, {leftHalf}, "White",
         [](uint, uint col) -> uint8_t { return col < kW / 2 ? 255 : 0; }, nullptr,
         "RbnYMCWK Load wValid bitmap failed"},
        // A 180-degree page turn does not turn the special-panel mask.
        {"RotationLeavesTheMaskWhereItIs", [] {
             JobSpec spec = Job(Brival, RBN_YMCWK);
             spec.rotation = ROTATE_BOTH;
             return spec;
         }(),
         Send::One, {leftHalf}, "White", [](uint, uint col) -> uint8_t { return col < kW / 2 ? 255 : 0; },
         nullptr, nullptr},
        // The retransfer models take the picture's top row first.
        {"HeatSealMaskIsFlippedOnUlvana", Job(Ulvana, RBN_YMCKH), Send::One,
         {{"hValid.bmp", kW, kH, [](uint row, uint) { return row < 100; }}}, "HeatSeal",
         [](uint row, uint) -> uint8_t { return row < 100 ? 255 : 0; }, nullptr, nullptr},
        {"SplitBackHeatSealComesFromTheBackMask", SplitDuplex(Job(Brival, RBN_YMCKH), 2), Send::Second,
         {{"hValid.bmp", kW, kH, Everywhere}, {"hValidR.bmp", kW, kH, LeftHalf}}, "HeatSeal",
         [](uint, uint col) -> uint8_t { return col < kW / 2 ? 255 : 0; }, nullptr, nullptr},
        {"FluorLevelIs180", Job(Brival, RBN_YMCFK), Send::One, {{"fValid.bmp", kW, kH, LeftHalf}}, "Fluor",
         [](uint, uint col) -> uint8_t { return col < kW / 2 ? 180 : 0; }, nullptr, nullptr},
        {"SilverOfYmcsShaped", Job(Brival, RBN_YMCS), Send::One, {{"sValid.bmp", kW, kH, LeftHalf}}, "Silver",
         [](uint, uint col) -> uint8_t { return col < kW / 2 ? 255 : 0; }, nullptr, nullptr},
        {"SilverOfYmcksBackFromTheBackMask", SplitDuplex(Job(Ulvana, RBN_YMCKS), 2), Send::Second,
         {{"sValid.bmp", kW, kH, Nowhere}, {"sValidR.bmp", kW, kH, LeftHalf}}, "Silver",
         [](uint, uint col) -> uint8_t { return col < kW / 2 ? 255 : 0; }, nullptr, nullptr},
        // A mask without black leaves a panel of zeros, which still goes out.
        {"AllZeroPanelIsStillSent", Job(Brival, RBN_YMCWK), Send::One, {{"wValid.bmp", kW, kH, Nowhere}},
         "White", [](uint, uint) -> uint8_t { return 0; }, nullptr, nullptr},
        // On a 300-dpi Tavik page the mask loads but cannot shape the panel.
        {"WhiteOnTavikStaysUniformSilently", Job(Tavik, RBN_YMCWK), Send::One, {{"wValid.bmp", 656, 1016, LeftHalf}},
         "White", [](uint, uint) -> uint8_t { return 255; }, nullptr, "RbnYMCWK Load wValid bitmap failed"},
        // Missing masks: uniform panels at their levels.
        {"NoWhiteMask", Job(Tavik, RBN_YMCWK), Send::One, {}, "White", [](uint, uint) -> uint8_t { return 255; },
         "RbnYMCWK Load wValid bitmap failed", nullptr},
        {"NoHeatSealMask", Job(Tavik, RBN_YMCKH), Send::One, {}, "HeatSeal",
         [](uint, uint) -> uint8_t { return 255; }, "RbnYMCKH Load hValid bitmap failed", nullptr},
        {"NoFluorMask", Job(Tavik, RBN_YMCFK), Send::One, {}, "Fluor", [](uint, uint) -> uint8_t { return 180; },
         "RbnYMCFK Load fValid bitmap failed", nullptr},
        {"NoSilverMaskForYmcs", Job(Tavik, RBN_YMCS), Send::One, {}, "Silver",
         [](uint, uint) -> uint8_t { return 255; }, "RbnYMCS Load sValid bitmap failed", nullptr},
        // The front mask is no stand-in for a missing back one.
        {"NoBackSilverMaskForYmcks", SplitDuplex(Job(Tavik, RBN_YMCKS), 2), Send::Second,
         {{"sValid.bmp", 656, 1016, LeftHalf}}, "Silver", [](uint, uint) -> uint8_t { return 255; },
         "RbnYMCS Load sValid bitmap failed", nullptr},
        {"NoSilverMaskForYmcsk", Job(Tavik, RBN_YMCSK), Send::One, {}, "Silver",
         [](uint, uint) -> uint8_t { return 255; }, "RbnYMCS Load sValid bitmap failed", nullptr},
        // Without a silver mask the uniform silver is still cleared under the
        // interval.
        {"UniformSilverClearedUnderTheInterval", Job(Brival, RBN_YMCKSI), Send::One,
         {{"iValid.bmp", kW, kH, [](uint row, uint) { return row < 100; }}}, "Silver",
         [](uint row, uint) -> uint8_t { return row >= 100 ? 255 : 0; }, "RbnYMCKSI Load iValid bitmap succeeded!",
         "RbnYMCKSI Load sValid bitmap succeeded!"},
        {"SilverIntervalWithoutMasks", Job(Tavik, RBN_YMCKSI), Send::One, {}, "Silver",
         [](uint, uint) -> uint8_t { return 255; }, nullptr, "succeeded"},
    };
}

class SpecialShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SpecialShape, PanelBytes)
{
    const ShapeCase& c = GetParam();
    ConfigRoot root;
    for (const Mask& mask : c.masks) {
        ASSERT_TRUE(root.WriteMask(c.job.model, mask.file, mask.width, mask.height, mask.isBlack));
    }
    JobInfo job = MakeJob(c.job);
    sim::Printer printer(c.job.model);
    RunOptions options;
    options.op = c.op;
    options.page = BlankPage; // only the special panels go out
    options.captureLog = c.logged || c.notLogged;
    SideRun run = RunSide(printer, job, options);
    ASSERT_FALSE(run.result.timedOut);
    EXPECT_TRUE(run.ok) << run.result.exitCode;
    EXPECT_TRUE(PanelIs(run.Panel(c.code), kW, kH, c.want)) << run.result.Listing();
    if (c.logged) {
        // A line that names its ribbon class is written from that class's file.
        const std::string logged = c.logged;
        EXPECT_TRUE(LoggedFrom(run.log, logged, logged.substr(0, logged.find(' ')) + ".cpp"));
    }
    if (c.notLogged) {
        EXPECT_EQ(run.log.find(c.notLogged), std::string::npos) << c.notLogged << "\n" << run.log;
    }
}

INSTANTIATE_TEST_SUITE_P(Ribbons, SpecialShape, ::testing::ValuesIn(ShapeCases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// The test page's black block lies in stored rows 100-139.
bool OverBlackBlockOnBrival(uint row, uint)
{
    return row >= 90 && row < 150; // the retransfer models flip the mask
}

TEST(Interval, NothingIsPrintedUnderTheIntervalArea)
{
    ConfigRoot root;
    ASSERT_TRUE(root.WriteMask(Brival, "iValid.bmp", kW, kH, OverBlackBlockOnBrival));
    JobInfo job = MakeJob(Job(Brival, RBN_YMCKI));
    sim::Printer printer(Brival);
    SideRun run = RunSide(printer, job, Unlogged());
    EXPECT_TRUE(run.ok);
    // The black block was whitened before the planes were made: no black.
    EXPECT_EQ(run.Summary(), Expected(job, 0, {"YMC", "I"})) << run.result.Listing();
    EXPECT_TRUE(PanelIs(run.Panel("Interval"), kW, kH,
                        [](uint row, uint) -> uint8_t { return row >= 90 && row < 150 ? 255 : 0; }));
}

TEST(Interval, PageIsWhitenedEvenWhereThePanelStaysUniform)
{
    ConfigRoot root;
    // Picture rows 870-920 of a Tavik mask are stored rows 95-145.
    ASSERT_TRUE(
        root.WriteMask(Tavik, "iValid.bmp", 656, 1016, [](uint row, uint) { return row >= 870 && row <= 920; }));
    JobInfo job = MakeJob(Job(Tavik, RBN_YMCKI));
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, RunOptions());
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.Summary(), Expected(job, 0, {"YMC", "I"})) << run.result.Listing();
    EXPECT_TRUE(PanelIs(run.Panel("Interval"), kW, kH, [](uint, uint) -> uint8_t { return 255; }));
    EXPECT_EQ(run.log.find("Load iValid bitmap failed"), std::string::npos);
}

TEST(Interval, WithoutMaskTheSideKeepsItsInkAndHasNoIntervalPanel)
{
    ConfigRoot root;
    JobInfo job = MakeJob(Job(Tavik, RBN_YMCKI));
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, RunOptions());
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.Summary(), Expected(job, 0, {"YMC", "K"})) << run.result.Listing();
    EXPECT_TRUE(LoggedFrom(run.log, "RbnYMCKI Load iValid bitmap failed", "RbnYMCKI.cpp"));
}

// Both masks: silver in its area but not under the interval, interval in its
// own area, in the order YMC, K, S, I.
TEST(Silver, SilverAndIntervalTogether)
{
    ConfigRoot root;
    ASSERT_TRUE(root.WriteMask(Brival, "sValid.bmp", kW, kH, LeftHalf));
    ASSERT_TRUE(root.WriteMask(Brival, "iValid.bmp", kW, kH, OverBlackBlockOnBrival));
    JobInfo job = MakeJob(Job(Brival, RBN_YMCKSI));
    sim::Printer printer(Brival);
    SideRun run = RunSide(printer, job, RunOptions());
    EXPECT_TRUE(run.ok);
    // The black block lies under the interval: no black panel.
    EXPECT_EQ(run.Summary(), Expected(job, 0, {"YMC", "S", "I"})) << run.result.Listing();
    EXPECT_TRUE(PanelIs(run.Panel("Silver"), kW, kH, [](uint row, uint col) -> uint8_t {
        return col < kW / 2 && !(row >= 90 && row < 150) ? 255 : 0;
    }));
    EXPECT_TRUE(PanelIs(run.Panel("Interval"), kW, kH,
                        [](uint row, uint) -> uint8_t { return row >= 90 && row < 150 ? 255 : 0; }));
    EXPECT_TRUE(LoggedFrom(run.log, "RbnYMCKSI Load sValid bitmap succeeded!", "RbnYMCKSI.cpp"));
    EXPECT_TRUE(LoggedFrom(run.log, "RbnYMCKSI Load iValid bitmap succeeded!", "RbnYMCKSI.cpp"));
}

TEST(Silver, YmcsPrintsBlackThroughTheColourPanels)
{
    ConfigRoot root;
    JobInfo job = MakeJob(Job(Tavik, RBN_YMCS));
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, RunOptions());
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.Panel("Black"), nullptr);
    // The whole plane goes out, so panel row 120 is the page's stored row
    // 120, inside the black block.
    const sim::Command* yellow = run.Panel("Yellow");
    ASSERT_NE(yellow, nullptr);
    EXPECT_EQ(yellow->data.at(120 * 656 + 50), 255);
    EXPECT_TRUE(LoggedFrom(run.log, "RbnYMCS CreateNormalPage in", "RbnYMCS.cpp"));
}

// A panel that was never made is not sent; it fails the side, except the
// interval panel, which is left out.
struct MissingCase {
    const char* name;
    rbn_type ribbon;
    const char* code;
    bool ok;
    std::vector<std::string> letters; // what is sent
};

void PrintTo(const MissingCase& c, std::ostream* os)
{
    *os << c.name;
}

class MissingPanel : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingPanel, FailsTheSideWithoutSendingIt)
{
    const MissingCase& c = GetParam();
    ConfigRoot root;
    JobInfo job = MakeJob(Job(Tavik, c.ribbon));
    sim::Printer printer(Tavik);
    RunOptions options = Unlogged();
    options.combiMask = false;
    SideRun run = RunSide(printer, job, options);
    ASSERT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.ok, c.ok) << run.result.exitCode;
    EXPECT_EQ(run.Panel(c.code), nullptr);
    EXPECT_EQ(run.Summary(), Expected(job, 0, c.letters)) << run.result.Listing();
}

INSTANTIATE_TEST_SUITE_P(Ribbons, MissingPanel,
                         ::testing::Values(MissingCase{"Interval", RBN_YMCKI, "Interval", true, {"YMC", "K"}},
                                           MissingCase{"SilverOfYmcksi", RBN_YMCKSI, "Silver", false, {"YMC", "K"}},
                                           MissingCase{"White", RBN_YMCWK, "White", false, {"YMC"}},
                                           MissingCase{"SilverOfYmcs", RBN_YMCS, "Silver", false, {"YMC"}}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

} // namespace
