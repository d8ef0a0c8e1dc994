// The card printer base and the direct-to-card printer in-process: which
// ribbon each ribbon type gets, what deleting a printer logs, and the card
// sequences when a step fails.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Command/CmdHandler.h"
#include "Log/log4z.h"
#include "LogCapture.h"
#include "PpdFixture.h"
#include "Printer/PrinterTavik.h"
#include "SimPrinter.h"

namespace {

// Opens CreateRibbon to the tests.
class TestPrinter : public PrinterTavik {
public:
    using PrinterTavik::PrinterTavik;
    using CardPrinter::CreateRibbon;
    bool HasRibbon(side_t side) const { return m_pRbnType[side] != nullptr; }
};

// Settings of a Tavik job from a written PPD with these options and codes.
class Settings {
public:
    explicit Settings(const std::vector<std::pair<std::string, int>>& codes)
    {
        memset(&m_header, 0, sizeof(m_header));
        m_header.cupsWidth = 656;
        m_header.cupsHeight = 1016;
        m_header.HWResolution[0] = m_header.HWResolution[1] = 300;
        std::vector<ppdfixture::Option> options;
        for (const auto& code : codes) {
            options.push_back({code.first, {{"C", std::to_string(code.second)}}, "C"});
        }
        ppdfixture::Ppd ppd(ppdfixture::WritePpd(m_dir, Tavik, options));
        m_job.Initialize(ppd.get(), "1");
        m_job.SetHeader(&m_header);
    }
    JobInfo Page(int page)
    {
        JobInfo job = m_job;
        job.SetPage(page);
        return job;
    }

private:
    ppdfixture::TempDir m_dir;
    cups_page_header2_t m_header;
    JobInfo m_job;
};

// A rendered 656 x 1016 page (blue, green, red): white, or white with a
// colour band and a pure-black block.
std::unique_ptr<xImage> PageImage(bool ink)
{
    const uint width = 656, height = 1016, pitch = width * 3;
    std::vector<byte> pixels(static_cast<size_t>(pitch) * height, 0xFF);
    if (ink) {
        for (uint y = 100; y < 300; ++y) {
            for (uint x = 0; x < width; ++x) {
                byte* p = &pixels[static_cast<size_t>(y) * pitch + x * 3];
                p[0] = 0x20;
                p[1] = 0x80;
                p[2] = y < 200 ? 0xE0 : 0;
                if (y >= 200) {
                    p[0] = p[1] = 0; // pure black
                }
            }
        }
    }
    return std::unique_ptr<xImage>(new xImage(pixels.data(), pitch, width, height, 24));
}

struct RibbonRow {
    int type;
    const char* text; // logged before the class is made; null: no class
};

// Every ribbon type and what creation logs.
const RibbonRow kRibbonRows[] = {
    {0, "Create ribbon ymck"},        {1, "Create ribbon ymckk"},       {2, "Create ribbon ymck-half"},
    {3, nullptr},                     {4, "Create ribbon ymcko"},         {5, "Create ribbon ymckh"},
    {6, "Create ribbon ymcfk"},         {7, "Create ribbon ymcki"},         {8, nullptr},
    {9, nullptr},                     {10, "Create ribbon K-Only"},     {11, nullptr},
    {12, nullptr},                    {13, "Create ribbon ymcko-half"},   {14, nullptr},
    {15, nullptr},                    {16, nullptr},                    {17, nullptr},
    {18, nullptr},                    {19, nullptr},                    {20, nullptr},
    {21, nullptr},                    {22, nullptr},                    {23, nullptr},
    {24, "Create ribbon ymcs"},         {25, "Create ribbon ymcsk"},        {26, "Create ribbon ymcks"},
    {27, nullptr},                    {28, "Create ribbon ymcksi"},       {29, nullptr},
    {30, nullptr},                    {31, nullptr},                    {32, "Create ribbon ymcwk"},
    {33, nullptr},                    {34, nullptr},                    {35, "Create ribbon K2-Plastic"},
    {36, "Create ribbon K3-Paper"},
};

// Runs fn in a child with its log captured; the child's exit status is
// fn's result.
sim::Result Logged(const sim::LogCapture& log, const std::function<int()>& fn)
{
    return sim::Printer(Tavik).Run([&]() {
        log.Start();
        const int rc = fn();
        log.Stop();
        return rc;
    });
}

TEST(CardPrinter, CreatesTheRibbonClassOfEachRibbonType)
{
    sim::LogCapture log;
    const sim::Result r = Logged(log, [] {
        int wrong = 0;
        for (const RibbonRow& row : kRibbonRows) {
            Settings settings({{"Rbn", row.type}});
            TestPrinter printer(settings.Page(1));
            std::unique_ptr<xImage> page(PageImage(false));
            std::unique_ptr<RbnType> ribbon = printer.CreateRibbon(page);
            wrong += (ribbon != nullptr) != (row.text != nullptr);
            // A ribbon takes the page; without one it stays here.
            wrong += (ribbon != nullptr) == (page != nullptr);
        }
        return wrong;
    });
    EXPECT_TRUE(r.Exited(0)) << r.exitCode << " types made the wrong choice";
    const std::string text = log.Text();
    size_t at = 0;
    // The texts come in table order, each once, and a failure for every other type.
    for (const RibbonRow& row : kRibbonRows) {
        const std::string expected = row.text ? std::string("LOG_DEBUG ") + row.text : "LOG_ERROR Create ribbon failed";
        at = text.find(expected, at);
        ASSERT_NE(at, std::string::npos) << row.type << "\n" << text;
        at += expected.size();
    }
}

TEST(CardPrinter, KeepsThePageWithTheCallerWhenNoRibbonCanBeMade)
{
    Settings settings({{"Rbn", 3}});
    TestPrinter printer(settings.Page(1));
    std::unique_ptr<xImage> page(PageImage(true));
    EXPECT_FALSE(printer.SetRibbon(page));
    EXPECT_FALSE(printer.HasRibbon(FRONT));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->IsEmpty()); // still ours, and whole
}

