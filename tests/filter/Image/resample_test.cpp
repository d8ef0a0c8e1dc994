// Resampling: small cases worked out by hand, and a slow reference that
// computes the definition pixel by pixel, in the same order of sums, and
// must agree with the image object to the last bit.
#include <cmath>

#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// ---- slow reference --------------------------------------------------

double RefLanczos(double t)
{
    if (std::fabs(t) >= 6.0)
        return 0.0;
    if (t == std::floor(t))
        return t == 0.0 ? 1.0 : 0.0;
    double a = 3.14159265358979323846 * t;
    double b = a / 6.0;
    return (std::sin(a) / a) * (std::sin(b) / b);
}

struct RefTap {
    long index; // not clamped
    double weight;
};

struct RefPiece {
    double weight;
    std::vector<RefTap> taps;
};

// The pieces and taps of one destination coordinate along one axis.
std::vector<RefPiece> RefAxis(uint d, float scale, bool area, bool lanczos, double& divisor)
{
    std::vector<RefPiece> pieces;
    float pos = (static_cast<float>(d) + 0.5f) * scale - 0.5f;
    auto lanczosTaps = [](double centre) {
        std::vector<RefTap> taps;
        long base = static_cast<long>(std::floor(centre));
        for (long c = base - 5; c <= base + 6; ++c)
            taps.push_back(RefTap{c, RefLanczos(static_cast<double>(c) - centre)});
        return taps;
    };
    if (!area) {
        divisor = 1.0;
        if (lanczos)
            pieces.push_back(RefPiece{1.0, lanczosTaps(pos)});
        else
            pieces.push_back(RefPiece{1.0, {RefTap{static_cast<long>(std::ceil(pos - 0.5f)), 1.0}}});
        return pieces;
    }
    double a = pos - scale / 2.0f;
    double b = pos + scale / 2.0f;
    divisor = b - a;
    // Cut [a, b] at the pixel boundaries k + 0.5.
    double lo = a;
    while (lo < b) {
        double hi = std::min(b, std::floor(lo + 0.5) + 0.5);
        double centre = (lo + hi) / 2.0;
        if (lanczos)
            pieces.push_back(RefPiece{hi - lo, lanczosTaps(centre)});
        else
            pieces.push_back(RefPiece{hi - lo, {RefTap{static_cast<long>(std::ceil(centre - 0.5)), 1.0}}});
        lo = hi;
    }
    return pieces;
}

long Clamp(long v, uint size)
{
    return v < 0 ? 0 : v >= static_cast<long>(size) ? static_cast<long>(size) - 1 : v;
}

int RefTrunc(double v)
{
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<int>(v);
}

// The reference result as colours; the caller maps them to its palette.
std::vector<Bgr> RefResample(xImage& srcImage, uint dw, uint dh, bool lanczosMethod)
{
    xImage src(srcImage);
    src.To24Bits();
    const uint sw = src.GetWidth(), sh = src.GetHeight();
    const float sx = static_cast<float>(sw) / static_cast<float>(dw);
    const float sy = static_cast<float>(sh) / static_cast<float>(dh);
    const bool area = !(sx <= 1.0f && sy <= 1.0f);
    const bool lanczos = lanczosMethod && !(sx > 1.0f && sy > 1.0f);
    std::vector<Bgr> out;
    for (uint dy = 0; dy < dh; ++dy) {
        double dyDiv = 0;
        std::vector<RefPiece> py = RefAxis(dy, sy, area, lanczos, dyDiv);
        for (uint dx = 0; dx < dw; ++dx) {
            double dxDiv = 0;
            std::vector<RefPiece> px = RefAxis(dx, sx, area, lanczos, dxDiv);
            int result[3];
            for (int c = 0; c < 3; ++c) {
                double total = 0.0;
                for (const RefPiece& q : py) {
                    double colSum = 0.0;
                    for (const RefTap& ty : q.taps) {
                        long row = Clamp(ty.index, sh);
                        double rowTotal = 0.0;
                        for (const RefPiece& p : px) {
                            double s = 0.0;
                            for (const RefTap& tx : p.taps) {
                                const byte* pixel = src.GetScanLine(static_cast<int>(row)) + 3 * Clamp(tx.index, sw);
                                s += tx.weight * pixel[c];
                            }
                            rowTotal += p.weight * s;
                        }
                        colSum += ty.weight * (rowTotal / dxDiv);
                    }
                    total += q.weight * colSum;
                }
                result[c] = RefTrunc(total / dyDiv);
            }
            out.push_back(Bgr{result[0], result[1], result[2]});
        }
    }
    return out;
}

