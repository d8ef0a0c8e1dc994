// Whole jobs of the built filter behind the simulated printer on the
// retransfer models (Brival, Ulvana), the rewritable-card model (Morlen)
// and the combined model (Quessa): their card sequences, the second
// transfer, the Ulvana's numbered frames, the rewritable bitmaps checked
// dot for dot, every erase pattern with its file present and missing, and
// the combined card's layers by print area and side. All jobs run at once,
// each with a log and a model folder of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "E2eSupport.h"
#include "Job/ModelTable.h"
#include "RasterWriter.h"
#include "RibbonFixture.h"
#include "Ribbon/RbnRW.h"
#include "SimPrinter.h"
#include "rw_fixture.h"

namespace {

using rwtest::DiffDots;
using rwtest::DotsIn;
using sim::RasterPage;

// The four colour panels of a YMCK ribbon in the order the jobs send them.
const std::string kYMCK = "Yellow Magenta Cyan Black";
// The settings that open every Morlen card, in order.
const std::string kMorlenSettings =
    "rwCardType rwInput rwOutput rwPrintTemp rwContrast rwSpeed rwEraseTemp rwSerialStart rwSurface";
// The Quessa's rewritable settings, between rwEnter and rwLeave.
const std::string kQuessaSettings = "rwEnter rwCardType rwPrintTemp rwContrast rwSpeed rwEraseTemp rwLeave";
const std::string kQuessaColour = "setYMC Yellow Magenta Cyan setK Black";
// Both rewritable bitmaps follow the settings: the write bitmap, then the erase bitmap.
const std::string kQuessaRW = kQuessaSettings + " WrBitMap ErBitMap";

// An erase mask file written into the job's model folder.
struct MaskFile {
    std::string name;
    // Written as a one-bit BMP at the model's full width and height.
    rwtest::Picture picture;
};

// One job to run; name is its key in Outcomes and must be unique, since a later case with the same
// name replaces the earlier one's outcome.
struct Case {
    std::string name;
    printer_t model;
    // Space-separated options, given to the filter as its options argument.
    std::string options;
    std::vector<RasterPage> pages;
    std::vector<MaskFile> files{};
    size_t answer = 0; // answers every command with this many bytes
};

// What a case produced: the decoded commands and exit, the filter's log, and where its mask files
// went.
struct Outcome {
    sim::Result result;
    std::string log;
    std::string folder; // the model's configuration folder
    std::string Steps(bool withStatus = false) const { return result.Steps(withStatus); }
    // The data of the n-th command of that name or panel code.
    const std::vector<uint8_t>* Data(const std::string& what, size_t n = 0) const
    {
        for (const sim::Command& cmd : result.commands) {
            if ((cmd.name == what || cmd.colorCode == what) && n-- == 0) {
                return &cmd.data;
            }
        }
        return nullptr;
    }
};

// Filled once by CardJobs before any test and read through Job::Of; a function-local static exists
// whatever the order of static initialisation.
std::map<std::string, Outcome>& Outcomes()
{
    static std::map<std::string, Outcome> outcomes;
    return outcomes;
}

// The shipped PPD of a model is named after it, in lower case.
std::string PpdName(printer_t model)
{
    // Brival becomes brival, the name ShippedPpd expects; the cast to unsigned char keeps tolower
    // defined for any byte.
    std::string name = ModelOf(model).name;
    for (char& c : name) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

Outcome RunCase(const Case& c)
{
    // Each case gets a folder of its own, so parallel jobs never share logs or masks; it is
    // removed when RunCase returns, after the log has been read into out.
    e2e::WorkDir dir;
    const std::string logs = dir.File("log");
    mkdir(logs.c_str(), 0755);
    Outcome out;
    out.folder = ribbontest::ModelFolder(dir.File("models"), c.model);
    for (const MaskFile& file : c.files) {
        const ModelRow& row = ModelOf(c.model);
        // Mask files are sized to the model's whole card, whatever the size of the job's pages.
        rwtest::WriteBmp(out.folder + file.name, row.width, row.height, rwtest::Depth::OneBlackFirst, file.picture);
    }
    const std::string input = dir.File("job.ras");
    // The pages become the raster file the filter reads as its input.
    sim::WriteRaster(input, c.pages);
    sim::Printer printer(c.model);
    // Each job is given at most 60 seconds.
    printer.LogFolder(logs).Input(input).TimeLimit(60);
    // An answer of 0 leaves the printer silent, so only the bidirectional cases get replies.
    if (c.answer) {
        printer.AnswerCommands(c.answer);
    }
    // The filter sees job 1, a user, a title and one copy, then the case's options; PPD names the
    // model's shipped PPD and the config root this case's models folder.
    out.result = printer.Run({TARVO_FILTER_PROGRAM, "1", "user", "title", "1", c.options},
                             {"PPD=" + e2e::ShippedPpd(PpdName(c.model)),
                              "RASTERTOTARVO_CONFIG_ROOT=" + dir.File("models")});
    // Read here, before dir goes with the files in it.
    out.log = e2e::LogIn(logs);
    return out;
}

RasterPage Brival600(bool ink)
{
    // 1324 by 2112 dots at 600 by 600 dpi, the panel size the bidirectional test checks; ink picks
    // a colour page over a blank card page.
    return ink ? sim::ColourPage(1324, 2112, 600, 600) : sim::CardPage(1324, 2112, 600, 600);
}

// A black band in rows 200 to 219 and a black square in rows 500 to 599,
// columns 100 to 199.
RasterPage BandAndSquare(unsigned width)
{
    // 1016 rows, the height the Morlen and Quessa cases use; width is 648 for the Morlen and 656
    // for the Quessa.
    RasterPage page = sim::CardPage(width, 1016);
    page.Fill(0, 200, width, 20, 0, 0, 0);
    page.Fill(100, 500, 100, 100, 0, 0, 0);
    return page;
}
// The same dots as a predicate for DiffDots: the band spans every column, the square only columns
// 100 to 199.
const rwtest::Dots kBandAndSquare = [](uint x, uint y) {
    return (y >= 200 && y < 220) || (y >= 500 && y < 600 && x >= 100 && x < 200);
};

// Each erase pattern's file holds an area of its own, so that its bitmap
// shows which file was read.
rwtest::Picture PatternArea(int pattern)
{
    // Pattern p covers 50 columns from 40 + 100p and 200 + 40p rows from 30: pattern 2 covers
    // columns 240 to 289 and rows 30 to 309, so no two patterns' areas overlap.
    return rwtest::Rect(40 + 100 * pattern, 30, 50, 200 + 40 * pattern);
}
rwtest::Dots PatternDots(int pattern, uint margin = 0)
{
    // The same area shrunk by margin on every side: pattern 1 with margin 2 gives columns 142 to
    // 187 and rows 32 to 267.
    return DotsIn(40 + 100 * pattern + margin, 30 + margin, 50 - 2 * margin, 200 + 40 * pattern - 2 * margin);
}

// Indexed by erase pattern number, so the order must follow the rw_erasing values the loops cast
// to.
const char* const kEraseChoices[] = {"Full", "None", "ISO", "AFNOR", "Magnetic", "CustomMask", "CustomBack"};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // One colour and one blank Brival page, copied into each case below.
    const RasterPage colour = Brival600(true);
    const RasterPage blank = Brival600(false);

    // Retransfer models.
    cases.push_back({"brival simplex", Brival, "Rbn=YMCK", {colour}});
    cases.push_back({"brival duplex three pages", Brival, "Rbn=YMCK DualSidePrinting=Duplex", {colour, blank, colour}});
    cases.push_back({"brival duplex blank front", Brival, "Rbn=YMCK DualSidePrinting=Duplex", {blank, colour}});
    cases.push_back({"brival blank then content", Brival, "Rbn=YMCK TwiceTrans=BlankFirst", {colour, blank}});
    cases.push_back({"brival duplex content then blank", Brival, "Rbn=YMCK DualSidePrinting=Duplex TwiceTrans=BlankLast",
                     {colour, colour}});
    cases.push_back({"brival duplex split ribbon", Brival, "Rbn=YMCK DualSidePrinting=Duplex SplitRibbon=True",
                     {colour, colour}});
    // The trailing 8 or 22 makes the simulated printer answer each command with that many bytes.
    cases.push_back({"brival bidirectional", Brival, "Rbn=YMCK Bidi=True", {colour}, {}, 8});
    cases.push_back({"ulvana bidirectional duplex three pages", Ulvana, "Rbn=YMCK DualSidePrinting=Duplex Bidi=True",
                     {colour, colour, colour}, {}, 22});
    cases.push_back({"ulvana blank then content", Ulvana, "Rbn=YMCK TwiceTrans=BlankFirst", {colour}});
    cases.push_back({"ulvana duplex content then blank", Ulvana,
                     "Rbn=YMCK DualSidePrinting=Duplex TwiceTrans=BlankLast", {colour, colour}});

    // Rewritable-card model: two cards, and every erase pattern with its
    // file present and missing.
    cases.push_back({"morlen two cards", Morlen,
                     "Erase=CustomMask PrintTemp=12 Speed=7 ErasingTemp=15 CardType=Thin Halftone=Threshold Bidi=True",
                     {BandAndSquare(648), sim::CardPage(648, 1016)},
                     {{"erasing_custom.bmp", rwtest::Rect(50, 50, 100, 300)}}, 8});
    cases.push_back({"morlen duplex asked", Morlen, "DualSidePrinting=Duplex Erase=None",
                     {sim::CardPage(648, 1016), sim::CardPage(648, 1016)}});
    // Two cases per pattern: one whose mask file holds that pattern's own area, one with no file.
    for (int pattern = RW_ERASING_FULL; pattern <= RW_ERASING_CUSTOM; ++pattern) {
        const std::string option = std::string("Erase=") + kEraseChoices[pattern];
        // The file takes the name RbnRW::GetEraseMask gives the pattern, the name the log line is
        // later checked against.
        const std::string file = RbnRW::GetEraseMask(static_cast<rw_erasing>(pattern));
        cases.push_back({"morlen " + option, Morlen, option, {sim::CardPage(648, 1016)}, {{file, PatternArea(pattern)}}});
        cases.push_back({"morlen " + option + " missing", Morlen, option, {sim::CardPage(648, 1016)}});
    }

    // Combined model. The erase area of the custom mask overlaps the
    // colour band of the colour page.
    const RasterPage qColour = sim::ColourPage(656, 1016);
    const RasterPage qBlank = sim::CardPage(656, 1016);
    // Every Quessa case with masks also gets the white erasing_white.bmp; the custom area covers
    // columns 100 to 199 and rows 100 to 299.
    const std::vector<MaskFile> custom = {{"erasing_custom.bmp", rwtest::Rect(100, 100, 100, 200)},
                                          {"erasing_white.bmp", rwtest::White()}};
    cases.push_back({"quessa simplex both layers", Quessa, "Rbn=YMCK Erase=CustomMask", {qColour}, custom});
    cases.push_back({"quessa simplex colour layer", Quessa, "Rbn=YMCK Erase=CustomMask PrintArea=Colour", {qColour}, custom});
    cases.push_back({"quessa simplex rewritable layer", Quessa,
                     "Rbn=YMCK Erase=CustomMask PrintArea=Rewritable MarginOfErasable=0", {BandAndSquare(656)}, custom});
    cases.push_back({"quessa duplex both layers", Quessa, "Rbn=YMCK DualSidePrinting=Duplex Erase=CustomMask EraseBack=None",
                     {qColour, qColour}, custom});
    cases.push_back({"quessa duplex rewritable front, colour back", Quessa,
                     "Rbn=YMCK DualSidePrinting=Duplex PrintArea=Rewritable PrintAreaB=Colour Erase=None EraseBack=None",
                     {qColour, qBlank}, custom});
    cases.push_back({"quessa duplex split ribbon", Quessa,
                     "Rbn=YMCK DualSidePrinting=Duplex SplitRibbon=True Erase=None EraseBack=None", {qColour, qColour},
                     custom});
    cases.push_back({"quessa bidirectional", Quessa, "Rbn=YMCK Bidi=True Erase=None", {qColour}, custom, 8});
    // Erase patterns of both sides, two to a card; margin 2 trims each area.
    const int pairs[][2] = {{0, 6}, {1, 5}, {2, 3}, {4, 2}};
    for (const auto& pair : pairs) {
        const std::string options = std::string("Rbn=YMCK DualSidePrinting=Duplex PrintArea=Rewritable ") +
                                    "PrintAreaB=Rewritable Erase=" + kEraseChoices[pair[0]] +
                                    " EraseBack=" + kEraseChoices[pair[1]];
        const std::string name = std::string("quessa ") + kEraseChoices[pair[0]] + "/" + kEraseChoices[pair[1]];
        cases.push_back({name, Quessa, options, {qBlank, qBlank},
                         {{RbnRW::GetEraseMask(static_cast<rw_erasing>(pair[0])), PatternArea(pair[0])},
                          {RbnRW::GetEraseMask(static_cast<rw_erasing>(pair[1])), PatternArea(pair[1])}}});
        // The missing variants print colour pages and write no mask files.
        cases.push_back({name + " missing", Quessa, options, {qColour, qColour}});
    }
    return cases;
}

class CardJobs : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Without a private log folder no job runs; Job::SetUp then skips every test, so Outcomes
        // stays empty.
        if (!sim::CanPrivateLog()) {
            return;
        }
        // A filter that exits while its pipe is still being written would otherwise end the whole
        // test process with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        const std::vector<Case> cases = Cases();
        // Preallocated so each thread writes only its own slot and no lock is needed; cases and
        // outcomes outlive the threads, which are all joined below.
        std::vector<Outcome> outcomes(cases.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < cases.size(); ++i) {
            threads.emplace_back([&, i] { outcomes[i] = RunCase(cases[i]); });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            // Moved into the map only after every thread has joined.
            Outcomes()[cases[i].name] = std::move(outcomes[i]);
        }
    }
};

