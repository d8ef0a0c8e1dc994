// Pictures, erase mask files and bitmap checks for the rewritable-layer
// tests, and a runner that prepares and sends one rewritable side on the
// simulated printer.
#ifndef TARVO_TESTS_RIBBON_RW_FIXTURE_H
#define TARVO_TESTS_RIBBON_RW_FIXTURE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Image/ximage.h"
#include "Job/JobInfo.h"
#include "RibbonFixture.h"
#include "SimPrinter.h"

namespace rwtest {

// Pictures, mask files, the configuration root and log lines are those of
// the ribbon tests.
using ribbontest::ConfigRoot;
using ribbontest::Depth;
using ribbontest::LogLine;
using ribbontest::Picture;
using ribbontest::WriteBmp;

Picture White();
Picture Black();
// Black inside rows [top, top + height) and columns [left, left + width).
Picture Rect(uint top, uint left, uint height, uint width);
// Black where any of the pictures is black.
Picture Union(const std::vector<Picture>& pictures);

// A 24-bit page as the renderer hands it on, row 0 the first raster line.
xImage* MakePage(uint width, uint height, const Picture& picture);

// Which dots a bitmap should have set, x the column and y the row.
typedef std::function<bool(uint x, uint y)> Dots;
Dots NoDots();
Dots AllDots();
Dots DotsIn(uint top, uint left, uint height, uint width);
// Empty when the bitmap of width dots per row has exactly the dots set,
// else the first few dots that differ, and the counts.
std::string DiffDots(const std::vector<uint8_t>& bitmap, uint width, const Dots& expected);

// A side made and sent by a rewritable ribbon in a child process.
struct RWRun {
    sim::Result result;
    bool ok = false;
    std::string log;
    std::vector<uint8_t> image; // the print bitmap as received
    std::vector<uint8_t> erase; // the erase bitmap as received
    bool hasImage = false;
    bool hasErase = false;
    // The commands without status queries, one name (or panel code) each.
    std::vector<std::string> Names() const;
};

// Makes RbnRW on Morlen, RbnRW2 on Quessa, with the page (which may be
// null), prepares it as the card printer does and sends it; beforeSend
// runs in the child just before the sending. Without captureLog the logger
// is not started and the run's log stays empty.
RWRun RunRW(sim::Printer& printer, const JobInfo& job, xImage* page,
            const std::function<void()>& beforeSend = nullptr, bool captureLog = true);

} // namespace rwtest

#endif
