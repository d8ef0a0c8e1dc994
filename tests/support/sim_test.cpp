// The simulated printer itself: splitting the stream, scripted answers,
// running programs and functions, and the program form for scripts.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SimPrinter.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// strlen stops at the first zero byte, so commands that need zero bytes get them from resize or
// from byte lists.
Bytes Text(const char* s)
{
    return Bytes(s, s + strlen(s));
}

// A stream with one of every shape the printer tells apart.
Bytes MixedStream(size_t bitmapSize)
{
    // An 8-byte head whose count 8 at byte 4 adds eight parameter bytes, 16 in all; the 01 at byte
    // 2 is the feed type the test expects.
    const Bytes feed = {0x1B, 0x50, 0x01, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Count 0x18 makes 8 + 24 = 32 bytes; the little-endian pairs 90 02 and F8 03 give width 656
    // and height 1016.
    Bytes area = {0x1B, 0x43, 0, 0, 0x18, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x02, 0xF8, 0x03, 0x00, 0x01};
    area.resize(32, 0);
    // Count 29 is the 24 head bytes plus the 5 panel bytes; after the colour code come the FF
    // marker, width 10 00 = 16, height 20 00 = 32, ribbon type 4, print type 1 and top 0A 00 = 10.
    Bytes panelHead = {0x1B, 0x44, 0x02, 0x00, 24 + 5, 0, 0, 0, 'Y', 'e', 'l', 'l', 'o', 'w', 0, 0,
                       0xFF, 0x10, 0x00, 0x20, 0x00, 0x04, 0x01, 0x0A, 0x00};
    panelHead.resize(32, 0);
    // Panel bytes that look like a command must stay panel bytes.
    const Bytes panel = {0x1B, 0x45, 0xFE, 0xDC, 0xBA};
    // Ulvana frame with sequence number 5 and an 8-byte payload (bytes 12 to 15); 5D 03 = 861 is
    // the sum of header bytes 0 to 15 (FE+DC+BA+98+1B+08+05+01+08), and the all-zero payload
    // matches the 00 00 at bytes 18 and 19.
    Bytes eject = {0xFE, 0xDC, 0xBA, 0x98, 0x1B, 0x08, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00,
                   0x08, 0x00, 0x00, 0x00, 0x5D, 0x03, 0x00, 0x00};
    eject.resize(28, 0);
    // Byte 8, here 03, is the value an rwEnter command carries.
    const Bytes enter = {0x1C, 0x77, 0x81, 0x00, 0x08, 0, 0, 0, 0x03, 0, 0, 0, 0, 0, 0, 0};
    // The name is padded with zeros to a 15-byte body before the CR, yet the decoded text is still
    // custom1.
    Bytes stock = Text("\x1BPrw;custom1");
    stock.resize(15, 0);
    stock.push_back(0x0D);
    // The literal is split because D and b are hex digits that would otherwise extend the \x1B
    // escape; the 8-byte prefix is followed by exactly one model-sized bitmap and its CR.
    Bytes bitmap = Text("\x1B" "Db;k;2;");
    bitmap.resize(8 + bitmapSize, 0x5A);
    bitmap.push_back(0x0D);
    Bytes erase = Text("\x1B" "Db;o;2;");
    // The decoder still stops after one bitmap's worth of bytes, so the 00 42 that follows becomes
    // its own unknown command instead of part of the bitmap.
    erase.resize(8 + bitmapSize, 0xA5); // no closing CR
    // The last six bytes are an 8-byte head cut short, which Finish reports as an incomplete
    // command.
    return Cat({feed, area, panelHead, panel, eject, enter, stock, Text("\x1BPmi;B\r"), Text("\x1BPl;k;=;15\r"),
                Text("\x1BPc;e;=;7\r"), Text("\x1BSs\r"), bitmap, erase, {0x00, 0x42}, Text("\x1BSe\r"),
                {0x1B, 0x45, 0x00, 0x00, 0x08, 0x00}});
}

TEST(StreamDecoder, SplitsEveryShapeWhateverTheChunks)
{
    const size_t bitmapSize = sim::RWBitmapSize(Morlen);
    const Bytes stream = MixedStream(bitmapSize);
    const std::vector<std::string> names = {"feed",        "setYMC",        "panel",    "eject",     "rwEnter",
                                            "rwCardType",  "rwInput",       "rwPrintTemp", "rwEraseTemp",
                                            "rwSerialStart", "rwImage",     "rwErase",  "unknown",   "rwCardOut",
                                            "head"};
    // The same stream is fed whole, a byte at a time, in 7-byte pieces that split heads and frames
    // at odd places, and in 4096-byte pieces; every split must yield the same commands.
    for (size_t chunk : {stream.size(), size_t(1), size_t(7), size_t(4096)}) {
        SCOPED_TRACE(chunk);
        sim::StreamDecoder decoder(bitmapSize);
        for (size_t at = 0; at < stream.size(); at += chunk) {
            decoder.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
        }
        // Only Finish makes the cut-off head at the end appear in the list.
        decoder.Finish();
        const std::vector<sim::Command>& c = decoder.Commands();
        std::vector<std::string> got;
        for (const sim::Command& cmd : c) {
            got.push_back(cmd.name);
        }
        ASSERT_EQ(got, names);

        EXPECT_EQ(c[0].type, 1);
        EXPECT_EQ(c[1].width, 656);
        EXPECT_EQ(c[1].height, 1016);
        EXPECT_EQ(c[1].mode, 1);
        EXPECT_EQ(c[2].kind, sim::Kind::Panel);
        EXPECT_EQ(c[2].colorCode, "Yellow");
        EXPECT_EQ(c[2].width, 16);
        EXPECT_EQ(c[2].height, 32);
        EXPECT_EQ(c[2].rbnType, 4);
        EXPECT_EQ(c[2].printType, 1);
        EXPECT_EQ(c[2].top, 10);
        EXPECT_EQ(c[2].sideType, 2);
        // The panel bytes begin with 1B 45 but stay panel data because the head's count covers
        // them.
        EXPECT_EQ(c[2].data, (Bytes{0x1B, 0x45, 0xFE, 0xDC, 0xBA}));
        EXPECT_EQ(c[3].kind, sim::Kind::Frame);
        EXPECT_EQ(c[3].frameNo, 5);
        EXPECT_TRUE(c[3].headerSumOk);
        EXPECT_TRUE(c[3].dataSumOk);
        EXPECT_EQ(c[5].text, "custom1");
        EXPECT_EQ(c[6].value, 'B');
        EXPECT_EQ(c[7].value, 15);
        EXPECT_EQ(c[8].value, 7);
        EXPECT_TRUE(c[10].closed);
        EXPECT_EQ(c[10].data, Bytes(bitmapSize, 0x5A));
        EXPECT_FALSE(c[11].closed);
        EXPECT_EQ(c[11].data.size(), bitmapSize);
        EXPECT_EQ(c[12].bytes, (Bytes{0x00, 0x42}));
        EXPECT_FALSE(c[14].complete);
    }
}

TEST(StreamDecoder, ChecksFrameSumsAndSplitsPanelFrames)
{
    // Panel frame of a 3-byte panel; the header sum is spoilt on purpose.
    Bytes frame = {0xFE, 0xDC, 0xBA, 0x98, 0x1B, 0x05, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00,
                   27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The Ulvana panel head has the Vrex layout without its 8-byte command head: colour code, FF,
    // width 16, height 8, ribbon type 4, print type 0 and top 03 00 = 3.
    Bytes head = {'C', 'y', 'a', 'n', 0, 0, 0, 0, 0xFF, 0x10, 0x00, 0x08, 0x00, 0x04, 0x00, 0x03, 0x00};
    head.resize(24, 0);
    const Bytes panel = {1, 2, 3};
    uint32_t dataSum = 0;
    // The data sum covers the whole payload, head bytes and panel bytes alike.
    for (uint8_t b : Cat({head, panel})) {
        dataSum += b;
    }
    // frameSize 27 at byte 12 counts the 24 head bytes and 3 panel bytes; bytes 16 and 17 stay 00
    // 00, which does not match the header's sum.
    frame[18] = static_cast<uint8_t>(dataSum);
    frame[19] = static_cast<uint8_t>(dataSum >> 8);
    const std::vector<sim::Command> c = sim::DecodeStream(Cat({frame, head, panel}), Ulvana);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind, sim::Kind::PanelFrame);
    EXPECT_EQ(c[0].colorCode, "Cyan");
    EXPECT_EQ(c[0].top, 3);
    EXPECT_EQ(c[0].frameNo, 2);
    EXPECT_EQ(c[0].data, panel);
    // 44 bytes are the 20-byte header and the 24 head bytes; the panel bytes go to data.
    EXPECT_EQ(c[0].bytes.size(), 44u);
    EXPECT_FALSE(c[0].headerSumOk);
    EXPECT_TRUE(c[0].dataSumOk);
}

TEST(SimPrinter, RunsAFunctionAndAnswersOnDescriptor3)
{
    sim::Printer printer(Tavik);
    printer.AnswerCommands(8).Statuses({sim::StatusAnswer::Busy()});
    const sim::Result r = printer.Run([] {
        // A 16-byte status request: an 8-byte head with count 8, the rest zero.
        const uint8_t status[16] = {0x1C, 0x41, 0x50, 0x00, 0x08};
        fwrite(status, 1, sizeof(status), stdout);
        // Without the flush the request could stay in the stdio buffer while the read below waits
        // for its answer.
        fflush(stdout);
        uint8_t answer[40];
        size_t got = 0;
        // The 40-byte answer may arrive in pieces; end of file before all 40 bytes gives exit code
        // 1.
        while (got < sizeof(answer)) {
            const ssize_t n = read(3, answer + got, sizeof(answer) - got);
            if (n == 0) {
                return 1;
            }
            if (n > 0) {
                got += static_cast<size_t>(n);
            }
        }
        // Exit code 7 only for the busy answer, whose byte 20 is 4D.
        return answer[20] == 0x4D && answer[23] == 0x01 ? 7 : 2;
    });
    EXPECT_TRUE(r.Exited(7)) << r.exitCode;
    ASSERT_EQ(r.Names(), std::vector<std::string>{"status"});
    // The 40-byte status answer is sent instead of the 8-byte command answer.
    EXPECT_EQ(r.commands[0].answered, 40u);
    EXPECT_EQ(r.statusQueries, 1u);
}

TEST(SimPrinter, RunsAProgramWithEnvironmentAndSavesTheStream)
{
    sim::TempDir dir;
    sim::Printer printer(Tavik);
    printer.SaveStream(dir.File("stream.bin"));
    // The doubled backslashes reach the shell as octal escapes, so printf writes 1B 'E' 00 00 08
    // and eleven zeros: a 16-byte head with count 8.
    const sim::Result r = printer.Run({"/bin/sh", "-c", "printf \"$EJECT\"; exit 3"},
                                      {"EJECT=\\033E\\0\\0\\010\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"});
    EXPECT_TRUE(r.Exited(3));
    EXPECT_EQ(r.Names(), std::vector<std::string>{"eject"});
    EXPECT_EQ(sim::ReadFile(dir.File("stream.bin")), std::string(r.stream.begin(), r.stream.end()));
}

TEST(SimPrinter, SendsASignalWhileTheProgramWaits)
{
    sim::Printer printer(Tavik);
    // Each command makes the printer send SIGTERM 50 ms after it.
    printer.OnCommand([](const sim::Command&, sim::Reply& reply) {
        reply.signal = SIGTERM;
        reply.signalDelayMs = 50;
    });
    // exec replaces the shell with sleep, so the signal reaches the process that is waiting.
    const sim::Result r = printer.Run({"/bin/sh", "-c", "printf '\\033E\\0\\0\\010\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0'; exec sleep 10"});
    EXPECT_EQ(r.termSignal, SIGTERM);
    EXPECT_LT(r.seconds, 5.0);
}

TEST(SimPrinter, SendsASignalAtAGivenTime)
{
    sim::Printer printer(Tavik);
    printer.SignalAfter(0.2, SIGTERM);
    const sim::Result r = printer.Run({"/bin/sleep", "10"});
    EXPECT_EQ(r.termSignal, SIGTERM);
    // 0.15 leaves room for timer slack below the 0.2 seconds requested.
    EXPECT_GE(r.seconds, 0.15);
    EXPECT_LT(r.seconds, 5.0);
}

TEST(SimPrinter, KillsAProgramAtTheTimeLimit)
{
    sim::Printer printer(Tavik);
    printer.TimeLimit(0.3);
    const sim::Result r = printer.Run({"/bin/sleep", "10"});
    EXPECT_TRUE(r.timedOut);
    EXPECT_LT(r.seconds, 5.0);
}

TEST(SimPrinterProgram, ListsWhatThePrinterReceived)
{
    sim::TempDir dir;
    // -m picks the framing, -a the answer length and -o the stream file; the listing on standard
    // output is redirected into list.txt.
    const std::string cmd = std::string(TARVO_SIM_PROGRAM) + " -m Ulvana -a 22 -o " + dir.File("s.bin") +
                            " -- /bin/sh -c \"printf '\\033E\\0\\0\\010\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0'; sleep 0.3\" > " +
                            dir.File("list.txt");
    ASSERT_EQ(system(cmd.c_str()), 0);
    const std::string listing = sim::ReadFile(dir.File("list.txt"));
    EXPECT_NE(listing.find("eject"), std::string::npos) << listing;
    EXPECT_NE(listing.find("answered=22"), std::string::npos) << listing;

    // -d decodes a saved stream instead of running a program.
    const std::string decode = std::string(TARVO_SIM_PROGRAM) + " -d " + dir.File("s.bin") + " > " +
                               dir.File("decoded.txt");
    ASSERT_EQ(system(decode.c_str()), 0);
    EXPECT_NE(sim::ReadFile(dir.File("decoded.txt")).find("eject"), std::string::npos);
}

} // namespace

