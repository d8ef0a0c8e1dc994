// The command handler on a simulated printer: what reaches the printer,
// frame numbering, pieces, answers, failures of the link.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Command/CmdHandler.h"
#include "Command/OrvelVrex.h"
#include "Command/vrex.h"
#include "Hex.h"
#include "LogCapture.h"
#include "SimPrinter.h"

namespace {

// Builds a handler for the model inside the simulated printer's run; the body's return value
// becomes the run's exit code, so each test encodes its checks in that value.
sim::Result RunHandler(sim::Printer& printer, printer_t model, const std::function<int(CmdHandler&)>& body)
{
    return printer.Run([&]() {
        CmdHandler handler(model);
        return body(handler);
    });
}

// Counts the calls that returned false.
int Failures(std::initializer_list<bool> results)
{
    // Returns 0 when every call succeeded, so a body can return it as a passing exit code.
    int failed = 0;
    for (bool ok : results) {
        failed += ok ? 0 : 1;
    }
    return failed;
}

const byte PANEL3[3] = {0xA0, 0xB0, 0xC0};

TEST(CmdHandler, WritesEveryCommandAsBuilt)
{
    sim::Printer printer(Tavik);
    const sim::Result r = RunHandler(printer, Tavik, [](CmdHandler& h) {
        // Every writer is called with read false, or has no read flag, so no answer is awaited and
        // the stream holds only what was written.
        return Failures({
            h.wrFeedCard(false, SEND_CARD_PRINT_BACK),
            h.wrSetYMC(0, 0, 656, 1016, DPI_300_300, false),
            h.wrSetK(0, 10, 656, 20, DPI_300_600, false),
            h.wrSetO(0, 0, 656, 1016, DPI_300_300, false),
            h.wrColor("Cyan", 3, 1, 5, RBN_YMCKO, PANEL3, sizeof(PANEL3), false, PRINT_TYPE_NORMAL, PRINT_SIDE_FRONT),
            h.wrReverseCard(false, 1),
            h.wrOutCard(false),
            h.wrTransfer(false, 1),
            h.wrCardType(CARD_THICK, 1, false),
            h.wRWCardType(RW_CARD_CUSTOM2),
            h.wRWCardInput(RW_CARD_INPUT_AUTO),
            h.wRWCardOutput(RW_CARD_OUTPUT_HOPPER),
            h.wRWPrintTemperature(12),
            h.wRWContrast(12),
            h.wRWPrintSpeed(3),
            h.wRWErasingTemperature(20),
            h.wRWSerialStart(),
            h.wRWSetCardSurface(),
            h.wRWCardOut(),
            h.wRWImageData(PANEL3, sizeof(PANEL3)),
            h.wRWEraseImageData(PANEL3, 0),
            h.wRWEnter(),
            h.wRWLeave(),
            h.wrRWEnter(false),
            h.wrRWLeave(false),
        });
    });
    // The expected stream follows call order; area and panel-head bytes come from a separate Vrex
    // encoder, so the handler must send exactly what the encoder builds.
    Vrex v;
    const Bytes enter = Hex("1C 77 81 00 08 00 00 00 03", 16);
    const Bytes leave = Hex("1C 77 81 00 08 00 00 00 02", 16);
    // For Tavik, wrColor sends the panel head and then the raw panel bytes A0 B0 C0 unframed;
    // wrColor takes top before the ribbon, while MakeSendYMCHead takes the panel and its size
    // first. wRWEnter and wrRWEnter give the same enter bytes, and likewise for leave.
    const Bytes expected = Join({
        Hex("1B 50 01 00 08", 16),
        BytesOf(v.MakeSetYMC(0, 0, 656, 1016, DPI_300_300)),
        BytesOf(v.MakeSetK(0, 10, 656, 20, DPI_300_600)),
        BytesOf(v.MakeSetO(0, 0, 656, 1016, DPI_300_300)),
        BytesOf(v.MakeSendYMCHead("Cyan", 3, 1, PANEL3, 3, 5, RBN_YMCKO, PRINT_TYPE_NORMAL, PRINT_SIDE_FRONT)),
        Hex("A0 B0 C0"),
        Hex("1B 52 00 01 08", 16),
        Hex("1B 45 00 00 08", 16),
        Hex("1B 54 00 01 08", 16),
        Hex("1B 80 00 00 08 00 00 00 00 00 00 00 00 01 00 00"),
        Join({Hex("1B 50 72 77 3B"), Ascii("custom2"), Hex("00 00 00 0D")}),
        Hex("1B 50 6D 69 3B 42 0D"),
        Hex("1B 50 6D 65 3B 61 0D"),
        Hex("1B 50 6C 3B 6B 3B 3D 3B 31 32 0D"),
        Hex("1B 50 63 3B 6B 3B 3D 3B 31 32 0D"),
        Hex("1B 50 73 3B 6B 3B 3D 3B 33 0D"),
        Hex("1B 50 63 3B 65 3B 3D 3B 32 30 0D"),
        Hex("1B 53 73 0D"),
        Hex("1B 53 72 0D"),
        Hex("1B 53 65 0D"),
        Hex("1B 44 62 3B 6B 3B 32 3B A0 B0 C0 0D"),
        Hex("1B 44 62 3B 6F 3B 32 3B 0D"),
        enter,
        leave,
        enter,
        leave,
    });
    EXPECT_TRUE(r.Exited(0)) << r.exitCode;
    EXPECT_EQ(ToHex(r.stream), ToHex(expected));
}

TEST(CmdHandler, RefusesBeforeWritingAnything)
{
    // Static so that the body, which captures nothing, can use it.
    static byte one[1] = {0};
    for (printer_t model : {Tavik, Ulvana}) {
        SCOPED_TRACE(model);
        sim::Printer printer(model);
        // The head's count is the panel size plus 24, so 0xFFFFFFFF - 23 + 24 reaches 2^32 and
        // cannot be stored, and 2^33 lies further beyond.
        const sim::Result r = RunHandler(printer, model, [](CmdHandler& h) {
            // Nine calls follow and all must fail, so an exit code of 0 means none got through;
            // len is passed by reference to recvData, which gets no buffer.
            int len = 8;
            // Each of these must fail; the result counts the ones that did not.
            return 9 - Failures({
                h.wrColor(nullptr, 1, 1, 0, RBN_K, PANEL3, 3, false, PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO),
                h.wrColor("Black", 1, 1, 0, RBN_K, nullptr, 3, false, PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO),
                // A panel whose count does not fit the head's 32 bits; its
                // bytes are never read.
                h.wrColor("Black", 1, 1, 0, RBN_K, one, 0xFFFFFFFFu - 23, false, PRINT_TYPE_NORMAL,
                          PRINT_SIDE_AUTO),
                h.wrColor("Black", 1, 1, 0, RBN_K, one, static_cast<size_t>(1) << 33, false, PRINT_TYPE_NORMAL,
                          PRINT_SIDE_AUTO),
                h.wRWCardType(static_cast<rw_card_type_e>(6)),
                h.wRWImageData(nullptr, 5),
                h.wRWEraseImageData(nullptr, 5),
                h.recvData(nullptr, len),
                h.wrColor(nullptr, 1, 1, 0, RBN_K, nullptr, 0, true, PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO),
            });
        });
        EXPECT_TRUE(r.Exited(0)) << r.exitCode;
        // An empty stream shows each refusal happens before any byte is written, for both models.
        EXPECT_TRUE(r.stream.empty()) << r.Listing();
    }
}

TEST(CmdHandler, NumbersUlvanaFramesOnly)
{
    // Static so that the capture-less body can reach it; its first 20 bytes copy an Ulvana eject
    // frame header.
    static Bytes panel(30, 0x11);
    // Panel bytes that begin like a frame go out as they are.
    const Bytes magic = Hex("FE DC BA 98 1B 08 00 00 00 00 01 00 00 00 00 00 00 00 00 00");
    std::copy(magic.begin(), magic.end(), panel.begin());
    sim::Printer printer(Ulvana);
    const sim::Result r = RunHandler(printer, Ulvana, [](CmdHandler& h) {
        byte status[40];
        int len = sizeof(status);
        // Eject, area, panel and status make four commands; the 257 ejects after them carry the
        // frame number past 255.
        int failed = Failures({
            h.wrOutCard(false),
            h.wrSetYMC(0, 0, 656, 1016, DPI_300_300, false),
            h.wrColor("Yellow", 30, 1, 0, RBN_YMCKO, panel.data(), panel.size(), false, PRINT_TYPE_NORMAL,
                      PRINT_SIDE_AUTO),
            h.GetStatus(status, len),
        });
        for (int i = 0; i < 257; ++i) {
            failed += h.wrOutCard(false) ? 0 : 1;
        }
        return failed;
    });
    EXPECT_TRUE(r.Exited(0)) << r.exitCode;
    ASSERT_EQ(r.commands.size(), 4u + 257u) << r.Listing();

    // Frame numbers start at 0 and rise only for framed commands: the unframed area head takes
    // none, so the panel frame is 1 and the status 2.
    EXPECT_EQ(r.commands[0].frameNo, 0);
    EXPECT_EQ(r.commands[1].kind, sim::Kind::Head);
    EXPECT_EQ(r.commands[1].bytes, BytesOf(Vrex().MakeSetYMC(0, 0, 656, 1016, DPI_300_300)));
    EXPECT_EQ(r.commands[2].kind, sim::Kind::PanelFrame);
    EXPECT_EQ(r.commands[2].frameNo, 1);
    EXPECT_EQ(r.commands[2].data, panel);
    EXPECT_EQ(r.commands[3].name, "status");
    EXPECT_EQ(r.commands[3].frameNo, 2);
    // From command 4 on, numbers continue from 3 and wrap modulo 256: command i has (i - 1) % 256,
    // so command 256 is 255, 257 is 0 and the last, 260, is 3.
    for (size_t i = 4; i < r.commands.size(); ++i) {
        EXPECT_EQ(r.commands[i].frameNo, static_cast<int>((i - 1) % 256)) << i;
    }
    EXPECT_EQ(r.commands.back().frameNo, 3);
    EXPECT_EQ(r.commands[256].frameNo, 255);
    EXPECT_EQ(r.commands[257].frameNo, 0);
    // Both sums must check out, even for the panel frame whose data begins like a frame header.
    for (const sim::Command& c : r.commands) {
        if (c.kind == sim::Kind::Frame || c.kind == sim::Kind::PanelFrame) {
            EXPECT_TRUE(c.headerSumOk) << sim::Describe(c);
            EXPECT_TRUE(c.dataSumOk) << sim::Describe(c);
        }
    }
}

// Stands in for standard output and records the size of every write.
struct WriteRecorder {
    std::vector<size_t> sizes;

