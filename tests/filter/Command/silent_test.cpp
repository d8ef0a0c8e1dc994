// A printer that never answers: the read after a command gives up after
// its 15-second time-out.
#include <gtest/gtest.h>

#include "Command/CmdHandler.h"
#include "LogCapture.h"
#include "SimPrinter.h"

namespace {

TEST(CmdHandler, SilentPrinterTimesOutAfter15Seconds)
{
    sim::LogCapture log;
    sim::Printer printer(Tavik);
    printer.Silent();
    const sim::Result r = printer.Run([&log]() {
        log.Start();
        bool ok;
        {
            CmdHandler h(Tavik);
            ok = h.wrFeedCard(true, SEND_CARD_NORMAL);
        }
        log.Stop();
        return ok ? 1 : 0;
    });
    EXPECT_TRUE(r.Exited(0)) << r.exitCode;
    EXPECT_GE(r.seconds, 14.5);
    EXPECT_LT(r.seconds, 25.0);
    EXPECT_EQ(r.Names(), std::vector<std::string>{"feed"});
    EXPECT_NE(log.Text().find("Select time out!"), std::string::npos) << log.Text();
}

} // namespace
