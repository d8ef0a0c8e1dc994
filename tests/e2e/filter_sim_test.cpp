// Whole jobs of the built filter behind the simulated printer: the cards of
// simplex and duplex jobs on the direct-to-card models, with and without
// the back channel, printers that are busy, silent or gone, SIGTERM at the
// points where it matters, and every way a job can fail before it prints.
// All jobs run at once, each with a log folder of its own, since the filter
// pauses a second after every page and polls the printer once a second.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "E2eSupport.h"
#include "RasterWriter.h"
#include "SimPrinter.h"

namespace {

using sim::RasterPage;

const std::string kColour = "setYMC Yellow Magenta Cyan setK Black";

struct Case {
    std::string name{};
    printer_t model = Tavik;
    std::string ppd = "tavik"; // a shipped model's PPD, or a path
    std::string options = "Rbn=YMCK";
    std::vector<RasterPage> pages{};
    bool compressed = false;
    std::string rawInput{};    // the input bytes themselves, instead of pages
    bool fileArgument = false; // the raster file as the seventh argument
    std::vector<std::string> args{}; // replaces the arguments after the program
    std::vector<std::string> env{};
    std::function<void(sim::Printer&)> printer{}; // answers, statuses, signals
    // SIGTERM as soon as the log holds this text that many times.
    std::string signalOnLog{};
    size_t signalOnLogCount = 1;
    // Input through a pipe: the bytes up to holdAt go at once, the rest
    // releaseDelay seconds after that SIGTERM (or after the start).
    size_t holdAt = 0;
    double releaseDelay = 0.0;
    double timeLimit = 40.0;
};

struct Outcome {
    sim::Result result;
    std::string log;
    std::string Seq(bool withStatus = true) const { return e2e::Sequence(result.commands, withStatus); }
};

std::map<std::string, Outcome>& Outcomes()
{
    static std::map<std::string, Outcome> outcomes;
    return outcomes;
}

// One page header field spoilt for the header checks.
RasterPage Page(std::function<void(cups_page_header2_t&)> change)
{
    RasterPage page = sim::ColourPage();
    change(page.header);
    page.pixels.resize(static_cast<size_t>(page.header.cupsBytesPerLine) * page.header.cupsHeight, 0xFF);
    return page;
}

// Writes a number into a header field of an enumeration type, as a raster
// file may hold one that names no enumerator.
template <class T>
void SetRaw(T& field, int32_t value)
{
    static_assert(sizeof(T) == sizeof(value), "raster header fields are 32 bits");
    memcpy(&field, &value, sizeof(value));
}

Outcome RunCase(const Case& c)
{
    e2e::WorkDir dir;
    const std::string logs = dir.File("log");
    mkdir(logs.c_str(), 0755);

    const std::vector<uint8_t> stream =
        c.rawInput.empty() ? sim::RasterStream(c.pages, c.compressed)
                           : std::vector<uint8_t>(c.rawInput.begin(), c.rawInput.end());
    const std::string input = dir.File("job.ras");
    if (c.holdAt > 0) {
        mkfifo(input.c_str(), 0600);
    } else {
        sim::WriteFile(input, stream);
    }

    sim::Printer printer(c.model);
    printer.LogFolder(logs).TimeLimit(c.timeLimit);
    if (!c.fileArgument) {
        printer.Input(input);
    }
    if (c.printer) {
        c.printer(printer);
    }

    // The watcher follows the log and sends the signal; the writer holds
    // the rest of the input back until then.
    std::mutex mu;
    std::condition_variable cv;
    bool signalled = false;
    bool finished = false;
    pid_t pid = 0;
    printer.OnStart([&](pid_t started) {
        std::lock_guard<std::mutex> lock(mu);
        pid = started;
    });
    std::thread watcher;
    if (!c.signalOnLog.empty()) {
        watcher = std::thread([&]() {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            std::unique_lock<std::mutex> lock(mu);
            while (!finished && std::chrono::steady_clock::now() < deadline) {
                if (pid > 0 && e2e::Count(e2e::LogIn(logs), c.signalOnLog) >= c.signalOnLogCount) {
                    kill(pid, SIGTERM);
                    break;
                }
                cv.wait_for(lock, std::chrono::milliseconds(20));
            }
            signalled = true;
            cv.notify_all();
        });
    }
    std::thread writer;
    if (c.holdAt > 0) {
        writer = std::thread([&]() {
            const int fd = open(input.c_str(), O_WRONLY);
            if (fd < 0) {
                return;
            }
            auto put = [fd](const uint8_t* p, size_t len) {
                while (len > 0) {
                    const ssize_t n = write(fd, p, len);
                    if (n <= 0) {
                        return;
                    }
                    p += n;
                    len -= static_cast<size_t>(n);
                }
            };
            const size_t cut = std::min(c.holdAt, stream.size());
            put(stream.data(), cut);
            if (!c.signalOnLog.empty()) {
                std::unique_lock<std::mutex> lock(mu);
                cv.wait_for(lock, std::chrono::seconds(30), [&] { return signalled; });
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(c.releaseDelay));
            put(stream.data() + cut, stream.size() - cut);
            close(fd);
        });
    }

    std::vector<std::string> argv = {TARVO_FILTER_PROGRAM};
    if (c.args.empty()) {
        argv.insert(argv.end(), {"1", "user", "title", "1", c.options});
        if (c.fileArgument) {
            argv.push_back(input);
        }
    } else {
        argv.insert(argv.end(), c.args.begin(), c.args.end());
    }
    // No scheduler answers the request for the page count.
    std::vector<std::string> env = {"PPD=" + (c.ppd.find('/') == std::string::npos ? e2e::ShippedPpd(c.ppd) : c.ppd),
                                    "CUPS_SERVER=/nonexistent/tarvo-test/cups.sock"};
    env.insert(env.end(), c.env.begin(), c.env.end());

    Outcome out;
    out.result = printer.Run(argv, env);
    {
        std::lock_guard<std::mutex> lock(mu);
        finished = true;
        cv.notify_all();
    }
    if (watcher.joinable()) {
        watcher.join();
    }
    if (writer.joinable()) {
        writer.join();
    }
    out.log = e2e::LogIn(logs);
    return out;
}

std::vector<Case> Cases(const std::string& variantPpd)
{
    const RasterPage colour = sim::ColourPage();
    const RasterPage blank = sim::CardPage();
    RasterPage named = sim::ColourPage();
    memset(named.header.cupsString[0], 'A', sizeof(named.header.cupsString[0])); // not terminated
    auto answering = [](sim::Printer& p) { p.AnswerCommands(8); };
    const size_t pageBytes = sim::RasterStream({colour}).size() - 4; // one page without the sync word

    std::vector<Case> cases;
    auto add = [&cases](Case c) { cases.push_back(std::move(c)); };

    // Cards.
    add({.name = "tavik simplex", .pages = {named}});
    add({.name = "zandor simplex three pages", .model = Zandor, .ppd = "zandor", .pages = {colour, blank, colour},
         .compressed = true});
    add({.name = "pelvar duplex", .model = Pelvar, .ppd = "pelvar", .options = "Rbn=YMCK DualSidePrinting=Duplex",
         .pages = {colour, colour}});
    add({.name = "tavik duplex three pages", .options = "Rbn=YMCK DualSidePrinting=Duplex",
         .pages = {colour, blank, colour}});
    add({.name = "zandor duplex one page", .model = Zandor, .ppd = "zandor",
         .options = "Rbn=YMCK DualSidePrinting=Duplex", .pages = {colour}});
    add({.name = "pelvar duplex blank front", .model = Pelvar, .ppd = "pelvar",
         .options = "Rbn=YMCK DualSidePrinting=Duplex", .pages = {blank, colour}});
    add({.name = "tavik duplex split ribbon", .options = "Rbn=YMCK DualSidePrinting=Duplex SplitRibbon=True",
         .pages = {colour, colour}});
    add({.name = "raster file argument", .pages = {colour}, .fileArgument = true});

    // The back channel.
    add({.name = "zandor bidirectional duplex three pages", .model = Zandor, .ppd = "zandor",
         .options = "Rbn=YMCK DualSidePrinting=Duplex Bidi=True", .pages = {colour, colour, colour},
         .printer = answering});
    add({.name = "pelvar busy then ready", .model = Pelvar, .ppd = "pelvar", .options = "Rbn=YMCK Bidi=True",
         .pages = {colour}, .printer = [](sim::Printer& p) {
             p.AnswerCommands(8).Statuses(
                 {sim::StatusAnswer::Busy(), sim::StatusAnswer::Busy(0x4D000A01), sim::StatusAnswer::Ready()});
         }});
    add({.name = "silent printer", .options = "Rbn=YMCK Bidi=True", .pages = {colour},
         .printer = [](sim::Printer& p) { p.Silent(); }});
    add({.name = "closed back channel", .options = "Rbn=YMCK Bidi=True", .pages = {colour},
         .printer = [](sim::Printer& p) { p.AnswerCommands(8).CloseBackChannel(); }});
    // Run by hand: the raster file must not take descriptor 3 and be read
    // as the printer's answers.
    add({.name = "no back channel descriptor", .options = "Rbn=YMCK Bidi=True", .pages = {colour},
         .fileArgument = true, .printer = [](sim::Printer& p) { p.NoChannelDescriptors(); }});
    add({.name = "never ready until SIGTERM", .options = "Rbn=YMCK Bidi=True", .pages = {colour},
         .printer = [](sim::Printer& p) {
             p.Statuses({sim::StatusAnswer::Busy()})
                 .OnCommand([queries = 0](const sim::Command& cmd, sim::Reply& reply) mutable {
                     if (cmd.IsStatusRequest() && ++queries == 2) {
                         reply.signal = SIGTERM;
                         reply.signalDelayMs = 100;
                     }
                 });
         }});

    // SIGTERM. The input after the signal is held back until it has landed:
    // while the second page is being read, and between the two pages of a
    // duplex card.
    add({.name = "SIGTERM while a page is prepared", .pages = {colour, colour, colour},
         .signalOnLog = "PageProc method in.", .signalOnLogCount = 2, .holdAt = 4 + pageBytes + pageBytes / 2,
         .releaseDelay = 0.5});
    add({.name = "SIGTERM between the pages of a duplex card", .options = "Rbn=YMCK DualSidePrinting=Duplex",
         .pages = {colour, colour}, .signalOnLog = "Is odd page, do nothing.", .holdAt = 4 + pageBytes,
         .releaseDelay = 0.5});

    // Failures before anything is printed.
    add({.name = "five arguments", .pages = {colour}, .args = {"1", "user", "title", "1"}});
    add({.name = "missing raster file", .args = {"1", "user", "title", "1", "", "/nonexistent/job.ras"}});
    add({.name = "not a raster stream", .rawInput = "%!PS-Adobe-3.0\nshowpage\n"});
    add({.name = "no PPD", .pages = {colour, colour}, .env = {"PPD=/nonexistent/x.ppd"}});
    add({.name = "no pages"});
    add({.name = "ribbon without class", .ppd = variantPpd, .options = "Rbn=YMCKKHalf", .pages = {colour, colour}});

    // Page headers: what the filter takes and what it refuses.
    add({.name = "sRGB page", .pages = {Page([](cups_page_header2_t& h) { h.cupsColorSpace = CUPS_CSPACE_SRGB; })}});
    add({.name = "Adobe RGB 600 dpi page",
         .pages = {[] {
             RasterPage p = sim::ColourPage(1312, 2032, 600, 600);
             p.header.cupsColorSpace = CUPS_CSPACE_ADOBERGB;
             return p;
         }()}});
    add({.name = "grey page", .pages = {Page([](cups_page_header2_t& h) {
             h.cupsColorSpace = CUPS_CSPACE_SW;
             h.cupsBitsPerPixel = 8;
             h.cupsNumColors = 1;
             h.cupsBytesPerLine = h.cupsWidth;
         })}});
    add({.name = "CMY page", .pages = {Page([](cups_page_header2_t& h) { h.cupsColorSpace = CUPS_CSPACE_CMY; })}});
    add({.name = "banded page", .pages = {Page([](cups_page_header2_t& h) { h.cupsColorOrder = CUPS_ORDER_BANDED; })}});
    // Numbers that name no enumerator: logged as they are, refused only by
    // the checks that care.
    add({.name = "unnamed duplex, feed and orientation", .pages = {Page([](cups_page_header2_t& h) {
             SetRaw(h.Duplex, 2);
             SetRaw(h.ManualFeed, 3);
             SetRaw(h.Orientation, 9);
         })}});
    add({.name = "colour order 7", .pages = {Page([](cups_page_header2_t& h) { SetRaw(h.cupsColorOrder, 7); })}});
    add({.name = "colour space 1016",
         .pages = {Page([](cups_page_header2_t& h) { SetRaw(h.cupsColorSpace, 1016); })}});
    add({.name = "150 dpi page", .pages = {Page([](cups_page_header2_t& h) {
             h.HWResolution[0] = 150;
             h.HWResolution[1] = 150;
         })}});
    add({.name = "4800 dpi page", .pages = {Page([](cups_page_header2_t& h) { h.HWResolution[1] = 4800; })}});
    // libcups itself refuses a header whose line length does not fit.
    add({.name = "padded lines", .pages = {Page([](cups_page_header2_t& h) { h.cupsBytesPerLine += 4; })}});
    add({.name = "huge page", .pages = {[] {
             RasterPage p = sim::CardPage(1, 1);
             p.header.cupsWidth = 20000;
             p.header.cupsHeight = 20000;
             p.header.cupsBytesPerLine = 60000;
             return p;
         }()}});
    add({.name = "truncated page", .pages = {[] {
             RasterPage p = sim::ColourPage();
             p.pixels.resize(p.pixels.size() / 2);
             return p;
         }()}});
    return cases;
}

class FilterJobs : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!sim::CanPrivateLog()) {
            return;
        }
        signal(SIGPIPE, SIG_IGN);
        m_dir.reset(new e2e::WorkDir());
        const std::vector<Case> cases = Cases(e2e::PpdWithRibbon(m_dir->Path(), "tavik", "YMCKKHalf", 3));
        std::vector<Outcome> outcomes(cases.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < cases.size(); ++i) {
            threads.emplace_back([&, i] { outcomes[i] = RunCase(cases[i]); });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            Outcomes()[cases[i].name] = std::move(outcomes[i]);
        }
    }

