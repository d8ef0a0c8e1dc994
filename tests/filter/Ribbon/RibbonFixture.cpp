/*
 * Builds the inputs and expectations for the ribbon tests and runs one page through them. MakeJob
 * turns a JobSpec into single-choice PPD options and loads a JobInfo from that PPD. MakeRasterPage
 * paints a test page from RasterPixel, and ExpectedPlanes derives from the same pixels the ink
 * planes a ribbon should produce. RunRibbon works inside the simulated printer: it renders the
 * page with the model's renderer, makes a ribbon, gives it the job and a command handler, calls
 * CombiMask and CreatePage, then the send callback, and packs the outcome into the exit code.
 * Summary and FindPanel read the recorded commands back.
 */
#include "RibbonFixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Command/CmdHandler.h"
#include "Job/ModelTable.h"
#include "LogCapture.h"
#include "PpdFixture.h"
#include "Ribbon/RbnK.h"
#include "Ribbon/RbnK2Plastic.h"
#include "Ribbon/RbnK3Paper.h"
#include "Ribbon/RbnYMCFK.h"
#include "Ribbon/RbnYMCK.h"
#include "Ribbon/RbnYMCKH.h"
#include "Ribbon/RbnYMCKHalf.h"
#include "Ribbon/RbnYMCKI.h"
#include "Ribbon/RbnYMCKK.h"
#include "Ribbon/RbnYMCKO.h"
#include "Ribbon/RbnYMCKOHalf.h"
#include "Ribbon/RbnYMCKS.h"
#include "Ribbon/RbnYMCKSI.h"
#include "Ribbon/RbnYMCS.h"
#include "Ribbon/RbnYMCSK.h"
#include "Ribbon/RbnYMCWK.h"