// Registered during static initialisation; googletest owns the environment and runs its SetUp
// before the first test.
const ::testing::Environment* const kJobs = ::testing::AddGlobalTestEnvironment(new CardJobs);

class Job : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sim::CanPrivateLog()) {
            GTEST_SKIP() << "needs root for a log folder of each job's own";
        }
    }
    const Outcome& Of(const std::string& name)
    {
        // at throws for an unknown name, so a mistyped case name fails the test rather than
        // reading an empty outcome.
        const Outcome& o = Outcomes().at(name);
        // The trace adds the command listing and the last 3000 characters of the log to every
        // failure that follows; m_traces keeps it until the fixture goes at the end of the test.
        m_traces.emplace_back(new ::testing::ScopedTrace(
            __FILE__, __LINE__,
            name + "\n--- commands\n" + o.result.Listing() + "--- end of log\n" +
                o.log.substr(o.log.size() > 3000 ? o.log.size() - 3000 : 0)));
        return o;
    }

private:
    std::vector<std::unique_ptr<::testing::ScopedTrace>> m_traces;
};

// --- Retransfer models --------------------------------------------------

TEST_F(Job, RetransferCardsTransferEachPrintedSide)
{
    const Outcome& simplex = Of("brival simplex");
    EXPECT_TRUE(simplex.result.Exited(0));
    EXPECT_EQ(simplex.Steps(), "feed cardType0 " + kYMCK + " transfer0 eject cardType1");
    EXPECT_TRUE(e2e::Has(simplex.log, "Create printer :Brival"));
    EXPECT_TRUE(e2e::Has(simplex.log, "Ribbon front is valid"));

    // A blank back is not turned to; the lone last page is a one-sided card.
    const Outcome& three = Of("brival duplex three pages");
    EXPECT_TRUE(three.result.Exited(0));
    // Pages 1 and 2 make one card whose blank back is skipped, and page 3 a card of its own.
    EXPECT_EQ(three.Steps(), "feed cardType0 " + kYMCK + " transfer0 eject cardType1 feed cardType0 " + kYMCK +
                                 " transfer0 eject cardType1");
    EXPECT_TRUE(e2e::Has(three.log, "Ribbon front valided: 1"));
    EXPECT_TRUE(e2e::Has(three.log, "Ribbon back valided: 0"));
    EXPECT_TRUE(e2e::Has(three.log, "Only one page but selected duplex, print last page"));

    const Outcome& front = Of("brival duplex blank front");
    EXPECT_TRUE(front.result.Exited(0));
    // The blank front is skipped: the card is turned first and only its back is printed.
    EXPECT_EQ(front.Steps(), "feed cardType0 reverse0 " + kYMCK + " transfer0 eject cardType1");

    // With the split ribbon the front takes the colour panels, the back the black.
    const Outcome& split = Of("brival duplex split ribbon");
    EXPECT_TRUE(split.result.Exited(0));
    EXPECT_EQ(split.Steps(), "feed cardType0 Yellow Magenta Cyan transfer0 reverse0 Black transfer0 eject cardType1");
}