    // Write callback for fopencookie: records the size asked for, then forwards all of it to
    // descriptor 1, looping over short writes; a failed write returns -1 to the stream.
    static ssize_t Write(void* cookie, const char* buf, size_t n)
    {
        static_cast<WriteRecorder*>(cookie)->sizes.push_back(n);
        size_t done = 0;
        while (done < n) {
            const ssize_t w = write(1, buf + done, n - done);
            if (w <= 0) {
                return -1;
            }
            done += static_cast<size_t>(w);
        }
        return static_cast<ssize_t>(n);
    }
};

TEST(CmdHandler, WritesAPanelIn4096BytePieces)
{
    for (printer_t model : {Tavik, Ulvana}) {
        SCOPED_TRACE(model);
        sim::TempDir dir;
        const std::string sizesFile = dir.File("sizes");
        static Bytes panel(10000);
        for (size_t i = 0; i < panel.size(); ++i) {
            panel[i] = static_cast<uint8_t>(i);
        }
        sim::Printer printer(model);
        const sim::Result r = RunHandler(printer, model, [&sizesFile](CmdHandler& h) {
            WriteRecorder rec;
            // Only a write callback is given, and with no buffering each write the handler makes
            // through stdout reaches Write as one call, so the sizes are the handler's own pieces.
            cookie_io_functions_t io = {nullptr, WriteRecorder::Write, nullptr, nullptr};
            FILE* recording = fopencookie(&rec, "w", io);
            setvbuf(recording, nullptr, _IONBF, 0);
            FILE* saved = stdout;
            // The handler writes through the stdout stream, so swapping the pointer redirects it;
            // stdout is restored before the recording stream is closed.
            stdout = recording;
            const bool ok = h.wrColor("Magenta", 100, 100, 0, RBN_YMCKO, panel.data(), panel.size(), false,
                                      PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO);
            stdout = saved;
            fclose(recording);
            // Sizes go to a file because the body can hand back only an exit code.
            FILE* out = fopen(sizesFile.c_str(), "w");
            for (size_t s : rec.sizes) {
                fprintf(out, "%zu ", s);
            }
            fclose(out);
            return ok ? 0 : 1;
        });
        EXPECT_TRUE(r.Exited(0));
        // The head goes out in one write, 44 bytes as an Ulvana frame or 32 as a Vrex head, and
        // the 10000-byte panel in 4096 + 4096 + 1808.
        EXPECT_EQ(sim::ReadFile(sizesFile), model == Ulvana ? "44 4096 4096 1808 " : "32 4096 4096 1808 ");
        ASSERT_EQ(r.commands.size(), 1u) << r.Listing();
        // The printer still sees a single panel command holding all the bytes, so the pieces join
        // up.
        EXPECT_EQ(r.commands[0].data, panel);
        EXPECT_EQ(r.commands[0].colorCode, "Magenta");
    }
}

// leftOver is the expected exit code: the bytes of the 30-byte answer still pending on the back
// channel.
struct ReadCase {
    printer_t model;
    bool read;
    int leftOver; // bytes of a 30-byte answer still unread afterwards
};

class ReadAfterWrite : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadAfterWrite, ReadsOneAnswerOnlyWhenAsked)
{
    const ReadCase c = GetParam();
    sim::Printer printer(c.model);
    printer.AnswerCommands(30);
    const bool read = c.read;
    const sim::Result r = RunHandler(printer, c.model, [read](CmdHandler& h) {
        const bool ok = h.wrFeedCard(read, SEND_CARD_NORMAL);
        fflush(stdout);
        // Waits up to 2 s for the answer on descriptor 3, then asks how many bytes remain unread;
        // a failed feed returns 255 instead.
        struct pollfd pfd = {3, POLLIN, 0};
        poll(&pfd, 1, 2000);
        int pending = -1;
        ioctl(3, FIONREAD, &pending);
        return ok ? pending : 255;
    });
    EXPECT_TRUE(r.Exited(c.leftOver)) << r.exitCode;
    EXPECT_EQ(r.Names(), std::vector<std::string>{"feed"});
}

