// Whole jobs of the built filter when the machine runs short: too little
// memory for a page, and a disk that fills up under the command stream.
// Neither may end the filter with an exception or a signal, and a card
// whose last bytes never reached the printer is a failed card, noticed at
// that card and not at the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "E2eSupport.h"
#include "RasterWriter.h"
#include "SimPrinter.h"

namespace {

struct Outcome {
    sim::Result result;
    std::string log;
};

class HardTimes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sim::CanPrivateLog()) {
            GTEST_SKIP() << "needs root for a log folder of each job's own";
        }
        signal(SIGPIPE, SIG_IGN);
    }

    // Runs the filter on the raster file behind the simulated printer, with
    // the given program and arguments before the filter's own (a limit).
    Outcome Run(const std::string& raster, const std::string& options, const std::vector<std::string>& before = {},
                const std::string& outputFile = "")
    {
        e2e::WorkDir dir;
        const std::string logs = dir.File("log");
        mkdir(logs.c_str(), 0755);
        sim::Printer printer(Tavik);
        printer.LogFolder(logs).TimeLimit(60).Input(raster);
        if (!outputFile.empty()) {
            printer.OutputFile(outputFile);
        }
        std::vector<std::string> argv = before;
        argv.insert(argv.end(), {TARVO_FILTER_PROGRAM, "1", "user", "title", "1", options});
        Outcome out;
        out.result = printer.Run(argv, {"PPD=" + e2e::ShippedPpd("tavik"), "CUPS_SERVER=/nonexistent/tarvo-test/cups.sock"});
        out.log = e2e::LogIn(logs);
        return out;
    }

    e2e::WorkDir m_dir;
};

std::string Tail(const std::string& log)
{
    return log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
}