TEST_F(Job, SecondTransferGoesBeforeOrAfterTheContent)
{
    // A blank page gets no transfer at all.
    const Outcome& before = Of("brival blank then content");
    EXPECT_TRUE(before.result.Exited(0));
    // Page 1's second transfer comes before its content; the blank page 2 still makes a card, with
    // feed and eject alone.
    EXPECT_EQ(before.Steps(), "feed cardType0 transfer1 reverse1 " + kYMCK +
                                  " transfer0 eject cardType1 feed cardType0 eject cardType1");

    const Outcome& after = Of("brival duplex content then blank");
    EXPECT_TRUE(after.result.Exited(0));
    EXPECT_EQ(after.Steps(), "feed cardType0 " + kYMCK + " transfer0 reverse1 transfer1 reverse0 " + kYMCK +
                                 " transfer0 reverse1 transfer1 eject cardType1");

    // The Ulvana's turn carries no mode.
    const Outcome& ulvana = Of("ulvana blank then content");
    EXPECT_TRUE(ulvana.result.Exited(0));
    EXPECT_EQ(ulvana.Steps(), "feed cardType0 transfer1 reverse " + kYMCK + " transfer0 eject cardType1");
    const Outcome& ulvanaAfter = Of("ulvana duplex content then blank");
    EXPECT_TRUE(ulvanaAfter.result.Exited(0));
    EXPECT_EQ(ulvanaAfter.Steps(), "feed cardType0 " + kYMCK + " transfer0 reverse transfer1 reverse " + kYMCK +
                                       " transfer0 reverse transfer1 eject cardType1");
}