// Without a read all 30 bytes remain; with a read Tavik consumes 8 of them and Ulvana 22.
INSTANTIATE_TEST_SUITE_P(Models, ReadAfterWrite,
                         ::testing::Values(ReadCase{Tavik, false, 30}, ReadCase{Tavik, true, 30 - 8},
                                           ReadCase{Ulvana, false, 30}, ReadCase{Ulvana, true, 30 - 22}));

TEST(CmdHandler, OneByteIsAnAnswer)
{
    sim::Printer printer(Brival);
    // Each command is answered with a single byte, which each reading call must accept as a
    // complete answer.
    printer.AnswerCommands(1);
    const sim::Result r = RunHandler(printer, Brival, [](CmdHandler& h) {
        return Failures({h.wrFeedCard(true, SEND_CARD_NORMAL),
                         h.wrColor("Black", 1, 1, 0, RBN_K, PANEL3, 3, true, PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO),
                         h.wrRWEnter(true), h.wrOutCard(true)});
    });
    EXPECT_TRUE(r.Exited(0)) << r.exitCode;
    ASSERT_EQ(r.Names(), (std::vector<std::string>{"feed", "panel", "rwEnter", "eject"}));
    for (const sim::Command& c : r.commands) {
        EXPECT_EQ(c.answered, 1u);
    }
}