private:
    std::unique_ptr<e2e::WorkDir> m_dir;
};

const ::testing::Environment* const kJobs = ::testing::AddGlobalTestEnvironment(new FilterJobs);

class Job : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sim::CanPrivateLog()) {
            GTEST_SKIP() << "needs root for a log folder of each job's own";
        }
    }
    // The outcome of a job, with its log shown when a check fails.
    const Outcome& Of(const std::string& name)
    {
        const Outcome& o = Outcomes().at(name);
        m_traces.emplace_back(new ::testing::ScopedTrace(
            __FILE__, __LINE__,
            name + "\n--- commands\n" + o.result.Listing() + "--- end of log\n" +
                o.log.substr(o.log.size() > 3000 ? o.log.size() - 3000 : 0)));
        return o;
    }

private:
    std::vector<std::unique_ptr<::testing::ScopedTrace>> m_traces;
};

TEST_F(Job, PrintsOneCardPerPageOfASimplexJob)
{
    const Outcome& one = Of("tavik simplex");
    EXPECT_TRUE(one.result.Exited(0));
    EXPECT_EQ(one.Seq(), "feed " + kColour + " eject");
    EXPECT_TRUE(e2e::Has(one.log, "Create printer :Tavik"));
    EXPECT_TRUE(e2e::Has(one.log, "Create render :Tavik"));
    EXPECT_TRUE(e2e::Has(one.log, "Create ribbon ymck"));
    EXPECT_FALSE(e2e::Has(one.log, "No pages were found."));
    // The page name is logged at most 64 bytes long, terminated or not.
    EXPECT_TRUE(e2e::Has(one.log, "string0 = " + std::string(64, 'A') + " "));
    EXPECT_FALSE(e2e::Has(one.log, std::string(65, 'A')));

    // A blank page is fed and ejected, nothing else; a second after each page.
    const Outcome& three = Of("zandor simplex three pages");
    EXPECT_TRUE(three.result.Exited(0));
    EXPECT_EQ(three.Seq(), "feed " + kColour + " eject feed eject feed " + kColour + " eject");
    EXPECT_EQ(e2e::Count(three.log, "EndPage Delete printer instance."), 3u);
    EXPECT_GE(three.result.seconds, 3.0);

    const Outcome& file = Of("raster file argument");
    EXPECT_TRUE(file.result.Exited(0));
    EXPECT_EQ(file.Seq(), "feed " + kColour + " eject");
}

