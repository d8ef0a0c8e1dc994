// The retransfer, rewritable-card and combined card printers in-process on
// the simulated printer: their card sequences with stand-in ribbons whose
// ink and results each case chooses, and the combined printer's two layers
// made from real pages and erase masks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Command/CmdHandler.h"
#include "LogCapture.h"
#include "Printer/PrinterBrival.h"
#include "Printer/PrinterMorlen.h"
#include "Printer/PrinterQuessa.h"
#include "RibbonFixture.h"
#include "SimPrinter.h"
#include "rw_fixture.h"

using ribbontest::JobSpec;
using ribbontest::MakeJob;

namespace {

// A ribbon that sends one small panel named after it and the part asked
// for ("F:one", "B:2nd"), with or without ink, and fails when told to.
// With breakLink the printer closes its back channel once it has answered
// the panel, as a printer that has gone.
struct Stand {
    // Prefix of the colour code each panel goes out under; the printer's steps show it as, say,
    // "CB:2nd", which is how the cases tell the ribbons apart.
    const char* name = "F";
    // Read only in the constructor: with ink the K image is made, without it the ribbon keeps
    // whatever image the base gives it.
    bool ink = true;
    // Returned after the panel has already been written, so a failing ribbon still shows its panel
    // in the steps.
    bool ok = true;
    // The ribbon never reads this; the retransfer test turns it into a bidirectional job and a
    // printer that closes its back channel on "F:one".
    bool breakLink = false;
};

// Overrides only the three sends, so the printer classes drive it as they would any ribbon, and
// the panel each send writes marks where in the card sequence that send happened.
class StandInRibbon : public RbnType {
public:
    // Send goes through m_pCmdHandler, so a handler must be set before any send, as PutStand does.
    StandInRibbon(const JobInfo& job, const Stand& stand) : RbnType(job, nullptr), m_stand(stand)
    {
        if (stand.ink) {
            // An 8 by 1 image of depth 8 with its first byte set to 255 stands for a side with
            // ink.
            m_pxImageK.Create(8, 1, 8);
            m_pxImageK.GetBits()[0] = 255;
        }
    }
    // A whole side and the two halves of a split ribbon; the part name lands in the colour code
    // after the colon.
    bool SendOnePage() override { return Send("one"); }
    bool SendSplitFirstPart() override { return Send("1st"); }
    bool SendSplitSecondPart() override { return Send("2nd"); }

private:
    // Writes one 8-byte YMCK panel of width 8 and height 1, so each call shows up once in the
    // printer's steps.
    bool Send(const char* part)
    {
        static const byte panel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const std::string code = std::string(m_stand.name) + ":" + part;
        // The bidirection flag comes from the job, which is how the breakLink case gets a back
        // channel for the printer to close.
        m_pCmdHandler->wrColor(code.c_str(), 8, 1, 0, RBN_YMCK, panel, sizeof(panel), m_jobInfo.Bidirection(),
                               PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO);
        // The panel has gone out whatever ok says; only the return value carries the failure.
        return m_stand.ok;
    }
    // Held by value, so the case's Stand may go out of scope once the ribbon is built.
    Stand m_stand;
};

// Opens the ribbon slots of a card printer to the tests.
template <class P>
class Open : public P {
public:
    using P::P;
    // The slot takes the raw pointer through reset, so it owns the ribbon and drops any ribbon put
    // there before.
    void Put(side_t side, RbnType* ribbon) { this->m_pRbnType[side].reset(ribbon); }
    void Put2(side_t side, RbnType* ribbon) { this->m_pRbnType2[side].reset(ribbon); }
    // Lets a test see that the second slot was filled even when the card fails.
    bool Has2(side_t side) const { return this->m_pRbnType2[side] != nullptr; }
};

// What a card run leaves behind: the simulated printer's result, whether the child exited 0, and
// the captured log.
struct CardRun {
    sim::Result result;
    bool ok = false;
    std::string log;
    std::string Steps() const { return result.Steps(); }
};

// Runs body in a child with a command handler for the model; the card's
// result is body's.
CardRun RunCard(sim::Printer& printer, printer_t model, const std::function<bool(CmdHandler&)>& body)
{
    CardRun run;
    // The capture is made in the parent so that its text can still be read after the child has
    // finished.
    sim::LogCapture log;
    run.result = printer.Run([&]() {
        // Started inside the child, so only what the card run writes is caught.
        log.Start();
        bool ok = false;
        {
            // The handler lives in its own block, so it is destroyed before log.Stop and anything
            // its teardown logs stays in the capture.
            CmdHandler handler(model);
            ok = body(handler);
        }
        log.Stop();
        // body's bool becomes the child's exit code, true giving 0 and false giving 1; Exited(0)
        // turns it back into ok.
        return ok ? 0 : 1;
    });
    run.ok = run.result.Exited(0);
    run.log = log.Text();
    // Every card path in these tests is expected to log, so an empty capture points to a run that
    // never reached the card code.
    EXPECT_TRUE(log.Written()) << "nothing was logged";
    return run;
}

template <class P>
void PutStand(Open<P>& printer, const JobInfo& job, CmdHandler& handler, side_t side, const Stand& stand,
              bool second = false)
{
    RbnType* ribbon = new StandInRibbon(job, stand);
    ribbon->SetCmdHandler(&handler);
    // second picks the slot that the combined printer uses for its rewritable layer.
    second ? printer.Put2(side, ribbon) : printer.Put(side, ribbon);
}

// --- Retransfer printer -------------------------------------------------

struct BrivalCase {
    const char* name;
    bool duplex;
    twice_transfer_t twice;
    bool split;
    Stand front;
    Stand back; // duplex only
    // Space-separated step names the simulated printer must report, written for the Brival; the
    // Ulvana form is derived from them.
    const char* steps;
    // Whether the child must exit 0.
    bool ok;
};

// gtest prints a parameter through this, so a failure shows the case's name instead of its bytes.
void PrintTo(const BrivalCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrivalCard : public ::testing::TestWithParam<BrivalCase> {};

TEST_P(BrivalCard, SendsTheSidesWithTheirTransfers)
{
    const BrivalCase& c = GetParam();
    // Each case runs on both retransfer models, each with a fresh job and printer.
    for (printer_t model : {Brival, Ulvana}) {
        JobSpec spec;
        spec.model = model;
        spec.duplex = c.duplex;
        spec.split = c.split;
        // Two pages for a two-sided card, one otherwise.
        spec.page = c.duplex ? 2 : 1;
        // The twice-transfer mode goes in as its enum's number, the way a job option would.
        spec.extra = {{"TwiceTrans", std::to_string(c.twice)}};
        // Only the gone-printer case asks for a bidirectional job, the one case where a closed
        // back channel can matter.
        spec.bidi = c.front.breakLink;
        const JobInfo job = MakeJob(spec);
        sim::Printer printer(model);
        if (c.front.breakLink) {
            // closeBackChannel is set on every answered command but is true only for the front
            // panel, so the link goes once "F:one" has been answered.
            printer.AnswerCommands(8).OnCommand([](const sim::Command& cmd, sim::Reply& reply) {
                reply.closeBackChannel = cmd.colorCode == "F:one";
            });
        }
        CardRun run = RunCard(printer, model, [&](CmdHandler& handler) {
            Open<PrinterBrival> card(job);
            card.SetCmdHandler(&handler);
            PutStand(card, job, handler, FRONT, c.front);
            if (c.duplex) {
                PutStand(card, job, handler, BACK, c.back);
                return card.PrintDuplexNormal();
            }
            return card.PrintSimplex();
        });
        // The Ulvana's turn frame carries no mode.
        std::string steps = c.steps;
        // Drops the digit after each "reverse", so "reverse1 F:one" becomes "reverse F:one"; the
        // search goes on from just past the word, so every turn in the string is changed.
        for (size_t at = 0; model == Ulvana && (at = steps.find("reverse", at)) != std::string::npos;) {
            at += 7;
            steps.erase(at, 1);
        }
        EXPECT_EQ(run.Steps(), steps) << model;
        EXPECT_EQ(run.ok, c.ok) << model;
        // Every card type of the retransfer models is a thick card.
        for (const sim::Command& cmd : run.result.commands) {
            if (cmd.name == "cardType") {
                EXPECT_EQ(cmd.type, CARD_THICK);
            }
        }
        if (c.duplex) {
            // A two-sided run logs each side's check as 1 or 0, matching that side's Stand ink.
            EXPECT_NE(run.log.find(std::string("Ribbon front valided: ") + (c.front.ink ? "1" : "0")),
                      std::string::npos);
            EXPECT_NE(run.log.find(std::string("Ribbon back valided: ") + (c.back.ink ? "1" : "0")),
                      std::string::npos);
        }
        // The one-sided message appears only for a one-sided card whose front has ink, and never
        // for a two-sided card.
        EXPECT_EQ(run.log.find("Ribbon front is valid") != std::string::npos, !c.duplex && c.front.ink);
    }
}

// Aggregate fill: name and ink are given, and ok (true) and breakLink (false) keep their defaults.
const Stand kBlankFront = {"F", false};
const Stand kBack = {"B"};
const Stand kBlankBack = {"B", false};

// Reading the steps: BLANK_CONTENT puts "transfer1 reverse1" before a side's panel and
// CONTENT_BLANK puts "reverse1 transfer1" after it. A blank side sends no panel and no transfer,
// and a blank back is not turned to. The gone-printer case stops at the front's transfer0, with no
// eject.
INSTANTIATE_TEST_SUITE_P(
    Retransfer, BrivalCard,
    ::testing::Values(
        BrivalCase{"blank one-sided card: no transfer", false, TWICE_TRANSFER_DISABLE, false, kBlankFront, {},
                   "feed cardType0 eject cardType1", true},
        BrivalCase{"one-sided card", false, TWICE_TRANSFER_DISABLE, false, {}, {},
                   "feed cardType0 F:one transfer0 eject cardType1", true},
        BrivalCase{"second transfer before the content", false, TWICE_TRANSFER_BLANK_CONTENT, false, {}, {},
                   "feed cardType0 transfer1 reverse1 F:one transfer0 eject cardType1", true},
        BrivalCase{"second transfer after the content", false, TWICE_TRANSFER_CONTENT_BLANK, false, {}, {},
                   "feed cardType0 F:one transfer0 reverse1 transfer1 eject cardType1", true},
        // The card still leaves the printer, but it has failed.
        BrivalCase{"failed panels are transferred and ejected", false, TWICE_TRANSFER_CONTENT_BLANK, false,
                   {"F", true, false}, {}, "feed cardType0 F:one transfer0 reverse1 transfer1 eject cardType1",
                   false},
        BrivalCase{"printer gone during the panels", false, TWICE_TRANSFER_DISABLE, false, {"F", true, true, true},
                   {}, "feed cardType0 F:one transfer0", false},
        BrivalCase{"two-sided card", true, TWICE_TRANSFER_DISABLE, false, {}, kBack,
                   "feed cardType0 F:one transfer0 reverse0 B:one transfer0 eject cardType1", true},
        BrivalCase{"blank back is not turned to", true, TWICE_TRANSFER_DISABLE, false, {}, kBlankBack,
                   "feed cardType0 F:one transfer0 eject cardType1", true},
        BrivalCase{"blank front", true, TWICE_TRANSFER_DISABLE, false, kBlankFront, kBack,
                   "feed cardType0 reverse0 B:one transfer0 eject cardType1", true},
        BrivalCase{"blank card on both sides", true, TWICE_TRANSFER_BLANK_CONTENT, false, kBlankFront, kBlankBack,
                   "feed cardType0 eject cardType1", true},
        BrivalCase{"split ribbon: first part front, second part back", true, TWICE_TRANSFER_DISABLE, true, {},
                   kBack, "feed cardType0 F:1st transfer0 reverse0 B:2nd transfer0 eject cardType1", true},
        BrivalCase{"second transfer on both sides", true, TWICE_TRANSFER_BLANK_CONTENT, false, {}, kBack,
                   "feed cardType0 transfer1 reverse1 F:one transfer0 reverse0 transfer1 reverse1 B:one transfer0 "
                   "eject cardType1",
                   true},
        BrivalCase{"failed back panels still finish the card", true, TWICE_TRANSFER_CONTENT_BLANK, false, {},
                   {"B", true, false},
                   "feed cardType0 F:one transfer0 reverse1 transfer1 reverse0 B:one transfer0 reverse1 transfer1 "
                   "eject cardType1",
                   false}));

// --- Rewritable-card printer --------------------------------------------

TEST(MorlenCard, SettingsBitmapsAndCardOutWithoutReading)
{
    // The root stays up for the whole test; its folder holds no erase file, which is why the erase
    // bitmap below has no dots.
    rwtest::ConfigRoot root;
    JobSpec spec;
    spec.model = Morlen;
    spec.bidi = true; // nothing of the card reads an answer all the same
    spec.ribbon = RBN_YMCKK_HALF; // a type without ribbon class: the printer takes its own
    // Three of these come back as command values: 12 as both print temperature and contrast, 7 as
    // speed and 15 as erasing temperature.
    spec.extra = {{"PrintTemp", "12"}, {"Speed", "7"}, {"ErasingTemp", "15"}, {"CardType", "2"},
                  {"CardInput", "1"},  {"CardOutput", "1"}};
    const JobInfo job = MakeJob(spec);
    sim::Printer printer(Morlen);
    printer.Silent().TimeLimit(10);
    CardRun run = RunCard(printer, Morlen, [&](CmdHandler& handler) {
        PrinterMorlen card(job);
        card.SetCmdHandler(&handler);
        // A blank page still goes out, so that the card is erased.
        std::unique_ptr<xImage> page(rwtest::MakePage(648, 1016, rwtest::White()));
        // The ribbon takes the page.
        if (!card.SetRibbon(page) || page) {
            return false;
        }
        return card.Print();
    });
    ASSERT_TRUE(run.ok) << run.log;
    EXPECT_EQ(run.log.find("Select time out!"), std::string::npos);
    EXPECT_EQ(run.Steps(), "rwCardType rwInput rwOutput rwPrintTemp rwContrast rwSpeed rwEraseTemp rwSerialStart "
                           "rwSurface rwImage rwErase rwCardOut");
    // Twelve commands in the order of the steps above: index 3 is rwPrintTemp, 9 is rwImage and 10
    // is rwErase.
    ASSERT_EQ(run.result.commands.size(), 12u);
    EXPECT_EQ(run.result.commands[3].value, 12);
    EXPECT_EQ(run.result.commands[4].value, 12); // the contrast carries the print temperature
    EXPECT_EQ(run.result.commands[5].value, 7);
    EXPECT_EQ(run.result.commands[6].value, 15);
    // A white page gives an image bitmap with no dots.
    EXPECT_EQ(rwtest::DiffDots(run.result.commands[9].data, 648, rwtest::NoDots()), "");
    // No erase file in the folder: nothing is erased.
    EXPECT_EQ(rwtest::DiffDots(run.result.commands[10].data, 648, rwtest::NoDots()), "");
    // For a ribbon type without a ribbon class, the printer must log that it made its own
    // rewritable ribbon and must not log a failed one.
    EXPECT_NE(run.log.find("Create ribbon rw"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Create ribbon failed"), std::string::npos) << run.log;
}

TEST(MorlenCard, FailedBitmapsEndTheCardBeforeCardOut)
{
    JobSpec spec;
    spec.model = Morlen;
    const JobInfo job = MakeJob(spec);
    sim::Printer printer(Morlen);
    CardRun run = RunCard(printer, Morlen, [&](CmdHandler& handler) {
        Open<PrinterMorlen> card(job);
        card.SetCmdHandler(&handler);
        // No ink and a failing send: the panel still goes out, unlike a blank side on the
        // retransfer printer, and the card stops there with no rwImage, rwErase or rwCardOut.
        PutStand(card, job, handler, FRONT, {"F", false, false});
        return card.PrintSimplex();
    });
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.Steps(), "rwCardType rwInput rwOutput rwPrintTemp rwContrast rwSpeed rwEraseTemp rwSerialStart "
                           "rwSurface F:one");
}

// The printer has no turn: the pair is refused before anything is sent.
TEST(MorlenCard, TwoSidedCardIsRefused)
{
    JobSpec spec;
    spec.model = Morlen;
    spec.duplex = true;
    spec.page = 2;
    const JobInfo job = MakeJob(spec);
    sim::Printer printer(Morlen);
    CardRun run = RunCard(printer, Morlen, [&](CmdHandler& handler) {
        Open<PrinterMorlen> card(job);
        card.SetCmdHandler(&handler);
        PutStand(card, job, handler, FRONT, {});
        PutStand(card, job, handler, BACK, {"B"});
        return card.Print();
    });
    // The refusal comes before the first settings command, so the printer sees no step at all, and
    // it is logged at error level.
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.Steps(), "");
    EXPECT_NE(rwtest::LogLine(run.log, "Printer Morlen prints one side only, duplex refused").find("LOG_ERROR"),
              std::string::npos)
        << run.log;
}

// --- Combined printer: sequences ----------------------------------------

const char kSettings[] = "rwEnter rwCardType rwPrintTemp rwContrast rwSpeed rwEraseTemp rwLeave";

// Replaces each "SETTINGS" with the seven settings names, so "feed SETTINGS RF:one eject" becomes
// "feed rwEnter rwCardType … rwLeave RF:one eject". Each search restarts at the front, and the
// loop ends because kSettings does not hold the word.
std::string With(const std::string& steps)
{
    std::string out = steps;
    for (size_t at = out.find("SETTINGS"); at != std::string::npos; at = out.find("SETTINGS")) {
        out.replace(at, 8, kSettings);
    }
    return out;
}

struct QuessaCase {
    const char* name;
    bool duplex;
    bool split;
    // Which layers each side gets.
    quessa_print_area front, back;
    // A colour and a rewritable ribbon per side; the back pair is used only when duplex is set.
    Stand colourFront, rwFront, colourBack, rwBack;
    std::string steps; // SETTINGS stands for the seven settings commands
    bool ok;
};

void PrintTo(const QuessaCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuessaCard : public ::testing::TestWithParam<QuessaCase> {};

TEST_P(QuessaCard, SendsTheLayersOfEachSide)
{
    const QuessaCase& c = GetParam();
    JobSpec spec;
    spec.model = Quessa;
    spec.duplex = c.duplex;
    spec.split = c.split;
    spec.page = c.duplex ? 2 : 1;
    // Each side's area goes in as its enum's number, the front and the back under their own keys.
    spec.extra = {{"PrintArea", std::to_string(c.front)}, {"PrintAreaB", std::to_string(c.back)}};
    const JobInfo job = MakeJob(spec);
    sim::Printer printer(Quessa);
    CardRun run = RunCard(printer, Quessa, [&](CmdHandler& handler) {
        Open<PrinterQuessa> card(job);
        card.SetCmdHandler(&handler);
        // The colour ribbon fills a side's first slot and the rewritable ribbon its second.
        PutStand(card, job, handler, FRONT, c.colourFront);
        PutStand(card, job, handler, FRONT, c.rwFront, true);
        if (c.duplex) {
            PutStand(card, job, handler, BACK, c.colourBack);
            PutStand(card, job, handler, BACK, c.rwBack, true);
            return card.PrintDuplexNormal();
        }
        return card.PrintSimplex();
    });
    EXPECT_EQ(run.Steps(), With(c.steps));
    EXPECT_EQ(run.ok, c.ok);
}

const Stand kCF = {"CF"}, kRF = {"RF"}, kCB = {"CB"}, kRB = {"RB"};
const Stand kBlankCF = {"CF", false}, kBlankCB = {"CB", false};
// Rewritable layers go out without ink too.
const Stand kBlankRF = {"RF", false};

// Reading the cases: QUESSA_ALL sends the colour panel, then the settings and the rewritable
// panel; QUESSA_TAVIK sends only the colour panel, and QUESSA_RW only the settings and the
// rewritable panel. A blank colour layer sends nothing, a blank rewritable layer still goes out,
// and a failing layer ends the card with no eject.
INSTANTIATE_TEST_SUITE_P(
    Combined, QuessaCard,
    ::testing::Values(
        QuessaCase{"one side, both layers", false, false, QUESSA_ALL, QUESSA_ALL, kCF, kBlankRF, {}, {},
                   "feed CF:one SETTINGS RF:one eject", true},
        QuessaCase{"one side, colour layer", false, false, QUESSA_TAVIK, QUESSA_ALL, kCF, kRF, {}, {},
                   "feed CF:one eject", true},
        QuessaCase{"one side, blank colour layer", false, false, QUESSA_TAVIK, QUESSA_ALL, kBlankCF, kRF, {}, {},
                   "feed eject", true},
        QuessaCase{"one side, rewritable layer", false, false, QUESSA_RW, QUESSA_ALL, kCF, kRF, {}, {},
                   "feed SETTINGS RF:one eject", true},
        QuessaCase{"one side, split ribbon sends the whole side", false, true, QUESSA_ALL, QUESSA_ALL, kCF, kRF, {},
                   {}, "feed CF:one SETTINGS RF:one eject", true},
        QuessaCase{"one side, colour layer fails", false, false, QUESSA_ALL, QUESSA_ALL, {"CF", true, false}, kRF,
                   {}, {}, "feed CF:one", false},
        QuessaCase{"one side, rewritable layer fails", false, false, QUESSA_ALL, QUESSA_ALL, kCF,
                   {"RF", true, false}, {}, {}, "feed CF:one SETTINGS RF:one", false},
        QuessaCase{"two sides, both layers", true, false, QUESSA_ALL, QUESSA_ALL, kCF, kRF, kCB, kRB,
                   "feed CF:one SETTINGS RF:one reverse0 CB:one SETTINGS RB:one eject", true},
        QuessaCase{"two sides, blank back still turned", true, false, QUESSA_TAVIK, QUESSA_TAVIK, kCF, kRF,
                   kBlankCB, kRB, "feed CF:one reverse0 eject", true},
        QuessaCase{"rewritable front, colour back", true, false, QUESSA_RW, QUESSA_TAVIK, kCF, kRF, kCB, kRB,
                   "feed SETTINGS RF:one reverse0 CB:one eject", true},
        // The split concerns the colour ribbon: the rewritable layers go out whole.
        QuessaCase{"two sides, split ribbon", true, true, QUESSA_ALL, QUESSA_ALL, kCF, kRF, kCB, kRB,
                   "feed CF:1st SETTINGS RF:one reverse0 CB:2nd SETTINGS RB:one eject", true},
        QuessaCase{"failed front colour ends the card", true, false, QUESSA_ALL, QUESSA_ALL, {"CF", true, false},
                   kRF, kCB, kRB, "feed CF:one", false},
        QuessaCase{"failed front rewritable layer ends the card", true, false, QUESSA_ALL, QUESSA_ALL, kCF,
                   {"RF", true, false}, kCB, kRB, "feed CF:one SETTINGS RF:one", false},
        QuessaCase{"failed back layer ends the card", true, false, QUESSA_ALL, QUESSA_ALL, kCF, kRF,
                   {"CB", true, false}, kRB, "feed CF:one SETTINGS RF:one reverse0 CB:one", false}));

// --- Combined printer: the two layers of a page -------------------------

// A grey page with a darker band in rows 10 to 19.
const rwtest::Picture kBandPage = [](uint row, uint) -> uint8_t { return row >= 10 && row < 20 ? 20 : 128; };

// Picks out the three bitmaps of a layered run. Each pointer points into card's command list and
// stays null when no command with that colour code was sent; if there are several, the last one
// wins.
struct LayerRun {
    CardRun card;
    const sim::Command* yellow = nullptr;
    const sim::Command* image = nullptr;
    const sim::Command* erase = nullptr;
};

// Prints one banded page of the given size through the colour-ribbon path of a plain combined
// printer, then finds the yellow plane, the image bitmap and the erase bitmap among its commands.
LayerRun RunLayers(const JobInfo& job, uint width, uint height)
{
    LayerRun out;
    sim::Printer printer(Quessa);
    out.card = RunCard(printer, Quessa, [&](CmdHandler& handler) {
        PrinterQuessa card(job);
        card.SetCmdHandler(&handler);
        std::unique_ptr<xImage> page(rwtest::MakePage(width, height, kBandPage));
        // The colour ribbon takes the page.
        if (!card.SetRibbon(page) || page) {
            return false;
        }
        return card.Print();
    });
    for (const sim::Command& cmd : out.card.result.commands) {
        if (cmd.colorCode == "Yellow") {
            out.yellow = &cmd;
        } else if (cmd.colorCode == "WrBitMap") {
            out.image = &cmd;
        } else if (cmd.colorCode == "ErBitMap") {
            out.erase = &cmd;
        }
    }
    return out;
}

// The caller's options come first, and the erasable margin is always added as 0.
JobSpec QuessaJob(std::vector<std::pair<std::string, std::string>> extra)
{
    JobSpec spec;
    spec.model = Quessa;
    spec.ribbon = RBN_YMCK;
    spec.extra = std::move(extra);
    spec.extra.push_back({"MarginOfErasable", "0"});
    return spec;
}

// Manhattan distance of (x, y) from the square [100, 300) x [100, 300).
int DistanceFromSquare(int x, int y)
{
    // Distance along one axis, zero inside the square; at 99 or at 300 it is 1. For (97, 150) the
    // sum is 3, within a margin of 3; for (304, 304) it is 10.
    auto axis = [](int v) { return v < 100 ? 100 - v : v >= 300 ? v - 299 : 0; };
    return axis(x) + axis(y);
}

TEST(QuessaLayers, ColourKeepsClearOfTheEraseAreaAndIsFlipped)
{
    rwtest::ConfigRoot root;
    // Rect(100, 100, 200, 200) gives the black square whose edges the distance function uses, from
    // 100 up to 300 on both axes.
    ASSERT_TRUE(rwtest::WriteBmp(root.Folder(Quessa) + "erasing_custom.bmp", 656, 1016, rwtest::Depth::OneBlackFirst,
                                 rwtest::Rect(100, 100, 200, 200)));
    LayerRun run = RunLayers(MakeJob(QuessaJob({{"Erase", "5"}, {"MarginOfNonErasable", "3"}})), 656, 1016);
    ASSERT_TRUE(run.card.ok) << run.card.log;
    ASSERT_TRUE(run.yellow && run.image && run.erase) << run.card.Steps();
    // One byte per dot at 656 by 1016, the page size.
    ASSERT_EQ(run.yellow->data.size(), 656u * 1016u);
    size_t wrong = 0;
    std::string first;
    for (int s = 0; s < 1016; ++s) {
        const int row = 1015 - s; // the colour planes run from the page's last row
        for (int x = 0; x < 656; ++x) {
            // Dots within the margin of 3 around the erase square must be 0. Every other dot is
            // 255 minus the page's grey: the band at 20 gives 235 and the rest, at 128, gives 127.
            const int expected = DistanceFromSquare(x, row) <= 3 ? 0 : row >= 10 && row < 20 ? 235 : 127;
            // Only the first mismatch's place is kept, as column and stripe row, while the count
            // takes in all of them.
            if (run.yellow->data[static_cast<size_t>(s) * 656 + x] != expected && wrong++ == 0) {
                first = std::to_string(x) + "," + std::to_string(s);
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << "first at " << first;
    // The rewritable layer keeps the rendered rows and the whole page.
    EXPECT_EQ(rwtest::DiffDots(run.image->data, 656, rwtest::DotsIn(10, 0, 10, 656)), "");
    EXPECT_EQ(rwtest::DiffDots(run.erase->data, 656, rwtest::DotsIn(100, 100, 200, 200)), "");
}

// A page at twice the colour resolution is masked all the same.
TEST(QuessaLayers, PageOfAnotherSizeIsMaskedToo)
{
    rwtest::ConfigRoot root;
    ASSERT_TRUE(rwtest::WriteBmp(root.Folder(Quessa) + "erasing_custom.bmp", 656, 1016, rwtest::Depth::OneBlackFirst,
                                 rwtest::Rect(100, 100, 200, 200)));
    // 1312 by 2032 is twice 656 by 1016 each way; with a margin of 0, only the square itself is
    // masked.
    LayerRun run = RunLayers(MakeJob(QuessaJob({{"Erase", "5"}, {"MarginOfNonErasable", "0"}})), 1312, 2032);
    ASSERT_TRUE(run.card.ok) << run.card.log;
    ASSERT_TRUE(run.yellow) << run.card.Steps();
    // The plane still comes out at 656 by 1016.
    ASSERT_EQ(run.yellow->data.size(), 656u * 1016u);
    // The square lies in rows and columns 50 to 149 at the output size.
    EXPECT_EQ(run.yellow->data[static_cast<size_t>(1015 - 100) * 656 + 100], 0);
    // Column 500 of row 600 is far from the square and outside the band, so it holds 255 - 128.
    EXPECT_EQ(run.yellow->data[static_cast<size_t>(1015 - 600) * 656 + 500], 127);
    EXPECT_EQ(rwtest::DiffDots(run.erase->data, 656, rwtest::DotsIn(100, 100, 200, 200)), "");
}

TEST(QuessaLayers, MissingEraseMaskErasesAllAndPrintsNoColour)
{
    rwtest::ConfigRoot root;
    const JobInfo job = MakeJob(QuessaJob({{"Erase", "5"}}));
    LayerRun run = RunLayers(job, 656, 1016);
    ASSERT_TRUE(run.card.ok) << run.card.log;
    // Without the mask no yellow plane goes out, only the settings, the image bitmap and the erase
    // bitmap.
    EXPECT_EQ(run.card.Steps(), With("feed SETTINGS WrBitMap ErBitMap eject"));
    ASSERT_TRUE(run.erase);
    // The erase bitmap has every dot set.
    EXPECT_EQ(rwtest::DiffDots(run.erase->data, 656, rwtest::AllDots()), "");
    // The error names the mask's path in the job's config folder.
    const std::string line = rwtest::LogLine(run.card.log, job.ConfigFolder() + "erasing_custom.bmp cannot be read");
    EXPECT_NE(line.find("LOG_ERROR"), std::string::npos) << run.card.log;
}

TEST(QuessaLayers, WhiteEraseMaskLeavesTheColourWhole)
{
    rwtest::ConfigRoot root;
    ASSERT_TRUE(rwtest::WriteBmp(root.Folder(Quessa) + "erasing_white.bmp", 656, 1016, rwtest::Depth::OneBlackFirst,
                                 rwtest::White()));
    LayerRun run = RunLayers(MakeJob(QuessaJob({{"Erase", "1"}, {"MarginOfNonErasable", "5"}})), 656, 1016);
    ASSERT_TRUE(run.card.ok) << run.card.log;
    ASSERT_TRUE(run.yellow && run.erase);
    size_t masked = 0;
    // The band page never gives a 0 in yellow, so any zero byte would be a masked dot; a white
    // mask must mask none, even with a margin of 5.
    for (uint8_t v : run.yellow->data) {
        masked += v == 0;
    }
    EXPECT_EQ(masked, 0u);
    EXPECT_EQ(rwtest::DiffDots(run.erase->data, 656, rwtest::NoDots()), "");
}

// Without a colour ribbon the page stays the caller's; the rewritable layer
// already made goes with the card printer.
TEST(QuessaLayers, NoColourRibbonFailsThePage)
{
    rwtest::ConfigRoot root;
    JobSpec spec = QuessaJob({});
    // A ribbon type with no colour ribbon class.
    spec.ribbon = RBN_YMCKK_HALF;
    const JobInfo job = MakeJob(spec);
    sim::Printer printer(Quessa);
    CardRun run = RunCard(printer, Quessa, [&](CmdHandler& handler) {
        Open<PrinterQuessa> card(job);
        card.SetCmdHandler(&handler);
        std::unique_ptr<xImage> page(rwtest::MakePage(656, 1016, kBandPage));
        // The body returns true only if SetRibbon fails, the second front slot got the rewritable
        // ribbon, and the page is still held and not empty; an ok run means all four held.
        return !card.SetRibbon(page) && card.Has2(FRONT) && page && !page->IsEmpty();
    });
    EXPECT_TRUE(run.ok) << run.log;
    // Nothing reaches the printer.
    EXPECT_EQ(run.Steps(), "");
    EXPECT_NE(rwtest::LogLine(run.log, "Create ribbon failed").find("LOG_ERROR"), std::string::npos);
}

} // namespace
