// Pages, mask files and a runner for the special-panel ribbons: a page as
// the renderer leaves it goes through the ribbon as a card printer drives it
// (CombiMask, then CreatePage, then one send operation) and the simulated
// printer records what the command handler sent.
#ifndef TARVO_TESTS_RIBBON_SPECIALFIXTURE_H
#define TARVO_TESTS_RIBBON_SPECIALFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Image/ximage.h"
#include "Job/JobInfo.h"
#include "RibbonFixture.h"
#include "Ribbon/RbnType.h"
#include "SimPrinter.h"

namespace specialtest {

// Jobs, ribbons and the configuration root are those of the ribbon tests.
using ribbontest::ConfigRoot;
using ribbontest::Job;
using ribbontest::JobSpec;
using ribbontest::LogLine;
using ribbontest::MakeJob;
using ribbontest::MakeRibbon;
using ribbontest::Mono;
using ribbontest::Split;
using ribbontest::SplitDuplex;

struct Bgr {
    uint8_t b, g, r;
};
typedef std::function<Bgr(uint row, uint col)> PageFn;

// Stored rows, as the ribbon receives the rendered page: pure black in rows
// 100-139, columns 20-119, and colour in rows 300-359, columns 40-399.
Bgr MarksPage(uint row, uint col);
Bgr BlankPage(uint row, uint col);
// Colour in the rows [first, last] only; blue is (row + column) % 200.
PageFn ColourRows(uint first, uint last);

enum class Send { One, First, Second };

struct SideRun {
    sim::Result result;
    bool ok = false; // the send operation's result
    std::string log; // empty unless the run captured it
    // Head commands and panels, without status queries, one line each.
    std::vector<std::string> Summary() const;
    // The first panel with that colour code, or null.
    const sim::Command* Panel(const std::string& code) const;
};

struct RunOptions {
    Send op = Send::One;
    bool combiMask = true; // false: the panels are never made
    uint width = 0;        // page size; 0: the job's standard input size
    uint height = 0;
    PageFn page = MarksPage;
    // false: the logger is not started, which spares a run whose log is not
    // read the logger's thread and a file sync per line.
    bool captureLog = true;
};

SideRun RunSide(sim::Printer& printer, const JobInfo& job, const RunOptions& options);
// The default run, without the log.
RunOptions Unlogged();

// The summary lines a whole side should send, from panel letters: "YMC"
// (colour area and the three colour panels), "K" (black area and panel),
// "I", "S", "W", "H", "F" (the special panel), "O" (overlay area and panel).
// Area commands are left out on the retransfer models.
std::vector<std::string> Expected(const JobInfo& job, int printType, const std::vector<std::string>& letters);

// A row of a panel-order table: the job, the send operation, the print type
// every panel carries and the panels in order, as letters of Expected.
struct OrderCase {
    const char* name;
    JobSpec job;
    Send op;
    int printType;
    std::vector<std::string> letters;
};
void PrintTo(const OrderCase& c, std::ostream* os);

// Runs the case's side on the test page, with each of maskFiles in the
// model's folder (a thin black strip that the page's marks do not meet),
// and checks what was sent.
void ExpectOrder(const OrderCase& c, const std::vector<const char*>& maskFiles = {});

// Whether the log holds a line with text that was written from the source
// file named (its base name, as the log line ends with it).
::testing::AssertionResult LoggedFrom(const std::string& log, const std::string& text, const std::string& file);

// Checks a panel of width x height, one byte per dot, against want(row, col)
// in stored rows.
::testing::AssertionResult PanelIs(const sim::Command* panel, uint width, uint height,
                                   const std::function<uint8_t(uint row, uint col)>& want);

} // namespace specialtest

#endif