TEST(CardPrinter, LogsTheDeletionOfEachRibbonItHolds)
{
    sim::LogCapture log;
    const sim::Result r = Logged(log, [] {
        Settings settings({{"Rbn", RBN_YMCK}, {"DualSidePrinting", 1}});
        std::unique_ptr<xImage> page = PageImage(true);
        {
            TestPrinter front(settings.Page(1));
            if (!front.SetRibbon(page)) {
                return 1;
            }
        }
        FILTER_LOG(LOG_LEVEL_DEBUG, "--- both sides");
        TestPrinter both(settings.Page(1));
        page = PageImage(true);
        if (!both.SetRibbon(page)) {
            return 2;
        }
        both.SetJobInfo(settings.Page(2));
        page = PageImage(false);
        if (!both.SetRibbon(page) || !both.HasRibbon(FRONT) || !both.HasRibbon(BACK)) {
            return 3;
        }
        return 0;
    });
    EXPECT_TRUE(r.Exited(0)) << r.exitCode;
    const std::string text = log.Text();
    const size_t mark = text.find("--- both sides");
    ASSERT_NE(mark, std::string::npos);
    const std::string first = text.substr(0, mark);
    const std::string second = text.substr(mark);
    EXPECT_NE(first.find("Delete rbnType front"), std::string::npos);
    EXPECT_EQ(first.find("Delete rbnType back"), std::string::npos);
    EXPECT_EQ(first.find("Delete rbnType2"), std::string::npos);
    const size_t front = second.find("Delete rbnType front");
    ASSERT_NE(front, std::string::npos);
    EXPECT_NE(second.find("Delete rbnType back", front), std::string::npos);
}

// A card sequence in a child whose standard output is the simulated
// printer; the child's exit status is the sequence's result.
struct CardRun {
    std::vector<std::pair<std::string, int>> codes;
    std::vector<bool> inkPerPage; // one page per entry, page 1 first
    std::function<void(sim::Printer&)> printer = nullptr;
};

sim::Result RunCard(const CardRun& run)
{
    sim::Printer printer(Tavik);
    if (run.printer) {
        run.printer(printer);
    }
    return printer.Run([&run]() {
        Settings settings(run.codes);
        CmdHandler handler(Tavik);
        TestPrinter card(settings.Page(1));
        bool ok = true;
        for (size_t i = 0; i < run.inkPerPage.size() && ok; ++i) {
            card.SetJobInfo(settings.Page(static_cast<int>(i) + 1));
            card.SetCmdHandler(&handler);
            std::unique_ptr<xImage> page = PageImage(run.inkPerPage[i]);
            ok = card.SetRibbon(page) && card.Print();
        }
        return ok ? 0 : 1;
    });
}

TEST(PrinterTavik, FeedsAndEjectsABlankCard)
{
    const sim::Result r = RunCard({{{"Rbn", RBN_YMCK}}, {false}});
    EXPECT_TRUE(r.Exited(0));
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"feed", "eject"}));
}

TEST(PrinterTavik, SendsNothingForTheFrontOfATwoSidedCard)
{
    const sim::Result r = RunCard({{{"Rbn", RBN_YMCK}, {"DualSidePrinting", 1}}, {true}});
    EXPECT_TRUE(r.Exited(0));
    EXPECT_TRUE(r.stream.empty());
}

TEST(PrinterTavik, StopsTheCardAtTheFirstFailedStep)
{
    // The back channel goes after the feed's answer: the front's colour area
    // gets none, and neither its panels nor the turn nor the eject follow.
    const sim::Result panel = RunCard({{{"Rbn", RBN_YMCK}, {"DualSidePrinting", 1}, {"Bidi", 1}}, {true, true},
                                       [](sim::Printer& p) {
                                           p.AnswerCommands(8).OnCommand([](const sim::Command& cmd, sim::Reply& reply) {
                                               reply.closeBackChannel = cmd.name == "feed";
                                           });
                                       }});
    EXPECT_TRUE(panel.Exited(1));
    EXPECT_EQ(panel.Names(), (std::vector<std::string>{"feed", "setYMC"}));

    // No answer to the feed in a bidirectional job: nothing follows it.
    const sim::Result feed = RunCard({{{"Rbn", RBN_YMCK}, {"Bidi", 1}}, {true},
                                      [](sim::Printer& p) { p.CloseBackChannel(); }});
    EXPECT_TRUE(feed.Exited(1));
    EXPECT_EQ(feed.Names(), std::vector<std::string>{"feed"});
}

} // namespace