TEST_F(Job, PrintsBothSidesOfADuplexCardAtItsEvenPage)
{
    const Outcome& two = Of("pelvar duplex");
    EXPECT_TRUE(two.result.Exited(0));
    EXPECT_EQ(two.Seq(), "feed " + kColour + " reverse " + kColour + " eject");
    EXPECT_TRUE(e2e::Has(two.log, "Is odd page, do nothing."));
    EXPECT_EQ(e2e::Count(two.log, "Create printer :Tavik"), 1u);
    EXPECT_TRUE(e2e::Has(two.log, "Delete rbnType front"));
    EXPECT_TRUE(e2e::Has(two.log, "Delete rbnType back"));

    // A blank back is not turned to; a blank front is fed past.
    const Outcome& three = Of("tavik duplex three pages");
    EXPECT_TRUE(three.result.Exited(0));
    EXPECT_EQ(three.Seq(), "feed " + kColour + " eject feed " + kColour + " eject");
    EXPECT_TRUE(e2e::Has(three.log, "Only one page but selected duplex, print last page"));

    const Outcome& front = Of("pelvar duplex blank front");
    EXPECT_TRUE(front.result.Exited(0));
    EXPECT_EQ(front.Seq(), "feed reverse " + kColour + " eject");

    const Outcome& one = Of("zandor duplex one page");
    EXPECT_TRUE(one.result.Exited(0));
    EXPECT_EQ(one.Seq(), "feed " + kColour + " eject");
    EXPECT_TRUE(e2e::Has(one.log, "Only one page but selected duplex, print last page"));
}