TEST(CmdHandler, ClosedOrMissingBackChannelFailsAtOnce)
{
    // Closed closes the back channel; the other two run without one, and NoDescriptor also closes
    // descriptor 3 inside the body.
    enum Channel { Closed, DevNull, NoDescriptor };
    for (Channel channel : {Closed, DevNull, NoDescriptor}) {
        SCOPED_TRACE(channel);
        sim::Printer printer(Tavik);
        if (channel == Closed) {
            printer.CloseBackChannel();
        } else {
            printer.NoBackChannel();
        }
        const sim::Result r = RunHandler(printer, Tavik, [channel](CmdHandler& h) {
            if (channel == NoDescriptor) {
                close(3); // the wait itself fails
            }
            byte status[40];
            int len = sizeof(status);
            // Both reading calls must fail, yet both commands still reach the printer; the
            // 5-second bound shows neither call waited out a timeout.
            return 2 - Failures({h.wrFeedCard(true, SEND_CARD_NORMAL), h.GetStatus(status, len)});
        });
        EXPECT_TRUE(r.Exited(0)) << r.exitCode;
        EXPECT_LT(r.seconds, 5.0);
        EXPECT_EQ(r.Names(), (std::vector<std::string>{"feed", "status"}));
    }
}

// Set by the SIGTERM handler and checked after both commands, to prove the signal arrived during
// the run.
volatile sig_atomic_t g_cancelled = 0;

