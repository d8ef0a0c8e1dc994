// Byte swap, saturation, centring, ICC conversion and the blur group.
#include <fcntl.h>
#include <lcms2.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

::testing::Environment* const s_log = ::testing::AddGlobalTestEnvironment(new PrivateLog);

// The swap exchanges bytes 0 and 2 of each 24-bit pixel. An 8-bit image is refused and its bytes
// are kept.
TEST(ImageColour, ConvertRgbAndBgrSwapsOuterBytes)
{
    xImage img;
    img.Create(2, 1, 24);
    SetBgr(img, 0, 0, Bgr{1, 2, 3});
    SetBgr(img, 1, 0, Bgr{9, 8, 7});
    ASSERT_TRUE(img.ConvertRgbAndBgr());
    EXPECT_EQ(GetBgr(img, 0, 0), (Bgr{3, 2, 1}));
    EXPECT_EQ(GetBgr(img, 1, 0), (Bgr{7, 8, 9}));

    xImage grey = Grey({{1, 2, 3}});
    EXPECT_FALSE(grey.ConvertRgbAndBgr());
    EXPECT_EQ(GreyRows(grey), (std::vector<std::vector<int>>{{1, 2, 3}}));
}

TEST(ImageColour, SaturationCases)
{
    // Worked rows of the table: {50,100,150} at 100 has min 50 and max 150, so the smallest
    // becomes 0 and the largest 200. At 50, p = 0.5 gives a = 1, so {100,150,200} moves twice as
    // far from its lightness 150, giving 50 and 250. At -50, {10,200,30} has lightness 105 and
    // goes halfway to it: 57.5, 152.5 and 67.5, truncated to 57, 152 and 67.
    struct Case {
        Bgr in;
        int value;
        Bgr out;
        const char* what;
    } cases[] = {
        {{0, 0, 255}, -100, {127, 127, 127}, "full desaturation gives the lightness, truncated"},
        {{90, 90, 90}, 100, {90, 90, 90}, "grey stays"},
        {{90, 90, 90}, -60, {90, 90, 90}, "grey stays"},
        {{50, 100, 150}, 100, {0, 100, 200}, "full saturation: smallest 0, largest max + min"},
        {{200, 40, 90}, 100, {240, 0, 75}, "full saturation, light side"},
        {{100, 150, 200}, 50, {50, 150, 250}, "a = 1 / (1 - p) - 1"},
        {{10, 200, 30}, -50, {57, 152, 67}, "halfway to the lightness"},
        {{1, 2, 3}, 20, {0, 2, 3}, "channels are truncated"},
        {{33, 66, 99}, 0, {33, 66, 99}, "zero changes nothing"},
    };
    for (const Case& c : cases) {
        xImage img;
        img.Create(1, 1, 24);
        SetBgr(img, 0, 0, c.in);
        img.AdjustSaturate(c.value);
        // Saturation must leave the depth at 24 bits. The 8-bit case after the loop must come out
        // unchanged.
        ASSERT_EQ(img.GetBpp(), 24u);
        EXPECT_EQ(GetBgr(img, 0, 0), c.out) << c.what;
    }
    xImage grey = Grey({{10}});
    grey.AdjustSaturate(50);
    EXPECT_EQ(GreyRows(grey), (std::vector<std::vector<int>>{{10}}));
}

xImage Pattern(uint w, uint h)
{
    xImage img;
    img.Create(w, h, 8);
    for (uint y = 0; y < h; ++y)
        for (uint x = 0; x < w; ++x)
            img.GetScanLine(static_cast<int>(y))[x] = static_cast<byte>((x * 7 + y * 13) % 250);
    return img;
}