TEST_F(Job, SplitsTheRibbonBetweenTheSidesOfADuplexCard)
{
    const Outcome& o = Of("tavik duplex split ribbon");
    EXPECT_TRUE(o.result.Exited(0));
    EXPECT_EQ(o.Seq(), "feed setYMC Yellow Magenta Cyan reverse setK Black eject");
    for (const sim::Command* panel : o.result.Named("panel")) {
        EXPECT_EQ(panel->printType, PRINT_TYPE_SPLIT) << panel->colorCode;
    }
}

TEST_F(Job, ReadsAnAnswerAfterEveryCommandAndChecksTheStatusAroundEveryCard)
{
    // Before the first page, after each card, after the lone front.
    const Outcome& o = Of("zandor bidirectional duplex three pages");
    EXPECT_TRUE(o.result.Exited(0));
    EXPECT_EQ(o.Seq(), "status feed " + kColour + " reverse " + kColour + " eject status feed " + kColour +
                           " eject status");
    for (const sim::Command& c : o.result.commands) {
        EXPECT_EQ(c.answered, c.IsStatusRequest() ? 40u : 8u) << c.index;
    }

    const Outcome& busy = Of("pelvar busy then ready");
    EXPECT_TRUE(busy.result.Exited(0));
    EXPECT_EQ(busy.Seq(), "status status status feed " + kColour + " eject status");
    EXPECT_GE(busy.result.seconds, 5.0); // four polls a second apart, and the pause
}

