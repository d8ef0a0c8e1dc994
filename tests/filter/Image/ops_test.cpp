// Lifetime, access, tone, grey, negative, flip, rotation and threshold.
#include <cstring>

#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

::testing::Environment* const s_log = ::testing::AddGlobalTestEnvironment(new PrivateLog);

// Rows are copied into the image's own buffer at a wider pitch, here 1968 bytes. The source is
// filled with 0xAB, so zeros at bytes 1965 to 1967 show that the padding is written as 0 and not
// copied.
TEST(ImageLifetime, PageConstructorCopiesRowsAndKeepsPaddingZero)
{
    // A raster line of 655 pixels has 1965 bytes; the image pads it to 1968.
    std::vector<byte> raster(1965 * 2, 0xAB);
    // The second argument matches the source's bytes per row: 655 pixels × 3 bytes = 1965 at 24
    // bits.
    xImage page(raster.data(), 1965, 655, 2, 24);
    ASSERT_FALSE(page.IsEmpty());
    EXPECT_EQ(page.GetPitch(), 1968u);
    for (int r = 0; r < 2; ++r) {
        const byte* row = page.GetScanLine(r);
        // Byte 1964 is the last byte taken from the source row. Bytes 1965 and 1967 are the first
        // and last padding bytes.
        EXPECT_EQ(row[1964], 0xAB);
        EXPECT_EQ(row[1965], 0);
        EXPECT_EQ(row[1967], 0);
    }
    EXPECT_EQ(page.GetColorType(), FIC_RGB);
}

TEST(ImageLifetime, PageConstructorRefusals)
{
    std::vector<byte> raster(64, 1);
    struct Case {
        byte* img;
        uint width, height, bpp;
        const char* what;
    } cases[] = {
        {raster.data(), 4, 2, 16, "16 bits per pixel"},
        {raster.data(), 4, 0, 24, "zero height"},
        {raster.data(), 0, 2, 8, "zero width"},
        {nullptr, 4, 2, 8, "no pixels"},
    };
    for (const Case& c : cases) {
        // Each refused case must leave a fully empty image: no bits, depth 0 and FIC_PALETTE. A
        // depth of 16 is refused just as a zero size or a null source is.
        xImage img(c.img, 16, c.width, c.height, c.bpp);
        EXPECT_TRUE(img.IsEmpty()) << c.what;
        EXPECT_EQ(img.GetBits(), nullptr) << c.what;
        EXPECT_EQ(img.GetBpp(), 0u) << c.what;
        EXPECT_EQ(img.GetColorType(), FIC_PALETTE) << c.what;
    }
}