TEST(ImageCentre, CropsToTheCentreOrAddsWhiteMargins)
{
    // dx0 and dy0 are where the kept block starts in the 656 x 1016 result; sx0 and sy0 are the
    // first source column and row kept. Width 650 leaves 6 spare columns, 3 on each side. Width
    // 653 leaves 3: 1 goes left and 2 right. Width 659 is 3 too many, so column 0 and the last two
    // are dropped. Height 1000 leaves 16 rows, 8 at each end.
    struct Case {
        uint w, h;
        int dx0, dy0, sx0, sy0;
        const char* what;
    } cases[] = {
        {650, 1010, 3, 3, 0, 0, "smaller: three white columns and rows on each side"},
        {650, 1000, 3, 8, 0, 0, "eight white rows at each end"},
        {657, 1017, 0, 0, 0, 0, "a surplus of 1 drops the last column and row"},
        {659, 1016, 0, 0, 1, 0, "a surplus of 3 drops column 0 and the last two"},
        {653, 1013, 1, 1, 0, 0, "an odd margin goes right and to the end"},
    };
    for (const Case& c : cases) {
        xImage src = Pattern(c.w, c.h);
        xImage img(src);
        ASSERT_TRUE(img.CenFormat(656, 1016));
        ASSERT_EQ(img.GetWidth(), 656u);
        ASSERT_EQ(img.GetHeight(), 1016u);
        for (int y = 0; y < 1016; ++y) {
            const byte* row = img.GetScanLine(y);
            for (int x = 0; x < 656; ++x) {
                // A result pixel maps back to source pixel (x - dx0 + sx0, y - dy0 + sy0). A pixel
                // outside the copied block must be white.
                int sx = x - c.dx0 + c.sx0;
                int sy = y - c.dy0 + c.sy0;
                bool inside = sx >= 0 && sy >= 0 && sx < int(c.w) && sy < int(c.h) && x >= c.dx0 &&
                              y >= c.dy0 && x - c.dx0 < int(c.w) && y - c.dy0 < int(c.h);
                int expect = inside ? src.GetScanLine(sy)[sx] : 255;
                ASSERT_EQ(row[x], expect) << c.what << " at " << x << "," << y;
            }
        }
    }
}