TEST_F(Job, PrintsNothingWhenThePrinterCannotBeAsked)
{
    // The status query waits its 15 seconds, then the job ends unprinted.
    const Outcome& silent = Of("silent printer");
    EXPECT_TRUE(silent.result.Exited(1));
    EXPECT_EQ(silent.Seq(), "status");
    EXPECT_GE(silent.result.seconds, 15.0);
    EXPECT_TRUE(e2e::Has(silent.log, "Select time out!"));

    // A back channel that is gone ends the query at once, without that wait.
    const Outcome& closed = Of("closed back channel");
    EXPECT_TRUE(closed.result.Exited(1));
    EXPECT_EQ(closed.Seq(), "status");
    EXPECT_FALSE(e2e::Has(closed.log, "Select time out!"));

    // So does a job run by hand without descriptor 3: its raster file is
    // never read as the printer's answers, which would keep it polling.
    const Outcome& byHand = Of("no back channel descriptor");
    EXPECT_TRUE(byHand.result.Exited(1));
    EXPECT_FALSE(byHand.result.timedOut);
    EXPECT_EQ(byHand.Seq(), "status");
    EXPECT_TRUE(e2e::Has(byHand.log, "Receive data failed (cupsBackChannelRead failed)"));
    EXPECT_FALSE(e2e::Has(byHand.log, "Main status:"));
    EXPECT_FALSE(e2e::Has(byHand.log, "Select time out!"));

    // A printer that stays busy is asked until the job is cancelled.
    const Outcome& busy = Of("never ready until SIGTERM");
    EXPECT_TRUE(busy.result.Exited(0));
    EXPECT_GE(busy.result.statusQueries, 2u);
    EXPECT_EQ(busy.result.statusQueries, busy.result.commands.size());
    EXPECT_FALSE(e2e::Has(busy.log, "Create printer"));
}