namespace ribbontest {

namespace {

// Runs during static initialisation, before any test, and overwrites CUPS_SERVER with a socket
// path that does not exist, so job setup asks no scheduler.
const bool kNoScheduler = [] {
    setenv("CUPS_SERVER", "/nonexistent/tarvo-test/cups.sock", 1);
    return true;
}();

// Creates every prefix that ends before a '/', then the whole path. For "/a/b" the calls are "/",
// "/a", "/a/b". Results are not checked, so folders that already exist are passed over.
void MakeDirs(const std::string& path)
{
    for (size_t pos = 1; pos != std::string::npos; pos = path.find('/', pos + 1)) {
        mkdir(path.substr(0, pos).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

// Half-open range: from is included, to is not. SpecialFixture's Between includes both ends.
bool Between(uint v, uint from, uint to)
{
    return v >= from && v < to;
}

// Little-endian, as BMP headers need: the low byte first.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

JobInfo MakeJob(const JobSpec& spec)
{
    (void)kNoScheduler;
    // Each field becomes a keyword and its choice code. The extra pairs are appended after the
    // fixed ones.
    std::vector<std::pair<std::string, std::string>> codes = {
        {"DualSidePrinting", spec.duplex ? "1" : "0"},
        {"Rbn", std::to_string(spec.ribbon)},
        {"SplitRibbon", spec.split ? "1" : "0"},
        {"MonoPrint", spec.mono ? "1" : "0"},
        {"CMS", spec.cms ? "1" : "0"},
        {"Bidi", spec.bidi ? "1" : "0"},
        {"Halftone", std::to_string(spec.tone)},
        {"Rotation", std::to_string(spec.rotation)},
        {"ResolutionColor", std::to_string(spec.resColor)},
        {"ResolutionMono", std::to_string(spec.resMono)},
    };
    codes.insert(codes.end(), spec.extra.begin(), spec.extra.end());

    ppdfixture::TempDir dir;
    std::vector<ppdfixture::Option> options;
    for (const auto& code : codes) {
        // Each keyword gets exactly one choice, named "Only", whose value is the code, so the PPD
        // leaves no other setting to pick.
        options.push_back({code.first, {{"Only", code.second}}, ""});
    }
    ppdfixture::Ppd ppd(ppdfixture::WritePpd(dir, spec.model, options));
    // The JobInfo is built while the PPD and its temporary folder still exist; both go away when
    // this function returns.
    JobInfo job(ppd.get(), "1");
    job.SetPage(spec.page);
    return job;
}

JobSpec Job(printer_t model, rbn_type ribbon)
{
    JobSpec spec;
    spec.model = model;
    spec.ribbon = ribbon;
    return spec;
}

JobSpec Mono(JobSpec spec)
{
    spec.mono = true;
    return spec;
}

JobSpec Split(JobSpec spec)
{
    spec.split = true;
    return spec;
}

JobSpec SplitDuplex(JobSpec spec, int page)
{
    spec.split = true;
    spec.duplex = true;
    spec.page = page;
    return spec;
}

std::string ModelFolder(const std::string& root, printer_t model)
{
    // The model table's folder name is appended to root. The last character is dropped before the
    // folders are created, while the returned path keeps it, so callers such as WriteMask append a
    // file name directly.
    std::string folder = root + "/" + ModelOf(model).folder;
    MakeDirs(folder.substr(0, folder.size() - 1));
    return folder;
}

bool WriteBmp(const std::string& path, uint width, uint height, Depth depth, const Picture& picture)
{
    // Both one-bit layouts give 1 bit per pixel. Only 1 and 8 bits carry a palette (2 and 256
    // entries); 24 bits carry none.
    const uint bpp = depth == Depth::Eight ? 8 : depth == Depth::Twentyfour ? 24 : 1;
    const uint colours = bpp == 1 ? 2 : bpp == 8 ? 256 : 0;
    // Rows are padded to whole 4-byte words. For example, width 64 at 1 bit gives 8 bytes, and
    // width 100 at 24 bits gives 300.
    const uint rowBytes = ((width * bpp + 31) / 32) * 4;
    const uint dataSize = rowBytes * height;
    // The pixel data follows the 14-byte file header, the 40-byte info header and the palette.
    // That is offset 62 for 1 bit, 1078 for 8 bits and 54 for 24 bits.
    const uint offset = 14 + 40 + 4 * colours;
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, offset + dataSize);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(bpp));
    Put32(out, 0);
    Put32(out, dataSize);
    // Horizontal and vertical resolution in pixels per metre; 2835 is about 72 dpi.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colours);
    Put32(out, 0);
    if (bpp == 1) {
        const bool blackFirst = depth == Depth::OneBlackFirst;
        // OneBlackFirst puts black at palette index 0 and white at 1; OneWhiteFirst swaps them.
        Put32(out, blackFirst ? 0x00000000 : 0x00FFFFFF);
        Put32(out, blackFirst ? 0x00FFFFFF : 0x00000000);
    } else if (bpp == 8) {
        for (uint i = 0; i < 256; ++i) {
            // Grey entry i has equal blue, green and red bytes.
            Put32(out, i * 0x010101u);
        }
    }
    // Bottom-up rows.
    for (uint r = 0; r < height; ++r) {
        // The file's first stored row is the picture's last row. With height 100, r = 0 reads
        // picture row 99.
        const uint row = height - 1 - r;
        std::vector<uint8_t> line(rowBytes, 0);
        for (uint col = 0; col < width; ++col) {
            const uint8_t grey = picture(row, col);
            if (bpp == 1) {
                // Greys below 128 count as black: 127 is black, 128 is white.
                const bool black = grey < 128;
                // A set bit selects palette index 1, so a black pixel sets its bit only when black
                // is entry 1 (OneWhiteFirst).
                const bool setBit = depth == Depth::OneBlackFirst ? !black : black;
                if (setBit) {
                    // The leftmost pixel of each byte is its most significant bit.
                    line[col / 8] |= static_cast<uint8_t>(0x80 >> (col % 8));
                }
            } else if (bpp == 8) {
                line[col] = grey;
            } else {
                line[3 * col] = line[3 * col + 1] = line[3 * col + 2] = grey;
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // False if the file could not be opened or the write failed.
    return static_cast<bool>(file);
}

ConfigRoot::ConfigRoot()
{
    // Overwrites any value already set, for as long as this object lives.
    setenv("RASTERTOTARVO_CONFIG_ROOT", m_dir.Path().c_str(), 1);
}

ConfigRoot::~ConfigRoot()
{
    // Removes the variable rather than restoring an earlier value.
    unsetenv("RASTERTOTARVO_CONFIG_ROOT");
}

std::string ConfigRoot::Folder(printer_t model) const
{
    return ModelFolder(m_dir.Path(), model);
}

bool ConfigRoot::WriteMask(printer_t model, const std::string& name, uint width, uint height,
                           const std::function<bool(uint row, uint col)>& isBlack) const
{
    // The name is appended to Folder's result with no separator added.
    return WriteMaskBmp(Folder(model) + name, width, height, isBlack);
}

// Widens the first match to its surrounding newlines. For the log "a\nxbc\nd" and the text "bc",
// the match is at 3, the previous newline is at 1 and the next at 5, giving "xbc". Returns empty
// when the text is absent.
std::string LogLine(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    if (at == std::string::npos) {
        return std::string();
    }
    const size_t begin = log.rfind('\n', at);
    const size_t end = log.find('\n', at);
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

Rgb RasterPixel(PageKind kind, uint width, uint height, uint row, uint col)
{
    const Rgb white = {255, 255, 255};
    const Rgb black = {0, 0, 0};
    (void)width;
    // Raster rows 100 to 139 and columns 20 to 119, by the half-open Between.
    bool inBlack = Between(row, 100, 140) && Between(col, 20, 120);
    switch (kind) {
    case PageKind::Marks:
        if (inBlack) {
            return black;
        }
        if (Between(row, 300, 360) && Between(col, 40, 400)) {
            // Red runs from 10 at row 300 to 69 at row 359, so each row of the block differs.
            return {static_cast<uint8_t>(10 + row - 300), 100, 200};
        }
        return white;
    case PageKind::BlackOnly:
        return inBlack ? black : white;
    case PageKind::OddBlack:
        // Leaves out row 100, so the block starts on an odd row.
        return inBlack && row != 100 ? black : white;
    case PageKind::TwoBlacks:
        // The second block covers rows height-140 to height-101.
        return inBlack || (Between(row, height - 140, height - 100) && Between(col, 20, 120)) ? black : white;
    case PageKind::FullColour:
        return {static_cast<uint8_t>(row % 200), 128, static_cast<uint8_t>(col % 256)};
    case PageKind::Magenta:
        return Between(row, 300, 360) && Between(col, 40, 400) ? Rgb{255, 0, 255} : white;
    case PageKind::Gradient: {
        uint8_t v = static_cast<uint8_t>(col % 256);
        return {v, v, v};
    }
    default:
        return white;
    }
}

xImage* MakeRasterPage(PageKind kind, uint width, uint height)
{
    // Rows are padded to 4 bytes. For example, width 1000 gives 3000 bytes, and width 1001 gives
    // 3004.
    uint pitch = ((width * 24 + 31) / 32) * 4;
    std::vector<byte> raster(static_cast<size_t>(pitch) * height, 0);
    for (uint row = 0; row < height; ++row) {
        byte* line = raster.data() + static_cast<size_t>(row) * pitch;
        for (uint col = 0; col < width; ++col) {
            Rgb px = RasterPixel(kind, width, height, row, col);
            // Bytes go red, green, blue, the raster order the renderer is given.
            line[3 * col] = px.r;
            line[3 * col + 1] = px.g;
            line[3 * col + 2] = px.b;
        }
    }
    // The page is allocated with new. RunRibbon deletes it itself only when no ribbon could be
    // made.
    return new xImage(raster.data(), pitch, width, height, 24);
}

bool IsTavikFamily(printer_t model)
{
    // Decided by the family string in the model table.
    return strcmp(ModelOf(model).family, "Tavik") == 0;
}

const std::vector<uint8_t>& Planes::Plane(char name) const
{
    switch (name) {
    case 'Y': return y;
    case 'M': return m;
    case 'C': return c;
    // Any letter other than Y, M or C, including 'K', gives the black plane.
    default: return k;
    }
}

// Fills every plane in storage order. Y, M, C and K start at 0 and bgr starts at 255 (white), so a
// pixel that takes no ink keeps those values.
Planes ExpectedPlanes(PageKind kind, printer_t model, uint width, uint height, Flow flow, bool rotated,
                      const std::function<bool(uint row, uint col)>& inBlackArea)
{
    Planes p;
    p.width = width;
    p.height = height;
    size_t size = static_cast<size_t>(width) * height;
    p.y.assign(size, 0);
    p.m.assign(size, 0);
    p.c.assign(size, 0);
    p.k.assign(size, 0);
    p.bgr.assign(size * 3, 255);
    bool flipped = IsTavikFamily(model);
    for (uint s = 0; s < height; ++s) {
        // Tavik-family models store rows from the bottom. With height 1000, stored row 0 reads
        // raster row 999.
        uint rendered = flipped ? height - 1 - s : s;
        for (uint x = 0; x < width; ++x) {
            // Rotation turns the page by 180 degrees, flipping both row and column. On a rotated
            // Tavik page, stored row 0 reads raster row 0, mirrored left to right.
            uint row = rotated ? height - 1 - rendered : rendered;
            uint col = rotated ? width - 1 - x : x;
            Rgb px = RasterPixel(kind, width, height, row, col);
            size_t at = static_cast<size_t>(s) * width + x;
            // Without a callback, black may be extracted anywhere.
            bool area = !inBlackArea || inBlackArea(row, col);
            if (flow == Flow::Mono) {
                // The weights add to 1024, so white gives (1024 * 255) >> 10 = 255. Black (grey <=
                // 128) inside the area sets K to 255; everything else stays 0, and the colour
                // planes and bgr keep their start values.
                int grey = (117 * px.b + 601 * px.g + 306 * px.r) >> 10;
                p.k[at] = grey <= 128 && area ? 255 : 0;
                continue;
            }
            // Only pure black within the area moves to K. Near-black greys stay in the colour
            // planes.
            if (flow == Flow::Full && px.r == 0 && px.g == 0 && px.b == 0 && area) {
                p.k[at] = 255;
                continue; // the pixel is white on the page now
            }
            // Each colour ink is the inverse of one channel: Y from blue, M from green, C from
            // red. The Marks colour at row 300 (r 10, g 100, b 200) gives Y 55, M 155, C 245.
            p.y[at] = static_cast<uint8_t>(255 - px.b);
            p.m[at] = static_cast<uint8_t>(255 - px.g);
            p.c[at] = static_cast<uint8_t>(255 - px.r);
            p.bgr[3 * at] = px.b;
            p.bgr[3 * at + 1] = px.g;
            p.bgr[3 * at + 2] = px.r;
        }
    }
    return p;
}

std::vector<uint8_t> Rows(const std::vector<uint8_t>& plane, uint width, uint first, uint count)
{
    size_t from = static_cast<size_t>(first) * width;
    size_t to = from + static_cast<size_t>(count) * width;
    // A range running past the plane gives an empty vector rather than a partial one.
    if (to > plane.size()) {
        return {};
    }
    return std::vector<uint8_t>(plane.begin() + static_cast<std::ptrdiff_t>(from),
                                plane.begin() + static_cast<std::ptrdiff_t>(to));
}

bool WriteMaskBmp(const std::string& path, uint width, uint height,
                  const std::function<bool(uint row, uint col)>& isBlack)
{
    // Black maps to grey 0, which is palette index 0 in OneBlackFirst. Rows are given top-down,
    // and WriteBmp stores them bottom-up.
    return WriteBmp(path, width, height, Depth::OneBlackFirst,
                    [&isBlack](uint row, uint col) -> uint8_t { return isBlack(row, col) ? 0 : 255; });
}

RbnType* MakeRibbon(rbn_type type, const JobInfo& job, xImage* page)
{
    // The caller owns the ribbon. A type without a class gives null, which RunRibbon answers with
    // code 100.
    switch (type) {
    case RBN_YMCK: return new RbnYMCK(job, page);
    case RBN_YMCKK: return new RbnYMCKK(job, page);
    case RBN_YMCK_HALF: return new RbnYMCKHalf(job, page);
    case RBN_K: return new RbnK(job, page);
    case RBN_K2PLASTIC: return new RbnK2Plastic(job, page);
    case RBN_K3PAPER: return new RbnK3Paper(job, page);
    case RBN_YMCKI: return new RbnYMCKI(job, page);
    case RBN_YMCKSI: return new RbnYMCKSI(job, page);
    case RBN_YMCWK: return new RbnYMCWK(job, page);
    case RBN_YMCKH: return new RbnYMCKH(job, page);
    case RBN_YMCFK: return new RbnYMCFK(job, page);
    case RBN_YMCS: return new RbnYMCS(job, page);
    case RBN_YMCKS: return new RbnYMCKS(job, page);
    case RBN_YMCSK: return new RbnYMCSK(job, page);
    case RBN_YMCKO: return new RbnYMCKO(job, page);
    case RBN_YMCKO_HALF: return new RbnYMCKOHalf(job, page);
    default: return nullptr;
    }
}

std::vector<const sim::Command*> SideRun::Commands() const
{
    std::vector<const sim::Command*> out;
    // The pointers point into result.commands, so they are valid only while this SideRun lives
    // unchanged.
    for (const sim::Command& cmd : result.commands) {
        if (!cmd.IsStatusRequest()) {
            out.push_back(&cmd);
        }
    }
    return out;
}

std::unique_ptr<Render> MakeRender(const JobInfo& job)
{
    // The factory comes from the model table entry of the job's printer.
    return ModelOf(job.Printer()).makeRender(job);
}

SideRun RunSide(sim::Printer& printer, const JobInfo& job, rbn_type type, PageKind kind, Send op, bool captureLog)
{
    return RunRibbon(
        printer, job, kind, [type](const JobInfo& j, xImage* page) { return MakeRibbon(type, j, page); },
        [op](RbnType& ribbon) {
            // Anything other than One or First sends the second split part.
            return op == Send::One     ? ribbon.SendOnePage()
                   : op == Send::First ? ribbon.SendSplitFirstPart()
                                       : ribbon.SendSplitSecondPart();
        },
        captureLog);
}

SideRun RunRibbon(sim::Printer& printer, const JobInfo& job, PageKind kind, const MakeFn& make,
                  const SendFn& send, bool captureLog)
{
    SideRun run;
    sim::LogCapture log;
    // The callback's return value is read back below as result.exitCode.
    run.result = printer.Run([&]() {
        if (captureLog) {
            log.Start();
        }
        int rc = 0;
        {
            CmdHandler handler(job.Printer());
            xImage* page = MakeRasterPage(kind, static_cast<uint>(job.StdInputWidth()),
                                          static_cast<uint>(job.StdInputHeight()));
            std::unique_ptr<Render> render(MakeRender(job));
            render->RenderPage(page);
            // The renderer is gone before the ribbon is made from the rendered page.
            render.reset();
            std::unique_ptr<RbnType> ribbon(make(job, page));
            if (!ribbon) {
                delete page;
                return 100;
            }
            ribbon->SetJobInfo(job);
            ribbon->SetCmdHandler(&handler);
            ribbon->CombiMask(nullptr);
            ribbon->CreatePage();
            bool ok = send(*ribbon);
            // Bit 0 is set when the send failed; bit 1 is set when SideVaild holds after the send.
            rc = (ok ? 0 : 1) | (ribbon->SideVaild() ? 2 : 0);
        }
        if (captureLog) {
            log.Stop();
        }
        return rc;
    });
    // A negative exit code clears both flags.
    run.ok = run.result.exitCode >= 0 && (run.result.exitCode & 1) == 0;
    run.sideValid = run.result.exitCode >= 0 && (run.result.exitCode & 2) != 0;
    run.logWritten = log.Written();
    run.log = log.Text();
    return run;
}

const sim::Command* FindPanel(const SideRun& run, const std::string& code)
{
    // Searches every recorded command in recording order, status requests included.
    for (const sim::Command& cmd : run.result.commands) {
        if ((cmd.kind == sim::Kind::Panel || cmd.kind == sim::Kind::PanelFrame) && cmd.colorCode == code) {
            return &cmd;
        }
    }
    return nullptr;
}

std::vector<std::string> Summary(const std::vector<const sim::Command*>& commands)
{
    std::vector<std::string> lines;
    // Lines longer than 199 characters are cut off by snprintf.
    char line[200];
    for (const sim::Command* cmd : commands) {
        // Area commands are recognised by name and panels by kind. Any other command is summarised
        // by its name alone.
        if (cmd->name == "setYMC" || cmd->name == "setK" || cmd->name == "setO") {
            snprintf(line, sizeof(line), "%s x=%u y=%u w=%u h=%u mode=%d", cmd->name.c_str(), cmd->x, cmd->y,
                     cmd->width, cmd->height, cmd->mode);
        } else if (cmd->kind == sim::Kind::Panel || cmd->kind == sim::Kind::PanelFrame) {
            snprintf(line, sizeof(line), "%s w=%u h=%u top=%u rbn=%d print=%d", cmd->colorCode.c_str(), cmd->width,
                     cmd->height, cmd->top, cmd->rbnType, cmd->printType);
        } else {
            snprintf(line, sizeof(line), "%s", cmd->name.c_str());
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace ribbontest