TEST_F(Job, RetransferPanelsCarryNoPrintAreaAndEveryCommandIsAnswered)
{
    const Outcome& o = Of("brival bidirectional");
    EXPECT_TRUE(o.result.Exited(0));
    // Steps(true) keeps the status queries that open and close the job.
    EXPECT_EQ(o.Steps(true), "status feed cardType0 " + kYMCK + " transfer0 eject cardType1 status");
    for (const sim::Command& c : o.result.commands) {
        // The case answers 8 bytes per command; status queries get 40 instead.
        EXPECT_EQ(c.answered, c.IsStatusRequest() ? 40u : 8u) << c.index;
        if (c.kind == sim::Kind::Panel) {
            // Panels are sent whole: the Brival600 size with no top offset.
            EXPECT_EQ(c.width, 1324);
            EXPECT_EQ(c.height, 2112);
            EXPECT_EQ(c.top, 0);
        }
    }
}

// Frames are numbered across the whole job, status queries included, and
// each carries its sums.
TEST_F(Job, UlvanaFramesAreNumberedAndSummedAcrossTheJob)
{
    const Outcome& o = Of("ulvana bidirectional duplex three pages");
    EXPECT_TRUE(o.result.Exited(0));
    EXPECT_EQ(o.Steps(true), "status feed cardType0 " + kYMCK + " transfer0 reverse " + kYMCK +
                                 " transfer0 eject cardType1 status feed cardType0 " + kYMCK +
                                 " transfer0 eject cardType1 status");
    int expected = 0;
    for (const sim::Command& c : o.result.commands) {
        EXPECT_TRUE(c.kind == sim::Kind::Frame || c.kind == sim::Kind::PanelFrame) << c.index;
        // frameNo is one byte, so numbers wrap at 256; this job has 27 frames: 3 status queries,
        // feed, cardType0, eject and cardType1 on each of 2 cards, 4 panels and a transfer on each
        // of 3 sides, and one reverse.
        EXPECT_EQ(c.frameNo, expected++ % 256) << c.index;
        EXPECT_TRUE(c.headerSumOk) << c.index;
        EXPECT_TRUE(c.dataSumOk) << c.index;
        EXPECT_EQ(c.answered, c.IsStatusRequest() ? 40u : 22u) << c.index;
    }
    EXPECT_EQ(expected, 27);
}

