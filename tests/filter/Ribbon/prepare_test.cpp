// Page preparation of the ribbons seen on the printer: the black-area mask,
// the dither matrix of the black dpi mode, the black plane's output size,
// colour management, bands outside their plane, and commands that fail.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "Job/ModelTable.h"
#include "RibbonFixture.h"
#include "Ribbon/RbnYMCK.h"

using namespace ribbontest;

namespace {

// Checked at compile time, so this file stops building if RbnType ever becomes copyable or
// assignable.
static_assert(!std::is_copy_constructible<RbnType>::value && !std::is_copy_assignable<RbnType>::value,
              "a ribbon owns its page");

// Base fixture; the parameterised suites below inherit it to get a fresh config root for each
// test.
class Prepare : public ::testing::Test {
protected:
    // The returned folder is joined directly with file names, e.g. Folder(Tavik) + "kValid.bmp".
    std::string Folder(printer_t model) { return m_root.Folder(model); }

    // Created before and destroyed after each test, together with the fixture.
    ConfigRoot m_root;
};

// The expected plane the panel's bytes must equal.
void ExpectPanel(const SideRun& run, const char* code, const std::vector<uint8_t>& want)
{
    // The ASSERTs return only from this helper; the caller goes on.
    const sim::Command* panel = FindPanel(run, code);
    ASSERT_NE(panel, nullptr) << code << "\n" << run.result.Listing();
    // Sizes are compared first, so the byte comparison below only runs on equal lengths.
    ASSERT_EQ(panel->data.size(), want.size()) << code;
    // Compared with == instead of EXPECT_EQ, so a mismatch does not print whole planes.
    EXPECT_TRUE(panel->data == want) << code << ": the bytes differ";
}

// ---------------------------------------------------------------------------
// The black-area mask: black inside it goes to the black panel, black outside
// it prints through the colour panels. The mask turns upright, scales to the
// page, flips on the retransfer models and turns with a rotated page.

enum class MaskShape {
    TopHalf,       // portrait picture, top half black
    LandscapeLeft, // landscape picture, left half black
    SquareTopHalf, // square picture, top half black: not turned
};

struct MaskCase {
    const char* name;
    printer_t model;
    rotate_t rotation;
    MaskShape shape;
    bool topBlock; // which of the page's two black blocks is extracted
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parameter interface is added to Prepare, so each case also gets the fixture's config root.
class BlackAreaMask : public Prepare, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(BlackAreaMask, ExtractsOnlyTheBlackInsideTheArea)
{
    const MaskCase& c = GetParam();
    JobSpec spec;
    spec.model = c.model;
    spec.rotation = c.rotation;
    JobInfo job = MakeJob(spec);
    // Smaller than the page, so that it is scaled too.
    const std::string path = Folder(c.model) + "kValid.bmp";
    if (c.shape == MaskShape::TopHalf) {
        // The mask is half the page in each dimension (656 x 1016), and black on its top 254 rows,
        // which is its top half.
        ASSERT_TRUE(WriteMaskBmp(path, 328, 508, [](uint row, uint) { return row < 254; }));
    } else if (c.shape == MaskShape::SquareTopHalf) {
        // A square mask: its top 200 of 400 rows are black.
        ASSERT_TRUE(WriteMaskBmp(path, 400, 400, [](uint row, uint) { return row < 200; }));
    } else {
        // A landscape mask, black on its left half. Turned upright it covers the page's lower
        // half, so these cases expect the bottom block.
        ASSERT_TRUE(WriteMaskBmp(path, 508, 328, [](uint, uint col) { return col < 254; }));
    }

    sim::Printer printer(c.model);
    SideRun run = RunSide(printer, job, RBN_YMCK, PageKind::TwoBlacks, Send::One, false);
    ASSERT_TRUE(run.ok) << run.result.Listing();

