// Page renderers: byte order, tone, upright turn, standard size, half turn
// and the Tavik family's flip, checked pixel by pixel; their log lines in a
// child process with its own log folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "Render/RenderBrival.h"
#include "Render/RenderMorlen.h"
#include "Render/RenderQuessa.h"
#include "Render/RenderTavik.h"
#include "RibbonFixture.h"

using namespace ribbontest;

namespace {

// One pixel as three ints in the image's byte order (blue, green, red), so expected values from
// the tone arithmetic compare directly with the bytes read back.
struct Bgr {
    int b, g, r;
    bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

// Lets gtest failure messages print a pixel as (b, g, r) instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Bgr& p)
{
    return os << "(" << p.b << ", " << p.g << ", " << p.r << ")";
}

// Reads the three bytes at column x of row y; this relies on 24-bit rows with three bytes per
// pixel, which ExpectPixels asserts before calling it.
Bgr At(const xImage& image, uint x, uint y)
{
    const byte* px = image.GetScanLine(static_cast<int>(y)) + 3 * x;
    return {px[0], px[1], px[2]};
}

// The raster pixel at (row, col) of the unrendered page, written in blue, green, red order: the
// bytes a renderer that swaps byte order must leave there.
Bgr Swapped(PageKind kind, uint width, uint height, uint row, uint col)
{
    Rgb px = RasterPixel(kind, width, height, row, col);
    return {px.b, px.g, px.r};
}

// Renders a raster page of that size with the job's renderer.
std::unique_ptr<xImage> Rendered(const JobInfo& job, PageKind kind, uint width, uint height)
{
    std::unique_ptr<xImage> page(MakeRasterPage(kind, width, height));
    // RenderPage works on the page in place and may change its size, as the landscape and odd-size
    // tests show, so the same image is returned.
    std::unique_ptr<Render> render(MakeRender(job));
    render->RenderPage(page.get());
    return page;
}

// Every pixel against the raster pixel that must land there.
template <typename Source>
void ExpectPixels(const xImage& image, uint width, uint height, Source source)
{
    // Size and depth are checked first so At never reads past a row.
    ASSERT_EQ(image.GetWidth(), width);
    ASSERT_EQ(image.GetHeight(), height);
    ASSERT_EQ(image.GetBpp(), 24u);
    // Stops after five mismatches so a wholly wrong page yields five messages, not hundreds of
    // thousands.
    int wrong = 0;
    for (uint y = 0; y < height && wrong < 5; ++y) {
        for (uint x = 0; x < width && wrong < 5; ++x) {
            Bgr want = source(x, y);
            Bgr got = At(image, x, y);
            if (!(got == want)) {
                ++wrong;
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got << ", not " << want;
            }
        }
    }
}

// A spec with defaults everywhere except the printer model.
JobSpec Model(printer_t model)
{
    JobSpec spec;
    spec.model = model;
    return spec;
}

TEST(Render, TavikSwapsAndFlipsAStandardPage)
{
    JobInfo job = MakeJob(Model(Tavik));
    std::unique_ptr<xImage> page = Rendered(job, PageKind::FullColour, 656, 1016);
    // Rows are reversed: output row 0 holds raster row 1015, row 1015 holds raster row 0.
    ExpectPixels(*page, 656, 1016,
                 [](uint x, uint y) { return Swapped(PageKind::FullColour, 656, 1016, 1015 - y, x); });
}

TEST(Render, OtherFamiliesKeepTheRowOrder)
{
    for (printer_t model : {Brival, Morlen, Quessa}) {
        SCOPED_TRACE(model);
        JobInfo job = MakeJob(Model(model));
        // Each family is given a page of its own standard size, so no centring or cropping applies
        // and only the byte swap shows.
        const uint width = static_cast<uint>(job.StdInputWidth());
        const uint height = static_cast<uint>(job.StdInputHeight());
        std::unique_ptr<xImage> page = Rendered(job, PageKind::FullColour, width, height);
        ExpectPixels(*page, width, height, [width, height](uint x, uint y) {
            return Swapped(PageKind::FullColour, width, height, y, x);
        });
    }
}

// A landscape page turns a quarter clockwise: its first raster line is lost
// and the new first column repeats its first pixel.
TEST(Render, LandscapePageIsTurnedUpright)
{
    JobInfo job = MakeJob(Model(Quessa));
    std::unique_ptr<xImage> page = Rendered(job, PageKind::FullColour, 1016, 656);
    // Output (x, y) comes from raster row 656 - x, column y: x = 1 takes the last row 655, x = 655
    // takes row 1, and row 0 is only seen as the repeated pixel in column 0.
    ExpectPixels(*page, 656, 1016, [](uint x, uint y) {
        return x == 0 ? Swapped(PageKind::FullColour, 1016, 656, 0, 0)
                      : Swapped(PageKind::FullColour, 1016, 656, 656 - x, y);
    });
}

// A small page lies in the centre of white margins, a large one is cut to
// its centre.
TEST(Render, OtherSizesAreCentredOnTheStandardSize)
{
    JobInfo job = MakeJob(Model(Quessa));
    const Bgr white = {255, 255, 255};
    std::unique_ptr<xImage> small = Rendered(job, PageKind::FullColour, 650, 1000);
    ExpectPixels(*small, 656, 1016, [white](uint x, uint y) {
        // Margins are half the size difference: (656 - 650) / 2 = 3 columns and (1016 - 1000) / 2
        // = 8 rows.
        if (x < 3 || x >= 653 || y < 8 || y >= 1008) {
            return white;
        }
        return Swapped(PageKind::FullColour, 650, 1000, y - 8, x - 3);
    });
    std::unique_ptr<xImage> large = Rendered(job, PageKind::FullColour, 659, 1021);
    // The crop offsets use integer halves: (659 - 656) / 2 = 1 column and (1021 - 1016) / 2 = 2
    // rows.
    ExpectPixels(*large, 656, 1016,
                 [](uint x, uint y) { return Swapped(PageKind::FullColour, 659, 1021, y + 2, x + 1); });
}

// Brightness 20 and saturation -50 on the front, in that order; contrast 0
// is left out.
TEST(Render, ToneChangesComeFirstInTheirOrder)
{
    JobSpec spec = Model(Quessa);
    spec.extra = {{"BrightnessF", "120"}, {"ContrastF", "100"}, {"SaturateF", "50"}};
    JobInfo job = MakeJob(spec);
    // The options are centred on 100, so 120 gives 20, 50 gives -50, and contrast 100 gives 0.
    ASSERT_EQ(job.BrightnessValue(), 20);
    ASSERT_EQ(job.SaturateValue(), -50);
    std::unique_ptr<xImage> page = Rendered(job, PageKind::FullColour, 656, 1016);
    ExpectPixels(*page, 656, 1016, [](uint x, uint y) {
        Bgr px = Swapped(PageKind::FullColour, 656, 1016, y, x);
        // Brightness adds 20 and clamps at 255; then saturation -50 moves each channel halfway
        // towards the lightness (hi + lo) / 2, truncating. For example, (40, 120, 200) has
        // lightness 120 and becomes (80, 120, 160). Grey pixels, where hi equals lo, are left as
        // they are.
        int c[3] = {std::min(px.b + 20, 255), std::min(px.g + 20, 255), std::min(px.r + 20, 255)};
        int hi = std::max({c[0], c[1], c[2]});
        int lo = std::min({c[0], c[1], c[2]});
        if (hi != lo) {
            double light = (hi + lo) / 255.0 / 2.0 * 255.0;
            for (int& v : c) {
                v = static_cast<int>(light + (v - light) * (1.0 - 0.5));
            }
        }
        return Bgr{c[0], c[1], c[2]};
    });
}

struct TurnCase {
    const char* name;
    bool duplex;
    rotate_t rotation;
    int page;
    bool turned;
};

// Makes gtest show a case by its name rather than by its bytes.
void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class HalfTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(HalfTurn, TurnsTheSidesTheJobAsksFor)
{
    const TurnCase& c = GetParam();
    JobSpec spec = Model(Quessa);
    spec.duplex = c.duplex;
    spec.rotation = c.rotation;
    spec.page = c.page;
    JobInfo job = MakeJob(spec);
    std::unique_ptr<xImage> page = Rendered(job, PageKind::FullColour, 656, 1016);
    const bool turned = c.turned;
    ExpectPixels(*page, 656, 1016, [turned](uint x, uint y) {
        // A half turn reverses both rows and columns: output (0, 0) holds raster (1015, 655).
        return turned ? Swapped(PageKind::FullColour, 656, 1016, 1015 - y, 655 - x)
                      : Swapped(PageKind::FullColour, 656, 1016, y, x);
    });
}

INSTANTIATE_TEST_SUITE_P(Render, HalfTurn,
                         ::testing::Values(TurnCase{"DuplexBackOptionTurnsTheBack", true, ROTATE_BACK, 2, true},
                                           TurnCase{"DuplexBackOptionKeepsTheFront", true, ROTATE_BACK, 3, false},
                                           TurnCase{"SimplexPagesAreFronts", false, ROTATE_BACK, 2, false},
                                           TurnCase{"FrontOption", false, ROTATE_FRONT, 4, true},
                                           TurnCase{"BothSides", true, ROTATE_BOTH, 2, true}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// The Tavik flip comes after the half turn: the turned page's rows reversed
// again, so only its columns stay mirrored.
TEST(Render, TavikFlipsAfterTheHalfTurn)
{
    JobSpec spec = Model(Tavik);
    spec.rotation = ROTATE_FRONT;
    JobInfo job = MakeJob(spec);
    std::unique_ptr<xImage> page = Rendered(job, PageKind::FullColour, 650, 1000);
    // The turn reverses rows and columns, and the flip reverses the rows again. Rows therefore
    // keep their order and only columns are mirrored, with the 3-column and 8-row centring margins
    // applied in unflipped coordinates.
    ExpectPixels(*page, 656, 1016, [](uint x, uint y) {
        const Bgr white = {255, 255, 255};
        // Centred (3 columns, 8 rows), turned, flipped.
        uint cx = 655 - x;
        if (cx < 3 || cx >= 653 || y < 8 || y >= 1008) {
            return white;
        }
        return Swapped(PageKind::FullColour, 650, 1000, y - 8, cx - 3);
    });
}

// ---------------------------------------------------------------------------
// Log lines, in a child process that logs into a private folder.

struct LogCase {
    const char* name;
    JobSpec job;
    uint width, height;
    // Passes a null image to the renderer instead of a page of width by height.
    bool nullPage;
    std::vector<std::string> inOrder; // lines that must appear, in this order
    // Lines that must not appear anywhere in the log.
    std::vector<std::string> absent;
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(RenderLog, LogsItsSteps)
{
    const LogCase& c = GetParam();
    JobInfo job = MakeJob(c.job);
    sim::LogCapture log;
    sim::Printer printer(c.job.model);
    // The renderer runs in a child process so its log goes to the capture's own folder. The inner
    // scope destroys page and renderer before Stop, so anything they log on destruction is
    // captured too.
    sim::Result r = printer.Run([&]() {
        log.Start();
        {
            std::unique_ptr<xImage> page(c.nullPage ? nullptr : MakeRasterPage(PageKind::Marks, c.width, c.height));
            std::unique_ptr<Render> render(MakeRender(job));
            render->RenderPage(page.get());
        }
        log.Stop();
        return 0;
    });
    ASSERT_TRUE(r.Exited(0));
    // Rendering must send nothing to the printer.
    EXPECT_TRUE(r.commands.empty());
    ASSERT_TRUE(log.Written()) << "nothing was logged";
    const std::string text = log.Text();
    // Each search starts after the previous match, so the lines must appear in the listed order
    // and a repeated line must occur twice.
    size_t from = 0;
    for (const std::string& line : c.inOrder) {
        size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
        from = at + line.size();
    }
    for (const std::string& line : c.absent) {
        EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

// Brightness 20 and saturation -50 on a Tavik front, with contrast left unset.
JobSpec Toned()
{
    JobSpec spec = Model(Tavik);
    spec.extra = {{"BrightnessF", "120"}, {"SaturateF", "50"}};
    return spec;
}

JobSpec RotatedBack()
{
    // Page 2 of a duplex Brival job with the back option, so the side 1 turn is logged.
    JobSpec spec = Model(Brival);
    spec.duplex = true;
    spec.rotation = ROTATE_BACK;
    spec.page = 2;
    return spec;
}

INSTANTIATE_TEST_SUITE_P(
    Render, RenderLog,
    ::testing::Values(
        LogCase{"TavikStandardPage", Model(Tavik), 656, 1016, false,
                {"std Width:656, std Height:1016.", "RenderTavik render page", "Printer is Tavik, need to filp vertical"},
                {"Not standard image", "Brightness", "need to rotate", "Rotate 180 degree"}},
        LogCase{"TonesInOrderWithoutContrast", Toned(), 656, 1016, false,
                {"Side: 0, page: 1, Brightness: 20", "Side: 0, page: 1, Saturate: -50"}, {"Contrast:"}},
        LogCase{"LandscapeAndOddSize", Model(Quessa), 1000, 650, false,
                {"RenderQuessa render page", "RenderMorlen render page", "Image width(1000) > height(650), need to rotate",
                 "Not standard image width:650, height:1000."},
                {}},
        LogCase{"BackTurned", RotatedBack(), 1324, 2112, false,
                {"RenderBrival render page", "Side: 1, page: 2, Rotate 180 degree"}, {}},
        LogCase{"NullPageOnBrival", Model(Brival), 0, 0, true, {"RenderBrival render page"},
                {"Not standard image", "ConvertRgbAndBgr"}},
        LogCase{"NullPageOnTavik", Model(Tavik), 0, 0, true, {"RenderTavik render page"},
                {"need to filp vertical"}}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.name; });

} // namespace
