// The dithers, the ordered dither to bytes, the 8-bit threshold and the
// dither tables.
#include <map>

#include "Image/DitherTables.h"
#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// Reads each pixel with Bit into rows indexed [y][x], taking y upward from 0, so the result can be
// compared with a nested-vector literal row by row.
std::vector<std::vector<int>> Bits(xImage& img)
{
    std::vector<std::vector<int>> rows(img.GetHeight(), std::vector<int>(img.GetWidth()));
    for (uint y = 0; y < img.GetHeight(); ++y)
        for (uint x = 0; x < img.GetWidth(); ++x)
            rows[y][x] = Bit(img, x, y);
    return rows;
}

xImage Uniform(uint w, uint h, int v)
{
    // Builds h rows of w copies of v and hands them to Grey, so Uniform(12, 12, 160) is a 12 by 12
    // page of the grey value 160.
    return Grey(std::vector<std::vector<int>>(h, std::vector<int>(w, v)));
}

TEST(ImageDither, ErrorDiffusionCases)
{
    // Each case pairs grey input rows with the bit rows that error diffusion must give; what is
    // printed when a case fails.
    struct Case {
        std::vector<std::vector<int>> in;
        std::vector<std::vector<int>> out;
        const char* what;
    } cases[] = {
        {{{128, 128}, {128, 128}}, {{0, 1}, {1, 0}}, "128 is not above 128; errors go to four neighbours"},
        {{{200, 153}}, {{1, 1}}, "-385/16 rounds toward zero to -24, so 153 reaches 129"},
        {{{100, 250, 128}}, {{0, 1, 0}}, "293 is clamped to 255 and passes no error on"},
        {{{0, 255}, {255, 0}}, {{0, 1}, {1, 0}}, "pure values pass no error"},
    };
    for (const Case& c : cases) {
        xImage img = Grey(c.in);
        // ASSERT stops the case here, because Bits would read a page that is not 1 bit deep and
        // its output would be meaningless.
        ASSERT_TRUE(img.Dither(0));
        ASSERT_EQ(img.GetBpp(), 1u);
        EXPECT_EQ(Bits(img), c.out) << c.what;
        EXPECT_EQ(img.GetColorType(), FIC_MINISBLACK);
        // Entry 1 must be white, so a bit of 1 means white; this agrees with the FIC_MINISBLACK
        // check above.
        EXPECT_EQ(img.GetPalette()[1].green, 255);
    }
}

TEST(ImageDither, OrderedSixBySixIndexesColumnThenRow)
{
    // 160 prints where 14 * T <= 159, that is T <= 11.
    xImage img = Uniform(12, 12, 160);
    // Type 1 is the 6 by 6 ordered dither; the 12 by 12 page meets each table cell twice, so the
    // test also shows the pattern repeats every 6 pixels in both directions.
    ASSERT_TRUE(img.Dither(1));
    for (uint y = 0; y < 12; ++y)
        for (uint x = 0; x < 12; ++x)
            ASSERT_EQ(Bit(img, x, y), OrderDither6x6[x % 6][y % 6] <= 11 ? 1 : 0) << x << "," << y;
    EXPECT_EQ(Bit(img, 0, 1), 1); // T[0][1] is 11
    EXPECT_EQ(Bit(img, 1, 0), 0); // T[1][0] is 12

    // The extremes must not depend on the table: 255 prints at every cell and 0 at none. The 7 by
    // 7 pages run past the 6-pixel repeat.
    xImage white = Uniform(7, 7, 255);
    white.Dither(1);
    xImage black = Uniform(7, 7, 0);
    black.Dither(1);
    for (uint y = 0; y < 7; ++y)
        for (uint x = 0; x < 7; ++x) {
            EXPECT_EQ(Bit(white, x, y), 1);
            EXPECT_EQ(Bit(black, x, y), 0);
        }
}

