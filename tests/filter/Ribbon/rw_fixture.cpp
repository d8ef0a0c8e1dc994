/*
 * Builds the inputs and checks for the rewritable-ribbon tests. Pictures are functions from row
 * and column to a grey level, and MakePage renders one into a heap-allocated 24-bit page. Dots
 * predicates say which bits a received bitmap should hold, and DiffDots compares a bitmap of 1016
 * rows with one dot for dot. RunRW prepares and sends one side inside printer.Run and deletes the
 * caller's page afterwards. It then scans the recorded commands for the print and erase bitmaps.
 */
#include "rw_fixture.h"

#include <memory>

#include <gtest/gtest.h>

#include "Command/CmdHandler.h"
#include "LogCapture.h"
#include "Ribbon/RbnRW.h"
#include "Ribbon/RbnRW2.h"

namespace rwtest {

namespace {

// The test is written as v - from < count instead of v < from + count so that from + count cannot
// wrap around uint. The first test keeps the subtraction from wrapping: Inside(5, 3, 2) gives 5 >=
// 3 and 2 < 2, so false.
bool Inside(uint v, uint from, uint count)
{
    return v >= from && v - from < count;
}

// Rows are rowBytes apart and packed high bit first: dot x = 10 is bit 7 - 2 = 5 of byte 1 of its
// row.
bool BitSet(const std::vector<uint8_t>& bits, size_t rowBytes, uint x, uint y)
{
    return (bits[static_cast<size_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

} // namespace

Picture White()
{
    return [](uint, uint) -> uint8_t { return 255; };
}

Picture Black()
{
    return [](uint, uint) -> uint8_t { return 0; };
}

Picture Rect(uint top, uint left, uint height, uint width)
{
    // The rectangle's bounds are captured by value. Rect(100, 20, 40, 100) is black in rows 100 to
    // 139 and columns 20 to 119.
    return [=](uint row, uint col) -> uint8_t { return Inside(row, top, height) && Inside(col, left, width) ? 0 : 255; };
}

Picture Union(const std::vector<Picture>& pictures)
{
    return [pictures](uint row, uint col) -> uint8_t {
        for (const Picture& p : pictures) {
            // A level below 128 counts as black, and the first dark picture ends the search.
            if (p(row, col) < 128) {
                return 0;
            }
        }
        return 255;
    };
}

xImage* MakePage(uint width, uint height, const Picture& picture)
{
    // Each row is padded to a multiple of four bytes. Width 648 gives exactly 1944 bytes, while
    // width 650 gives (15600 + 31) / 32 * 4 = 1952 bytes for 1950 bytes of pixels.
    const uint pitch = ((width * 24 + 31) / 32) * 4;
    std::vector<byte> pixels(static_cast<size_t>(pitch) * height, 0);
    for (uint row = 0; row < height; ++row) {
        byte* line = pixels.data() + static_cast<size_t>(row) * pitch;
        for (uint col = 0; col < width; ++col) {
            // All three channels get the same level, so the page is grey.
            line[3 * col] = line[3 * col + 1] = line[3 * col + 2] = picture(row, col);
        }
    }
    return new xImage(pixels.data(), pitch, width, height, 24);
}

Dots NoDots()
{
    return [](uint, uint) { return false; };
}

Dots AllDots()
{
    return [](uint, uint) { return true; };
}

Dots DotsIn(uint top, uint left, uint height, uint width)
{
    // Argument order follows Rect: top and height bound the row y, and left and width bound the
    // column x.
    return [=](uint x, uint y) { return Inside(y, top, height) && Inside(x, left, width); };
}

std::string DiffDots(const std::vector<uint8_t>& bitmap, uint width, const Dots& expected)
{
    // The bitmap is always taken as 1016 rows, so 648 dots give 81 bytes a row and 656 dots give
    // 82.
    const size_t rowBytes = (width + 7) / 8;
    // The size is checked before any indexing, so BitSet never reads past the vector.
    if (bitmap.size() != rowBytes * 1016) {
        return "bitmap of " + std::to_string(bitmap.size()) + " bytes, " + std::to_string(rowBytes * 1016)
               + " expected";
    }
    std::string diff;
    size_t wrong = 0, set = 0, wanted = 0;
    for (uint y = 0; y < 1016; ++y) {
        for (uint x = 0; x < width; ++x) {
            const bool got = BitSet(bitmap, rowBytes, x, y);
            const bool want = expected(x, y);
            set += got;
            wanted += want;
            // Every differing dot is counted, but only the first five are listed. ++wrong runs
            // only when the dots differ, because && short-circuits.
            if (got != want && ++wrong <= 5) {
                diff += "(" + std::to_string(x) + "," + std::to_string(y) + ")=" + (got ? "1 " : "0 ");
            }
        }
        // Bits past the last dot of a row are padding and must be clear.
        for (uint x = width; x < rowBytes * 8; ++x) {
            if (BitSet(bitmap, rowBytes, x, y) && ++wrong <= 5) {
                diff += "padding(" + std::to_string(x) + "," + std::to_string(y) + ") ";
            }
        }
    }
    if (!wrong) {
        return std::string();
    }
    return diff + "... " + std::to_string(wrong) + " wrong, " + std::to_string(set) + " set, "
           + std::to_string(wanted) + " expected";
}

std::vector<std::string> RWRun::Names() const
{
    std::vector<std::string> names;
    // Status requests are dropped. Panels are listed by colour code and other commands by name.
    for (const sim::Command& cmd : result.commands) {
        if (cmd.IsStatusRequest()) {
            continue;
        }
        names.push_back(cmd.kind == sim::Kind::Panel || cmd.kind == sim::Kind::PanelFrame ? cmd.colorCode
                                                                                          : cmd.name);
    }
    return names;
}

RWRun RunRW(sim::Printer& printer, const JobInfo& job, xImage* page, const std::function<void()>& beforeSend,
            bool captureLog)
{
    RWRun run;
    sim::LogCapture log;
    // The lambda's return value is the run's exit code: 0 when SendOnePage succeeded, 1 otherwise.
    run.result = printer.Run([&]() {
        if (captureLog) {
            log.Start();
        }
        bool ok = false;
        {
            CmdHandler handler(job.Printer());
            std::unique_ptr<RbnType> ribbon(job.Printer() == Quessa ? new RbnRW2(job, page) : new RbnRW(job, page));
            ribbon->SetJobInfo(job);
            ribbon->SetCmdHandler(&handler);
            // The steps run in the order the header describes: job info, command handler, combi
            // mask, page creation, then beforeSend, then the send.
            ribbon->CombiMask(nullptr);
            ribbon->CreatePage();
            if (beforeSend) {
                beforeSend();
            }
            ok = ribbon->SendOnePage();
        }
        if (captureLog) {
            log.Stop();
        }
        return ok ? 0 : 1;
    });
    delete page; // the parent's copy; the child's went with its ribbon
    // Only a clean exit with code 0 counts as success.
    run.ok = run.result.Exited(0);
    run.log = log.Text();
    EXPECT_TRUE(!captureLog || log.Written()) << "nothing was logged";
    for (const sim::Command& cmd : run.result.commands) {
        // The print and erase bitmaps are found by text-command name on one model and by panel
        // code on the other. A later match overwrites an earlier one.
        if (cmd.name == "rwImage" || cmd.colorCode == "WrBitMap") {
            run.image = cmd.data;
            run.hasImage = true;
        } else if (cmd.name == "rwErase" || cmd.colorCode == "ErBitMap") {
            run.erase = cmd.data;
            run.hasErase = true;
        }
    }
    return run;
}

} // namespace rwtest
