// Ink planes, the inked band, masking, growing an area, shifting and the
// unpadded rows of a bitmap.
#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// Steps bpp / 8 bytes per pixel and compares the first byte of each 8- or 24-bit pixel with v.
int CountValue(xImage& img, int v)
{
    int n = 0;
    const uint bytes = img.GetBpp() / 8;
    for (uint y = 0; y < img.GetHeight(); ++y)
        for (uint x = 0; x < img.GetWidth(); ++x)
            n += img.GetScanLine(static_cast<int>(y))[x * bytes] == v;
    return n;
}

// Sets the w × bpp / 8 pixel bytes of each row to v and leaves the padding as Create made it.
xImage Filled(uint w, uint h, uint bpp, int v)
{
    xImage img;
    img.Create(w, h, bpp);
    for (uint y = 0; y < h; ++y)
        memset(img.GetScanLine(static_cast<int>(y)), v, w * bpp / 8);
    return img;
}

// The pixels of an image, without its row padding.
std::vector<byte> Pixels(xImage& img)
{
    std::vector<byte> out;
    // Takes width × bpp / 8 bytes per row, so differences in padding do not fail a comparison.
    const uint used = img.GetWidth() * img.GetBpp() / 8;
    for (uint y = 0; y < img.GetHeight(); ++y)
        out.insert(out.end(), img.GetScanLine(static_cast<int>(y)), img.GetScanLine(static_cast<int>(y)) + used);
    return out;
}