TEST(ImageDither, ThresholdAndOtherTypes)
{
    xImage grey = Uniform(3, 2, 128);
    // Type 2 is a plain threshold; every 128 becomes 0, so 128 itself does not print.
    ASSERT_TRUE(grey.Dither(2));
    EXPECT_EQ(Bits(grey), (std::vector<std::vector<int>>(2, std::vector<int>(3, 0))));

    xImage other = Uniform(3, 2, 128);
    // An unknown type still reports success but leaves the page at 8 bits.
    EXPECT_TRUE(other.Dither(7));
    EXPECT_EQ(other.GetBpp(), 8u);

    // A page that is already 1 bit deep must come through the known types unchanged, both in its
    // bytes and in its colour type.
    for (int type : {0, 1, 2, 5}) {
        xImage bw;
        bw.Create(9, 2, 1);
        // Entry 0 set to white gives a white-is-zero palette; the colour-type check below requires
        // that it survives.
        bw.SetPaletteColor(0, 255, 255, 255);
        // Width 9 makes each row span two bytes; only the first byte is set, to a mixed bit
        // pattern.
        bw.GetBits()[0] = 0xC3;
        std::vector<byte> before = Bytes(bw);
        EXPECT_TRUE(bw.Dither(type));
        EXPECT_EQ(Bytes(bw), before) << type;
        EXPECT_EQ(bw.GetColorType(), FIC_MINISWHITE) << type;
    }
    // An empty image dithers successfully and stays empty.
    xImage empty;
    EXPECT_TRUE(empty.Dither(0));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(ImageDither, TwentyFourBitPagesAreGreyedFirst)
{
    xImage img;
    img.Create(2, 1, 24);
    SetBgr(img, 0, 0, Bgr{0, 0, 255});       // grey 76
    SetBgr(img, 1, 0, Bgr{255, 255, 255});   // grey 255
    // The 24-bit page is turned to grey first and then thresholded: the red pixel's grey of 76
    // gives 0, while white gives 1.
    ASSERT_TRUE(img.Dither(2));
    EXPECT_EQ(Bits(img), (std::vector<std::vector<int>>{{0, 1}}));
}

TEST(ImageOrderDitherByte, MatrixCellsAndIndexing)
{
    struct Case {
        int maskType;
        uint x, y;
        // This value and the value one below it are both tried, so each case pins the threshold at
        // its cell exactly.
        int printsFrom; // smallest value that becomes 255 at (x, y)
        const char* what;
    } cases[] = {
        {0, 0, 0, 224, "Mask300 14: 14/16"},
        {0, 15, 15, 224, "Mask300 repeats every 15"},
        {0, 3, 0, 16, "Mask300 1: 16/255 is just above 1/16"},
        {1, 0, 0, 111, "Mask600 11 less the offset: 10/23"},
        {1, 1, 0, 156, "Mask600 column 1 of row 0 is 15"},
        {1, 0, 1, 122, "Mask600 row 1 starts with 12"},
        {1, 4, 1, 1, "Mask600 1 gives the threshold 0"},
        {1, 11, 22, 111, "Mask600 repeats every 11 columns and 22 rows"},
        {2, 0, 0, 18, "Mask1200 3: 3/45"},
        {3, 0, 0, 2, "Mask600x600 1: 1/255"},
        {3, 5, 0, 255, "Mask600x600 254: only full white"},
    };
    // Each mask type selects a table, as the what strings show (0 Mask300, 1 Mask600, 2 Mask1200,
    // 3 Mask600x600). The page is sized (x+1) by (y+1) so that (x, y) is its last pixel.
    for (const Case& c : cases) {
        int from = c.printsFrom;
        for (int v : {from - 1, from}) {
            // This skips the lower probe only when printsFrom is 0, because no smaller value
            // exists.
            if (v < 0)
                continue;
            xImage img = Uniform(c.x + 1, c.y + 1, v);
            ASSERT_TRUE(img.OrderDitherByte(c.maskType));
            // The result stays 8 bits deep, and each pixel becomes 0 or 255.
            EXPECT_EQ(img.GetScanLine(static_cast<int>(c.y))[c.x], v >= from ? 255 : 0)
                << c.what << " value " << v;
        }
    }
}

TEST(ImageOrderDitherByte, ZeroAndFullStayAndOtherTypesChangeNothing)
{
    std::mt19937 rng(5);
    // A checkerboard of 0 and 255 must pass every mask unchanged. At 123 by 117, the page is
    // larger than each table tiles (at most 100 by 100), so every table wraps at least once.
    for (int type = 0; type < 4; ++type) {
        xImage img;
        img.Create(123, 117, 8);
        for (uint y = 0; y < 117; ++y)
            for (uint x = 0; x < 123; ++x)
                img.GetScanLine(static_cast<int>(y))[x] = (x + y) % 2 ? 255 : 0;
        std::vector<byte> before = Bytes(img);
        ASSERT_TRUE(img.OrderDitherByte(type));
        EXPECT_EQ(Bytes(img), before) << type;
    }
    // Types outside 0 to 3 report success and leave even a 24-bit page as it was, without greying
    // it.
    for (int type : {-1, 4, 99}) {
        xImage img;
        img.Create(3, 3, 24);
        FillRandom(img, rng);
        std::vector<byte> before = Bytes(img);
        EXPECT_TRUE(img.OrderDitherByte(type));
        EXPECT_EQ(img.GetBpp(), 24u);
        EXPECT_EQ(Bytes(img), before);
    }
    xImage rgb;
    rgb.Create(2, 1, 24);
    SetBgr(rgb, 0, 0, Bgr{255, 255, 255});
    // A valid type turns a 24-bit page into 8-bit grey first: the white pixel gives 255, and the
    // untouched second pixel is expected to give 0.
    ASSERT_TRUE(rgb.OrderDitherByte(1));
    ASSERT_EQ(rgb.GetBpp(), 8u);
    EXPECT_EQ(rgb.GetScanLine(0)[0], 255);
    EXPECT_EQ(rgb.GetScanLine(0)[1], 0);
}

TEST(ImageThreshold8Bits, FiftyFiveAndAbove)
{
    xImage img = Grey({{55, 56, 0, 255}});
    // 55 becomes 0 and 56 becomes 255, so only values above the argument are set to 255.
    ASSERT_TRUE(img.Thresdhold8Bits(55));
    EXPECT_EQ(GreyRows(img), (std::vector<std::vector<int>>{{0, 255, 0, 255}}));

    xImage rgb;
    rgb.Create(1, 1, 24);
    SetBgr(rgb, 0, 0, Bgr{0, 0, 255}); // grey 76
    // A 24-bit page is greyed first; grey 76 is above 75, so it becomes 255 and the page becomes 8
    // bits deep.
    ASSERT_TRUE(rgb.Thresdhold8Bits(75));
    ASSERT_EQ(rgb.GetBpp(), 8u);
    EXPECT_EQ(rgb.GetScanLine(0)[0], 255);
}

// The shift checks wrap both indices with %, so they cover the table's edges as well as its
// interior.
TEST(DitherTables, PrintedRowsAndTheirStructure)
{
    // Mask300: every row is the row above turned four places to the right.
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 15; ++c)
            ASSERT_EQ(Mask300[(r + 1) % 15][(c + 4) % 15], Mask300[r][c]) << r << "," << c;
    // Mask600: every second row is turned three places; Mask1200: every fourth.
    for (int r = 0; r < 22; ++r)
        for (int c = 0; c < 11; ++c)
            ASSERT_EQ(Mask600[(r + 2) % 22][(c + 3) % 11], Mask600[r][c]) << r << "," << c;
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 11; ++c)
            ASSERT_EQ(Mask1200[(r + 4) % 44][(c + 3) % 11], Mask1200[r][c]) << r << "," << c;

    // std::map yields 0 for a value never seen, so a missing table value shows up as a count of 0.
    std::map<int, int> counts300, counts600, counts1200;
    for (auto& row : Mask300)
        for (byte v : row)
            ++counts300[v];
    for (auto& row : Mask600)
        for (byte v : row)
            ++counts600[v];
    for (auto& row : Mask1200)
        for (byte v : row)
            ++counts1200[v];
    for (int v = 1; v <= 15; ++v)
        EXPECT_EQ(counts300[v], 15) << v;
    for (int v = 1; v <= 22; ++v)
        EXPECT_EQ(counts600[v], 11) << v;
    // The count for Mask1200 is 11 for each value except two: 4 never occurs and 16 occurs 22
    // times. That accounts for all 484 cells (42 * 11 + 22).
    for (int v = 1; v <= 44; ++v)
        EXPECT_EQ(counts1200[v], v == 4 ? 0 : v == 16 ? 22 : 11) << v;

    // These spot values pin actual cells, so a table with the right structure but the wrong
    // contents still fails.
    EXPECT_EQ(Mask300[14][14], 1);
    EXPECT_EQ(Mask600[21][10], 7);
    EXPECT_EQ(Mask1200[43][0], 6);
    EXPECT_EQ(OrderDither6x6[1][4], 0);
    EXPECT_EQ(OrderDither6x6[4][5], 16);
}

TEST(DitherTables, Mask600x600)
{
    const int printed[3][20] = {
        {1, 6, 65, 169, 237, 254, 252, 188, 82, 21, 2, 7, 67, 170, 240, 254, 252, 186, 80, 21},
        {15, 25, 46, 138, 219, 247, 232, 209, 112, 42, 17, 27, 47, 139, 217, 247, 231, 208, 112, 41},
        {76, 51, 87, 132, 146, 180, 207, 165, 123, 108, 77, 51, 88, 131, 147, 178, 206, 164, 121, 107},
    };
    // The table is a 100 by 100 block read row by row at y * 100 + x.
    const byte* m = Mask600x600();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(m[y * 100 + x], printed[y][x]) << y << "," << x;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            int v = m[y * 100 + x];
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 255);
            // Columns 10 to 19 of the first three rows differ from the 10 by 10 tile; for example,
            // row 0 holds 1 at column 0 but 2 at column 10. Every other cell must repeat the tile.
            if (y < 3 && x >= 10 && x < 20)
                continue;
            ASSERT_EQ(v, m[(y % 10) * 100 + x % 10]) << y << "," << x;
        }
    }
}

} // namespace
