// The status handler on a simulated printer: when Check finds the printer
// ready, keeps polling, or gives up.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "Command/CmdHandler.h"
#include "SimPrinter.h"
#include "Status/StatusHandler.h"

namespace {

// Set by the SIGTERM handler and read by StatusHandler through s_Cancel. It is volatile because
// the signal handler writes it while Check may be reading it.
volatile int g_cancel = 0;

void OnTerm(int)
{
    g_cancel = 1;
}

// Runs Check in a child as the job driver would; the exit status is 1
// when it returned true.
sim::Result RunCheck(sim::Printer& printer, printer_t model, bool cancelledBefore)
{
    // The lambda runs in the child that printer.Run starts, so the flag, the signal handler and
    // s_Cancel are set afresh for each case. With cancelledBefore the flag is already 1 when Check
    // starts, and that case expects zero queries.
    return printer.Run([model, cancelledBefore]() {
        g_cancel = cancelledBefore ? 1 : 0;
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = OnTerm;
        sigaction(SIGTERM, &action, nullptr);
        // s_Cancel is static, so this one pointer serves every StatusHandler. It must be set
        // before Check runs.
        StatusHandler::s_Cancel = &g_cancel;
        CmdHandler cmd(model);
        StatusHandler status;
        // Check sends its queries through cmd, so the handler has to be attached before the call.
        status.SetCmdHandler(&cmd);
        return status.Check() ? 1 : 0;
    });
}

// answers are the statuses the simulated printer gives, in turn. hook, when set, alters each
// reply. queries is the expected number of status queries, and also of all commands.
struct CheckCase {
    const char* what;
    printer_t model;
    std::vector<sim::StatusAnswer> answers;
    sim::Printer::Hook hook;
    bool cancelledBefore;
    bool ready;
    size_t queries;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.what;
}

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, WaitsForAReadyPrinter)
{
    const CheckCase& c = GetParam();
    sim::Printer printer(c.model);
    printer.Statuses(c.answers);
    if (c.hook) {
        printer.OnCommand(c.hook);
    }
    const sim::Result r = RunCheck(printer, c.model, c.cancelledBefore);
    // The child exits with 1 exactly when Check returned true.
    EXPECT_TRUE(r.Exited(c.ready ? 1 : 0)) << r.exitCode << "\n" << r.Listing();
    EXPECT_EQ(r.statusQueries, c.queries) << r.Listing();
    // Equal counts show that Check sends nothing but status queries.
    EXPECT_EQ(r.commands.size(), c.queries) << r.Listing();
    // One query a second, the first after one second.
    EXPECT_GE(r.seconds, 0.9 * static_cast<double>(c.queries));
}

// Sends the answer as a 7-byte and a 13-byte piece, 150 ms apart. Check must put the pieces
// together to see the printer as ready.
sim::Printer::Hook InPieces()
{
    return [](const sim::Command&, sim::Reply& reply) {
        reply.pieces = {7, 13};
        reply.gapMs = 150;
    };
}

// Cuts the answer to 20 bytes and closes the back channel. Check then returns false after its one
// query.
sim::Printer::Hook ShortThenClosed()
{
    return [](const sim::Command&, sim::Reply& reply) {
        reply.answer.resize(20);
        reply.closeBackChannel = true;
    };
}

// SIGTERM while the second answer is awaited; the answer says busy.
sim::Printer::Hook CancelOnSecondQuery()
{
    // The count lives behind a shared_ptr so that every copy of the hook shares it. Only the
    // second reply raises SIGTERM, 200 ms late.
    auto seen = std::make_shared<int>(0);
    return [seen](const sim::Command&, sim::Reply& reply) {
        if (++*seen == 2) {
            reply.signal = SIGTERM;
            reply.delayMs = 200;
        }
    };
}

using S = sim::StatusAnswer;

INSTANTIATE_TEST_SUITE_P(
    StatusHandler, Check,
    ::testing::Values(
        CheckCase{"ready at once", Tavik, {S::Ready()}, nullptr, false, true, 1},
        CheckCase{"busy 4D000101, then ready", Tavik, {S::Busy(0x4D000101), S::Ready()}, nullptr, false, true, 2},
        CheckCase{"busy 4D000A01, then ready", Tavik, {S::Busy(0x4D000A01), S::Ready()}, nullptr, false, true, 2},
        CheckCase{"buffer 1, then ready", Tavik, {S::NoBuffer(), S::Ready()}, nullptr, false, true, 2},
        CheckCase{"error 45000001, then ready", Tavik, {S::Failed(), S::Ready()}, nullptr, false, true, 2},
        CheckCase{"a warning does not delay", Tavik, {S::Warned()}, nullptr, false, true, 1},
        CheckCase{"framed query on the Ulvana", Ulvana, {S::Busy(), S::Ready()}, nullptr, false, true, 2},
        CheckCase{"answer in pieces", Tavik, {S::Ready()}, InPieces(), false, true, 1},
        CheckCase{"short answer is a failed query", Tavik, {S::Ready()}, ShortThenClosed(), false, false, 1},
        CheckCase{"cancelled before the call", Tavik, {S::Ready()}, nullptr, true, false, 0},
        CheckCase{"cancelled while busy", Tavik, {S::Busy()}, CancelOnSecondQuery(), false, false, 2}));

// Each check sets its own bit in failed. Exit code 1 means only the first call failed, the
// GetStatus made before any handler was attached.
TEST(StatusHandler, DecodesTheLastWholeAnswer)
{
    sim::Printer printer(Tavik);
    S answer = S::Busy(0x4D000A01).Error(0x45000102).Warning(0x57000003).Buffer(9);
    // Marking byte 0 lets the test see that index -1 reads the first byte.
    answer.bytes[0] = 0xEE;
    printer.Statuses({answer});
    const sim::Result r = printer.Run([]() {
        CmdHandler cmd(Tavik);
        StatusHandler status;
        int failed = 0;
        failed |= status.GetStatus() ? 0 : 1; // no handler yet
        status.SetCmdHandler(&cmd);
        failed |= status.GetStatus() ? 0 : 2;
        failed |= status.MainStatus() == 0x4D000A01u ? 0 : 4;
        failed |= status.ErrorStatus() == 0x45000102u && status.HasError() ? 0 : 8;
        failed |= status.WarningStatus() == 0x57000003u && status.HasWarning() ? 0 : 16;
        failed |= status.RemainBuf() == 9 && status.IsBufEnough() ? 0 : 32;
        // operator[] appears to be 1-based and clamped to 0..39. So -1 gives byte 0, and both 40
        // and 99 give byte 39.
        failed |= status[-1] == 0xEE && &status[-1] == status.Data() ? 0 : 64;
        failed |= &status[40] == status.Data() + 39 && &status[99] == status.Data() + 39 ? 0 : 128;
        return failed;
    });
    EXPECT_TRUE(r.Exited(1)) << r.exitCode;
}

// A fresh handler holds 40 zero bytes. On that data HasError is true and IsBufEnough is false.
TEST(StatusHandler, StartsEmpty)
{
    StatusHandler status;
    EXPECT_EQ(status.GetLen(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(status.Data()[i], 0);
    }
    EXPECT_EQ(status.MainStatus(), 0u);
    EXPECT_TRUE(status.HasError());
    EXPECT_FALSE(status.IsBufEnough());
}

} // namespace
