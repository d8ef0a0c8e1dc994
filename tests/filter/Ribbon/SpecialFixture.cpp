/*
 * Provides pages, a runner and checks for the special-panel ribbon tests. RunSide fills a 24-bit
 * page directly from a PageFn, with no renderer, and takes it through the ribbon of the job's
 * ribbon type inside the simulated printer. Expected builds the summary lines that a whole side
 * should produce, in the same format as ribbontest::Summary, and ExpectOrder compares them with
 * SideRun::Summary. LoggedFrom and PanelIs return gtest assertion results whose messages name the
 * first mismatch.
 */
#include "SpecialFixture.h"

#include <memory>
#include <utility>

#include "Command/CmdHandler.h"
#include "Job/ModelTable.h"
#include "LogCapture.h"

namespace specialtest {

namespace {

// Both ends are included, so the ranges below name their last row and column.
bool Between(uint v, uint from, uint to)
{
    return v >= from && v <= to;
}

} // namespace

Bgr MarksPage(uint row, uint col)
{
    if (Between(row, 100, 139) && Between(col, 20, 119)) {
        return {0, 0, 0};
    }
    if (Between(row, 300, 359) && Between(col, 40, 399)) {
        // These are the pixel values of ribbontest's Marks page, given blue first: blue 200, green
        // 100, red 10 to 69.
        return {200, 100, static_cast<uint8_t>(10 + row - 300)};
    }
    return {255, 255, 255};
}

Bgr BlankPage(uint, uint)
{
    return {255, 255, 255};
}

PageFn ColourRows(uint first, uint last)
{
    return [first, last](uint row, uint col) -> Bgr {
        if (Between(row, first, last)) {
            // For example, row 150 and column 60 give blue 10.
            return {static_cast<uint8_t>((row + col) % 200), 128, 60};
        }
        return {255, 255, 255};
    };
}

// Status requests are filtered out the same way as in ribbontest::SideRun::Commands before
// summarising.
std::vector<std::string> SideRun::Summary() const
{
    std::vector<const sim::Command*> commands;
    for (const sim::Command& cmd : result.commands) {
        if (!cmd.IsStatusRequest()) {
            commands.push_back(&cmd);
        }
    }
    return ribbontest::Summary(commands);
}

const sim::Command* SideRun::Panel(const std::string& code) const
{
    for (const sim::Command& cmd : result.commands) {
        if ((cmd.kind == sim::Kind::Panel || cmd.kind == sim::Kind::PanelFrame) && cmd.colorCode == code) {
            return &cmd;
        }
    }
    return nullptr;
}

SideRun RunSide(sim::Printer& printer, const JobInfo& job, const RunOptions& options)
{
    SideRun run;
    sim::LogCapture log;
    // Zero for either dimension takes the job's standard input size.
    uint width = options.width ? options.width : static_cast<uint>(job.StdInputWidth());
    uint height = options.height ? options.height : static_cast<uint>(job.StdInputHeight());
    const bool captureLog = options.captureLog;
    run.result = printer.Run([&]() {
        if (captureLog) {
            log.Start();
        }
        bool ok = false;
        {
            CmdHandler handler(job.Printer());
            xImage* page = new xImage;
            page->Create(width, height, 24);
            for (uint row = 0; row < height; ++row) {
                byte* line = page->GetScanLine(static_cast<int>(row));
                for (uint col = 0; col < width; ++col) {
                    Bgr px = options.page(row, col);
                    // Each scan line is written blue, green, red.
                    line[3 * col] = px.b;
                    line[3 * col + 1] = px.g;
                    line[3 * col + 2] = px.r;
                }
            }
            // The ribbon type comes from the job's PPD settings, not from the options.
            std::unique_ptr<RbnType> ribbon(MakeRibbon(job.Ribbon(), job, page));
            if (!ribbon) {
                delete page;
                // Code 100 is not 0, so run.ok ends false.
                return 100;
            }
            ribbon->SetJobInfo(job);
            ribbon->SetCmdHandler(&handler);
            if (options.combiMask) {
                // Without this call, the panels are never made.
                ribbon->CombiMask(nullptr);
            }
            ribbon->CreatePage();
            ok = options.op == Send::One     ? ribbon->SendOnePage()
                 : options.op == Send::First ? ribbon->SendSplitFirstPart()
                                             : ribbon->SendSplitSecondPart();
        }
        if (captureLog) {
            log.Stop();
        }
        return ok ? 0 : 1;
    });
    // The send counts only when the run exited with code 0.
    run.ok = run.result.Exited(0);
    run.log = log.Text();
    // A captured run that logged nothing fails the test but still returns.
    EXPECT_TRUE(!captureLog || log.Written()) << "nothing was logged";
    return run;
}

RunOptions Unlogged()
{
    RunOptions options;
    options.captureLog = false;
    return options;
}

std::vector<std::string> Expected(const JobInfo& job, int printType, const std::vector<std::string>& letters)
{
    bool retransfer = ModelOf(job.Printer()).retransfer;
    uint width = static_cast<uint>(job.StdInputWidth());
    uint height = static_cast<uint>(job.StdInputHeight());
    std::vector<std::string> lines;
    // Retransfer models produce no area lines. The area starts at the origin and covers the whole
    // standard size.
    auto area = [&](const char* name, uint w, uint h, int mode) {
        if (!retransfer) {
            lines.push_back(std::string(name) + " x=0 y=0 w=" + std::to_string(w) + " h=" + std::to_string(h)
                            + " mode=" + std::to_string(mode));
        }
    };
    // Panels always report top 0, the job's ribbon type and the case's print type.
    auto panel = [&](const char* code, uint w, uint h) {
        lines.push_back(std::string(code) + " w=" + std::to_string(w) + " h=" + std::to_string(h)
                        + " top=0 rbn=" + std::to_string(job.Ribbon()) + " print=" + std::to_string(printType));
    };
    for (const std::string& letter : letters) {
        if (letter == "YMC") {
            area("setYMC", width, height, job.DpiModeColor());
            for (const char* code : {"Yellow", "Magenta", "Cyan"}) {
                panel(code, width, height);
            }
        } else if (letter == "K") {
            area("setK", width, height, job.DpiModeMono());
            panel("Black", width, height);
        } else if (letter == "O") {
            // On retransfer models, "O" adds no lines at all.
            if (!retransfer) {
                area("setO", 656, 1016, DPI_300_300);
                panel("OverCort", 656, 1016);
            }
        } else {
            // Special panels have one fixed size. A letter not listed here adds nothing.
            static const std::pair<const char*, const char*> kCodes[] = {
                {"I", "Interval"}, {"S", "Silver"}, {"W", "White"}, {"H", "HeatSeal"}, {"F", "Fluor"}};
            for (const auto& code : kCodes) {
                if (letter == code.first) {
                    panel(code.second, 1324, 2112);
                }
            }
        }
    }
    return lines;
}

// Lets gtest show the case name instead of the struct's bytes.
void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

void ExpectOrder(const OrderCase& c, const std::vector<const char*>& maskFiles)
{
    ConfigRoot root;
    for (const char* file : maskFiles) {
        // Each mask is 64 by 100 with black only in rows 45 to 49. A failed write ends ExpectOrder
        // at once.
        ASSERT_TRUE(root.WriteMask(c.job.model, file, 64, 100, [](uint row, uint) { return row >= 45 && row < 50; }));
    }
    JobInfo job = MakeJob(c.job);
    sim::Printer printer(c.job.model);
    RunOptions options = Unlogged();
    options.op = c.op;
    SideRun run = RunSide(printer, job, options);
    // A run that timed out leaves nothing worth comparing.
    ASSERT_FALSE(run.result.timedOut);
    EXPECT_TRUE(run.ok) << run.result.exitCode;
    EXPECT_EQ(run.Summary(), Expected(job, c.printType, c.letters)) << run.result.Listing();
}

::testing::AssertionResult LoggedFrom(const std::string& log, const std::string& text, const std::string& file)
{
    // Only the first line holding the text is checked.
    const std::string line = LogLine(log, text);
    if (line.empty()) {
        return ::testing::AssertionFailure() << "no line holds \"" << text << "\" in\n" << log;
    }
    // The file name must be preceded by a space and followed by a colon, so "Rbn.cpp" does not
    // match "OtherRbn.cpp".
    if (line.find(" " + file + ":") == std::string::npos) {
        return ::testing::AssertionFailure() << "the line was not written from " << file << ": " << line;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PanelIs(const sim::Command* panel, uint width, uint height,
                                   const std::function<uint8_t(uint row, uint col)>& want)
{
    if (!panel) {
        return ::testing::AssertionFailure() << "no such panel was sent";
    }
    // The size is checked first, so the loop below never indexes past the data.
    if (panel->data.size() != static_cast<size_t>(width) * height) {
        return ::testing::AssertionFailure() << "the panel holds " << panel->data.size() << " bytes, not "
                                             << static_cast<size_t>(width) * height;
    }
    size_t wrong = 0;
    std::string first;
    for (uint row = 0; row < height; ++row) {
        for (uint col = 0; col < width; ++col) {
            uint8_t got = panel->data[static_cast<size_t>(row) * width + col];
            uint8_t expected = want(row, col);
            // Every differing byte is counted, but only the first in row order is described.
            if (got != expected && wrong++ == 0) {
                first = "row " + std::to_string(row) + ", column " + std::to_string(col) + ": "
                        + std::to_string(got) + " instead of " + std::to_string(expected);
            }
        }
    }
    if (wrong) {
        return ::testing::AssertionFailure() << wrong << " bytes differ, the first at " << first;
    }
    return ::testing::AssertionSuccess();
}

} // namespace specialtest