namespace {

// Runs the test backend on a stream as cupsd would: the stream on standard
// input, the back channel on descriptor 3. Returns what it answered.
std::string RunBackend(const std::string& uri, const std::string& streamFile, const char* jobId, int& status)
{
    // One end of the socket pair becomes the backend's descriptor 3, the back channel; the other
    // is read here.
    int bc[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, bc) != 0) {
        return "";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(bc[0]);
        const int in = open(streamFile.c_str(), O_RDONLY);
        // Moving the back-channel end to 10 or above keeps the dup2 calls below from overwriting
        // it before it is copied to descriptor 3.
        const int b = fcntl(bc[1], F_DUPFD, 10);
        dup2(in, 0);
        dup2(b, 3);
        setenv("DEVICE_URI", uri.c_str(), 1);
        // Five arguments after the program name and no file, so the backend reads the stream from
        // standard input.
        execl(TARVO_BACKEND_PROGRAM, "tarvotest", jobId, "user", "title", "1", "", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its copy of the child's end, or the read loop below would never see end of
    // file.
    close(bc[1]);
    std::string answers;
    char buf[256];
    ssize_t n;
    while ((n = read(bc[0], buf, sizeof(buf))) > 0) {
        answers.append(buf, static_cast<size_t>(n));
    }
    close(bc[0]);
    waitpid(pid, &status, 0);
    return answers;
}

} // namespace

TEST(TestBackend, NamesItsDeviceWithoutArguments)
{
    FILE* p = popen(TARVO_BACKEND_PROGRAM, "r");
    ASSERT_NE(p, nullptr);
    char line[200] = {0};
    ASSERT_NE(fgets(line, sizeof(line), p), nullptr);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(std::string(line).rfind("direct tarvotest ", 0), 0u) << line;
}

TEST(TestBackend, AnswersAsTheUriSaysAndStoresTheStream)
{
    sim::TempDir dir;
    const Bytes status = {0x1C, 0x41, 0x50, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes feed = {0x1B, 0x50, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes stream = Cat({status, feed, status});
    ASSERT_TRUE(sim::WriteFile(dir.File("in.bin"), stream));

    int rc = -1;
    const std::string answers =
        RunBackend("tarvotest:" + dir.Path() + "?answer=8&status=busy,ready", dir.File("in.bin"), "7", rc);
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);
    // Each of the two status requests gets a 40-byte answer and the feed gets 8 bytes of 06.
    ASSERT_EQ(answers.size(), 40u + 8u + 40u);
    EXPECT_EQ(static_cast<uint8_t>(answers[20]), 0x4D); // busy first
    EXPECT_EQ(answers.substr(40, 8), std::string(8, '\x06'));
    EXPECT_EQ(static_cast<uint8_t>(answers[48 + 20]), 0x00); // then ready
    EXPECT_EQ(sim::ReadFile(dir.File("job-7.bin")), std::string(stream.begin(), stream.end()));
    const std::string listing = sim::ReadFile(dir.File("job-7.txt"));
    EXPECT_NE(listing.find("feed"), std::string::npos) << listing;
    EXPECT_NE(listing.find("answered=8"), std::string::npos) << listing;

    rc = -1;
    EXPECT_EQ(RunBackend("tarvotest:" + dir.Path() + "?silent=1", dir.File("in.bin"), "8", rc), "");
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);
    // A URI of another scheme makes the backend fail with CUPS_BACKEND_FAILED, exit code 1.
    RunBackend("http:/nowhere", dir.File("in.bin"), "9", rc);
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
}

TEST(SimPrinter, GivesTheProgramALogFolderOfItsOwn)
{
    if (!sim::CanPrivateLog()) {
        GTEST_SKIP() << "needs root";
    }
    sim::TempDir dir;
    sim::Printer printer(Tavik);
    printer.LogFolder(dir.Path());
    // The program's /tmp/vltk_log lands in the given folder, and nothing appears at that path
    // outside the program.
    const sim::Result r = printer.Run({"/bin/sh", "-c", "echo hi > /tmp/vltk_log/private.txt"});
    EXPECT_TRUE(r.Exited(0));
    EXPECT_EQ(sim::ReadFile(dir.File("private.txt")), "hi\n");
    EXPECT_EQ(access("/tmp/vltk_log/private.txt", F_OK), -1);
}

TEST(SimPrinterProgram, WritesEachPanelAsAPicture)
{
    sim::TempDir dir;
    // One 4 x 2 yellow panel of rows 00 FF FF 00 and FF 00 00 FF.
    Bytes head = {0x1B, 0x44, 0x00, 0x00, 24 + 8, 0, 0, 0, 'Y', 'e', 'l', 'l', 'o', 'w', 0, 0,
                  0xFF, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
    head.resize(32, 0);
    // Count 32 is the 24 head bytes plus 8 panel bytes, one byte per dot of the 4 x 2 panel.
    ASSERT_TRUE(sim::WriteFile(dir.File("s.bin"), Cat({head, {0, 255, 255, 0, 255, 0, 0, 255}})));
    const std::string cmd = std::string(TARVO_SIM_PROGRAM) + " -d " + dir.File("s.bin") + " -p " + dir.Path() +
                            " > " + dir.File("list.txt");
    ASSERT_EQ(system(cmd.c_str()), 0);
    const std::string png = sim::ReadFile(dir.File("00-Yellow.png"));
    ASSERT_GT(png.size(), 8u);
    // Bytes 1 to 3 of a PNG signature spell PNG.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_NE(sim::ReadFile(dir.File("list.txt")).find("00-Yellow.png"), std::string::npos);
}