void OnTerm(int)
{
    g_cancelled = 1;
}

TEST(CmdHandler, SigtermDuringAWaitDoesNotCutTheCardShort)
{
    sim::Printer printer(Tavik);
    // The feed's answer is delayed 400 ms and SIGTERM comes 100 ms in, so it lands inside the
    // handler's wait.
    printer.AnswerCommands(8).OnCommand([](const sim::Command& c, sim::Reply& reply) {
        if (c.name == "feed") {
            reply.signal = SIGTERM;
            reply.signalDelayMs = 100;
            reply.delayMs = 400;
        }
    });
    sim::LogCapture log;
    const sim::Result r = printer.Run([&log]() {
        log.Start();
        struct sigaction action;
        // The action is zeroed, so sa_flags holds no SA_RESTART and the signal can interrupt the
        // handler's wait for the feed answer.
        memset(&action, 0, sizeof(action));
        action.sa_handler = OnTerm;
        sigaction(SIGTERM, &action, nullptr);
        int result;
        {
            CmdHandler h(Tavik);
            const bool fed = h.wrFeedCard(true, SEND_CARD_NORMAL);
            const bool ejected = h.wrOutCard(true);
            // 7 means feed and eject both succeeded and the signal was seen.
            result = (fed ? 1 : 0) | (ejected ? 2 : 0) | (g_cancelled ? 4 : 0);
        }
        log.Stop();
        return result;
    });
    EXPECT_TRUE(r.Exited(7)) << r.exitCode;
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"feed", "eject"}));
    EXPECT_NE(log.Text().find("Send feed card command"), std::string::npos) << log.Text();
    // No select failure may be logged: the interrupted wait has to be resumed rather than
    // reported.
    EXPECT_EQ(log.Text().find("Fail to select!"), std::string::npos) << log.Text();
}

TEST(CmdHandler, WritesFailOnceTheBackendHasGone)
{
    static Bytes panel(100000, 0x55);
    sim::Printer printer(Tavik);
    printer.AnswerCommands(8).OnCommand([](const sim::Command& c, sim::Reply& reply) {
        // The printer closes the filter's output once it has taken the feed command.
        reply.closeOutput = c.name == "feed";
    });
    const sim::Result r = RunHandler(printer, Tavik, [](CmdHandler& h) {
        const bool fed = h.wrFeedCard(true, SEND_CARD_NORMAL);
        const bool area = h.wrSetYMC(0, 0, 656, 1016, DPI_300_300, false);
        const bool panelSent =
            h.wrColor("Yellow", 100, 1000, 0, RBN_YMCKO, panel.data(), panel.size(), false, PRINT_TYPE_NORMAL,
                      PRINT_SIDE_AUTO);
        const bool ejected = h.wrOutCard(true);
        return (fed ? 1 : 0) | (area ? 2 : 0) | (panelSent ? 4 : 0) | (ejected ? 8 : 0);
    });
    // The area command still fits the stream's buffer; the panel does not,
    // and the eject's flush fails too.
    EXPECT_TRUE(r.Exited(1 | 2)) << r.exitCode;
    // The 5-second bound shows the failing writes return promptly rather than blocking.
    EXPECT_LT(r.seconds, 5.0);
}