    const uint width = static_cast<uint>(job.StdInputWidth());
    const uint height = static_cast<uint>(job.StdInputHeight());
    const bool top = c.topBlock;
    // The predicate marks the page rows inside the black area; the rotation flag tells the helper
    // that the page is turned.
    Planes want = ExpectedPlanes(PageKind::TwoBlacks, c.model, width, height, Flow::Full,
                                 c.rotation != ROTATE_NONE,
                                 [height, top](uint row, uint) { return top ? row < height / 2 : row >= height / 2; });
    // The black panel must hold only the selected block; the other block's black must appear in
    // the yellow and cyan planes.
    ExpectPanel(run, "Black", want.k);
    ExpectPanel(run, "Yellow", want.y);
    ExpectPanel(run, "Cyan", want.c);
}

INSTANTIATE_TEST_SUITE_P(
    Ribbons, BlackAreaMask,
    ::testing::Values(MaskCase{"TavikTopHalf", Tavik, ROTATE_NONE, MaskShape::TopHalf, true},
                      MaskCase{"BrivalTopHalfFlipped", Brival, ROTATE_NONE, MaskShape::TopHalf, true},
                      MaskCase{"TavikRotatedPageTurnsTheMask", Tavik, ROTATE_FRONT, MaskShape::TopHalf, true},
                      MaskCase{"UlvanaRotatedPageTurnsTheMask", Ulvana, ROTATE_BOTH, MaskShape::TopHalf, true},
                      MaskCase{"TavikLandscapeMaskTurnedUpright", Tavik, ROTATE_NONE, MaskShape::LandscapeLeft,
                               false},
                      MaskCase{"BrivalLandscapeMaskTurnedUpright", Brival, ROTATE_NONE, MaskShape::LandscapeLeft,
                               false},
                      MaskCase{"TavikSquareMaskNotTurned", Tavik, ROTATE_NONE, MaskShape::SquareTopHalf, true}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

// A mono side keeps the dots outside the black area off every panel.
TEST_F(Prepare, MonoBlackOutsideTheAreaIsNotPrinted)
{
    JobSpec spec;
    spec.ribbon = RBN_K;
    JobInfo job = MakeJob(spec);
    // The mask matches the page size, so it is not scaled. Its top half covers the top black block
    // only.
    ASSERT_TRUE(WriteMaskBmp(Folder(Tavik) + "kValid.bmp", 656, 1016, [](uint row, uint) { return row < 508; }));
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, RBN_K, PageKind::TwoBlacks, Send::One, false);
    ASSERT_TRUE(run.ok);
    // Only the top block, raster rows 100-139: stored rows 876-915.
    ASSERT_EQ(Summary(run.Commands()), (std::vector<std::string>{"setK x=0 y=100 w=656 h=40 mode=1",
                                                                  "Black w=656 h=40 top=100 rbn=10 print=0"}));
    Planes want = ExpectedPlanes(PageKind::TwoBlacks, Tavik, 656, 1016, Flow::Mono, false,
                                 [](uint row, uint) { return row < 508; });
    // Only the 40 rows of the band are compared with the expected mono plane.
    ExpectPanel(run, "Black", Rows(want.k, 656, 876, 40));
}

// The back of a duplex card reads the back's mask.
TEST_F(Prepare, BackSideReadsTheBackMask)
{
    JobSpec spec;
    spec.duplex = true;
    spec.page = 2;
    JobInfo job = MakeJob(spec);
    // The front mask is all white. If the back read it, the black panel would not match the
    // expected top-half plane.
    ASSERT_TRUE(WriteMaskBmp(Folder(Tavik) + "kValid.bmp", 656, 1016, [](uint, uint) { return false; }));
    ASSERT_TRUE(WriteMaskBmp(Folder(Tavik) + "kValidR.bmp", 656, 1016, [](uint row, uint) { return row < 508; }));
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, RBN_YMCK, PageKind::TwoBlacks, Send::One, false);
    ASSERT_TRUE(run.ok);
    Planes want = ExpectedPlanes(PageKind::TwoBlacks, Tavik, 656, 1016, Flow::Full, false,
                                 [](uint row, uint) { return row < 508; });
    ExpectPanel(run, "Black", want.k);
}

// ---------------------------------------------------------------------------
// The ordered dither's matrix follows the black dpi mode.

struct DitherCase {
    const char* name;
    printer_t model;
    // Passed to the job as its black resolution setting.
    int resMono;
    // The matrix index given to OrderDitherByte, from 0 to 3.
    int matrix;
    int mode; // in the black area command; -1 where none is sent
};

void PrintTo(const DitherCase& c, std::ostream* os)
{
    *os << c.name;
}

class MonoDither : public Prepare, public ::testing::WithParamInterface<DitherCase> {};

// The black plane a mono page gives with that matrix.
std::vector<uint8_t> DitheredBlack(const JobInfo& job, int matrix)
{
    // Both objects are deleted when the function returns.
    std::unique_ptr<xImage> page(MakeRasterPage(PageKind::Gradient, static_cast<uint>(job.StdInputWidth()),
                                                static_cast<uint>(job.StdInputHeight())));
    std::unique_ptr<Render> render(MakeRender(job));
    render->RenderPage(page.get());
    page->Resample(job.OutputMonoWidth(), job.OutputMonoHeight(), IM_LANCZOS);
    page->OrderDitherByte(matrix);
    std::vector<uint8_t> black;
    for (uint row = 0; row < page->GetHeight(); ++row) {
        const byte* line = page->GetScanLine(static_cast<int>(row));
        for (uint col = 0; col < page->GetWidth(); ++col) {
            black.push_back(line[col] == 0 ? 255 : 0);
        }
    }
    return black;
}

TEST_P(MonoDither, UsesTheMatrixOfTheBlackDpiMode)
{
    const DitherCase& c = GetParam();
    JobSpec spec;
    spec.model = c.model;
    spec.mono = true;
    spec.tone = HALFTONE_ORDER_DITHER;
    spec.resMono = c.resMono;
    JobInfo job = MakeJob(spec);
    sim::Printer printer(c.model);
    SideRun run = RunSide(printer, job, RBN_YMCK, PageKind::Gradient, Send::One, false);
    ASSERT_TRUE(run.ok);

    std::vector<uint8_t> want = DitheredBlack(job, c.matrix);
    // Every other matrix must give a different plane; otherwise a match could not show which
    // matrix the filter used.
    for (int other = 0; other < 4; ++other) {
        if (other != c.matrix) {
            ASSERT_NE(DitheredBlack(job, other), want) << "matrix " << other << " gives the same plane";
        }
    }
    const sim::Command* black = FindPanel(run, "Black");
    ASSERT_NE(black, nullptr) << run.result.Listing();
    EXPECT_EQ(black->height, job.OutputMonoHeight());
    EXPECT_TRUE(black->data == want);
    std::vector<const sim::Command*> commands = run.Commands();
    // Where a mode is given, the run must be setK followed by the panel, with that mode. The
    // Brival case sends the panel alone.
    if (c.mode >= 0) {
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0]->name, "setK");
        EXPECT_EQ(commands[0]->mode, c.mode);
    } else {
        EXPECT_EQ(commands.size(), 1u);
    }
}

