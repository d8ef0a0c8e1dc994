// Test pages, job settings and the expected ink planes for the renderer and
// ribbon tests, and a runner that takes one page through the model's
// renderer and a ribbon into the simulated printer.
#ifndef TARVO_TESTS_RIBBON_RIBBONFIXTURE_H
#define TARVO_TESTS_RIBBON_RIBBONFIXTURE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Image/ximage.h"
#include "Job/JobInfo.h"
#include "Render/Render.h"
#include "Ribbon/RbnType.h"
#include "SimPrinter.h"

namespace ribbontest {

// The options of a job, as PPD choice codes.
struct JobSpec {
    printer_t model = Tavik;
    rbn_type ribbon = RBN_YMCK;
    bool duplex = false;
    bool split = false;
    bool mono = false;
    bool cms = false;
    bool bidi = false;
    halftone tone = HALFTONE_BLACK_WIHTE;
    rotate_t rotation = ROTATE_NONE;
    int resColor = 1; // ResolutionColor code: 300 dpi times it
    int resMono = 1;  // ResolutionMono code
    int page = 1;
    std::vector<std::pair<std::string, std::string>> extra; // further keyword, code
};

// Settings read from a PPD written with those codes; no scheduler is asked.
JobInfo MakeJob(const JobSpec& spec);

// Job options for the case tables: a model and ribbon type, then mono
// print, the split-ribbon option, or a split-ribbon duplex job at its front
// (page 1) or its back (page 2).
JobSpec Job(printer_t model, rbn_type ribbon);
JobSpec Mono(JobSpec spec);
JobSpec Split(JobSpec spec);
JobSpec SplitDuplex(JobSpec spec, int page);

// The configuration folder of a model under the root that
// RASTERTOTARVO_CONFIG_ROOT names, created.
std::string ModelFolder(const std::string& root, printer_t model);

// Grey value of a picture at (row, col), row 0 the top.
typedef std::function<uint8_t(uint row, uint col)> Picture;

// BMP file layouts of a mask.
enum class Depth {
    OneBlackFirst, // 1 bit, palette entry 0 black
    OneWhiteFirst, // 1 bit, palette entry 0 white
    Eight,         // 8 bits, grey palette
    Twentyfour,
};
bool WriteBmp(const std::string& path, uint width, uint height, Depth depth, const Picture& picture);

// Points the filter's configuration root at a private folder for the
// object's life; Folder is the model's folder in it.
class ConfigRoot {
public:
    ConfigRoot();
    ~ConfigRoot();
    ConfigRoot(const ConfigRoot&) = delete;
    ConfigRoot& operator=(const ConfigRoot&) = delete;
    std::string Folder(printer_t model) const;
    const std::string& Path() const { return m_dir.Path(); }
    // Writes a 1-bit mask file (palette black, white) into the model's
    // folder; isBlack takes picture rows (row 0 at the top of the picture).
    bool WriteMask(printer_t model, const std::string& name, uint width, uint height,
                   const std::function<bool(uint row, uint col)>& isBlack) const;

private:
    sim::TempDir m_dir;
};

// The first log line that holds text, or empty.
std::string LogLine(const std::string& log, const std::string& text);

// Test pages, described in raster terms (row 0 is the first raster line).
enum class PageKind {
    Blank,
    // A pure-black block in rows 100-139, columns 20-119, and a colour block
    // in rows 300-359, columns 40-399, whose red grows by one each row.
    Marks,
    BlackOnly,  // the black block of Marks alone
    OddBlack,   // the black block without its first row: rows 101-139
    TwoBlacks,  // the black block, and the same block 100 rows above the end
    FullColour, // colour on every row: red = row % 200, green 128, blue = column % 256
    Magenta,    // pure magenta in rows 300-359, columns 40-399: magenta ink alone
    Gradient,   // grey = column % 256 in every row
};

struct Rgb {
    uint8_t r, g, b;
};
Rgb RasterPixel(PageKind kind, uint width, uint height, uint row, uint col);

// A 24-bit page as the raster delivers it: red, green, blue.
xImage* MakeRasterPage(PageKind kind, uint width, uint height);

bool IsTavikFamily(printer_t model);

enum class Flow {
    Full,       // black extracted, the rest into the colour planes
    ColourOnly, // no black extraction
    Mono,       // threshold at 128; black where grey <= 128
};

// Expected planes in storage order, one byte per dot (the test widths need
// no row padding), for a page at its standard size.
struct Planes {
    uint width = 0;
    uint height = 0;
    std::vector<uint8_t> y, m, c, k;
    std::vector<uint8_t> bgr; // the page after black extraction (Full flow)
    const std::vector<uint8_t>& Plane(char name) const;
};
// inBlackArea tells, in raster terms, where black may be extracted.
Planes ExpectedPlanes(PageKind kind, printer_t model, uint width, uint height, Flow flow, bool rotated = false,
                      const std::function<bool(uint row, uint col)>& inBlackArea = nullptr);

// Rows [first, first + count) of a plane of that width.
std::vector<uint8_t> Rows(const std::vector<uint8_t>& plane, uint width, uint first, uint count);

// A 1-bit BMP (palette black, white), black where isBlack says, in picture
// terms (row 0 is the picture's top row).
bool WriteMaskBmp(const std::string& path, uint width, uint height,
                  const std::function<bool(uint row, uint col)>& isBlack);

// The ribbon class of a ribbon type; null for a type without one.
RbnType* MakeRibbon(rbn_type type, const JobInfo& job, xImage* page);
// The renderer of the job's model family.
std::unique_ptr<Render> MakeRender(const JobInfo& job);

enum class Send { One, First, Second };

struct SideRun {
    sim::Result result;
    bool ok = false;        // the send operation's result
    bool sideValid = false; // SideVaild after preparation
    bool logWritten = false;
    std::string log;
    // The decoded commands without status queries.
    std::vector<const sim::Command*> Commands() const;
};

// Renders a page of the job's standard size with the model's renderer,
// prepares it with the ribbon as a card printer does and sends it. Without
// captureLog the logger is not started, which spares a run that reads no
// log the logger's thread and a file sync per line.
SideRun RunSide(sim::Printer& printer, const JobInfo& job, rbn_type type, PageKind kind, Send op,
                bool captureLog = true);

// The same with a ribbon made by make and sent by send.
typedef std::function<RbnType*(const JobInfo& job, xImage* page)> MakeFn;
typedef std::function<bool(RbnType& ribbon)> SendFn;
SideRun RunRibbon(sim::Printer& printer, const JobInfo& job, PageKind kind, const MakeFn& make,
                  const SendFn& send, bool captureLog = true);

// The first panel with that colour code, or null.
const sim::Command* FindPanel(const SideRun& run, const std::string& code);

// One line per command: area commands with their band and mode, panels with
// code, size, top, ribbon and print type.
std::vector<std::string> Summary(const std::vector<const sim::Command*>& commands);

} // namespace ribbontest

#endif