TEST(ImageCentre, DepthsAndZeroSize)
{
    xImage rgb;
    rgb.Create(1, 1, 24);
    SetBgr(rgb, 0, 0, Bgr{1, 2, 3});
    // Going from 1 x 1 to 4 x 2 leaves 3 spare columns (1 left, 2 right) and 1 spare row (0 above,
    // 1 below), so the pixel lands at (1,0).
    ASSERT_TRUE(rgb.CenFormat(4, 2));
    EXPECT_EQ(GetBgr(rgb, 1, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(GetBgr(rgb, 0, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(GetBgr(rgb, 1, 1), (Bgr{255, 255, 255}));

    xImage bw;
    bw.Create(8, 8, 1);
    // A 1-bit image is refused and keeps its size. A zero width is accepted and leaves the image
    // empty.
    EXPECT_FALSE(bw.CenFormat(16, 16));
    EXPECT_EQ(bw.GetWidth(), 8u);

    xImage grey = Pattern(4, 4);
    EXPECT_TRUE(grey.CenFormat(0, 5));
    EXPECT_TRUE(grey.IsEmpty());
}

std::vector<byte> ReadFileBytes(const std::string& path)
{
    std::vector<byte> data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    int c;
    while ((c = fgetc(f)) != EOF)
        data.push_back(static_cast<byte>(c));
    fclose(f);
    return data;
}

// Profiles made the way the tests and benchmarks make them: sRGB, and an
// RGB profile with wider primaries.
bool SaveProfiles(const TempDir& dir)
{
    // The one gamma curve serves all three channels of the wide profile and the grey profile, and
    // it is freed once, after all three are saved. The result is false if any profile fails to be
    // made or saved. "cms.icc" keeps sRGB red and blue but has a wider green.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE wide = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    bool ok = srgb && wide && grey && cmsSaveProfileToFile(srgb, dir.File("sRGB.icc").c_str()) &&
              cmsSaveProfileToFile(wide, dir.File("cms.icc").c_str()) &&
              cmsSaveProfileToFile(grey, dir.File("grey.icc").c_str());
    cmsFreeToneCurve(gamma);
    cmsCloseProfile(srgb);
    cmsCloseProfile(wide);
    cmsCloseProfile(grey);
    return ok;
}

TEST(ImageColourTransform, ConvertsRowsAndClearsPadding)
{
    TempDir dir;
    ASSERT_TRUE(SaveProfiles(dir));
    xImage img;
    // Five pixels fill bytes 0 to 14 of a row, so byte 15 lies in the padding, which
    // ColorTransform is expected to zero.
    img.Create(5, 2, 24);
    SetBgr(img, 0, 0, Bgr{0, 0, 255});
    SetBgr(img, 1, 0, Bgr{255, 255, 255});
    SetBgr(img, 2, 1, Bgr{40, 120, 200});
    img.GetScanLine(0)[15] = 0xEE; // row padding

    xImage same(img);
    // sRGB to sRGB must leave every channel within 1 of where it was.
    ASSERT_TRUE(same.ColorTransform(dir.File("sRGB.icc").c_str(), dir.File("sRGB.icc").c_str()));
    EXPECT_EQ(same.GetScanLine(0)[15], 0);
    for (uint y = 0; y < 2; ++y)
        for (uint x = 0; x < 5; ++x) {
            Bgr a = GetBgr(img, x, y), b = GetBgr(same, x, y);
            EXPECT_NEAR(a.b, b.b, 1);
            EXPECT_NEAR(a.g, b.g, 1);
            EXPECT_NEAR(a.r, b.r, 1);
        }

    ASSERT_TRUE(img.ColorTransform(dir.File("sRGB.icc").c_str(), dir.File("cms.icc").c_str()));
    Bgr red = GetBgr(img, 0, 0);
    EXPECT_LT(red.r, 250) << red; // sRGB red lies inside the wider gamut
    Bgr white = GetBgr(img, 1, 0);
    EXPECT_GE(white.b, 250);
    EXPECT_GE(white.r, 250);
}

// The transform kept for a pair of files converts as a new one would, and
// a profile file written anew at the same path is read anew.
TEST(ImageColourTransform, KeptTransformFollowsTheFiles)
{
    TempDir dir;
    ASSERT_TRUE(SaveProfiles(dir));
    const std::string in = dir.File("sRGB.icc"), out = dir.File("cms.icc");
    std::mt19937 rng(12);
    xImage page;
    page.Create(7, 3, 24);
    FillRandom(page, rng);
    // Three copies of one page. The second conversion of the same pair must give the first one's
    // bytes exactly.
    xImage first(page), again(page), same(page);
    ASSERT_TRUE(first.ColorTransform(in.c_str(), out.c_str()));
    ASSERT_TRUE(again.ColorTransform(in.c_str(), out.c_str()));
    EXPECT_EQ(Bytes(again), Bytes(first));

    // The output profile becomes sRGB: the conversion is next to none.
    ASSERT_TRUE(WriteFile(out, ReadFileBytes(in)));
    // cms.icc now holds the sRGB bytes at the same path. The result must differ from the first
    // conversion and keep red within 1 of the page.
    ASSERT_TRUE(same.ColorTransform(in.c_str(), out.c_str()));
    EXPECT_NE(Bytes(same), Bytes(first));
    for (uint y = 0; y < 3; ++y)
        for (uint x = 0; x < 7; ++x)
            EXPECT_NEAR(GetBgr(same, x, y).r, GetBgr(page, x, y).r, 1);
}

// An RGB profile from primaries and one gamma for the three channels.
// Profiles made this way all have the same size, whatever the values.
bool SaveRgbProfile(const std::string& path, const cmsCIExyYTRIPLE& primaries, double gamma)
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    // No profile is made when the curve can't be built. Both handles are released only if they
    // exist.
    cmsHPROFILE profile = curve ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
    bool ok = profile && cmsSaveProfileToFile(profile, path.c_str());
    if (profile)
        cmsCloseProfile(profile);
    if (curve)
        cmsFreeToneCurve(curve);
    return ok;
}

// kNarrow shares red and blue with the wide profile above but has a narrower green. kWide keeps
// that profile's green and blue and moves red further out.
const cmsCIExyYTRIPLE kNarrow = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
const cmsCIExyYTRIPLE kWide = {{0.68, 0.31, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};

// The page converted by a transform made here from the files as they are
// now, the way the image object makes one.
std::vector<byte> FreshConversion(xImage page, const std::string& in, const std::string& out)
{
    // The page arrives by value, so the caller's image is untouched. An empty result means a
    // profile or the transform could not be made.
    cmsHPROFILE pin = cmsOpenProfileFromFile(in.c_str(), "r");
    cmsHPROFILE pout = cmsOpenProfileFromFile(out.c_str(), "r");
    cmsHTRANSFORM t =
        pin && pout ? cmsCreateTransform(pin, TYPE_BGR_8, pout, TYPE_BGR_8, INTENT_PERCEPTUAL, 0) : nullptr;
    if (pin)
        cmsCloseProfile(pin);
    if (pout)
        cmsCloseProfile(pout);
    if (!t)
        return {};
    for (uint y = 0; y < page.GetHeight(); ++y) {
        byte* row = page.GetScanLine(static_cast<int>(y));
        cmsDoTransform(t, row, row, page.GetWidth());
        // Padding is zeroed after each row so the bytes match ColorTransform, which clears it.
        memset(row + 3 * page.GetWidth(), 0, page.GetPitch() - 3 * page.GetWidth());
    }
    cmsDeleteTransform(t);
    return Bytes(page);
}

std::vector<byte> ConvertWith(const xColourTransform& transform, xImage page)
{
    // A refused conversion gives an empty vector, which can't equal any of the non-empty
    // expectations it is compared with.
    return page.ColorTransform(transform) ? Bytes(page) : std::vector<byte>();
}

// Every handle converts with the files it was opened for, however many
// other pairs were opened, kept or let go since, and whatever changed on
// disk after it opened: no handle is left with a transform deleted under
// it.
TEST(ImageColourTransform, EveryHandleConvertsWithTheFilesItOpened)
{
    // OPEN opens handle h on pair index pair and records the bytes a fresh transform gives from
    // the files at that moment. DROP destroys handle h. REWRITE ignores both numbers and copies
    // other.icc over cms.icc.
    enum Kind { OPEN, DROP, REWRITE };
    struct Step {
        Kind kind;
        int handle;
        int pair;
    };
    struct Case {
        std::vector<Step> steps;
        const char* what;
    } cases[] = {
        {{{OPEN, 0, 0}, {OPEN, 1, 1}}, "a second pair opens"},
        {{{OPEN, 0, 0}, {OPEN, 1, 1}, {OPEN, 2, 2}}, "a third pair opens, the second is no longer kept"},
        {{{OPEN, 0, 0}, {REWRITE, 0, 0}, {OPEN, 1, 0}}, "the same pair opens after its output profile changed"},
        {{{OPEN, 0, 0}, {OPEN, 1, 0}, {OPEN, 1, 1}, {OPEN, 2, 2}},
         "a handle shares the kept transform, then opens another pair"},
        {{{OPEN, 0, 0}, {OPEN, 1, 1}, {DROP, 1, 0}, {OPEN, 2, 2}, {DROP, 2, 0}},
         "the first handle outlives every other one"},
    };
    std::mt19937 rng(14);
    xImage page;
    page.Create(9, 4, 24);
    FillRandom(page, rng);
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(SaveProfiles(dir));
        ASSERT_TRUE(SaveRgbProfile(dir.File("other.icc"), kNarrow, 1.6));
        const std::string srgb = dir.File("sRGB.icc"), cms = dir.File("cms.icc");
        // Pair 0 is sRGB to cms, pair 1 is cms to sRGB, and pair 2 is sRGB to itself.
        const std::pair<std::string, std::string> pairs[] = {{srgb, cms}, {cms, srgb}, {srgb, srgb}};
        std::unique_ptr<xColourTransform> handles[3];
        std::vector<byte> expected[3];
        for (const Step& step : c.steps) {
            const int h = step.handle;
            if (step.kind == OPEN) {
                if (!handles[h])
                    handles[h].reset(new xColourTransform);
                const auto& files = pairs[step.pair];
                ASSERT_TRUE(handles[h]->Open(files.first.c_str(), files.second.c_str())) << c.what;
                expected[h] = FreshConversion(page, files.first, files.second);
                ASSERT_FALSE(expected[h].empty()) << c.what;
            } else if (step.kind == DROP) {
                handles[h].reset();
            } else {
                ASSERT_TRUE(WriteFile(cms, ReadFileBytes(dir.File("other.icc"))));
            }
        }
        // Only handles still alive after the last step are checked. They are checked against what
        // their files gave when they were opened, even if a REWRITE came later.
        for (int h = 0; h < 3; ++h) {
            if (handles[h]) {
                EXPECT_EQ(ConvertWith(*handles[h], page), expected[h]) << c.what << ", handle " << h;
            }
        }
    }
}

// A profile rewritten in place with another of the same size, its times
// put back afterwards as cp -p or rsync -t --inplace do, gives the new
// profile's colours at the next conversion. A profile above the size the
// cache reads is built anew each time.
TEST(ImageColourTransform, RewrittenProfileWithItsTimesPutBack)
{
    struct Case {
        bool input;
        size_t padding;
        const char* what;
    } cases[] = {
        {false, 0, "the output profile"},
        {true, 0, "the input profile"},
        {false, (16u << 20) + 1, "an output profile of more than 16 MB"},
    };
    std::mt19937 rng(15);
    xImage page;
    page.Create(7, 3, 24);
    FillRandom(page, rng);
    for (const Case& c : cases) {
        TempDir dir;
        const std::string in = dir.File("in.icc"), out = dir.File("out.icc"), next = dir.File("next.icc");
        ASSERT_TRUE(SaveRgbProfile(in, kNarrow, 2.2));
        ASSERT_TRUE(SaveRgbProfile(out, kWide, 1.8));
        ASSERT_TRUE(SaveRgbProfile(next, kWide, 2.6));
        const std::string& changed = c.input ? in : out;
        std::vector<byte> before = ReadFileBytes(changed), after = ReadFileBytes(next);
        // Equal sizes matter: with the times put back, stat shows the same size and mtime for the
        // rewritten file.
        ASSERT_EQ(before.size(), after.size()) << c.what;
        before.resize(before.size() + c.padding);
        after.resize(after.size() + c.padding);
        ASSERT_TRUE(WriteFile(changed, before));

        xImage first(page), again(page), rewritten(page);
        ASSERT_TRUE(first.ColorTransform(in.c_str(), out.c_str())) << c.what;
        EXPECT_EQ(Bytes(first), FreshConversion(page, in, out)) << c.what;
        ASSERT_TRUE(again.ColorTransform(in.c_str(), out.c_str())) << c.what;
        EXPECT_EQ(Bytes(again), Bytes(first)) << c.what;

        struct stat old;
        // The old times are saved, the new bytes written, and the access and modification times
        // restored with utimensat. The check then covers device, inode, size and modification
        // time.
        ASSERT_EQ(stat(changed.c_str(), &old), 0);
        ASSERT_TRUE(WriteFile(changed, after));
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
        struct stat now;
        ASSERT_EQ(stat(changed.c_str(), &now), 0);
        ASSERT_TRUE(now.st_dev == old.st_dev && now.st_ino == old.st_ino && now.st_size == old.st_size &&
                    now.st_mtim.tv_sec == old.st_mtim.tv_sec && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec)
            << c.what << ": the file should look unchanged but for its bytes";

        // The new profile must change the colours, otherwise this test could not tell a stale
        // transform from a fresh one.
        const std::vector<byte> expected = FreshConversion(page, in, out);
        ASSERT_NE(expected, Bytes(first)) << c.what << ": the new profile should give other colours";
        ASSERT_TRUE(rewritten.ColorTransform(in.c_str(), out.c_str())) << c.what;
        EXPECT_EQ(Bytes(rewritten), expected) << c.what;
    }
}

// The folded passes give the bytes of the passes one after the other: the
// swap then the flip, and the black plane, the conversion and the colour
// planes, with and without a mask, at widths with and without padding.
TEST(ImageColourTransform, FoldedPassesGiveTheSameBytes)
{
    TempDir dir;
    ASSERT_TRUE(SaveProfiles(dir));
    const std::string in = dir.File("sRGB.icc"), out = dir.File("cms.icc");
    std::mt19937 rng(13);
    for (uint w : {5u, 16u, 37u}) {
        for (uint h : {1u, 4u, 7u}) {
            xImage page;
            page.Create(w, h, 24);
            FillRandom(page, rng);
            // Every third pixel is made black so that ExtractBlack has black pixels to take.
            for (uint y = 0; y < h; ++y)
                for (uint x = 0; x < w; x += 3)
                    SetBgr(page, x, y, Bgr{0, 0, 0});

            xImage apart(page), folded(page);
            apart.ConvertRgbAndBgr();
            apart.FlipVertical();
            // The folded call must give the bytes of the swap followed by a vertical flip.
            folded.ConvertRgbAndBgrFlipped();
            EXPECT_EQ(Bytes(folded), Bytes(apart)) << w << " x " << h;

            xImage mask;
            mask.Create(w, h, 8);
            for (uint y = 0; y < h; ++y)
                for (uint x = 0; x < w; ++x)
                    mask.GetScanLine(static_cast<int>(y))[x] = rng() % 2 ? 0 : 255;
            for (bool masked : {false, true}) {
                for (bool convert : {false, true}) {
                    // Image a goes through the separate passes: ExtractBlack, ColorTransform when
                    // converting, then ExtractYMC. Image b goes through ExtractPlanes in one call.
                    // When convert is false the handle is never opened, and b must still match a,
                    // which was not converted.
                    xImage a(page), b(page);
                    xImage ak, ay, am, ac, bk, by, bm, bc;
                    ASSERT_TRUE(a.ExtractBlack(masked ? &mask : nullptr, &ak));
                    if (convert) {
                        ASSERT_TRUE(a.ColorTransform(in.c_str(), out.c_str()));
                    }
                    ASSERT_TRUE(a.ExtractYMC(&ay, &am, &ac));
                    xColourTransform transform;
                    ASSERT_TRUE(!convert || transform.Open(in.c_str(), out.c_str()));
                    ASSERT_TRUE(b.ExtractPlanes(masked ? &mask : nullptr, &bk, &transform, &by, &bm, &bc));
                    const std::string what = std::to_string(w) + " x " + std::to_string(h) +
                                             (masked ? " masked" : "") + (convert ? " converted" : "");
                    // The source image left after the passes must match as well, along with all
                    // four planes.
                    EXPECT_EQ(Bytes(b), Bytes(a)) << what;
                    EXPECT_EQ(Bytes(bk), Bytes(ak)) << what;
                    EXPECT_EQ(Bytes(by), Bytes(ay)) << what;
                    EXPECT_EQ(Bytes(bm), Bytes(am)) << what;
                    EXPECT_EQ(Bytes(bc), Bytes(ac)) << what;
                }
            }
        }
    }
}

TEST(ImageColourTransform, Refusals)
{
    TempDir dir;
    ASSERT_TRUE(SaveProfiles(dir));
    // 200 bytes of 7 stand in for a file that is not a profile.
    ASSERT_TRUE(WriteFile(dir.File("junk.icc"), std::vector<byte>(200, 7)));
    std::string srgb = dir.File("sRGB.icc");
    struct Case {
        std::string in, out;
        const char* what;
    } cases[] = {
        {dir.File("missing.icc"), srgb, "input profile missing"},
        {srgb, dir.File("missing.icc"), "output profile missing"},
        {dir.File("junk.icc"), srgb, "not a profile"},
        {dir.File("grey.icc"), srgb, "no transform from grey to BGR"},
    };
    std::mt19937 rng(11);
    // Each refusal must return false and leave the pixels byte for byte as they were.
    for (const Case& c : cases) {
        xImage img;
        img.Create(3, 3, 24);
        FillRandom(img, rng);
        std::vector<byte> before = Bytes(img);
        EXPECT_FALSE(img.ColorTransform(c.in.c_str(), c.out.c_str())) << c.what;
        EXPECT_EQ(Bytes(img), before) << c.what;
    }
    xImage rgb;
    rgb.Create(2, 2, 24);
    // A null path for either profile is refused, and so is an 8-bit image even with valid
    // profiles.
    EXPECT_FALSE(rgb.ColorTransform(nullptr, srgb.c_str()));
    EXPECT_FALSE(rgb.ColorTransform(srgb.c_str(), nullptr));
    xImage grey = Grey({{1}});
    EXPECT_FALSE(grey.ColorTransform(srgb.c_str(), srgb.c_str()));
}

// Each line of the file that holds the text.
std::vector<std::string> LinesWith(const std::string& log, const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    // Splits on '\n'. A last line with no newline is still checked.
    while (from < log.size()) {
        size_t end = log.find('\n', from);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(from, end - from);
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// The lines the image operations log, with their levels and values, in a
// log file of the test's own.
TEST(ImageLog, LinesOfTheOperations)
{
    TempDir dir;
    ASSERT_TRUE(SaveProfiles(dir));
    const std::string srgb = dir.File("sRGB.icc");
    const std::string missing = dir.File("missing.icc");
    log4z::ILog4zManager* manager = log4z::ILog4zManager::getInstance();
    // The main logger writes into the test's folder with the name "image", and the file is read
    // only after stop.
    manager->setLoggerPath(log4z::LOG4Z_MAIN_LOGGER_ID, (dir.Path() + "/").c_str());
    manager->setLoggerName(log4z::LOG4Z_MAIN_LOGGER_ID, "image");
    ASSERT_TRUE(manager->start());

    xImage rgb;
    rgb.Create(5, 3, 24);
    xImage grey = Grey({{1, 2}});
    rgb.ConvertRgbAndBgr();
    grey.ConvertRgbAndBgr();
    // Missing input, missing output, then a grey input profile that opens but gives no transform
    // to BGR.
    rgb.ColorTransform(missing.c_str(), srgb.c_str());
    rgb.ColorTransform(srgb.c_str(), missing.c_str());
    rgb.ColorTransform(dir.File("grey.icc").c_str(), srgb.c_str());
    xImage bits;
    // A 9 x 2 1-bit image is dithered, and an empty one too. Their sizes, 8 bytes with pitch 4 and
    // all zeros, appear in the log lines checked below.
    bits.Create(9, 2, 1);
    bits.Dither(0);
    xImage empty;
    empty.Dither(1);
    manager->stop();

    FILE* f = fopen(dir.File("image.log").c_str(), "rb");
    ASSERT_NE(f, nullptr) << "no log file was written";
    std::string log;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;)
        log.append(buf, n);
    fclose(f);

    struct Case {
        std::string text;
        const char* level;
    } cases[] = {
        {"ConvertRgbAndBgr height: 3, width: 5", "LOG_DEBUG"},
        {"OpenProfileFromFile " + missing + " failed", "LOG_ERROR"},
        {"cmsCreateTransform failed", "LOG_ERROR"},
        {"Size of image after dither: 8, width: 9, height: 2, pitch: 4", "LOG_DEBUG"},
        {"Size of image after dither: 0, width: 0, height: 0, pitch: 0", "LOG_DEBUG"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = LinesWith(log, c.text);
        // The missing profile is named once as the input, once as the output.
        const size_t times = c.text.find("missing") != std::string::npos ? 2 : 1;
        ASSERT_EQ(lines.size(), times) << c.text << "\n" << log;
        for (const std::string& line : lines)
            EXPECT_NE(line.find(c.level), std::string::npos) << line;
    }
    // The 8-bit image is not swapped and logs nothing; no profile but the
    // missing one is named as failing.
    EXPECT_EQ(LinesWith(log, "ConvertRgbAndBgr").size(), 1u) << log;
    // Both OpenProfileFromFile lines are the two for the missing file.
    EXPECT_EQ(LinesWith(log, "OpenProfileFromFile").size(), 2u) << log;
}

TEST(ImageBlur, KernelAndUniformImages)
{
    float* cmatrix = nullptr;
    // Radius 5 gives 11 taps, symmetric and summing to 1.
    int n = xImage::gen_convolve_matrix(5.0f, &cmatrix);
    ASSERT_EQ(n, 11);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += cmatrix[i];
        EXPECT_FLOAT_EQ(cmatrix[i], cmatrix[n - 1 - i]);
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
    // The table holds 256 entries per tap, entry v of tap i being v * cmatrix[i]. The caller frees
    // both arrays with delete[].
    float* table = xImage::gen_lookup_table(cmatrix, n);
    EXPECT_FLOAT_EQ(table[3 * 256 + 200], 200 * cmatrix[3]);
    delete[] table;
    delete[] cmatrix;

    for (uint bpp : {8u, 24u}) {
        xImage img;
        img.Create(23, 14, bpp);
        // Every byte, padding included, is set to 100. Only the width * bpp / 8 pixel bytes of
        // each row are checked afterwards.
        for (uint i = 0; i < img.GetDataSize(); ++i)
            img.GetBits()[i] = 100;
        ASSERT_TRUE(img.GaussianBlur(5.0f));
        for (uint y = 0; y < 14; ++y)
            for (uint x = 0; x < 23 * bpp / 8; ++x)
                ASSERT_EQ(img.GetScanLine(static_cast<int>(y))[x], 100) << bpp;
        // On a uniform image the blurred copy equals the original, so unsharp masking has nothing
        // to add.
        ASSERT_TRUE(img.UnsharpMask(2.0f, 1.0f, 0));
        EXPECT_EQ(img.GetScanLine(1)[5], 100);
    }
}

TEST(ImageBlur, UnsharpMaskSteepensAnEdgeAndRefusesBits)
{
    xImage img;
    img.Create(20, 12, 8);
    for (uint y = 0; y < 12; ++y)
        for (uint x = 0; x < 20; ++x)
            img.GetScanLine(static_cast<int>(y))[x] = x < 10 ? 50 : 200;
    // The step between columns 9 and 10 must undershoot below 50 and overshoot above 200. Column
    // 0, far from the step, keeps 50.
    ASSERT_TRUE(img.UnsharpMask(3.0f, 1.0f, 0));
    EXPECT_LT(img.GetScanLine(1)[9], 50);
    EXPECT_GT(img.GetScanLine(1)[10], 200);
    EXPECT_EQ(img.GetScanLine(1)[0], 50);

    xImage bw;
    bw.Create(8, 8, 1);
    // Blur, unsharp masking and GetCol all refuse a 1-bit image.
    EXPECT_FALSE(bw.GaussianBlur(2.0f));
    EXPECT_FALSE(bw.UnsharpMask(2.0f, 1.0f, 0));
    byte col[8];
    EXPECT_FALSE(bw.GetCol(col, 0));
    xImage grey = Pattern(4, 3);
    EXPECT_FALSE(grey.GetCol(nullptr, 0));
    // On a width of 4, column 4 is out of range, as is a null buffer. Row 1 of column 2 holds (2 *
    // 7 + 13) % 250 = 27.
    EXPECT_FALSE(grey.GetCol(col, 4));
    ASSERT_TRUE(grey.GetCol(col, 2));
    EXPECT_EQ(col[1], (2 * 7 + 13) % 250);
    col[1] = 1;
    // SetCol writes the buffer into column 3, so row 1 there becomes 1.
    ASSERT_TRUE(grey.SetCol(col, 3));
    EXPECT_EQ(grey.GetScanLine(1)[3], 1);
}

} // namespace