uint NearestEntry(const xImage& img, Bgr c)
{
    uint best = 0;
    long bestDist = -1;
    for (uint i = 0; i < img.GetPaletteSize(); ++i) {
        const RgbQuad& e = img.GetPalette()[i];
        long d = (c.b - e.blue) * (c.b - e.blue) + (c.g - e.green) * (c.g - e.green) +
                 (c.r - e.red) * (c.r - e.red);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

void ExpectMatchesReference(xImage& src, uint dw, uint dh, InterpolationMethod method, const std::string& what)
{
    std::vector<Bgr> expect = RefResample(src, dw, dh, method == IM_LANCZOS);
    xImage img(src);
    ASSERT_TRUE(img.Resample(dw, dh, method));
    ASSERT_EQ(img.GetWidth(), dw) << what;
    ASSERT_EQ(img.GetHeight(), dh) << what;
    ASSERT_EQ(img.GetBpp(), src.GetBpp()) << what;
    for (uint y = 0; y < dh; ++y) {
        for (uint x = 0; x < dw; ++x) {
            const Bgr& e = expect[y * dw + x];
            if (img.GetBpp() == 24)
                ASSERT_EQ(GetBgr(img, x, y), e) << what << " at " << x << "," << y;
            else
                ASSERT_EQ(IndexAt(img, x, y), NearestEntry(src, e)) << what << " at " << x << "," << y;
        }
    }
}

// ---- cases -----------------------------------------------------------

TEST(ImageResample, BoxCasesByHand)
{
    // Growing: the nearest pixel, a half going to the lower index.
    xImage grow = Grey({{10, 20}, {30, 40}});
    ASSERT_TRUE(grow.Resample(4, 4, IM_BOX));
    EXPECT_EQ(GreyRows(grow), (std::vector<std::vector<int>>{
                                  {10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}}));

    // Shrinking in both directions: the average of the covered area, truncated.
    xImage shrink = Grey({{0, 255, 10, 20}, {255, 255, 30, 40}});
    ASSERT_TRUE(shrink.Resample(2, 1, IM_BOX));
    EXPECT_EQ(GreyRows(shrink), (std::vector<std::vector<int>>{{191, 25}}));

    // Shrinking by 1.5 along a row: weights 1 and 0.5.
    xImage third = Grey({{0, 255, 90}});
    ASSERT_TRUE(third.Resample(2, 1, IM_BOX));
    EXPECT_EQ(GreyRows(third), (std::vector<std::vector<int>>{{85, 145}}));
}

TEST(ImageResample, LanczosKeepsRowsAtWholePositions)
{
    // Scale 1 across and 1/3 down: column positions are whole, and the
    // middle row of three sits exactly on the source row.
    xImage img = Grey({{0, 77, 255}});
    ASSERT_TRUE(img.Resample(3, 3, IM_LANCZOS));
    EXPECT_EQ(GreyRows(img)[1], (std::vector<int>{0, 77, 255}));
}

TEST(ImageResample, UniformAreasKeepTheirValueWhenShrinking)
{
    // A mask of 0 and 255 must keep exactly 0 and 255 where it is uniform;
    // the area average of one value is that value, whatever the ratio.
    struct Case {
        uint w, h;
        InterpolationMethod method;
    } cases[] = {
        {656, 1016, IM_BOX}, {437, 601, IM_BOX}, {1000, 300, IM_LANCZOS}, {1500, 1000, IM_BOX},
    };
    for (int v : {0, 255, 77}) {
        xImage img;
        img.Create(1324, 2112, 8);
        for (uint i = 0; i < img.GetDataSize(); ++i)
            img.GetBits()[i] = static_cast<byte>(v);
        for (const Case& c : cases) {
            xImage out(img);
            ASSERT_TRUE(out.Resample(c.w, c.h, c.method));
            for (uint y = 0; y < c.h; ++y)
                for (uint x = 0; x < c.w; ++x)
                    ASSERT_EQ(out.GetScanLine(static_cast<int>(y))[x], v) << v << " to " << c.w << "x" << c.h;
        }
    }
}

TEST(ImageResample, AgreesWithTheSlowReference)
{
    struct Size {
        uint sw, sh, dw, dh;
    } sizes[] = {
        {5, 4, 11, 9},   // growing both ways
        {13, 11, 5, 4},  // shrinking both ways
        {7, 5, 5, 9},    // shrinking across, growing down
        {5, 9, 7, 5},    // growing across, shrinking down
        {6, 5, 6, 12},   // same width, twice the height
        {6, 12, 6, 5},   // same width, shrinking
        {17, 3, 16, 3},  // a slight shrink along rows only
        {41, 63, 41, 126},
        {64, 100, 31, 49},
        {3, 2, 40, 1},
    };
    std::mt19937 rng(1234);
    for (uint bpp : {24u, 8u, 4u, 1u}) {
        for (const Size& s : sizes) {
            xImage img;
            img.Create(s.sw, s.sh, bpp);
            FillRandom(img, rng);
            if (bpp == 4) {
                // A palette of colours, not greys.
                std::uniform_int_distribution<int> d(0, 255);
                for (uint i = 0; i < 16; ++i)
                    img.SetPaletteColor(i, byte(d(rng)), byte(d(rng)), byte(d(rng)));
            }
            for (InterpolationMethod m : {IM_BOX, IM_LANCZOS}) {
                std::string what = std::to_string(bpp) + " bits " + std::to_string(s.sw) + "x" +
                                   std::to_string(s.sh) + " to " + std::to_string(s.dw) + "x" +
                                   std::to_string(s.dh) + (m == IM_BOX ? " box" : " lanczos");
                ExpectMatchesReference(img, s.dw, s.dh, m, what);
            }
        }
    }
}

TEST(ImageResample, BilevelMasksStayBilevelWithTheirPalette)
{
    xImage mask;
    mask.Create(16, 10, 1);
    mask.SetPaletteColor(0, 255, 255, 255);
    mask.SetPaletteColor(1, 0, 0, 0);
    std::mt19937 rng(9);
    FillRandom(mask, rng);
    xImage grown(mask);
    ASSERT_TRUE(grown.Resample(33, 21, IM_BOX));
    ASSERT_EQ(grown.GetBpp(), 1u);
    EXPECT_EQ(grown.GetColorType(), FIC_MINISWHITE);
    EXPECT_EQ(grown.GetPalette()[1].red, 0);
    ExpectMatchesReference(mask, 33, 21, IM_BOX, "inverted 1-bit mask");
}

TEST(ImageResample, NothingToDo)
{
    std::mt19937 rng(2);
    xImage img;
    img.Create(7, 5, 24);
    FillRandom(img, rng);
    std::vector<byte> before = Bytes(img);
    EXPECT_TRUE(img.Resample(7, 5, IM_LANCZOS));
    EXPECT_EQ(Bytes(img), before);
    EXPECT_TRUE(img.Resample(0, 5, IM_BOX));
    EXPECT_TRUE(img.Resample(5, 0, IM_BOX));
    EXPECT_EQ(Bytes(img), before);
    xImage empty;
    EXPECT_TRUE(empty.Resample(10, 10, IM_BOX));
    EXPECT_TRUE(empty.IsEmpty());

    // A picture two million rows long and one pixel wide would take hours
    // to spread over a page; it is left as it is.
    xImage strip;
    strip.Create(1, 2000000, 8);
    EXPECT_TRUE(strip.Resample(656, 1016, IM_BOX));
    EXPECT_EQ(strip.GetWidth(), 1u);
}

} // namespace