TEST(ImageExtractBlack, Cases)
{
    xImage page;
    page.Create(4, 2, 24);
    // The page is all black except (1, 0), which is near-black (0, 0, 1), and (2, 0), which is
    // coloured.
    for (uint y = 0; y < 2; ++y)
        for (uint x = 0; x < 4; ++x)
            SetBgr(page, x, y, Bgr{0, 0, 0});
    SetBgr(page, 1, 0, Bgr{0, 0, 1});
    SetBgr(page, 2, 0, Bgr{50, 60, 70});

    // Without a mask: every pure black pixel moves; (0, 0, 1) does not.
    xImage noMask(page), plane;
    // The plane is 8-bit, with 255 where a pure black pixel was taken out. Those page pixels turn
    // white.
    ASSERT_TRUE(noMask.ExtractBlack(nullptr, &plane));
    ASSERT_EQ(plane.GetBpp(), 8u);
    EXPECT_EQ(GreyRows(plane), (std::vector<std::vector<int>>{{255, 0, 0, 255}, {255, 255, 255, 255}}));
    EXPECT_EQ(GetBgr(noMask, 0, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(GetBgr(noMask, 1, 0), (Bgr{0, 0, 1}));
    EXPECT_EQ(GetBgr(noMask, 2, 0), (Bgr{50, 60, 70}));

    // A mask read as stored: 0 is the black area.
    xImage mask = Grey({{0, 0, 0, 255}, {255, 0, 255, 0}});
    xImage masked(page), plane2;
    // Only pixels where the mask reads 0 and the page is pure black move. In row 0, x 3 is black
    // but the mask reads 255 there, so it stays black on the page. x 1 lies under a 0 but is (0,
    // 0, 1).
    ASSERT_TRUE(masked.ExtractBlack(&mask, &plane2));
    EXPECT_EQ(GreyRows(plane2), (std::vector<std::vector<int>>{{255, 0, 0, 0}, {0, 255, 0, 255}}));
    EXPECT_EQ(GetBgr(masked, 3, 0), (Bgr{0, 0, 0}));

    // A mask whose palette entry 0 is white is read inverted.
    xImage inverted = Grey({{255, 255, 255, 0}, {0, 255, 0, 255}});
    inverted.SetPaletteColor(0, 255, 255, 255);
    xImage masked2(page), plane3;
    // With entry 0 white, each byte is read as 255 minus itself. These bytes are then the mask
    // above, so the plane comes out the same.
    ASSERT_TRUE(masked2.ExtractBlack(&inverted, &plane3));
    EXPECT_EQ(GreyRows(plane3), GreyRows(plane2));

    // An 8-bit page: the byte 0 is pure black.
    xImage grey = Grey({{0, 1, 0}});
    xImage plane4;
    ASSERT_TRUE(grey.ExtractBlack(nullptr, &plane4));
    EXPECT_EQ(GreyRows(plane4), (std::vector<std::vector<int>>{{255, 0, 255}}));
    // Moved zeros become 255 on the page, and byte 1 stays 1.
    EXPECT_EQ(GreyRows(grey), (std::vector<std::vector<int>>{{255, 1, 255}}));
}

TEST(ImageExtractBlack, RefusalsChangeNothing)
{
    xImage page = Filled(4, 2, 24, 0);
    xImage narrow = Filled(3, 2, 8, 0);
    xImage bits;
    bits.Create(4, 2, 1);
    xImage rgbMask = Filled(4, 2, 24, 0);
    struct Case {
        xImage* mask;
        const char* what;
    } cases[] = {{&narrow, "mask one pixel narrower"}, {&bits, "1-bit mask"}, {&rgbMask, "24-bit mask"}};
    // A mask one pixel narrower, a 1-bit mask and a 24-bit mask each return false, leave the plane
    // empty and leave the page black.
    for (const Case& c : cases) {
        xImage plane;
        EXPECT_FALSE(page.ExtractBlack(c.mask, &plane)) << c.what;
        EXPECT_TRUE(plane.IsEmpty()) << c.what;
        EXPECT_EQ(GetBgr(page, 0, 0), (Bgr{0, 0, 0})) << c.what;
    }
    // A null plane fails, and so does a 1-bit page.
    EXPECT_FALSE(page.ExtractBlack(nullptr, nullptr));
    xImage plane;
    EXPECT_FALSE(bits.ExtractBlack(nullptr, &plane));
}

TEST(ImageExtractYMC, PlanesAreTheComplements)
{
    xImage page;
    page.Create(2, 1, 24);
    SetBgr(page, 0, 0, Bgr{0, 128, 255});
    SetBgr(page, 1, 0, Bgr{255, 255, 255});
    xImage y, m, c;
    // The planes are 255 minus blue, green and red. Pixel (0, 128, 255) gives Y 255, M 127 and C
    // 0, and white gives 0 in all three.
    ASSERT_TRUE(page.ExtractYMC(&y, &m, &c));
    EXPECT_EQ(GreyRows(y), (std::vector<std::vector<int>>{{255, 0}}));
    EXPECT_EQ(GreyRows(m), (std::vector<std::vector<int>>{{127, 0}}));
    EXPECT_EQ(GreyRows(c), (std::vector<std::vector<int>>{{0, 0}}));
    EXPECT_EQ(y.GetColorType(), FIC_MINISBLACK);
    // A missing output fails, and so does an 8-bit page.
    EXPECT_FALSE(page.ExtractYMC(&y, nullptr, &c));
    xImage grey = Grey({{1}});
    EXPECT_FALSE(grey.ExtractYMC(&y, &m, &c));
}

TEST(ImageValidRect, Cases)
{
    // The image is passed by copy. When nothing is found, the rect is {width − 1, height − 1, 0,
    // 0}, as the white 30×40 image shows.
    auto rect = [](xImage img, bool invert) {
        XRECT r = img.GetValidRect(invert);
        return std::vector<int>{r.left, r.top, r.right, r.bottom};
    };
    xImage empty;
    EXPECT_EQ(rect(empty, false), (std::vector<int>{0, 0, 0, 0}));

    xImage white = Filled(30, 40, 24, 255);
    EXPECT_EQ(rect(white, false), (std::vector<int>{29, 39, 0, 0}));
    xImage one(white);
    // One red byte of 254 at (10, 20) is enough to make that pixel content.
    one.GetScanLine(20)[10 * 3 + 2] = 254;
    EXPECT_EQ(rect(one, false), (std::vector<int>{10, 20, 10, 20}));

    xImage plane = Filled(5, 300, 8, 0);
    for (int r = 100; r < 200; ++r)
        plane.GetScanLine(r)[r % 5] = 255;
    // With invert true, the 255 marks on a zero plane are the content. They cover rows 100 to 199,
    // and r % 5 reaches every column 0..4.
    EXPECT_EQ(rect(plane, true), (std::vector<int>{0, 100, 4, 199}));

    // Row padding is not a pixel.
    xImage padded = Filled(5, 2, 8, 255);
    // Five one-byte pixels are padded to 8, and those padding bytes never count.
    EXPECT_EQ(padded.GetPitch(), 8u);
    EXPECT_EQ(rect(padded, false), (std::vector<int>{4, 1, 0, 0}));

    xImage bits;
    bits.Create(16, 3, 1);
    // A freshly created 1-bit image reports no content.
    EXPECT_EQ(rect(bits, false), (std::vector<int>{15, 2, 0, 0}));
}

TEST(ImageHelpers, DiamondSpanAndBorderTest)
{
    // A diamond of radius 2 holds 13 pixels; at a corner 6 of them lie inside.
    xImage img = Filled(9, 9, 8, 0);
    // The arguments are bits, x, y, width, height, radius, bytes per pixel, value and pitch. A
    // radius-2 diamond (|dx| + |dy| ≤ 2) has 1 + 3 + 5 + 3 + 1 = 13 pixels. At (0, 0) only (0,0),
    // (1,0), (2,0), (0,1), (1,1) and (0,2) fall inside.
    ASSERT_TRUE(xImage::SetNeighborEmpty(img.GetBits(), 4, 4, 9, 9, 2, 1, 255, img.GetPitch()));
    EXPECT_EQ(CountValue(img, 255), 13);
    xImage corner = Filled(9, 9, 8, 0);
    ASSERT_TRUE(xImage::SetNeighborEmpty(corner.GetBits(), 0, 0, 9, 9, 2, 1, 255, corner.GetPitch()));
    EXPECT_EQ(CountValue(corner, 255), 6);
    EXPECT_FALSE(xImage::SetNeighborEmpty(nullptr, 0, 0, 9, 9, 2, 1, 255));

    // Rows without padding are the default.
    std::vector<byte> raw(4 * 3 * 3, 0);
    // This is a 4×3 image of 3-byte pixels with rows 12 bytes apart. Radius 1 around (1, 1) fills
    // all bytes of (1, 0) and (2, 1), but not (3, 1), which is two steps away.
    ASSERT_TRUE(xImage::SetNeighborEmpty(raw.data(), 1, 1, 4, 3, 1, 3, 7));
    EXPECT_EQ(raw[(0 * 4 + 1) * 3 + 2], 7);
    EXPECT_EQ(raw[(1 * 4 + 2) * 3], 7);
    EXPECT_EQ(raw[(1 * 4 + 3) * 3], 0);

    xImage span = Filled(7, 2, 8, 0);
    // Radius 2 around x 1 spans x −1..3, clipped to 0..3, and only row 1 is filled.
    ASSERT_TRUE(xImage::SetHDirectEmpty(span.GetBits(), 1, 1, 7, 2, 2, 1, 9, span.GetPitch()));
    EXPECT_EQ(GreyRows(span), (std::vector<std::vector<int>>{{0, 0, 0, 0, 0, 0, 0}, {9, 9, 9, 9, 0, 0, 0}}));

    // Pitch 8: the second row starts at byte 8, not at byte 5.
    xImage near = Grey({{255, 255, 255, 255, 255}, {255, 255, 0, 255, 255}});
    const byte* b = near.GetBits();
    // NearPixel is true for a pixel holding 255 with a neighbour inside the image holding another
    // value. (2, 0) lies above the 0, and (1, 1) lies left of it. A null buffer gives false.
    EXPECT_TRUE(xImage::NearPixel(b, 2, 0, 5, 2, 255, 8));
    EXPECT_TRUE(xImage::NearPixel(b, 1, 1, 5, 2, 255, 8));
    EXPECT_FALSE(xImage::NearPixel(b, 2, 1, 5, 2, 255, 8)); // itself the other value
    EXPECT_FALSE(xImage::NearPixel(b, 0, 0, 5, 2, 255, 8)); // edges stand in for themselves
    EXPECT_FALSE(xImage::NearPixel(b, 4, 1, 5, 2, 255, 8));
    EXPECT_FALSE(xImage::NearPixel(nullptr, 0, 0, 5, 2, 255));
}

// The masking as one diamond per masked pixel, with the helper itself.
void SlowCombiMask(xImage& img, xImage& mask, mask_valid_t valid, int neighbor, byte value)
{
    // The mask is read direct when it is FIC_MINISBLACK. Otherwise each byte is taken as 255 minus
    // itself.
    const bool direct = mask.GetColorType() == FIC_MINISBLACK;
    const int bytes = static_cast<int>(img.GetBpp() / 8);
    for (uint y = 0; y < img.GetHeight(); ++y)
        for (uint x = 0; x < img.GetWidth(); ++x) {
            byte m = mask.GetScanLine(static_cast<int>(y))[x];
            if (!direct)
                m = static_cast<byte>(255 - m);
            // SmallCases shows that MASK_VALID_BLACK keeps mask 0 and MASK_VALID_WHITE keeps 255.
            // Every other value, including 128, is masked.
            if (m == static_cast<byte>(valid))
                continue;
            // A neighbour below 1 paints only the pixel's own bytes. Diamonds go into img, never
            // into the mask, so the order of pixels does not matter.
            if (neighbor < 1)
                memset(img.GetScanLine(static_cast<int>(y)) + x * bytes, value, bytes);
            else
                xImage::SetNeighborEmpty(img.GetBits(), x, y, img.GetWidth(), img.GetHeight(), neighbor, bytes,
                                         value, img.GetPitch());
        }
}

xImage RandomMask(uint w, uint h, std::mt19937& rng, int density)
{
    std::uniform_int_distribution<int> d(0, 999);
    xImage mask;
    mask.Create(w, h, 8);
    for (uint y = 0; y < h; ++y)
        for (uint x = 0; x < w; ++x) {
            int r = d(rng);
            // density is per thousand. For example, density 300 sends r 0..299 to 0, 300..319 to
            // 128 and 320..999 to 255.
            mask.GetScanLine(static_cast<int>(y))[x] = r < density ? 0 : r < density + 20 ? 128 : 255;
        }
    return mask;
}

TEST(ImageCombiMask, SmallCases)
{
    // A panel of 255 masked with the black area keeps 255 where the mask is black.
    xImage panel = Filled(3, 1, 8, 255);
    xImage mask = Grey({{0, 255, 100}});
    // With MASK_VALID_BLACK and neighbour 0, value 0 goes wherever the mask is not 0.
    ASSERT_TRUE(panel.CombiMask(&mask, MASK_VALID_BLACK, 0, 0));
    EXPECT_EQ(GreyRows(panel), (std::vector<std::vector<int>>{{255, 0, 0}}));

    xImage panel2 = Filled(3, 1, 8, 255);
    mask.SetPaletteColor(0, 255, 255, 255); // now read inverted
    // Read inverted, the bytes become 255, 0, 155, so only the middle pixel is kept.
    ASSERT_TRUE(panel2.CombiMask(&mask, MASK_VALID_BLACK, 0, 0));
    EXPECT_EQ(GreyRows(panel2), (std::vector<std::vector<int>>{{0, 255, 0}}));

    // One masked pixel with neighbourhood 2: 13 pixels, 6 at a corner.
    for (auto at : {std::make_pair(10u, 10u), std::make_pair(0u, 0u)}) {
        xImage page = Filled(21, 21, 24, 0);
        xImage m = Filled(21, 21, 8, 255);
        m.GetScanLine(at.second)[at.first] = 0;
        ASSERT_TRUE(page.CombiMask(&m, MASK_VALID_WHITE, 2, 255));
        // A masked pixel in the centre sets 13 pixels to 255, and one at the corner sets 6.
        EXPECT_EQ(CountValue(page, 255), at.first ? 13 : 6);
    }
}

TEST(ImageCombiMask, RefusalsChangeNothing)
{
    xImage page = Filled(8, 4, 24, 9);
    xImage wide = Filled(9, 4, 8, 0);
    xImage deep = Filled(8, 4, 24, 0);
    xImage bits;
    bits.Create(8, 4, 1);
    // A wider mask, a 24-bit mask, a null mask, a 1-bit image and an empty image all return false.
    // All 32 pixels keep 9.
    EXPECT_FALSE(page.CombiMask(&wide, MASK_VALID_BLACK, 0, 0));
    EXPECT_FALSE(page.CombiMask(&deep, MASK_VALID_BLACK, 0, 0));
    EXPECT_FALSE(page.CombiMask(nullptr, MASK_VALID_BLACK, 0, 0));
    xImage m8 = Filled(8, 4, 8, 0);
    EXPECT_FALSE(bits.CombiMask(&m8, MASK_VALID_WHITE, 1, 0));
    xImage empty;
    EXPECT_FALSE(empty.CombiMask(&m8, MASK_VALID_WHITE, 1, 0));
    EXPECT_EQ(CountValue(page, 9), 32);
}

TEST(ImageCombiMask, AgreesWithOneDiamondPerPixel)
{
    std::mt19937 rng(42);
    struct Case {
        uint w, h, bpp;
        mask_valid_t valid;
        int neighbor, density;
        byte value;
    } cases[] = {
        {64, 48, 8, MASK_VALID_BLACK, 0, 300, 0},   {64, 48, 24, MASK_VALID_WHITE, 1, 20, 255},
        {61, 47, 8, MASK_VALID_WHITE, 2, 10, 255},  {61, 47, 24, MASK_VALID_BLACK, 3, 950, 7},
        {80, 70, 8, MASK_VALID_WHITE, 7, 3, 200},   {33, 90, 24, MASK_VALID_WHITE, 30, 1, 255},
        {40, 40, 8, MASK_VALID_WHITE, 100, 1, 255}, {40, 40, 8, MASK_VALID_BLACK, -4, 500, 3},
    };
    for (const Case& c : cases) {
        // Each case runs with a direct and an inverted mask. Neighbours of 30 and 100 reach past
        // the image, and −4 paints single pixels in the reference.
        for (bool inverted : {false, true}) {
            xImage mask = RandomMask(c.w, c.h, rng, c.density);
            if (inverted)
                mask.SetPaletteColor(0, 255, 255, 255);
            xImage img;
            img.Create(c.w, c.h, c.bpp);
            FillRandom(img, rng);
            xImage slow(img);
            SlowCombiMask(slow, mask, c.valid, c.neighbor, c.value);
            ASSERT_TRUE(img.CombiMask(&mask, c.valid, c.neighbor, c.value));
            ASSERT_EQ(Pixels(img), Pixels(slow)) << c.w << "x" << c.h << " neighbour " << c.neighbor
                                                 << (inverted ? " inverted" : "");
        }
    }
}

// The growth as the definition gives it: border pixels of an unchanged
// copy, one diamond each.
void SlowEnlarge(xImage& img, int enlarge, byte pix)
{
    // Borders are read from the untouched copy, so pixels painted by one diamond do not become
    // borders for the next.
    xImage copy(img);
    for (uint y = 0; y < img.GetHeight(); ++y)
        for (uint x = 0; x < img.GetWidth(); ++x)
            if (xImage::NearPixel(copy.GetBits(), x, y, img.GetWidth(), img.GetHeight(), pix, copy.GetPitch()))
                xImage::SetNeighborEmpty(img.GetBits(), x, y, img.GetWidth(), img.GetHeight(), enlarge, 1, pix,
                                         img.GetPitch());
}

TEST(ImageEnlargeWhite, OnePixelGrowsIntoADiamond)
{
    xImage img = Filled(15, 15, 8, 0);
    img.GetScanLine(7)[7] = 255;
    // The lone 255 at (7, 7) has neighbours of another value, so it grows into a 13-pixel diamond
    // of radius 2. (7, 5) and (6, 6) are 2 steps away, and (6, 5) is 3.
    ASSERT_TRUE(img.EnlargeWhite(2, 255));
    EXPECT_EQ(CountValue(img, 255), 13);
    EXPECT_EQ(img.GetScanLine(5)[7], 255);
    EXPECT_EQ(img.GetScanLine(6)[6], 255);
    EXPECT_EQ(img.GetScanLine(5)[6], 0);

    xImage rgb = Filled(4, 4, 24, 0);
    // A 24-bit image and an empty image are refused.
    EXPECT_FALSE(rgb.EnlargeWhite(2, 255));
    xImage empty;
    EXPECT_FALSE(empty.EnlargeWhite(2, 255));
}

TEST(ImageEnlargeWhite, AgreesWithTheDefinitionOnRandomMasks)
{
    std::mt19937 rng(77);
    struct Case {
        uint w, h;
        int enlarge, density;
        byte pix;
    } cases[] = {
        {64, 48, 0, 500, 255}, {64, 48, 1, 500, 255}, {61, 47, 2, 900, 255}, {61, 47, 2, 100, 0},
        {90, 70, 5, 980, 255}, {90, 70, 30, 995, 255}, {50, 50, 30, 20, 0}, {37, 23, -1, 500, 255},
        {30, 30, 200, 990, 255},
    };
    // The cases include pix 0, which grows the 0 area, enlargements of 0 and −1, and 200, far
    // beyond a 30×30 image.
    for (const Case& c : cases) {
        xImage img = RandomMask(c.w, c.h, rng, c.density);
        xImage slow(img);
        SlowEnlarge(slow, c.enlarge, c.pix);
        ASSERT_TRUE(img.EnlargeWhite(c.enlarge, c.pix));
        ASSERT_EQ(Pixels(img), Pixels(slow)) << c.w << "x" << c.h << " by " << c.enlarge;
    }
}

TEST(ImageOffset, Cases)
{
    xImage base = Grey({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}, {16, 17, 18, 19, 20}});
    struct Case {
        int h, v;
        std::vector<std::vector<int>> out;
    } cases[] = {
        {2, 0, {{255, 255, 1, 2, 3}, {255, 255, 6, 7, 8}, {255, 255, 11, 12, 13}, {255, 255, 16, 17, 18}}},
        {0, -3, {{16, 17, 18, 19, 20}, {255, 255, 255, 255, 255}, {255, 255, 255, 255, 255}, {255, 255, 255, 255, 255}}},
        {-1, 1, {{255, 255, 255, 255, 255}, {2, 3, 4, 5, 255}, {7, 8, 9, 10, 255}, {12, 13, 14, 15, 255}}},
        {9, 0, std::vector<std::vector<int>>(4, std::vector<int>(5, 255))},
        {0, -2147483647 - 1, std::vector<std::vector<int>>(4, std::vector<int>(5, 255))},
    };
    for (const Case& c : cases) {
        xImage img(base);
        // Positive h moves right, and negative v moves up. Vacated grey pixels get 255. Shifts of
        // 9 columns or of INT_MIN rows leave nothing but the fill.
        ASSERT_TRUE(img.Offset(c.h, c.v));
        EXPECT_EQ(GreyRows(img), c.out) << c.h << "," << c.v;
    }

    // 24-bit images move whole pixels and fill with black.
    xImage rgb;
    rgb.Create(3, 1, 24);
    SetBgr(rgb, 0, 0, Bgr{1, 2, 3});
    SetBgr(rgb, 1, 0, Bgr{4, 5, 6});
    SetBgr(rgb, 2, 0, Bgr{7, 8, 9});
    // At 24 bits, whole 3-byte pixels move and the fill is black, 0.
    ASSERT_TRUE(rgb.Offset(1, 0));
    EXPECT_EQ(GetBgr(rgb, 0, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(GetBgr(rgb, 1, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(GetBgr(rgb, 2, 0), (Bgr{4, 5, 6}));

    // An 8-bit image whose palette starts with white fills with 0.
    xImage inverted = Grey({{1, 2}});
    inverted.SetPaletteColor(0, 255, 255, 255);
    // Here the fill is 0, the white of this palette.
    ASSERT_TRUE(inverted.Offset(1, 0));
    EXPECT_EQ(GreyRows(inverted), (std::vector<std::vector<int>>{{0, 1}}));

    xImage bits;
    bits.Create(8, 2, 1);
    // A 1-bit image is refused.
    EXPECT_FALSE(bits.Offset(1, 0));
}

TEST(ImageExtractValidBytes, RowsWithoutPadding)
{
    xImage page;
    page.Create(648, 1016, 1);
    // 648 one-bit pixels are 81 bytes, padded to a pitch of 84. Each row's first byte holds its
    // row number.
    EXPECT_EQ(page.GetPitch(), 84u);
    for (uint y = 0; y < 1016; ++y)
        page.GetScanLine(static_cast<int>(y))[0] = static_cast<byte>(y);
    std::vector<byte> data;
    // A width and height of 0 take 81 bytes from all 1016 rows. invert flips each byte, so row 5
    // starts with ~5 and its byte 80 becomes 0xFF.
    ASSERT_TRUE(page.ExtractValidBytes(data, true, 0, 0));
    ASSERT_EQ(data.size(), 81u * 1016);
    EXPECT_EQ(data[81 * 5], static_cast<byte>(~5));
    EXPECT_EQ(data[81 * 5 + 80], 0xFF);

    // Asking for 2000 rows yields only 1016.
    ASSERT_TRUE(page.ExtractValidBytes(data, false, 0, 2000));
    EXPECT_EQ(data.size(), 81u * 1016);
    EXPECT_EQ(data[81 * 7], 7);
    // A width of 82 adds one padding byte per row over 10 rows, so row 3 starts at 82 × 3.
    ASSERT_TRUE(page.ExtractValidBytes(data, false, 82, 10));
    EXPECT_EQ(data.size(), 82u * 10);
    EXPECT_EQ(data[82 * 3], 3);

    // Bytes asked past a row's pitch are 0, flipped or not.
    xImage narrow = Filled(5, 2, 8, 0x11);
    // The five pixel bytes flip to 0xEE and padding bytes 5 to 7 flip to 0xFF. Bytes 8 and 9, past
    // the pitch of 8, stay 0.
    ASSERT_TRUE(narrow.ExtractValidBytes(data, true, 10, 0));
    EXPECT_EQ(data, (std::vector<byte>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xFF, 0xFF, 0xFF, 0, 0,
                                       0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xFF, 0xFF, 0xFF, 0, 0}));

    xImage rgb = Filled(5, 3, 24, 4);
    // The defaults give 5 × 3 = 15 bytes for each of the 3 rows.
    ASSERT_TRUE(rgb.ExtractValidBytes(data));
    EXPECT_EQ(data.size(), 15u * 3);
}

} // namespace