// --- Rewritable-card model ----------------------------------------------

TEST_F(Job, MorlenCardsCarryTheSettingsAndBothBitmaps)
{
    const Outcome& o = Of("morlen two cards");
    EXPECT_TRUE(o.result.Exited(0));
    const std::string card = kMorlenSettings + " rwImage rwErase rwCardOut";
    // The status checks come around the cards; nothing inside reads.
    EXPECT_EQ(o.Steps(true), "status " + card + " status " + card + " status");
    EXPECT_TRUE(e2e::Has(o.log, "Create printer :Morlen"));
    // One rw ribbon is created per card.
    EXPECT_EQ(e2e::Count(o.log, "Create ribbon rw"), 2u);
    for (const sim::Command& c : o.result.commands) {
        if (c.name == "rwPrintTemp" || c.name == "rwContrast") {
            EXPECT_EQ(c.value, 12) << c.name;
        } else if (c.name == "rwSpeed") {
            EXPECT_EQ(c.value, 7);
        } else if (c.name == "rwEraseTemp") {
            EXPECT_EQ(c.value, 15);
        } else if (c.name == "rwCardType") {
            EXPECT_EQ(c.text, "rblack") << "card stock name";
        }
        if (!c.IsStatusRequest()) {
            // Although the case answers 8 bytes, only the status queries are answered.
            EXPECT_EQ(c.answered, 0u) << c.name;
        }
    }
    // A second rwImage and rwErase exist only if both cards were sent; the checks below
    // dereference them.
    ASSERT_TRUE(o.Data("rwImage", 1) && o.Data("rwErase", 1));
    EXPECT_EQ(DiffDots(*o.Data("rwImage"), 648, kBandAndSquare), "");
    // The case's mask, Rect(50, 50, 100, 300), erased dot for dot with no margin.
    EXPECT_EQ(DiffDots(*o.Data("rwErase"), 648, DotsIn(50, 50, 100, 300)), "");
    // A blank page still erases the card.
    EXPECT_EQ(DiffDots(*o.Data("rwImage", 1), 648, rwtest::NoDots()), "");
    EXPECT_EQ(DiffDots(*o.Data("rwErase", 1), 648, DotsIn(50, 50, 100, 300)), "");

    // The PPD offers no duplex: two one-sided cards.
    const Outcome& duplex = Of("morlen duplex asked");
    EXPECT_TRUE(duplex.result.Exited(0));
    EXPECT_EQ(duplex.Steps(), card + " " + card);
}