TEST_F(Job, StopsAtSigtermWithoutPrintingTheCardInHand)
{
    // Page 1 is printed; page 2 is prepared under the signal but not
    // printed, and page 3 is never read.
    const Outcome& prep = Of("SIGTERM while a page is prepared");
    EXPECT_TRUE(prep.result.Exited(0));
    EXPECT_EQ(prep.Seq(), "feed " + kColour + " eject");
    EXPECT_TRUE(e2e::Has(prep.log, "Start Page 2"));
    EXPECT_FALSE(e2e::Has(prep.log, "Start Page 3"));
    EXPECT_EQ(e2e::Count(prep.log, "Create ribbon ymck"), 2u);
    EXPECT_TRUE(e2e::Has(prep.log, "Delete rbnType front"));

    // The front of a duplex card waits in vain: neither side goes out.
    const Outcome& between = Of("SIGTERM between the pages of a duplex card");
    EXPECT_TRUE(between.result.Exited(0));
    EXPECT_EQ(between.Seq(), "");
    EXPECT_TRUE(e2e::Has(between.log, "Is odd page, do nothing."));
    EXPECT_FALSE(e2e::Has(between.log, "Start Page 2"));
    EXPECT_FALSE(e2e::Has(between.log, "Only one page but selected duplex"));
}