TEST(ImageLifetime, ThirtyTwoBitPagesBecomeTwentyFourBits)
{
    byte raster[8] = {1, 2, 3, 200, 4, 5, 6, 201};
    // With four bytes per pixel, the fourth byte (200, 201) is dropped and blue, green and red
    // keep their order.
    xImage page(raster, 8, 2, 1, 32);
    ASSERT_EQ(page.GetBpp(), 24u);
    EXPECT_EQ(GetBgr(page, 0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(GetBgr(page, 1, 0), (Bgr{4, 5, 6}));
}

// Requested depths go up to the next of 1, 4, 8 or 24, and 32 comes down to 24. Depths under 24
// get 2^bpp palette entries, and 24 bits gets none.
TEST(ImageLifetime, CreateDepthsAndGreyPalettes)
{
    struct Case {
        uint asked, made;
    } cases[] = {{1, 1}, {2, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 24}, {24, 24}, {32, 24}};
    for (const Case& c : cases) {
        xImage img;
        EXPECT_TRUE(img.Create(3, 2, c.asked));
        EXPECT_EQ(img.GetBpp(), c.made) << c.asked;
        EXPECT_EQ(img.GetPitch(), xImage::BytePerLine(3, c.made));
        EXPECT_EQ(img.GetPaletteSize(), c.made < 24 ? (1u << c.made) : 0u);
    }
    xImage four;
    four.Create(2, 2, 4);
    // The 4-bit grey palette steps by 255 / 15 = 17, so entry 1 is 17 and entry 15 is 255.
    EXPECT_EQ(four.GetPalette()[1].red, 17);
    EXPECT_EQ(four.GetPalette()[15].blue, 255);
    xImage one;
    one.Create(2, 2, 1);
    EXPECT_EQ(one.GetPalette()[1].green, 255);
    // A 1-bit palette running from black to white makes the type FIC_MINISBLACK.
    EXPECT_EQ(one.GetColorType(), FIC_MINISBLACK);
}

TEST(ImageLifetime, CreateRefusesZeroAndOversizedImages)
{
    xImage img;
    // The earlier 4×4 image shows that a refused Create empties the image it replaces, even though
    // the call still returns true.
    img.Create(4, 4, 8);
    EXPECT_TRUE(img.Create(0, 4, 8));
    EXPECT_TRUE(img.IsEmpty());
    // 16388 bytes per row times 16384 rows is past the limit.
    EXPECT_TRUE(img.Create(16385, 16384, 8));
    EXPECT_TRUE(img.IsEmpty());
    // The largest 32-bit sizes are refused the same way and leave the image empty.
    EXPECT_TRUE(img.Create(0xFFFFFFFFu, 0xFFFFFFFFu, 24));
    EXPECT_TRUE(img.IsEmpty());
}

TEST(ImageAccess, ScanLinesOutsideTheImageAreNull)
{
    xImage img;
    img.Create(5, 3, 8);
    EXPECT_EQ(img.GetScanLine(0), img.GetBits());
    // Five one-byte pixels are padded to a pitch of 8, so row 2 starts 16 bytes in.
    EXPECT_EQ(img.GetScanLine(2), img.GetBits() + 2 * 8);
    // Rows past either end give nullptr rather than an address.
    EXPECT_EQ(img.GetScanLine(3), nullptr);
    EXPECT_EQ(img.GetScanLine(-1), nullptr);
    // The data size is pitch × height = 8 × 3.
    EXPECT_EQ(img.GetDataSize(), 24u);
    xImage empty;
    EXPECT_EQ(empty.GetScanLine(0), nullptr);
}

TEST(ImageLifetime, CopyToGivesTheGreyPaletteAndOptionallyThePixels)
{
    xImage mask;
    mask.Create(10, 2, 1);
    mask.SetPaletteColor(0, 255, 255, 255);
    mask.SetPaletteColor(1, 0, 0, 0);
    // With entry 0 white and entry 1 black, the type is FIC_MINISWHITE. SetBit sets pixel (3, 1).
    SetBit(mask, 3, 1, 1);
    EXPECT_EQ(mask.GetColorType(), FIC_MINISWHITE);

    xImage copy;
    // With true, the copy takes the same bytes but a black-to-white palette, so its type turns
    // FIC_MINISBLACK.
    ASSERT_TRUE(mask.CopyTo(&copy, true));
    EXPECT_EQ(Bytes(copy), Bytes(mask));
    EXPECT_EQ(copy.GetColorType(), FIC_MINISBLACK);

    xImage blank;
    // With false, the size carries over but the pixel bits start at 0.
    ASSERT_TRUE(mask.CopyTo(&blank, false));
    EXPECT_EQ(blank.GetWidth(), 10u);
    EXPECT_EQ(Bit(blank, 3, 1), 0);

    // A null target fails. An empty source succeeds and leaves the target empty.
    EXPECT_FALSE(mask.CopyTo(nullptr, true));
    xImage empty;
    EXPECT_TRUE(empty.CopyTo(&copy, true));
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(ImageTone, ToneTableCases)
{
    struct Case {
        int brightness, contrast, in, out;
        const char* what;
    } cases[] = {
        {-100, 0, 250, 150, "brightness subtracts"},
        {-100, 0, 60, 0, "brightness clamps at 0"},
        {20, 0, 250, 255, "brightness clamps at 255"},
        {20, 0, 10, 30, "brightness adds"},
        {0, -100, 0, 128, "contrast -100 flattens"},
        {0, -100, 255, 128, "contrast -100 flattens"},
        {0, 100, 0, 0, "contrast 100"},
        {0, 100, 128, 128, "contrast keeps 128"},
        {0, 100, 200, 255, "contrast 100 clamps"},
        {0, 50, 129, 130, "129.5 rounds up"},
        {0, 50, 127, 127, "126.5 rounds up"},
        {0, 50, 100, 86, "whole values stay"},
    };
    // Each case starts from a fresh 1×1 grey pixel, and a brightness of 0 selects the contrast
    // path. The contrast rows fit 128 + (in − 128) × (1 + contrast / 100), rounded half up and
    // clamped to 0..255. For example, contrast 50 on 100 gives 128 − 28 × 1.5 = 86, and on 129
    // gives 129.5, stored as 130.
    for (const Case& c : cases) {
        xImage img;
        img.Create(1, 1, 24);
        SetBgr(img, 0, 0, Bgr{c.in, c.in, c.in});
        if (c.brightness)
            ASSERT_TRUE(img.AdjustBrightness(c.brightness));
        else
            ASSERT_TRUE(img.AdjustContrast(c.contrast));
        EXPECT_EQ(GetBgr(img, 0, 0), (Bgr{c.out, c.out, c.out})) << c.what;
    }
}

TEST(ImageTone, PaletteImagesChangeThroughTheirPalette)
{
    // A grey 8-bit image: the new values land in the pixels.
    xImage grey = Grey({{0, 100, 250}});
    // In an 8-bit grey image the pixels change, with 250 + 20 clamped to 255. The palette stays
    // the plain grey ramp, so entry 7 is still 7.
    ASSERT_TRUE(grey.AdjustBrightness(20));
    EXPECT_EQ(GreyRows(grey), (std::vector<std::vector<int>>{{20, 120, 255}}));
    EXPECT_EQ(grey.GetPalette()[7].red, 7);

    // A black-and-white 1-bit image keeps its bits; its palette changes.
    xImage bw;
    bw.Create(8, 1, 1);
    SetBit(bw, 2, 0, 1);
    // Pixel 2 is bit 0x20 of the first byte, because the leftmost pixel sits in the high bit. A
    // brightness of −100 moves palette entry 1 from 255 to 155, while entry 0 stays clamped at 0.
    ASSERT_TRUE(bw.AdjustBrightness(-100));
    EXPECT_EQ(bw.GetBits()[0], 0x20);
    EXPECT_EQ(bw.GetPalette()[1].blue, 155);
    EXPECT_EQ(bw.GetPalette()[0].blue, 0);

    xImage empty;
    EXPECT_FALSE(empty.AdjustContrast(10));
}

TEST(ImageGrey, WeightsOfBlueGreenRed)
{
    struct Case {
        Bgr in;
        int grey;
    } cases[] = {
        {{255, 0, 0}, 29}, {{0, 255, 0}, 149}, {{0, 0, 255}, 76}, {{255, 255, 255}, 255}, {{10, 20, 30}, 21},
    };
    // Bgr lists blue, green, red. The expected greys fit 0.114 B + 0.587 G + 0.299 R with the
    // fraction dropped. For example, (10, 20, 30) gives 1.14 + 11.74 + 8.97 = 21.85, stored as 21,
    // and pure green gives 149.685, stored as 149.
    xImage img;
    img.Create(5, 1, 24);
    for (uint i = 0; i < 5; ++i)
        SetBgr(img, i, 0, cases[i].in);
    ASSERT_TRUE(img.ToGray());
    ASSERT_EQ(img.GetBpp(), 8u);
    for (uint i = 0; i < 5; ++i)
        EXPECT_EQ(img.GetScanLine(0)[i], cases[i].grey) << cases[i].in;
}

TEST(ImageGrey, PaletteImagesBecomeGreyEightBit)
{
    xImage mask;
    mask.Create(9, 1, 1);
    mask.SetPaletteColor(0, 255, 255, 255);
    mask.SetPaletteColor(1, 0, 0, 0);
    SetBit(mask, 8, 0, 1);
    // The FIC_MINISWHITE mask keeps its look as 8-bit grey. A clear bit, which showed white,
    // becomes 255, and the set bit at x 8, in the second byte, becomes 0.
    ASSERT_TRUE(mask.ToGray());
    ASSERT_EQ(mask.GetBpp(), 8u);
    EXPECT_EQ(mask.GetColorType(), FIC_MINISBLACK);
    EXPECT_EQ(mask.GetScanLine(0)[0], 255);
    EXPECT_EQ(mask.GetScanLine(0)[8], 0);

    xImage colour;
    colour.Create(2, 1, 8);
    // SetPaletteColor takes blue, green, red (compare the To24Bits test), so entry 5 is pure red
    // and pixel 0 turns to 76 through the red weight. Pixel 9 reads the untouched grey entry 9.
    // Afterwards the palette is plain grey again, so entry 5 has red 5.
    colour.SetPaletteColor(5, 0, 0, 255);
    colour.GetScanLine(0)[0] = 5;
    colour.GetScanLine(0)[1] = 9;
    ASSERT_TRUE(colour.ToGray());
    EXPECT_EQ(colour.GetScanLine(0)[0], 76);
    EXPECT_EQ(colour.GetScanLine(0)[1], 9);
    EXPECT_EQ(colour.GetPalette()[5].red, 5);
}

TEST(ImageNegative, BytesOrPaletteAreInverted)
{
    xImage rgb;
    rgb.Create(1, 1, 24);
    SetBgr(rgb, 0, 0, Bgr{0, 100, 255});
    // Each byte of a 24-bit pixel becomes 255 − value, and 8-bit grey pixels are inverted the same
    // way.
    ASSERT_TRUE(rgb.Invert());
    EXPECT_EQ(GetBgr(rgb, 0, 0), (Bgr{255, 155, 0}));

    xImage grey = Grey({{0, 30}});
    ASSERT_TRUE(grey.Invert());
    EXPECT_EQ(GreyRows(grey), (std::vector<std::vector<int>>{{255, 225}}));

    xImage bw;
    bw.Create(8, 1, 1);
    SetBit(bw, 0, 0, 1);
    // A 1-bit image keeps its bits (pixel 0 is still 0x80) and swaps its palette, which turns it
    // FIC_MINISWHITE.
    ASSERT_TRUE(bw.Invert());
    EXPECT_EQ(bw.GetBits()[0], 0x80);
    EXPECT_EQ(bw.GetColorType(), FIC_MINISWHITE);
    EXPECT_EQ(bw.GetPalette()[1].red, 0);
}

TEST(ImageFlip, RowsAreReversed)
{
    xImage one = Grey({{1, 2, 3}});
    // A single row stays as it was, three rows come out reversed, and an empty image fails.
    ASSERT_TRUE(one.FlipVertical());
    EXPECT_EQ(GreyRows(one), (std::vector<std::vector<int>>{{1, 2, 3}}));
    xImage three = Grey({{1}, {2}, {3}});
    ASSERT_TRUE(three.FlipVertical());
    EXPECT_EQ(GreyRows(three), (std::vector<std::vector<int>>{{3}, {2}, {1}}));
    xImage empty;
    EXPECT_FALSE(empty.FlipVertical());
}

TEST(ImageRotate, QuarterTurnOfThreeByTwo)
{
    xImage img;
    img.Create(3, 2, 24);
    // Source pixel (x, y) holds n = 3y + x in blue, n + 10 in green and n + 20 in red.
    int n = 0;
    for (uint y = 0; y < 2; ++y)
        for (uint x = 0; x < 3; ++x, ++n)
            SetBgr(img, x, y, Bgr{n, n + 10, n + 20});
    // After −90 the image is 2 wide and 3 tall. Column 1 at row y holds old (y, 1), and column 0
    // holds old (0, 0) in every row.
    ASSERT_TRUE(img.Rotate(-90));
    ASSERT_EQ(img.GetWidth(), 2u);
    ASSERT_EQ(img.GetHeight(), 3u);
    for (uint y = 0; y < 3; ++y) {
        // Column 1 holds old row 1 from left to right; column 0 old (0, 0).
        EXPECT_EQ(GetBgr(img, 1, y), (Bgr{3 + int(y), 13 + int(y), 23 + int(y)}));
        EXPECT_EQ(GetBgr(img, 0, y), (Bgr{0, 10, 20}));
    }
}

TEST(ImageRotate, QuarterTurnFollowsTheColumnRuleAtEveryDepth)
{
    // The seed is fixed so every run sees the same pixels. Comparing 24-bit copies lets palette
    // depths be checked by colour.
    std::mt19937 rng(7);
    for (uint bpp : {1u, 4u, 8u, 24u}) {
        xImage img;
        img.Create(13, 6, bpp);
        FillRandom(img, rng);
        xImage old(img);
        ASSERT_TRUE(img.Rotate(-90));
        ASSERT_EQ(img.GetWidth(), 6u);
        ASSERT_EQ(img.GetHeight(), 13u);
        ASSERT_EQ(img.GetBpp(), bpp);
        xImage a(old), b(img);
        a.To24Bits();
        b.To24Bits();
        // Column 0 takes the first byte of the old pixels as its value.
        byte first = old.GetBits()[0];
        // At palette depths, column 0 repeats the palette entry named by the low 1, 4 or 8 bits of
        // the first old byte. At 24 bits it repeats old pixel (0, 0).
        uint fallback = bpp == 1 ? (first & 1) : bpp == 4 ? (first & 15) : first;
        for (uint y2 = 0; y2 < 13; ++y2) {
            Bgr expect = bpp == 24 ? GetBgr(a, 0, 0)
                                   : Bgr{old.GetPalette()[fallback].blue, old.GetPalette()[fallback].green,
                                         old.GetPalette()[fallback].red};
            EXPECT_EQ(GetBgr(b, 0, y2), expect) << bpp;
            // For x2 ≥ 1, new (x2, y2) is old (y2, 6 − x2), where 6 is the old height.
            for (uint x2 = 1; x2 < 6; ++x2)
                EXPECT_EQ(GetBgr(b, x2, y2), GetBgr(a, y2, 6 - x2)) << bpp << " " << x2 << "," << y2;
        }
    }
}

TEST(ImageRotate, HalfTurnTwiceRestoresEveryDepth)
{
    std::mt19937 rng(3);
    for (uint bpp : {1u, 4u, 8u, 24u}) {
        xImage img;
        img.Create(11, 5, bpp);
        FillRandom(img, rng);
        xImage once(img);
        ASSERT_TRUE(once.Rotate(180));
        xImage a(img), b(once);
        a.To24Bits();
        b.To24Bits();
        // In an 11×5 image, one half turn moves (x, y) to (10 − x, 4 − y). A second half turn must
        // restore every byte.
        for (uint y = 0; y < 5; ++y)
            for (uint x = 0; x < 11; ++x)
                ASSERT_EQ(GetBgr(b, 10 - x, 4 - y), GetBgr(a, x, y)) << bpp;
        ASSERT_TRUE(once.Rotate(180));
        EXPECT_EQ(Bytes(once), Bytes(img)) << bpp;
    }
}

TEST(ImageRotate, OtherAngles)
{
    xImage img = Grey({{1, 2}, {3, 4}});
    // Turns of 360 and 0 succeed, and 45 is refused. None of them moves a pixel, and −180 acts as
    // 180.
    EXPECT_TRUE(img.Rotate(360));
    EXPECT_TRUE(img.Rotate(0));
    EXPECT_FALSE(img.Rotate(45));
    EXPECT_EQ(GreyRows(img), (std::vector<std::vector<int>>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(img.Rotate(-180));
    EXPECT_EQ(GreyRows(img), (std::vector<std::vector<int>>{{4, 3}, {2, 1}}));
}

TEST(ImageThreshold, GreyAbove128IsWhite)
{
    xImage img;
    img.Create(2, 1, 24);
    SetBgr(img, 0, 0, Bgr{128, 128, 128});
    SetBgr(img, 1, 0, Bgr{129, 129, 129});
    // Only grey strictly above the threshold turns white, so 128 goes to 0 and 129 to 1. The
    // result is 1-bit FIC_MINISBLACK.
    ASSERT_TRUE(img.Thresdhold(128));
    ASSERT_EQ(img.GetBpp(), 1u);
    EXPECT_EQ(Bit(img, 0, 0), 0);
    EXPECT_EQ(Bit(img, 1, 0), 1);
    EXPECT_EQ(img.GetColorType(), FIC_MINISBLACK);
    EXPECT_EQ(img.GetPalette()[1].red, 255);

    xImage bw;
    bw.Create(8, 1, 1);
    bw.SetPaletteColor(0, 255, 255, 255);
    bw.GetBits()[0] = 0x5A;
    // A 1-bit image keeps its bits 0x5A and its FIC_MINISWHITE palette, while the call still
    // returns true.
    ASSERT_TRUE(bw.Thresdhold(10));
    EXPECT_EQ(bw.GetBits()[0], 0x5A);
    EXPECT_EQ(bw.GetColorType(), FIC_MINISWHITE);
}

TEST(ImageDepth, To24BitsThroughThePalette)
{
    xImage img;
    img.Create(3, 1, 4);
    img.SetPaletteColor(2, 1, 2, 3);
    // The high nibble is pixel 0, so 0x20 gives pixel 0 entry 2 (blue 1, green 2, red 3). It gives
    // pixel 1 entry 0, which is black in the grey palette.
    img.GetBits()[0] = 0x20;
    ASSERT_TRUE(img.To24Bits());
    ASSERT_EQ(img.GetBpp(), 24u);
    EXPECT_EQ(GetBgr(img, 0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(GetBgr(img, 1, 0), (Bgr{0, 0, 0}));
}

} // namespace