TEST_F(Job, MorlenErasesWhatEachPatternsFileMarks)
{
    for (int pattern = RW_ERASING_FULL; pattern <= RW_ERASING_CUSTOM; ++pattern) {
        const std::string name = std::string("morlen Erase=") + kEraseChoices[pattern];
        const std::string file = RbnRW::GetEraseMask(static_cast<rw_erasing>(pattern));
        const Outcome& present = Of(name);
        EXPECT_TRUE(present.result.Exited(0));
        ASSERT_TRUE(present.Data("rwErase"));
        // The Morlen erases the mask area as written, with no margin.
        EXPECT_EQ(DiffDots(*present.Data("rwErase"), 648, PatternDots(pattern)), "");
        EXPECT_TRUE(e2e::Has(present.log, "EraseMask is " + present.folder + file));

        // Without its file nothing is erased, and the card still goes out.
        const Outcome& missing = Of(name + " missing");
        EXPECT_TRUE(missing.result.Exited(0));
        EXPECT_EQ(missing.Steps(), kMorlenSettings + " rwImage rwErase rwCardOut");
        ASSERT_TRUE(missing.Data("rwErase"));
        EXPECT_EQ(DiffDots(*missing.Data("rwErase"), 648, rwtest::NoDots()), "");
        EXPECT_TRUE(e2e::Has(missing.log, "Load EraseMask failed, Create: 1"));
    }
}