TEST(CmdHandler, GathersAStatusAnswerThatComesInPieces)
{
    sim::Printer printer(Tavik);
    printer.Statuses({sim::StatusAnswer::Busy()}).OnCommand([](const sim::Command&, sim::Reply& reply) {
        // The 40-byte busy answer arrives in pieces with 100 ms gaps; GetStatus must keep reading
        // until it has all 40 bytes.
        reply.pieces = {1, 19, 7};
        reply.gapMs = 100;
    });
    const sim::Result r = RunHandler(printer, Tavik, [](CmdHandler& h) {
        byte status[40] = {0};
        int len = sizeof(status);
        const bool ok = h.GetStatus(status, len);
        const sim::StatusAnswer busy = sim::StatusAnswer::Busy();
        return ok && len == 40 && memcmp(status, busy.bytes.data(), 40) == 0 ? 0 : 1;
    });
    EXPECT_TRUE(r.Exited(0)) << r.exitCode;
    ASSERT_EQ(r.commands.size(), 1u);
    // One status request went out, so the pieces were gathered by a single query and not by asking
    // again.
    EXPECT_EQ(r.commands[0].bytes, Hex("1C 41 50 00 08", 16));
}

TEST(CmdHandler, ShortStatusAnswerFailsTheQuery)
{
    sim::Printer printer(Tavik);
    printer.OnCommand([](const sim::Command&, sim::Reply& reply) {
        // Only 20 bytes arrive before the back channel closes; the query fails and len reports the
        // 20 bytes received, which becomes the exit code.
        reply.answer.resize(20);
        reply.closeBackChannel = true;
    });
    const sim::Result r = RunHandler(printer, Tavik, [](CmdHandler& h) {
        byte status[40];
        int len = sizeof(status);
        const bool ok = h.GetStatus(status, len);
        return ok ? 100 : len;
    });
    EXPECT_TRUE(r.Exited(20)) << r.exitCode;
}

TEST(CmdHandlerLog, PrintsPointersAndSizesInFull)
{
    sim::LogCapture log;
    // Static so that the capture-less body can reach it; 10000 bytes checks that the size is
    // printed in full.
    static Bytes panel(10000, 1);
    sim::Printer printer(Tavik);
    const sim::Result r = printer.Run([&log]() {
        log.Start();
        {
            CmdHandler h(Tavik);
            h.wrFeedCard(false, SEND_CARD_PRINT_BACK);
            h.wrColor("Cyan", 2, 1, 5, RBN_YMCKO, panel.data(), panel.size(), false, PRINT_TYPE_NORMAL,
                      PRINT_SIDE_FRONT);
            h.wrColor(nullptr, 2, 1, 5, RBN_YMCKO, panel.data(), panel.size(), false, PRINT_TYPE_NORMAL,
                      PRINT_SIDE_FRONT);
        }
        log.Stop();
        return 0;
    });
    ASSERT_TRUE(r.Exited(0));
    ASSERT_TRUE(log.Written()) << "nothing was logged";
    const std::string text = log.Text();
    // Pointers must print with 0x and sizes as plain decimals; a null colour code leaves an empty
    // name, hence the double space in the last line.
    for (const char* line : {"CmdHandler, 0x", "Send feed card command, card type:1, 0x",
                             "Send feed card command, len:16",
                             "Send Cyan color command, width:2, height:1, top:5, rbnType:4,             colorData:0x",
                             "sizeofData:10000, printType:0, sideType:1",
                             "Send  color command, width:2"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

} // namespace