// The resMono and model pairs map to matrices 0-3. The Brival 600 x 600 case sends no black area
// command.
INSTANTIATE_TEST_SUITE_P(Ribbons, MonoDither,
                         ::testing::Values(DitherCase{"Dpi300x300Mask300", Tavik, 1, 0, DPI_300_300},
                                           DitherCase{"Dpi300x600Mask600", Tavik, 2, 1, DPI_300_600},
                                           DitherCase{"Dpi300x1200Mask1200", Zandor, 4, 2, DPI_300_1200},
                                           DitherCase{"Dpi600x600Mask600x600", Brival, 1, 3, -1}),
                         [](const ::testing::TestParamInfo<DitherCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The black plane is brought to the black output size: box-scaled when it
// is not larger, smoothed and cut at 55 when it is.

TEST_F(Prepare, SmallerBlackPlaneIsBoxScaledToTheBlackResolution)
{
    JobSpec spec;
    spec.resMono = 2; // 300 x 600: 656 x 2032
    JobInfo job = MakeJob(spec);
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, RBN_YMCK, PageKind::Marks, Send::One, false);
    ASSERT_TRUE(run.ok);
    std::vector<std::string> summary = Summary(run.Commands());
    // setYMC, the three colour panels, setK and Black; the colour panels at indexes 1-3 are not
    // checked here.
    ASSERT_EQ(summary.size(), 6u) << run.result.Listing();
    EXPECT_EQ(summary[0], "setYMC x=0 y=0 w=656 h=1016 mode=1");
    EXPECT_EQ(summary[4], "setK x=0 y=0 w=656 h=2032 mode=2");
    EXPECT_EQ(summary[5], "Black w=656 h=2032 top=0 rbn=0 print=0");

    // Every row twice, no value but 0 and 255.
    Planes plane = ExpectedPlanes(PageKind::Marks, Tavik, 656, 1016, Flow::Full);
    std::vector<uint8_t> want;
    // Row r of the plane becomes rows 2r and 2r+1. Doubling a plane of 0 and 255 adds no new
    // values, which is what box-scaling by two must give.
    for (uint row = 0; row < 1016; ++row) {
        std::vector<uint8_t> line = Rows(plane.k, 656, row, 1);
        want.insert(want.end(), line.begin(), line.end());
        want.insert(want.end(), line.begin(), line.end());
    }
    ExpectPanel(run, "Black", want);
}

TEST_F(Prepare, LargerBlackPlaneIsCutBackToBlackAndWhite)
{
    // A 300 x 600 raster with 600-dpi colour: the page and the black plane
    // are 2032 rows, the black output 1016.
    cups_page_header2_t header = {};
    header.HWResolution[0] = 300;
    header.HWResolution[1] = 600;
    header.cupsWidth = 656;
    header.cupsHeight = 2032;
    JobSpec spec;
    spec.resColor = 2;
    JobInfo job = MakeJob(spec);
    job.SetHeader(&header);
    // The job must now take its input height from the header.
    ASSERT_EQ(job.StdInputHeight(), 2032);

    // Black rows 101-139 are stored rows 1892-1930: the last one shares its
    // row of the half-height plane with a blank row.
    sim::Printer printer(Tavik);
    SideRun run = RunSide(printer, job, RBN_YMCK, PageKind::OddBlack, Send::One, false);
    ASSERT_TRUE(run.ok);
    const sim::Command* black = FindPanel(run, "Black");
    ASSERT_NE(black, nullptr) << run.result.Listing();
    // Half of 2032 rows, at 656 bytes each: 656 x 1016 = 666,496 bytes.
    ASSERT_EQ(black->height, 1016u);
    ASSERT_EQ(black->data.size(), 656u * 1016u);
    size_t inked = 0;
    for (uint8_t v : black->data) {
        // Every byte must be 0 or 255, which shows the smoothed plane was cut to black and white.
        ASSERT_TRUE(v == 0 || v == 255) << int(v);
        inked += v == 255;
    }
    // Stored rows 1892-1930 halve to rows 946-965, so row 955 is inked. Row 500 lies far from the
    // marks and must be blank.
    EXPECT_EQ(black->data[955 * 656 + 70], 255);
    EXPECT_EQ(black->data[500 * 656 + 70], 0);
    // The 39 black rows halve to about 20; 20 rows of 100 dots give about 2000 inked bytes, within
    // 300.
    EXPECT_NEAR(static_cast<double>(inked), 20.0 * 100.0, 300.0);
}

// ---------------------------------------------------------------------------
// Colour management through the model folder's profiles.

bool SaveProfiles(const std::string& folder, bool input, bool output)
{
    // Writes sRGB.icc only when input is set and cms.icc only when output is set. It returns false
    // if a profile could not be made or a requested save fails.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // The D65 white point; the green primary (0.21, 0.71) lies outside sRGB's, so converting into
    // this profile changes colours.
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // One gamma 2.2 curve serves all three channels.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE wide = cmsCreateRGBProfile(&white, &primaries, curves);
    bool ok = srgb && wide && (!input || cmsSaveProfileToFile(srgb, (folder + "sRGB.icc").c_str()))
              && (!output || cmsSaveProfileToFile(wide, (folder + "cms.icc").c_str()));
    cmsFreeToneCurve(gamma);
    cmsCloseProfile(srgb);
    cmsCloseProfile(wide);
    return ok;
}

// The page converted from sRGB to the wide profile, as blue, green, red.
std::vector<uint8_t> Converted(const std::vector<uint8_t>& bgr, uint width, uint height)
{
    // Builds the same wide profile as SaveProfiles, so the expected colours match what the filter
    // gets from cms.icc.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE wide = cmsCreateRGBProfile(&white, &primaries, curves);
    // Both sides use 8-bit blue-green-red pixels, the byte order of the expected planes.
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_BGR_8, wide, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    std::vector<uint8_t> out(bgr.size());
    for (uint row = 0; row < height; ++row) {
        size_t at = static_cast<size_t>(row) * width * 3;
        // Converts one row of width pixels (3 bytes each) at a time.
        cmsDoTransform(transform, bgr.data() + at, out.data() + at, width);
    }
    cmsDeleteTransform(transform);
    cmsFreeToneCurve(gamma);
    cmsCloseProfile(srgb);
    cmsCloseProfile(wide);
    return out;
}

struct CmsCase {
    const char* name;
    // Turns colour management on in the job.
    bool cms;
    // Whether sRGB.icc is written.
    bool input;
    // Whether cms.icc is written.
    bool output;
    // Whether the page is expected to be converted.
    bool converted;
};

void PrintTo(const CmsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColourManagement : public Prepare, public ::testing::WithParamInterface<CmsCase> {};

TEST_P(ColourManagement, ConvertsThePageWhenBothProfilesServe)
{
    const CmsCase& c = GetParam();
    // The profiles go into the model folder before the job is made.
    ASSERT_TRUE(SaveProfiles(Folder(Tavik), c.input, c.output));
    JobSpec spec;
    spec.cms = c.cms;
    JobInfo job = MakeJob(spec);
    sim::Printer printer(Tavik);
    // Unlike the other runs, this call leaves out the trailing false; the test reads run.log and
    // run.logWritten below.
    SideRun run = RunSide(printer, job, RBN_YMCK, PageKind::Marks, Send::One);
    ASSERT_TRUE(run.ok);

    Planes plain = ExpectedPlanes(PageKind::Marks, Tavik, 656, 1016, Flow::Full);
    std::vector<uint8_t> bgr = c.converted ? Converted(plain.bgr, 656, 1016) : plain.bgr;
    std::vector<uint8_t> y, m, cyan;
    // Yellow is 255 less blue, magenta 255 less green, and cyan 255 less red; e.g. bgr (10, 20,
    // 30) gives 245, 235, 225.
    for (size_t i = 0; i < bgr.size(); i += 3) {
        y.push_back(static_cast<uint8_t>(255 - bgr[i]));
        m.push_back(static_cast<uint8_t>(255 - bgr[i + 1]));
        cyan.push_back(static_cast<uint8_t>(255 - bgr[i + 2]));
    }
    if (c.converted) {
        // If the profiles changed nothing, the On case could not be told from the Off case.
        ASSERT_NE(y, plain.y) << "the profiles convert nothing";
    }
    ExpectPanel(run, "Yellow", y);
    ExpectPanel(run, "Magenta", m);
    ExpectPanel(run, "Cyan", cyan);
    // Black is taken before the conversion.
    ExpectPanel(run, "Black", plain.k);

    ASSERT_TRUE(run.logWritten);
    const std::string line = "Use cms pathIn:" + Folder(Tavik) + "sRGB.icc, pathOut:" + Folder(Tavik) + "cms.icc";
    // The line must appear exactly when cms is on, even in the cases where a profile file is
    // missing.
    EXPECT_EQ(run.log.find(line) != std::string::npos, c.cms) << run.log;
    if (c.cms && !c.output) {
        // A missing output profile must also leave a message from lcms in the log.
        EXPECT_NE(run.log.find("lcms: "), std::string::npos) << run.log;
    }
}

INSTANTIATE_TEST_SUITE_P(Ribbons, ColourManagement,
                         ::testing::Values(CmsCase{"On", true, true, true, true},
                                           CmsCase{"OffOpensNoProfile", false, true, true, false},
                                           CmsCase{"MissingOutputProfileLeavesThePage", true, true, false, false},
                                           CmsCase{"MissingInputProfileLeavesThePage", true, false, true, false}),
                         [](const ::testing::TestParamInfo<CmsCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Band senders: the rows of a band by the model's rule, and a band that
// does not lie inside its plane fails before anything is written.

class BandProbe : public RbnYMCK {
public:
    using RbnYMCK::RbnYMCK;
    // Gives the tests direct calls to PrintYMC and PrintK with any band, without running a whole
    // side.
    bool Colour(const XRECT& band) { return RbnType::PrintYMC(band); }
    bool Black(const XRECT& band) { return RbnType::PrintK(band); }
};

struct BandCase {
    const char* name;
    printer_t model;
    // Going by the checks below, band.top holds the band's y and band.bottom holds its height, not
    // its last row.
    XRECT band; // x, y, width, height
    bool ok;
    int firstRow; // of the data sent; -1 when nothing is sent
};

void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandSender : public Prepare, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandSender, SendsTheBandsRowsOrNothing)
{
    const BandCase& c = GetParam();
    JobSpec spec;
    spec.model = c.model;
    JobInfo job = MakeJob(spec);
    const XRECT band = c.band;
    sim::Printer printer(c.model);
    // The factory makes a BandProbe over the page, so the cast in the second lambda is valid.
    SideRun run = RunRibbon(
        printer, job, PageKind::FullColour,
        [](const JobInfo& j, xImage* page) -> RbnType* { return new BandProbe(j, page); },
        [band](RbnType& ribbon) { return static_cast<BandProbe&>(ribbon).Colour(band); }, false);
    EXPECT_EQ(run.ok, c.ok);
    std::vector<const sim::Command*> commands = run.Commands();
    // A refused band must send nothing at all, not even the area command.
    if (c.firstRow < 0) {
        EXPECT_TRUE(commands.empty()) << run.result.Listing();
        return;
    }
    const bool retransfer = ModelOf(c.model).retransfer;
    // Retransfer models send the three colour panels alone; the others send setYMC first.
    ASSERT_EQ(commands.size(), retransfer ? 3u : 4u) << run.result.Listing();
    if (!retransfer) {
        EXPECT_EQ(commands[0]->name, "setYMC");
        EXPECT_EQ(commands[0]->y, band.top);
        EXPECT_EQ(commands[0]->height, band.bottom);
    }
    const uint width = static_cast<uint>(job.StdInputWidth());
    Planes planes = ExpectedPlanes(PageKind::FullColour, c.model, width, static_cast<uint>(job.StdInputHeight()),
                                   Flow::Full);
    const sim::Command* cyan = FindPanel(run, "Cyan");
    ASSERT_NE(cyan, nullptr);
    EXPECT_EQ(cyan->top, band.top);
    EXPECT_EQ(cyan->height, band.bottom);
    // The cyan bytes must be band.bottom rows of the expected cyan plane, starting at firstRow.
    EXPECT_TRUE(cyan->data == Rows(planes.c, width, static_cast<uint>(c.firstRow), static_cast<uint>(band.bottom)));
}

// Tavik counts from the end: 1016 - 10 - 20 = 986. 996 + 20 = 1016 just fits, so it starts at row
// 0. 1000 + 20 and 2100 + 20 pass the end of the plane, and a negative top or zero rows are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Ribbons, BandSender,
    ::testing::Values(BandCase{"TavikCountsFromTheEnd", Tavik, {0, 10, 656, 20}, true, 986},
                      BandCase{"BrivalCountsFromTheTop", Brival, {0, 10, 1324, 20}, true, 10},
                      BandCase{"UlvanaCountsFromTheTop", Ulvana, {0, 10, 1324, 20}, true, 10},
                      BandCase{"LastRowsOfThePlane", Tavik, {0, 996, 656, 20}, true, 0},
                      BandCase{"PastTheEnd", Tavik, {0, 1000, 656, 20}, false, -1},
                      BandCase{"PastTheEndOnBrival", Brival, {0, 2100, 1324, 20}, false, -1},
                      BandCase{"NegativeTop", Tavik, {0, -1, 656, 20}, false, -1},
                      BandCase{"NoRows", Tavik, {0, 10, 656, 0}, false, -1}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return info.param.name; });

TEST_F(Prepare, BlackBandOutsideThePlaneWritesNothing)
{
    JobInfo job = MakeJob(JobSpec());
    sim::Printer printer(Tavik);
    SideRun run = RunRibbon(
        printer, job, PageKind::Marks,
        [](const JobInfo& j, xImage* page) -> RbnType* { return new BandProbe(j, page); },
        [](RbnType& ribbon) { return static_cast<BandProbe&>(ribbon).Black({0, 1010, 656, 7}); }, false);
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.Commands().empty()) << run.result.Listing();
}

// ---------------------------------------------------------------------------
// The first command that fails ends the side: no later panel is sent.

struct FailCase {
    const char* name;
    std::string closeAfter; // the printer goes away after answering this command
    // What the printer got, in order: panels by colour code, other commands by name.
    std::vector<std::string> received;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailingLink : public Prepare, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingLink, StopsAtTheFirstFailure)
{
    const FailCase& c = GetParam();
    JobSpec spec;
    // Bidirectional, so the printer answers each command and a closed link shows as a failure.
    spec.bidi = true;
    JobInfo job = MakeJob(spec);
    const std::string closeAfter = c.closeAfter;
    sim::Printer printer(Tavik);
    printer.AnswerCommands(8).OnCommand([closeAfter](const sim::Command& cmd, sim::Reply& reply) {
        // Same naming as for received below, so closeAfter can name either a panel or a command.
        const std::string name = cmd.kind == sim::Kind::Panel ? cmd.colorCode : cmd.name;
        if (name == closeAfter) {
            reply.closeOutput = true;
            reply.delayMs = 50; // the answer comes after the printer has stopped reading
        }
    });
    SideRun run = RunSide(printer, job, RBN_YMCK, PageKind::Marks, Send::One, false);
    // The side must end on the failure, not by waiting out a timeout.
    ASSERT_FALSE(run.result.timedOut);
    EXPECT_FALSE(run.ok);
    std::vector<std::string> received;
    for (const sim::Command* cmd : run.Commands()) {
        received.push_back(cmd->kind == sim::Kind::Panel ? cmd->colorCode : cmd->name);
    }
    EXPECT_EQ(received, c.received);
}

// Closing after setYMC leaves only setYMC. Closing after Cyan sends every colour panel, but
// neither setK nor Black ever arrives.
INSTANTIATE_TEST_SUITE_P(
    Ribbons, FailingLink,
    ::testing::Values(FailCase{"ColourPanelKeepsTheRestAndTheBlackBack", "setYMC", {"setYMC"}},
                      FailCase{"LaterColourPanel", "Yellow", {"setYMC", "Yellow"}},
                      FailCase{"BlackAreaCommandKeepsTheBlackPanelBack", "Cyan",
                               {"setYMC", "Yellow", "Magenta", "Cyan"}}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return info.param.name; });

} // namespace