// --- Combined model -----------------------------------------------------

// The page row that a dot of the colour planes comes from: they run from
// the page's last row.
uint8_t YellowAt(const Outcome& o, uint row, uint col, size_t n = 0)
{
    // The plane holds one byte per dot, 656 by 1016; page row 150 is data row 865, at offset 865 *
    // 656 + col. A missing or wrongly sized plane gives 0xAA.
    const std::vector<uint8_t>* y = o.Data("Yellow", n);
    return y && y->size() == 656u * 1016u ? (*y)[static_cast<size_t>(1015 - row) * 656 + col] : 0xAA;
}

TEST_F(Job, QuessaSendsTheLayersThatEachPrintAreaNames)
{
    const Outcome& all = Of("quessa simplex both layers");
    EXPECT_TRUE(all.result.Exited(0));
    EXPECT_EQ(all.Steps(), "feed " + kQuessaColour + " " + kQuessaRW + " eject");
    EXPECT_TRUE(e2e::Has(all.log, "Create printer :Quessa"));
    // The colour band is whitened over the erase area and its margin of 2,
    // and printed beside it.
    EXPECT_EQ(YellowAt(all, 150, 200), 0);
    EXPECT_EQ(YellowAt(all, 150, 98), 0);
    EXPECT_NE(YellowAt(all, 150, 97), 0);
    EXPECT_NE(YellowAt(all, 150, 500), 0);
    ASSERT_TRUE(all.Data("ErBitMap"));
    // The erase bitmap is the same area shrunk by 2 on each side: columns 102 to 197, rows 102 to
    // 297.
    EXPECT_EQ(DiffDots(*all.Data("ErBitMap"), 656, DotsIn(102, 102, 96, 196)), "");
    for (const sim::Command& c : all.result.commands) {
        if (c.colorCode == "WrBitMap" || c.colorCode == "ErBitMap") {
            EXPECT_EQ(c.rbnType, RBN_RW);
            EXPECT_EQ(c.width, 656);
            EXPECT_EQ(c.height, 1016);
        }
    }

    const Outcome& colour = Of("quessa simplex colour layer");
    EXPECT_TRUE(colour.result.Exited(0));
    EXPECT_EQ(colour.Steps(), "feed " + kQuessaColour + " eject");
    // With only the colour layer printed, the erase area is still whitened in the colour planes.
    EXPECT_EQ(YellowAt(colour, 150, 200), 0);

    const Outcome& rw = Of("quessa simplex rewritable layer");
    EXPECT_TRUE(rw.result.Exited(0));
    EXPECT_EQ(rw.Steps(), "feed " + kQuessaRW + " eject");
    ASSERT_TRUE(rw.Data("WrBitMap") && rw.Data("ErBitMap"));
    EXPECT_EQ(DiffDots(*rw.Data("WrBitMap"), 656, kBandAndSquare), "");
    // With MarginOfErasable=0 the erase bitmap is the mask area unchanged.
    EXPECT_EQ(DiffDots(*rw.Data("ErBitMap"), 656, DotsIn(100, 100, 100, 200)), "");
}