// An address-space limit stands in for a machine without free memory. The
// sanitizers reserve far more address space than any such limit allows.
TEST_F(HardTimes, APageWithoutMemoryFailsTheJobWithALoggedReason)
{
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "an address-space limit cannot apply under the sanitizers";
#endif
    // A header for a 9000 x 9000 page with a few rows of data.
    sim::RasterPage huge = sim::CardPage(1, 1);
    huge.header.cupsWidth = 9000;
    huge.header.cupsHeight = 9000;
    huge.header.cupsBytesPerLine = 27000;
    huge.pixels.assign(27000 * 20, 0x80);
    const std::string hugeRas = m_dir.File("huge.ras");
    ASSERT_TRUE(sim::WriteRaster(hugeRas, {huge}));
    // A page of 45 MB, then one of 144 MB: the first page's storage is kept
    // for the next pages when the second needs the room.
    const std::string twoRas = m_dir.File("two.ras");
    ASSERT_TRUE(sim::WriteRaster(twoRas, {sim::PhotoPage(5000, 3000, 300, 300, 1),
                                          sim::PhotoPage(8000, 6000, 300, 300, 2)}));

    struct Row {
        std::string raster;
        long megabytes;
        bool mustFail;
    };
    std::vector<Row> rows = {{hugeRas, 200, true}};
    for (long mb = 330; mb <= 480; mb += 30) {
        rows.push_back({twoRas, mb, false});
    }
    std::vector<Outcome> outcomes(rows.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < rows.size(); ++i) {
        threads.emplace_back([&, i] {
            outcomes[i] = Run(rows[i].raster, "Rbn=YMCKO",
                              {"prlimit", "--as=" + std::to_string(rows[i].megabytes * 1000000)});
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(rows[i].raster + " under " + std::to_string(rows[i].megabytes) + " MB\n" + Tail(o.log));
        EXPECT_EQ(o.result.termSignal, 0);
        EXPECT_FALSE(o.result.timedOut);
        EXPECT_TRUE(o.result.exitCode == 0 || o.result.exitCode == 1) << o.result.exitCode;
        if (rows[i].mustFail) {
            EXPECT_EQ(o.result.exitCode, 1);
            EXPECT_TRUE(e2e::Has(o.log, "LOG_ERROR No memory for a page of 243000000 bytes."));
        }
        if (o.result.exitCode == 1) {
            EXPECT_TRUE(e2e::Has(o.log, "LOG_ERROR No memory"));
        }
        EXPECT_TRUE(e2e::Has(o.log, "EndDoc method in."));
    }
}

// A file system of its own, unmounted when the object goes.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& dir, size_t bytes) : m_dir(dir)
    {
        const std::string size = "size=" + std::to_string(bytes);
        m_mounted = mount("tarvo-small", dir.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted) {
            umount2(m_dir.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return m_mounted; }

private:
    std::string m_dir;
    bool m_mounted = false;
};

// The file takes as many bytes as the disk holds and is then cut back, so
// that exactly room more bytes can be appended to it.
bool LeaveRoom(const std::string& path, size_t room)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    std::vector<uint8_t> block(1 << 16, 0);
    size_t total = 0;
    for (;;) {
        const ssize_t n = write(fd, block.data(), block.size());
        if (n > 0) {
            total += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    const bool ok = errno == ENOSPC && total >= room && ftruncate(fd, static_cast<off_t>(total - room)) == 0;
    close(fd);
    return ok;
}

// The first card of a two-card duplex job, and the disk full 1 KB to 60 KB
// before its end: most of those bytes were still in the filter's buffer when
// the card ended, and go out when it is flushed.
TEST_F(HardTimes, ADiskFullBeforeACardsEndFailsThatCard)
{
    const std::string raster = m_dir.File("four.ras");
    ASSERT_TRUE(sim::WriteRaster(raster, {sim::ColourPage(), sim::ColourPage(), sim::ColourPage(),
                                          sim::ColourPage()}));
    const std::string options = "Rbn=YMCKO DualSidePrinting=Duplex";

    const Outcome whole = Run(raster, options);
    ASSERT_TRUE(whole.result.Exited(0)) << Tail(whole.log);
    const std::vector<sim::Command>& commands = whole.result.commands;
    const auto eject = std::find_if(commands.begin(), commands.end(),
                                    [](const sim::Command& c) { return c.name == "eject"; });
    ASSERT_TRUE(eject != commands.end() && eject + 1 != commands.end());
    const size_t cardEnd = (eject + 1)->offset;

    // A disk of its own for each case, the cases at once.
    const std::vector<size_t> earlies = {1024, 12 * 1024, 30 * 1024, 60 * 1024};
    std::vector<std::unique_ptr<SmallDisk>> disks;
    std::vector<std::string> files;
    for (size_t i = 0; i < earlies.size(); ++i) {
        const std::string disk = m_dir.File("disk" + std::to_string(i));
        mkdir(disk.c_str(), 0755);
        disks.emplace_back(new SmallDisk(disk, (cardEnd / 4096 + 64) * 4096));
        ASSERT_TRUE(disks.back()->Mounted()) << "cannot mount a tmpfs";
        files.push_back(disk + "/card.bin");
        ASSERT_TRUE(LeaveRoom(files.back(), cardEnd - earlies[i]));
    }
    std::vector<Outcome> outcomes(earlies.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < earlies.size(); ++i) {
        threads.emplace_back([&, i] { outcomes[i] = Run(raster, options, {}, files[i]); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (size_t i = 0; i < earlies.size(); ++i) {
        const Outcome& o = outcomes[i];
        SCOPED_TRACE("disk full " + std::to_string(earlies[i]) + " bytes before the end of the first card\n" +
                     Tail(o.log));
        EXPECT_TRUE(o.result.Exited(1)) << o.result.exitCode << " signal " << o.result.termSignal;
        EXPECT_EQ(o.result.stream.size(), cardEnd - earlies[i]);
        EXPECT_TRUE(e2e::Has(o.log, "Send data failed"));
        EXPECT_TRUE(e2e::Has(o.log, "Start Page 2 "));
        EXPECT_FALSE(e2e::Has(o.log, "Start Page 3 "));
    }
}

} // namespace
