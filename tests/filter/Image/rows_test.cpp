// The row passes give the bytes of their per-pixel rules at every width, on
// the plain path and on the SSSE3 one (its sixteen-pixel blocks and the
// pixels after the last block alike); and storage that images hand back
// comes out cleared as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "Image/PixelRows.h"
#include "Image/PixelRowsTesting.h"
#include "Image/ximage.h"

namespace {

// Pixels whose bytes are often 0, so that whole black pixels come up.
std::vector<byte> Row(uint width, std::mt19937& rng)
{
    std::vector<byte> row(3 * static_cast<size_t>(width));
    for (byte& b : row)
        b = rng() % 3 == 0 ? static_cast<byte>(rng()) : 0;
    return row;
}

const uint kWidths[] = {0, 1, 5, 15, 16, 17, 31, 32, 33, 47, 48, 49, 100, 656};

// The path the passes take. On a processor with SSSE3 the plain path alone
// would otherwise only ever see the last few pixels of a row.
enum class Path { Plain, Ssse3 };

void PrintTo(Path path, std::ostream* os)
{
    *os << (path == Path::Plain ? "plain" : "SSSE3");
}

class PixelRows : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        if (GetParam() == Path::Ssse3 && !pixelrows::testonly::Ssse3Available()) {
            GTEST_SKIP() << "no SSSE3 on this processor: the plain path alone runs";
        }
        pixelrows::testonly::ForcePlain(GetParam() == Path::Plain);
    }
    void TearDown() override { pixelrows::testonly::ForcePlain(false); }
};

INSTANTIATE_TEST_SUITE_P(Rows, PixelRows, ::testing::Values(Path::Plain, Path::Ssse3),
                         [](const ::testing::TestParamInfo<Path>& info) {
                             return info.param == Path::Plain ? "Plain" : "Ssse3";
                         });

TEST_P(PixelRows, SwapRedBlue)
{
    std::mt19937 rng(7);
    for (uint w : kWidths) {
        std::vector<byte> row = Row(w, rng);
        std::vector<byte> want = row;
        for (size_t x = 0; x < w; ++x)
            std::swap(want[3 * x], want[3 * x + 2]);
        pixelrows::SwapRedBlue(row.data(), w);
        EXPECT_EQ(row, want) << "width " << w;
    }
}

TEST_P(PixelRows, SplitYmc)
{
    std::mt19937 rng(8);
    for (uint w : kWidths) {
        const std::vector<byte> row = Row(w, rng);
        std::vector<byte> planes[3] = {std::vector<byte>(w, 7), std::vector<byte>(w, 7), std::vector<byte>(w, 7)};
        pixelrows::SplitYmc(row.data(), w, planes[0].data(), planes[1].data(), planes[2].data());
        for (int c = 0; c < 3; ++c) {
            for (size_t x = 0; x < w; ++x)
                ASSERT_EQ(planes[c][x], 255 - row[3 * x + c]) << "width " << w << " channel " << c << " x " << x;
        }
    }
}

// Without a mask, with a mask whose black is 0 and with one whose black is
// 255: only a black pixel under the mask's black moves to the plane.
TEST_P(PixelRows, TakeBlack)
{
    std::mt19937 rng(9);
    for (int maskCase = 0; maskCase < 3; ++maskCase) {
        const byte maskBlack = maskCase == 2 ? 255 : 0;
        for (uint w : kWidths) {
            std::vector<byte> row = Row(w, rng);
            std::vector<byte> mask(w);
            for (byte& m : mask)
                m = rng() % 2 ? maskBlack : static_cast<byte>(rng() % 2 ? 255 - maskBlack : 128);
            std::vector<byte> wantRow = row;
            std::vector<byte> want(w);
            for (size_t x = 0; x < w; ++x) {
                const bool take = (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) == 0 &&
                                  (maskCase == 0 || mask[x] == maskBlack);
                want[x] = take ? 255 : 0;
                if (take)
                    wantRow[3 * x] = wantRow[3 * x + 1] = wantRow[3 * x + 2] = 255;
            }
            std::vector<byte> black(w, 7);
            pixelrows::TakeBlack(row.data(), w, maskCase == 0 ? nullptr : mask.data(), maskBlack, black.data());
            EXPECT_EQ(black, want) << "width " << w << " mask case " << maskCase;
            EXPECT_EQ(row, wantRow) << "width " << w << " mask case " << maskCase;
        }
    }
}

} // namespace

namespace {

// Storage comes back from released images with their bytes in it: a new
// image is still all zeros, and one made to be filled has cleared padding.
TEST(PixelStorage, ReusedStorageIsCleared)
{
    for (uint width : {300u, 301u}) {
        {
            xImage used;
            used.Create(width, 300, 24);
            memset(used.GetBits(), 0xAB, used.GetDataSize());
        }
        xImage fresh;
        fresh.Create(width, 300, 24);
        const byte* bits = fresh.GetBits();
        EXPECT_TRUE(std::all_of(bits, bits + fresh.GetDataSize(), [](byte b) { return b == 0; })) << width;
        memset(fresh.GetBits(), 0xCD, fresh.GetDataSize());
        fresh.Destory();

        xImage toFill;
        toFill.CreateToFill(width, 300, 24);
        for (uint y = 0; y < 300; ++y) {
            const byte* row = toFill.GetScanLine(static_cast<int>(y));
            for (uint i = width * 3; i < toFill.GetPitch(); ++i)
                ASSERT_EQ(row[i], 0) << width << " row " << y;
        }
    }
}

} // namespace