TEST_F(Job, QuessaTurnsEveryTwoSidedCard)
{
    const Outcome& all = Of("quessa duplex both layers");
    EXPECT_TRUE(all.result.Exited(0));
    EXPECT_EQ(all.Steps(), "feed " + kQuessaColour + " " + kQuessaRW + " reverse0 " + kQuessaColour + " " +
                               kQuessaRW + " eject");
    // The front erases its custom area, the back nothing and keeps its colour whole.
    ASSERT_TRUE(all.Data("ErBitMap", 1));
    EXPECT_EQ(DiffDots(*all.Data("ErBitMap"), 656, DotsIn(102, 102, 96, 196)), "");
    EXPECT_EQ(DiffDots(*all.Data("ErBitMap", 1), 656, rwtest::NoDots()), "");
    EXPECT_EQ(YellowAt(all, 150, 200, 0), 0);
    // The back keeps its yellow at the same dot, its EraseBack being None.
    EXPECT_NE(YellowAt(all, 150, 200, 1), 0);
    // The card printer empties its four slots, colour layers first.
    size_t at = 0;
    for (const char* text :
         {"Delete rbnType front", "Delete rbnType back", "Delete rbnType2 front", "Delete rbnType2 back"}) {
        at = all.log.find(text, at);
        ASSERT_NE(at, std::string::npos) << text;
    }

    // A blank back with only its colour layer is still turned to.
    const Outcome& mixed = Of("quessa duplex rewritable front, colour back");
    EXPECT_TRUE(mixed.result.Exited(0));
    EXPECT_EQ(mixed.Steps(), "feed " + kQuessaRW + " reverse0 eject");

    // The split divides the colour ribbon; both rewritable layers go out.
    const Outcome& split = Of("quessa duplex split ribbon");
    EXPECT_TRUE(split.result.Exited(0));
    EXPECT_EQ(split.Steps(), "feed setYMC Yellow Magenta Cyan " + kQuessaRW + " reverse0 setK Black " + kQuessaRW +
                                 " eject");
}

TEST_F(Job, QuessaReadsAnswersOnlyAfterHeadCommandsAndPanels)
{
    const Outcome& o = Of("quessa bidirectional");
    EXPECT_TRUE(o.result.Exited(0));
    EXPECT_EQ(o.Steps(true), "status feed " + kQuessaColour + " " + kQuessaRW + " eject status");
    // No read waited for an answer that never came.
    EXPECT_FALSE(e2e::Has(o.log, "Select time out!"));
}

TEST_F(Job, QuessaErasesWhatEachPatternsFileMarks)
{
    const int pairs[][2] = {{0, 6}, {1, 5}, {2, 3}, {4, 2}};
    for (const auto& pair : pairs) {
        const std::string name = std::string("quessa ") + kEraseChoices[pair[0]] + "/" + kEraseChoices[pair[1]];
        const Outcome& present = Of(name);
        EXPECT_TRUE(present.result.Exited(0));
        EXPECT_EQ(present.Steps(), "feed " + kQuessaRW + " reverse0 " + kQuessaRW + " eject");
        ASSERT_TRUE(present.Data("ErBitMap", 1));
        // Each side erases its own pattern's area, trimmed by the margin of 2.
        EXPECT_EQ(DiffDots(*present.Data("ErBitMap"), 656, PatternDots(pair[0], 2)), "");
        EXPECT_EQ(DiffDots(*present.Data("ErBitMap", 1), 656, PatternDots(pair[1], 2)), "");

        // Without the files both sides are erased whole and get no colour;
        // the operator reads why in the log.
        const Outcome& missing = Of(name + " missing");
        EXPECT_TRUE(missing.result.Exited(0));
        // These cases print colour pages, yet no colour panel is sent.
        EXPECT_EQ(missing.Steps(), "feed " + kQuessaRW + " reverse0 " + kQuessaRW + " eject");
        ASSERT_TRUE(missing.Data("ErBitMap", 1));
        // AllDots: a side whose file cannot be read is erased whole.
        EXPECT_EQ(DiffDots(*missing.Data("ErBitMap"), 656, rwtest::AllDots()), "");
        EXPECT_EQ(DiffDots(*missing.Data("ErBitMap", 1), 656, rwtest::AllDots()), "");
        for (int side = 0; side < 2; ++side) {
            const std::string file = RbnRW::GetEraseMask(static_cast<rw_erasing>(pair[side]));
            EXPECT_TRUE(e2e::Has(missing.log, "LOG_ERROR Erase mask " + missing.folder + file + " cannot be read"))
                << file;
        }
    }
}

} // namespace