struct Failure {
    const char* job;
    const char* logged; // the line that tells why
    bool noPages;       // "No pages were found." follows
};

class JobFailure : public Job, public ::testing::WithParamInterface<Failure> {};

TEST_P(JobFailure, EndsWithExitStatus1AndPrintsNothing)
{
    const Failure& f = GetParam();
    const Outcome& o = Of(f.job);
    EXPECT_TRUE(o.result.Exited(1));
    EXPECT_TRUE(o.result.stream.empty());
    EXPECT_TRUE(e2e::Has(o.log, f.logged));
    EXPECT_EQ(e2e::Has(o.log, "LOG_ERROR No pages were found."), f.noPages);
    EXPECT_FALSE(e2e::Has(o.log, "Start Page 2"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobFailure,
    ::testing::Values(
        Failure{"five arguments", "LOG_ERROR rastertotarvo job-id user title copies options [file]", true},
        Failure{"missing raster file", "LOG_ERROR ERROR: Unable to open raster file", true},
        Failure{"not a raster stream", "LOG_DEBUG cupsRasterOpen failed.", true},
        Failure{"no PPD", "LOG_ERROR The PPD file could not be opened.", true},
        Failure{"no pages", "LOG_ERROR No pages were found.", true},
        Failure{"ribbon without class", "LOG_ERROR Create ribbon failed", false},
        Failure{"grey page", "LOG_ERROR Page not supported: 8 bits per colour and 8 bits per pixel", false},
        Failure{"CMY page", "LOG_ERROR Page not supported: colour space 4", false},
        Failure{"banded page", "LOG_ERROR Page not supported: colour order 1", false},
        Failure{"colour order 7", "LOG_ERROR Page not supported: colour order 7, not chunky.", false},
        Failure{"colour space 1016", "LOG_ERROR Page not supported: colour space 1016, not RGB", false},
        Failure{"150 dpi page", "LOG_ERROR Page not supported: resolution 150 x 150 dpi", false},
        Failure{"4800 dpi page", "LOG_ERROR Page not supported: resolution 300 x 4800 dpi", false},
        Failure{"padded lines", "LOG_ERROR No pages were found.", true},
        Failure{"huge page", "LOG_ERROR Page too large", false},
        Failure{"truncated page", "LOG_ERROR cupsRasterReadPixels error.", false}),
    [](const ::testing::TestParamInfo<Failure>& info) {
        std::string name = info.param.job;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST_F(Job, TakesEveryRgbColourSpaceAtTheModelsResolutions)
{
    for (const char* name : {"sRGB page", "Adobe RGB 600 dpi page"}) {
        const Outcome& o = Of(name);
        EXPECT_TRUE(o.result.Exited(0));
        EXPECT_EQ(o.Seq(), "feed " + kColour + " eject");
    }
}

TEST_F(Job, LogsHeaderNumbersThatNameNoEnumeratorAndPrints)
{
    const Outcome& o = Of("unnamed duplex, feed and orientation");
    EXPECT_TRUE(o.result.Exited(0));
    EXPECT_EQ(o.Seq(), "feed " + kColour + " eject");
    for (const char* line : {"LOG_DEBUG Duplex = 2 ", "LOG_DEBUG ManualFeed = 3 ", "LOG_DEBUG Orientation = 9 "}) {
        EXPECT_TRUE(e2e::Has(o.log, line)) << line;
    }
}

TEST_F(Job, ExplainsTheFailuresThatComeBeforeTheFirstPage)
{
    // A start of document that failed with the stream open drops one header.
    const Outcome& ppd = Of("no PPD");
    EXPECT_TRUE(e2e::Has(ppd.log, "on line"));
    EXPECT_FALSE(e2e::Has(ppd.log, "Start Page 1"));

    EXPECT_GE(Of("missing raster file").result.seconds, 1.0);
    EXPECT_FALSE(e2e::Has(Of("ribbon without class").log, "Send feed card command"));
}

} // namespace
