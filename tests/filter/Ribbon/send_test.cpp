// Panel orders and row rules of the colour and black-only ribbons: a real
// page goes through the model's renderer and the ribbon, and the simulated
// printer records what the command handler sent.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Job/ModelTable.h"
#include "RibbonFixture.h"

using namespace ribbontest;

namespace {

// One command the printer must receive: its summary line and, for a panel,
// the plane and the first stored row its data are taken from.
struct Step {
    // The summary text compared with Summary of the recorded commands, in order.
    std::string line;
    // Zero means the command carries no checked data, as with area commands, and the data check
    // skips it.
    char plane = 0;
    uint firstRow = 0;
    uint rows = 0;
};

// Builds the summary of an area command, with x always 0. Area("setYMC", 656, 300, 60, mode) reads
// "setYMC x=0 y=300 w=656 h=60 mode=" followed by the mode's number.
Step Area(const char* name, uint width, uint y, uint height, int mode)
{
    return {std::string(name) + " x=0 y=" + std::to_string(y) + " w=" + std::to_string(width) + " h="
                + std::to_string(height) + " mode=" + std::to_string(mode),
            0, 0, 0};
}

// top is the band's first row on the card, and firstRow is where its data start in the stored
// plane. The two differ on models that count stored rows from the end. rows is always the panel's
// height.
Step Panel(const char* code, char plane, uint width, uint top, uint height, uint firstRow, int rbn, int print)
{
    return {std::string(code) + " w=" + std::to_string(width) + " h=" + std::to_string(height) + " top="
                + std::to_string(top) + " rbn=" + std::to_string(rbn) + " print=" + std::to_string(print),
            plane, firstRow, height};
}

struct Size {
    uint width;
    uint height;
};
const Size kTavik = {656, 1016};
const Size kBrival = {1324, 2112};

// Retransfer models get no area commands before their panels.
bool Retransfer(printer_t model)
{
    return ModelOf(model).retransfer;
}

// The colour panels of a band (or the whole plane), with their area command
// on the models that take one.
std::vector<Step> ColourBand(printer_t model, rbn_type rbn, int print, Size size, uint y, uint h, uint first)
{
    std::vector<Step> steps;
    if (!Retransfer(model)) {
        steps.push_back(Area("setYMC", size.width, y, h, DPI_300_300));
    }
    // Colour panels always follow in the order yellow, magenta, cyan, each with the same band.
    steps.push_back(Panel("Yellow", 'Y', size.width, y, h, first, rbn, print));
    steps.push_back(Panel("Magenta", 'M', size.width, y, h, first, rbn, print));
    steps.push_back(Panel("Cyan", 'C', size.width, y, h, first, rbn, print));
    return steps;
}

// code lets plastic and paper black ribbons use their own panel codes, BlackPl and BlackPa.
std::vector<Step> BlackBand(printer_t model, rbn_type rbn, int print, Size size, uint y, uint h, uint first,
                            const char* code = "Black")
{
    std::vector<Step> steps;
    if (!Retransfer(model)) {
        steps.push_back(Area("setK", size.width, y, h, DPI_300_300));
    }
    steps.push_back(Panel(code, 'K', size.width, y, h, first, rbn, print));
    return steps;
}

// A whole plane is a band from row 0 over the full height, with data from stored row 0.
std::vector<Step> WholeColour(printer_t model, rbn_type rbn, int print, Size size)
{
    return ColourBand(model, rbn, print, size, 0, size.height, 0);
}

std::vector<Step> WholeBlack(printer_t model, rbn_type rbn, int print, Size size)
{
    return BlackBand(model, rbn, print, size, 0, size.height, 0);
}

// a is taken by value, so the caller's vector is untouched and the result is a's steps followed by
// b's.
std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SendCase {
    const char* name;
    JobSpec job;
    PageKind page;
    Flow flow; // how the expected planes are made
    Send op;
    std::vector<Step> steps;
    // Blank pages expect an invalid side and no commands.
    bool sideValid = true;
    const char* logged = nullptr;    // a line the log must hold
    const char* notLogged = nullptr; // a line it must not hold
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

const char kMonoSplitError[] = "Mono print with split ribbon: front black not printed";

// Tavik stores 1016 rows and counts bands from the end, so card rows 300 to 359 come from stored
// row 656.
std::vector<SendCase> Cases()
{
    const printer_t T = Tavik;
    // For the split front of the half ribbon, the composite black rows 100 to 139 join colour rows
    // 300 to 359, which widens the band to 260 rows from row 100. A full colour page on the half
    // ribbon is cut to 508 rows whose data start at stored row 508. Brival and Ulvana count rows
    // from the top, so firstRow equals y, and Ulvana's half is 2112 / 2 = 1056 rows.
    std::vector<SendCase> cases = {
        {"YmckColourSide", Job(T, RBN_YMCK), PageKind::Marks, Flow::Full, Send::One,
         Join(WholeColour(T, RBN_YMCK, 0, kTavik), WholeBlack(T, RBN_YMCK, 0, kTavik))},
        {"YmckMonoSideSendsBlackOnly", Mono(Job(T, RBN_YMCK)), PageKind::Marks, Flow::Mono, Send::One,
         WholeBlack(T, RBN_YMCK, 0, kTavik)},
        {"YmckSplitFrontIsColourOnlyWithCompositeBlack", SplitDuplex(Job(T, RBN_YMCK), 1), PageKind::Marks,
         Flow::ColourOnly, Send::First, WholeColour(T, RBN_YMCK, 1, kTavik)},
        {"YmckSplitBackIsHalftonedBlack", SplitDuplex(Job(T, RBN_YMCK), 2), PageKind::Marks, Flow::Mono,
         Send::Second, WholeBlack(T, RBN_YMCK, 1, kTavik)},
        {"YmckSplitOptionInSimplexMarksEveryPanel", Split(Job(T, RBN_YMCK)), PageKind::Marks, Flow::Full,
         Send::One, Join(WholeColour(T, RBN_YMCK, 1, kTavik), WholeBlack(T, RBN_YMCK, 1, kTavik))},
        {"YmckMonoSplitFrontSendsNothingAndSaysWhy", Mono(SplitDuplex(Job(T, RBN_YMCK), 1)), PageKind::Marks,
         Flow::Mono, Send::First, {}, true, kMonoSplitError},
        {"YmckkSplitFrontKeepsItsBlack", SplitDuplex(Job(T, RBN_YMCKK), 1), PageKind::Marks, Flow::Full,
         Send::First, Join(WholeColour(T, RBN_YMCKK, 1, kTavik), WholeBlack(T, RBN_YMCKK, 1, kTavik))},
        {"YmckkMonoSplitFrontSendsItsBlack", Mono(SplitDuplex(Job(T, RBN_YMCKK), 1)), PageKind::Marks,
         Flow::Mono, Send::First, WholeBlack(T, RBN_YMCKK, 1, kTavik), true, nullptr, kMonoSplitError},
        {"YmckkSplitBackIsHalftonedBlack", SplitDuplex(Job(T, RBN_YMCKK), 2), PageKind::Marks, Flow::Mono,
         Send::Second, WholeBlack(T, RBN_YMCKK, 1, kTavik)},
        // Colour rows 300-359 are stored rows 656-715 on the Tavik.
        {"HalfColourBandOfInkedRowsThenWholeBlack", Job(T, RBN_YMCK_HALF), PageKind::Marks, Flow::Full, Send::One,
         Join(ColourBand(T, RBN_YMCK_HALF, 0, kTavik, 300, 60, 656), WholeBlack(T, RBN_YMCK_HALF, 0, kTavik)),
         true, "Rect left:0, right: 656, top: 300, bottom: 60"},
        {"HalfOnPelvarCountsRowsFromTheEnd", Job(Pelvar, RBN_YMCK_HALF), PageKind::Marks, Flow::Full, Send::One,
         Join(ColourBand(Pelvar, RBN_YMCK_HALF, 0, kTavik, 300, 60, 656),
              WholeBlack(Pelvar, RBN_YMCK_HALF, 0, kTavik))},
        {"HalfSplitFrontBandHoldsTheCompositeBlack", SplitDuplex(Job(T, RBN_YMCK_HALF), 1), PageKind::Marks,
         Flow::ColourOnly, Send::First, ColourBand(T, RBN_YMCK_HALF, 1, kTavik, 100, 260, 656)},
        {"HalfMonoSideSendsBlackOnly", Mono(Job(T, RBN_YMCK_HALF)), PageKind::Marks, Flow::Mono, Send::One,
         WholeBlack(T, RBN_YMCK_HALF, 0, kTavik)},
        {"HalfFullPageIsCutToTheHalfEndingAtTheLastRow", Job(T, RBN_YMCK_HALF), PageKind::FullColour, Flow::Full,
         Send::One, ColourBand(T, RBN_YMCK_HALF, 0, kTavik, 0, 508, 508)},
        {"HalfBlackOnlyPageSendsNoColourArea", Job(T, RBN_YMCK_HALF), PageKind::BlackOnly, Flow::Full, Send::One,
         WholeBlack(T, RBN_YMCK_HALF, 0, kTavik)},
        {"HalfBlankPageSendsNothing", Job(T, RBN_YMCK_HALF), PageKind::Blank, Flow::Full, Send::One, {}, false},
        // Black rows 100-139 and colour rows 300-359, halftoned to black, are
        // stored rows 656-915 on the Tavik.
        {"KBandOfInkedRowsCountedFromTheEnd", Job(T, RBN_K), PageKind::Marks, Flow::Mono, Send::One,
         BlackBand(T, RBN_K, 0, kTavik, 100, 260, 656)},
        {"K2PlasticBand", Job(T, RBN_K2PLASTIC), PageKind::Marks, Flow::Mono, Send::One,
         BlackBand(T, RBN_K2PLASTIC, 0, kTavik, 100, 260, 656, "BlackPl")},
        {"K3PaperOnBrivalRowsFromTheTop", Job(Brival, RBN_K3PAPER), PageKind::Marks, Flow::Mono, Send::One,
         BlackBand(Brival, RBN_K3PAPER, 0, kBrival, 100, 260, 100, "BlackPa")},
        {"KOnUlvana", Job(Ulvana, RBN_K), PageKind::Marks, Flow::Mono, Send::One,
         BlackBand(Ulvana, RBN_K, 0, kBrival, 100, 260, 100)},
        {"KSplitFrontSendsItsOwnBandUnsplit", SplitDuplex(Job(T, RBN_K), 1), PageKind::Marks, Flow::Mono,
         Send::First, BlackBand(T, RBN_K, 0, kTavik, 100, 260, 656)},
        {"KSplitBackSendsItsOwnBandUnsplit", SplitDuplex(Job(T, RBN_K), 2), PageKind::Marks, Flow::Mono,
         Send::Second, BlackBand(T, RBN_K, 0, kTavik, 100, 260, 656)},
        {"KBlankPageSendsNothing", Job(T, RBN_K3PAPER), PageKind::Blank, Flow::Mono, Send::One, {}, false},
        // One area command, then only the plane that carries ink.
        {"YmckMagentaOnlySendsTheMagentaPanelAlone", Job(T, RBN_YMCK), PageKind::Magenta, Flow::Full, Send::One,
         {Area("setYMC", kTavik.width, 0, kTavik.height, DPI_300_300),
          Panel("Magenta", 'M', kTavik.width, 0, kTavik.height, 0, RBN_YMCK, 0)}},
        {"YmckOnBrivalNoAreaCommandsRowsFromTheTop", Job(Brival, RBN_YMCK), PageKind::Marks, Flow::Full,
         Send::One, Join(WholeColour(Brival, RBN_YMCK, 0, kBrival), WholeBlack(Brival, RBN_YMCK, 0, kBrival))},
        {"YmckOnUlvana", Job(Ulvana, RBN_YMCK), PageKind::Marks, Flow::Full, Send::One,
         Join(WholeColour(Ulvana, RBN_YMCK, 0, kBrival), WholeBlack(Ulvana, RBN_YMCK, 0, kBrival))},
        {"HalfOnBrivalBandFromTheFirstInkedRow", Job(Brival, RBN_YMCK_HALF), PageKind::Marks, Flow::Full,
         Send::One,
         Join(ColourBand(Brival, RBN_YMCK_HALF, 0, kBrival, 300, 60, 300),
              WholeBlack(Brival, RBN_YMCK_HALF, 0, kBrival))},
        {"HalfOnUlvanaFullPageIsTheFirstHalf", Job(Ulvana, RBN_YMCK_HALF), PageKind::FullColour, Flow::Full,
         Send::One, ColourBand(Ulvana, RBN_YMCK_HALF, 0, kBrival, 0, 1056, 0)},
    };
    return cases;
}

class SendOrder : public ::testing::TestWithParam<SendCase> {
protected:
    // Each test gets a fresh configuration root, so no case sees another's files.
    ConfigRoot m_root; // no masks and no profiles
};

TEST_P(SendOrder, SendsThePanelsInOrderWithTheirRows)
{
    const SendCase& c = GetParam();
    JobInfo job = MakeJob(c.job);
    sim::Printer printer(c.job.model);
    // The log is only captured when the case checks it.
    const bool readsLog = c.logged || c.notLogged;
    SideRun run = RunSide(printer, job, c.job.ribbon, c.page, c.op, readsLog);
    // The child must end by itself with an exit code from 0 to 3. A negative code is reported with
    // the signal that ended it.
    ASSERT_FALSE(run.result.timedOut);
    ASSERT_GE(run.result.exitCode, 0) << run.result.termSignal;
    ASSERT_LT(run.result.exitCode, 4);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.sideValid, c.sideValid);

    std::vector<const sim::Command*> commands = run.Commands();
    std::vector<std::string> expected;
    for (const Step& step : c.steps) {
        expected.push_back(step.line);
    }
    // The summaries must match before any data check, so that commands[i] below is in range for
    // every step.
    ASSERT_EQ(Summary(commands), expected) << run.result.Listing();

    // The expected planes are built from the same page kind at the job's standard input size,
    // following the case's flow.
    Planes planes = ExpectedPlanes(c.page, c.job.model, static_cast<uint>(job.StdInputWidth()),
                                   static_cast<uint>(job.StdInputHeight()), c.flow);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        // Area steps have no data to compare.
        if (!step.plane) {
            continue;
        }
        EXPECT_TRUE(commands[i]->complete);
        if (commands[i]->kind == sim::Kind::Panel) {
            EXPECT_EQ(commands[i]->sideType, PRINT_SIDE_AUTO);
        }
        // Cuts step.rows rows starting at firstRow out of the expected plane, planes.width dots
        // wide.
        std::vector<uint8_t> want = Rows(planes.Plane(step.plane), planes.width, step.firstRow, step.rows);
        ASSERT_EQ(commands[i]->data.size(), want.size()) << step.line;
        EXPECT_TRUE(commands[i]->data == want) << step.line << ": the bytes differ from stored rows "
                                               << step.firstRow << " to " << step.firstRow + step.rows - 1;
    }

    if (readsLog) {
        // When a case checks the log, it must have been written at all, or a missing line would
        // prove nothing.
        ASSERT_TRUE(run.logWritten);
    }
    if (c.logged) {
        EXPECT_NE(run.log.find(c.logged), std::string::npos) << c.logged;
    }
    if (c.notLogged) {
        EXPECT_EQ(run.log.find(c.notLogged), std::string::npos) << c.notLogged;
    }
}

// Case names become test names, so they must contain only letters, digits and underscores, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Ribbons, SendOrder, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SendCase>& info) { return info.param.name; });

} // namespace
