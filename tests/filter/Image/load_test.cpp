// Reading picture files: BMP fixtures of every header kind and depth made
// here byte by byte, broken BMP files, and PNG, JPEG and TIFF files made
// with their libraries.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <future>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

typedef std::vector<std::vector<int>> Grid;

// Writes the low byte first, so 0x1234 is stored as 0x34, 0x12.
void Le16(std::vector<byte>& v, uint x)
{
    v.push_back(static_cast<byte>(x));
    v.push_back(static_cast<byte>(x >> 8));
}

// Writes four bytes, least significant first.
void Le32(std::vector<byte>& v, uint x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<byte>(x >> (8 * i)));
}

// Describes one BMP fixture for Build. A header of 12 selects the short core layout; any other
// value writes the 40-byte layout, and masks go either inside a longer header or after a 40-byte
// one.
struct Bmp {
    uint header = 40;
    int width = 0;
    int height = 0; // negative: top-down
    uint planes = 1;
    uint bpp = 8;
    uint compression = 0;
    std::vector<Bgr> palette;
    long clrUsed = -1; // -1: the palette's size
    std::vector<uint> masks;
    std::vector<byte> data;
    long offBits = -1; // -1: right after the palette
};

// Lays out the 14-byte file header, then the info header, any masks, the palette and the pixel
// data. For a 40-byte header with a two-entry palette, the pixel offset is 14 + 40 + 8 = 62.
std::vector<byte> Build(const Bmp& b)
{
    std::vector<byte> info;
    // The core header stores width, height, planes and depth in 16 bits each, so a height of -3 is
    // stored as 0xFFFD.
    if (b.header == 12) {
        Le32(info, 12);
        Le16(info, static_cast<uint>(b.width));
        Le16(info, static_cast<uint>(b.height));
        Le16(info, b.planes);
        Le16(info, b.bpp);
    } else {
        Le32(info, b.header);
        Le32(info, static_cast<uint>(b.width));
        Le32(info, static_cast<uint>(b.height));
        Le16(info, b.planes);
        Le16(info, b.bpp);
        Le32(info, b.compression);
        // The image-size field is the byte count of data, whether or not it is compressed.
        Le32(info, static_cast<uint>(b.data.size()));
        // 2835 pixels per metre is about 72 dpi, horizontally and vertically.
        Le32(info, 2835);
        Le32(info, 2835);
        // This writes the palette's own length unless clrUsed overrides it; the "palette of 300"
        // case claims 300 colours while holding only 4.
        Le32(info, static_cast<uint>(b.clrUsed < 0 ? b.palette.size() : b.clrUsed));
        Le32(info, 0);
        // Longer headers get four mask words at offset 40, in the order red, green, blue, alpha;
        // any mask not given is written as 0.
        for (size_t i = 0; b.header > 40 && i < 4; ++i)
            Le32(info, i < b.masks.size() ? b.masks[i] : 0);
        // Pads the header with zeros up to its declared size, so 108- and 124-byte headers carry
        // zeros after the masks.
        info.resize(b.header, 0);
    }
    // With a 40-byte header and compression 3, every given mask follows the header as its own
    // word, before the palette.
    if (b.header == 40 && b.compression == 3)
        for (uint m : b.masks)
            Le32(info, m);
    for (const Bgr& c : b.palette) {
        info.push_back(static_cast<byte>(c.b));
        info.push_back(static_cast<byte>(c.g));
        info.push_back(static_cast<byte>(c.r));
        // Core headers use 3-byte palette entries; the other layouts add a zero fourth byte.
        if (b.header != 12)
            info.push_back(0);
    }
    // The pixel offset defaults to the first byte after the palette; offBits places it elsewhere,
    // for example inside the header or past the end of the file.
    uint off = b.offBits < 0 ? static_cast<uint>(14 + info.size()) : static_cast<uint>(b.offBits);
    std::vector<byte> file = {'B', 'M'};
    // The file-size field counts the whole file: the 14-byte header, the info block and the data.
    Le32(file, static_cast<uint>(14 + info.size() + b.data.size()));
    Le32(file, 0);
    Le32(file, off);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), b.data.begin(), b.data.end());
    return file;
}

// Packed rows of palette indices, in file order: bottom row first unless
// the file is top-down.
std::vector<byte> PackRows(const Grid& picture, uint bpp, bool topDown)
{
    // The picture must have at least one row, because its width is read from row 0.
    const size_t h = picture.size();
    const size_t w = picture[0].size();
    // Rows are padded to a multiple of 32 bits. 13 pixels at 1 bit need 13 bits, giving 4 bytes; 5
    // pixels at 4 bits need 20 bits, also 4 bytes.
    const size_t stride = ((w * bpp + 31) / 32) * 4;
    std::vector<byte> out;
    for (size_t i = 0; i < h; ++i) {
        // A bottom-up file stores the picture's last row first.
        const std::vector<int>& row = picture[topDown ? i : h - 1 - i];
        std::vector<byte> line(stride, 0);
        for (size_t x = 0; x < w; ++x) {
            uint v = static_cast<uint>(row[x]);
            // At 1 bit, the leftmost pixel takes the highest bit; at 4 bits, it takes the high
            // nibble. Any other depth gets one byte per pixel, so these fixtures use this packing
            // only up to 8 bits.
            if (bpp == 1)
                line[x / 8] |= static_cast<byte>((v & 1) << (7 - x % 8));
            else if (bpp == 4)
                line[x / 2] |= static_cast<byte>((v & 15) << (x % 2 ? 0 : 4));
            else
                line[x] = static_cast<byte>(v);
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// The image's rows as the picture shows them: top row first, which is the
// image's last row.
Grid PictureOf(xImage& img)
{
    Grid g(img.GetHeight(), std::vector<int>(img.GetWidth()));
    for (uint y = 0; y < img.GetHeight(); ++y)
        for (uint x = 0; x < img.GetWidth(); ++x)
            g[img.GetHeight() - 1 - y][x] = static_cast<int>(IndexAt(img, x, y));
    return g;
}

// Lists the colours with the picture's top row first and left to right within a row; it is used
// for 24-bit results.
std::vector<Bgr> PictureColours(xImage& img)
{
    std::vector<Bgr> out;
    // y-- > 0 runs y from height-1 down to 0 and stops without an unsigned wrap; on an empty image
    // it does not run at all.
    for (uint y = img.GetHeight(); y-- > 0;)
        for (uint x = 0; x < img.GetWidth(); ++x)
            out.push_back(GetBgr(img, x, y));
    return out;
}

Bgr Entry(xImage& img, uint i)
{
    // Reorders palette entry i into a Bgr and drops its fourth byte.
    const RgbQuad& e = img.GetPalette()[i];
    return Bgr{e.blue, e.green, e.red};
}

// Each test gets its own TempDir. LoadBytes writes the bytes under the given name and loads them
// with CXIMAGE_FORMAT_BMP. The PNG, JPEG and TIFF tests pass the same format and still expect
// success, so these tests rely on Load telling file types apart by their contents.
class ImageLoad : public ::testing::Test {
protected:
    bool LoadBytes(xImage& img, const std::vector<byte>& file, const std::string& name = "fixture.bmp")
    {
        // EXPECT records a failed write but lets the load go ahead, so the load result is still
        // reported.
        EXPECT_TRUE(WriteFile(m_dir.File(name), file));
        return img.Load(m_dir.File(name).c_str(), CXIMAGE_FORMAT_BMP);
    }
    TempDir m_dir;
};

// At 13 pixels wide, each row ends in a partial byte and is padded out to 4 bytes, which tests
// both the bit order and the row stride.
const Grid kBits = {{1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0},
                    {1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1}};

// Both row orders must load as the same picture. Entry 0 is white and entry 1 black, so the image
// is expected to be white-is-zero.
TEST_F(ImageLoad, OneBitMaskBottomUpAndTopDownReadAlike)
{
    for (bool topDown : {false, true}) {
        Bmp b;
        b.width = 13;
        b.height = topDown ? -3 : 3;
        b.bpp = 1;
        b.palette = {{255, 255, 255}, {0, 0, 0}};
        b.data = PackRows(kBits, 1, topDown);
        xImage img;
        ASSERT_TRUE(LoadBytes(img, Build(b))) << topDown;
        EXPECT_EQ(img.GetBpp(), 1u);
        EXPECT_EQ(PictureOf(img), kBits) << topDown;
        EXPECT_EQ(img.GetColorType(), FIC_MINISWHITE);
        EXPECT_EQ(Entry(img, 1), (Bgr{0, 0, 0}));
    }
}

TEST_F(ImageLoad, PaletteDepthsAndHeaderKinds)
{
    Grid nibbles = {{0, 1, 2, 3, 4}, {15, 14, 13, 12, 11}};
    Grid bytes = {{0, 9, 200}, {255, 1, 2}};
    struct Case {
        uint header, bpp;
        Grid picture;
        size_t colours;
        const char* what;
    } cases[] = {
        {12, 8, bytes, 256, "12-byte header with 3-byte palette entries"},
        {12, 1, kBits, 2, "12-byte header, 1 bit"},
        {40, 4, nibbles, 16, "4 bits"},
        {40, 8, bytes, 3, "8 bits, a palette of three"},
        {108, 8, bytes, 256, "108-byte header"},
        {124, 4, nibbles, 16, "124-byte header"},
    };
    // Palette entry i is {i, 255-i, i/2}, so entry 1 is always {1, 254, 0}. The loaded palette
    // always has 1 << bpp entries; when the file gives fewer, as in the three-colour case, the
    // last entry is expected to be black.
    for (const Case& c : cases) {
        Bmp b;
        b.header = c.header;
        b.bpp = c.bpp;
        b.width = static_cast<int>(c.picture[0].size());
        b.height = static_cast<int>(c.picture.size());
        for (size_t i = 0; i < c.colours; ++i)
            b.palette.push_back(Bgr{int(i), int(255 - i), int(i / 2)});
        b.data = PackRows(c.picture, c.bpp, false);
        xImage img;
        ASSERT_TRUE(LoadBytes(img, Build(b))) << c.what;
        EXPECT_EQ(img.GetBpp(), c.bpp) << c.what;
        EXPECT_EQ(img.GetPaletteSize(), 1u << c.bpp) << c.what;
        if (c.colours < (1u << c.bpp)) {
            EXPECT_EQ(Entry(img, (1u << c.bpp) - 1), (Bgr{0, 0, 0})) << c.what;
        }
        EXPECT_EQ(Entry(img, 1), (Bgr{1, 254, 0})) << c.what;
        EXPECT_EQ(PictureOf(img), c.picture) << c.what;
    }
}

TEST_F(ImageLoad, RunLengthEncoded)
{
    // RLE8, 5 x 3: runs, an absolute run with its pad byte, a move, end of bitmap.
    Bmp rle8;
    rle8.width = 5;
    rle8.height = 3;
    rle8.bpp = 8;
    rle8.compression = 1;
    rle8.palette.assign(16, Bgr{0, 0, 0});
    // Bottom row: 3 fives, one 1, one 2, then end of line. Middle row: an absolute run of 5 bytes,
    // padded to an even length with a 0. Top row: a move right by 2, two 3s, then end of bitmap.
    // Pixels skipped or never written are expected to be 0, and the bottom row is the picture's
    // last row.
    rle8.data = {3, 5, 1, 1, 1, 2, 0, 0,                   // bottom row
                 0, 5, 7, 8, 9, 10, 11, 0, 0, 0,           // middle row
                 0, 2, 2, 0, 2, 3, 0, 1};                  // top row
    xImage img8;
    ASSERT_TRUE(LoadBytes(img8, Build(rle8)));
    EXPECT_EQ(PictureOf(img8), (Grid{{0, 0, 3, 3, 0}, {7, 8, 9, 10, 11}, {5, 5, 5, 1, 2}}));

    // RLE4, 7 x 2: alternating nibbles in runs and an absolute run.
    Bmp rle4;
    rle4.width = 7;
    rle4.height = 2;
    rle4.bpp = 4;
    rle4.compression = 2;
    rle4.palette.assign(16, Bgr{0, 0, 0});
    // The run "4, 0x12" alternates nibbles to give 1, 2, 1, 2. The absolute run of 3 nibbles (3,
    // 4, 5) fills two bytes, which is already an even length, so no pad follows. The run "7, 0x9A"
    // then fills the whole top row, and "0, 1" ends the bitmap.
    rle4.data = {4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 7, 0x9A, 0, 1};
    xImage img4;
    ASSERT_TRUE(LoadBytes(img4, Build(rle4)));
    EXPECT_EQ(PictureOf(img4), (Grid{{9, 10, 9, 10, 9, 10, 9}, {1, 2, 1, 2, 3, 4, 5}}));

    // Data may end right after the last row's end of line.
    Bmp open = rle8;
    // Each row is one run followed by end of line, and there is no end-of-bitmap marker; the file
    // is still accepted.
    open.data = {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 0};
    xImage img;
    ASSERT_TRUE(LoadBytes(img, Build(open)));
    EXPECT_EQ(PictureOf(img), (Grid{{3, 3, 3, 3, 3}, {2, 2, 2, 2, 2}, {1, 1, 1, 1, 1}}));
}

TEST_F(ImageLoad, SixteenAndThirtyTwoBitsBecomeTwentyFour)
{
    // 5-5-5: full channels are 255, a channel of 16 widens to 132.
    Bmp b555;
    b555.width = 3;
    b555.height = 1;
    b555.bpp = 16;
    // 0x7FFF sets every 5-bit channel. 0x4000 | 0x20 puts 16 in red and 1 in green; widening
    // copies the top bits into the low bits, so 16 becomes 128 + 4 = 132 and 1 becomes 8. 0x001F
    // is full blue.
    for (uint px : {0x7FFFu, 0x4000u | (1u << 5), 0x001Fu})
        Le16(b555.data, px);
    // Three 2-byte pixels make 6 bytes, padded to 8.
    Le16(b555.data, 0); // row padding
    xImage img;
    ASSERT_TRUE(LoadBytes(img, Build(b555)));
    ASSERT_EQ(img.GetBpp(), 24u);
    EXPECT_EQ(PictureColours(img), (std::vector<Bgr>{{255, 255, 255}, {0, 8, 132}, {255, 0, 0}}));

    // 5-6-5 bit fields after a 40-byte header.
    Bmp b565 = b555;
    b565.compression = 3;
    // In 5-6-5, 0x0020 is green 1 of 6 bits, which widens to 4 (1 << 2); 0x07E0 is full green,
    // which widens to 255.
    b565.masks = {0xF800, 0x07E0, 0x001F};
    b565.data.clear();
    for (uint px : {0xFFFFu, 0x0020u, 0x07E0u})
        Le16(b565.data, px);
    Le16(b565.data, 0);
    ASSERT_TRUE(LoadBytes(img, Build(b565)));
    EXPECT_EQ(PictureColours(img), (std::vector<Bgr>{{255, 255, 255}, {0, 4, 0}, {0, 255, 0}}));

    // 32 bits plain, and with masks in 108- and 124-byte headers.
    Bmp plain;
    plain.width = 2;
    plain.height = -1;
    plain.bpp = 32;
    // Pixels are stored as blue, green, red and a fourth byte; the fourth byte (99) is dropped. A
    // height of -1 makes the file top-down.
    plain.data = {1, 2, 3, 99, 4, 5, 6, 99};
    ASSERT_TRUE(LoadBytes(img, Build(plain)));
    EXPECT_EQ(PictureColours(img), (std::vector<Bgr>{{1, 2, 3}, {4, 5, 6}}));
    for (uint header : {108u, 124u}) {
        Bmp masked = plain;
        masked.header = header;
        masked.compression = 3;
        // With red in the lowest byte, the stored bytes 1, 2, 3 read as red 1, green 2 and blue 3,
        // which gives Bgr{3, 2, 1}.
        masked.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}; // red first
        ASSERT_TRUE(LoadBytes(img, Build(masked))) << header;
        EXPECT_EQ(PictureColours(img), (std::vector<Bgr>{{3, 2, 1}, {6, 5, 4}})) << header;
    }

    Bmp rgb;
    rgb.width = 1;
    rgb.height = 2;
    rgb.bpp = 24;
    // A 1-pixel row of 3 bytes is padded to 4.
    rgb.data = {10, 20, 30, 0, 40, 50, 60, 0};
    ASSERT_TRUE(LoadBytes(img, Build(rgb)));
    EXPECT_EQ(GetBgr(img, 0, 0), (Bgr{10, 20, 30})); // the file's first row is the bottom row
    EXPECT_EQ(GetBgr(img, 0, 1), (Bgr{40, 50, 60}));
}

TEST_F(ImageLoad, BrokenBmpFilesAreRefused)
{
    Bmp good;
    good.width = 5;
    good.height = 3;
    good.bpp = 8;
    good.palette.assign(4, Bgr{1, 2, 3});
    good.data = PackRows({{0, 1, 2, 3, 0}, {1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}}, 8, false);
    Bmp rle = good;
    rle.compression = 1;
    // Each RLE row is a run of 5 followed by end of line; the last row ends with end of bitmap
    // instead.
    rle.data = {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 1};

    // Each case changes a copy of a valid 8-bit file or a valid RLE8 file. For example, an offset
    // of 14 + 40 + 8 points inside the 16-byte palette, which ends at 70. The RLE cases break the
    // runs against the 5 by 3 size: a move of 6 columns, a move of 4 rows, or four ends of line
    // for three rows.
    struct Case {
        const char* what;
        std::function<void(Bmp&)> change;
        bool fromRle;
    } cases[] = {
        {"zero width", [](Bmp& b) { b.width = 0; }, false},
        {"negative width", [](Bmp& b) { b.width = -5; }, false},
        {"zero height", [](Bmp& b) { b.height = 0; }, false},
        {"two planes", [](Bmp& b) { b.planes = 2; }, false},
        {"7 bits per pixel", [](Bmp& b) { b.bpp = 7; }, false},
        {"2 bits per pixel", [](Bmp& b) { b.bpp = 2; }, false},
        {"palette of 300", [](Bmp& b) { b.clrUsed = 300; }, false},
        {"pixels inside the palette", [](Bmp& b) { b.offBits = 14 + 40 + 8; }, false},
        {"pixels inside the header", [](Bmp& b) { b.offBits = 20; }, false},
        {"pixels past the end", [](Bmp& b) { b.offBits = 100000; }, false},
        {"rows missing", [](Bmp& b) { b.data.resize(b.data.size() - 1); }, false},
        {"width past the limit", [](Bmp& b) { b.width = 2000000000; b.bpp = 24; b.palette.clear(); }, false},
        {"size past the limit", [](Bmp& b) { b.width = 20000; b.height = 20000; }, false},
        {"height of -2^31", [](Bmp& b) { b.height = -2147483647 - 1; }, false},
        {"RLE8 on 4 bits", [](Bmp& b) { b.bpp = 4; }, true},
        {"JPEG inside a BMP", [](Bmp& b) { b.compression = 4; }, true},
        {"unknown header size", [](Bmp& b) { b.header = 64; }, false},
        {"split bit fields", [](Bmp& b) { b.bpp = 16; b.compression = 3; b.palette.clear(); b.masks = {0xF0F0, 0x0F00, 0x000F}; }, false},
        {"bit fields past 16 bits", [](Bmp& b) { b.bpp = 16; b.compression = 3; b.palette.clear(); b.masks = {0x1F0000, 0x07E0, 0x001F}; }, false},
        {"run past the row", [](Bmp& b) { b.data = {6, 1, 0, 1}; }, true},
        {"absolute run past the row", [](Bmp& b) { b.data = {0, 6, 1, 2, 3, 4, 5, 6, 0, 1}; }, true},
        {"move past the row", [](Bmp& b) { b.data = {0, 2, 6, 0, 0, 1}; }, true},
        {"move past the last row", [](Bmp& b) { b.data = {0, 2, 0, 4, 0, 1}; }, true},
        {"rows past the last", [](Bmp& b) { b.data = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}; }, true},
        {"run after the last row", [](Bmp& b) { b.data = {0, 0, 0, 0, 0, 0, 5, 1, 0, 1}; }, true},
        {"absolute run cut by the end", [](Bmp& b) { b.data = {0, 5, 1, 2}; }, true},
        {"data ends before the last row", [](Bmp& b) { b.data = {5, 1, 0, 0}; }, true},
    };
    for (const Case& c : cases) {
        Bmp b = c.fromRle ? rle : good;
        c.change(b);
        xImage img;
        // The image already holds a 2 by 2 picture, so the IsEmpty check shows that a failed load
        // also clears whatever was there before.
        img.Create(2, 2, 8);
        EXPECT_FALSE(LoadBytes(img, Build(b))) << c.what;
        EXPECT_TRUE(img.IsEmpty()) << c.what;
    }

    // A header cut anywhere, or pixel data cut anywhere, is refused.
    for (const Bmp& b : {good, rle}) {
        std::vector<byte> file = Build(b);
        // Every prefix of 0 to size-2 bytes must be refused.
        for (size_t n = 0; n + 1 < file.size(); ++n) {
            // The cast gives the iterator arithmetic a signed offset.
            std::vector<byte> cut(file.begin(), file.begin() + static_cast<long>(n));
            xImage img;
            EXPECT_FALSE(LoadBytes(img, cut)) << n;
        }
    }
}

TEST_F(ImageLoad, FilesThatAreNotPictures)
{
    xImage img;
    EXPECT_FALSE(img.Load(nullptr, CXIMAGE_FORMAT_BMP));
    // Neither a null path nor a missing file may load, and the image stays empty after both.
    EXPECT_FALSE(img.Load(m_dir.File("missing.bmp").c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_FALSE(img.Load(m_dir.Path().c_str(), CXIMAGE_FORMAT_BMP)); // a folder
    // A FIFO is no picture and must not wait for a writer. Should the read
    // block, a writer opened here lets it end, so the test fails, not hangs.
    const std::string fifo = m_dir.File("fifo.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The load runs on its own thread so that a blocking open or read can be timed out instead of
    // stalling the test.
    std::future<bool> read = std::async(std::launch::async, [&fifo]() {
        xImage pipeImage;
        return pipeImage.Load(fifo.c_str(), CXIMAGE_FORMAT_BMP);
    });
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "Load of a FIFO waits for a writer";
        // A nonblocking write-only open fails when no reader is present; when the load is waiting
        // as a reader, this open succeeds, and closing it gives the reader end of file.
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    // get() waits for the load thread to finish, and the load must report failure.
    EXPECT_FALSE(read.get());
    // A bare GIF header with no image data, and files that are only text or only the two-byte
    // signature, must all be refused.
    std::vector<byte> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    EXPECT_FALSE(LoadBytes(img, gif, "mask.gif"));
    std::vector<byte> text(100, 'x');
    EXPECT_FALSE(LoadBytes(img, text, "mask.bmp"));
    EXPECT_FALSE(LoadBytes(img, {'B', 'M'}, "tiny.bmp"));
}

TEST_F(ImageLoad, SavedImagesReadBackAndHonourTheMask)
{
    std::mt19937 rng(4);
    for (uint bpp : {1u, 4u, 8u, 24u}) {
        xImage img;
        img.Create(21, 7, bpp);
        FillRandom(img, rng);
        if (bpp < 24)
            img.SetPaletteColor(1, 10, 20, 30);
        std::string path = m_dir.File("saved" + std::to_string(bpp) + ".bmp");
        // With 077 passed, the test expects the file's permission bits to be 0600. Reading the
        // file back must give the same bytes and the same palette entry 1.
        ASSERT_TRUE(img.Save(path.c_str(), CXIMAGE_FORMAT_BMP, 077));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        xImage back;
        ASSERT_TRUE(back.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
        EXPECT_EQ(Bytes(back), Bytes(img)) << bpp;
        if (bpp < 24) {
            EXPECT_EQ(Entry(back, 1), (Bgr{10, 20, 30}));
        }
    }
    xImage empty;
    // Saving an empty image fails, and so does saving into a folder that does not exist.
    EXPECT_FALSE(empty.Save(m_dir.File("empty.bmp").c_str(), CXIMAGE_FORMAT_BMP, -1));
    xImage grey = Grey({{1}});
    EXPECT_FALSE(grey.Save(m_dir.File("nofolder/x.bmp").c_str(), CXIMAGE_FORMAT_BMP, -1));
}

// ---- PNG -------------------------------------------------------------

struct PngFixture {
    // Rows are packed at bitDepth and listed top row first; the palette is written only when it is
    // not empty.
    uint width = 0, height = 0;
    int colorType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    std::vector<std::vector<byte>> rows; // packed, top row first
};

// libpng reports errors by a longjmp to the setjmp below, where the structs are freed and the file
// is closed. On success, the result is the result of fclose.
bool WritePng(const std::string& path, const PngFixture& s)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    png_write_info(png, info);
    // png_write_image takes non-const row pointers, which is why the const_cast is needed; the
    // rows must stay alive until the write ends.
    std::vector<png_bytep> rows;
    for (const std::vector<byte>& r : s.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

TEST_F(ImageLoad, PngKinds)
{
    // Palette holds the expected first entries; indices or colours holds the expected pixels,
    // depending on whether the depth is below 24 bits.
    struct Case {
        const char* what;
        PngFixture png;
        uint bpp;
        std::vector<Bgr> palette; // expected first entries
        Grid indices;             // expected, top row first (below 24 bits)
        std::vector<Bgr> colours; // expected, top row first (24 bits)
    };
    std::vector<Case> cases;
    {
        Case c{"grey 8 bits", {}, 8, {{0, 0, 0}, {1, 1, 1}}, {{0, 128, 255}, {7, 8, 9}}, {}};
        c.png.width = 3;
        c.png.height = 2;
        c.png.rows = {{0, 128, 255}, {7, 8, 9}};
        cases.push_back(c);
    }
    {
        Case c{"bilevel", {}, 1, {{0, 0, 0}, {255, 255, 255}}, {{1, 0, 1, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0}}, {}};
        c.png.width = 9;
        c.png.height = 2;
        c.png.bitDepth = 1;
        // 0xB0 is 1011 0000 and 0x80 adds a ninth bit of 1, which gives the first row 1, 0, 1, 1,
        // 0, 0, 0, 0, 1.
        c.png.rows = {{0xB0, 0x80}, {0x40, 0x00}};
        cases.push_back(c);
    }
    {
        Case c{"grey 16 bits keeps the high byte", {}, 8, {}, {{0x12, 0xFF}}, {}};
        c.png.width = 2;
        c.png.height = 1;
        c.png.bitDepth = 16;
        // Each 16-bit sample is stored high byte first; the load keeps 0x12 from 0x1234.
        c.png.rows = {{0x12, 0x34, 0xFF, 0xFF}};
        cases.push_back(c);
    }
    {
        Case c{"grey with alpha", {}, 8, {}, {{10, 20}}, {}};
        c.png.width = 2;
        c.png.height = 1;
        c.png.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        c.png.rows = {{10, 0, 20, 255}};
        cases.push_back(c);
    }
    {
        Case c{"two-entry palette, 1 bit", {}, 1, {{30, 20, 10}, {60, 50, 40}}, {{0, 1, 1}}, {}};
        c.png.width = 3;
        c.png.height = 1;
        c.png.colorType = PNG_COLOR_TYPE_PALETTE;
        c.png.bitDepth = 1;
        // PNG entries are red, green, blue, and the loaded entries are blue, green, red, so {10,
        // 20, 30} reads back as {30, 20, 10}. A two-entry palette loads at 1 bit even from 8-bit
        // data.
        c.png.palette = {{10, 20, 30}, {40, 50, 60}};
        c.png.rows = {{0x60}};
        cases.push_back(c);
    }
    {
        Case c{"two-entry palette, 8 bits", {}, 1, {{30, 20, 10}, {60, 50, 40}}, {{1, 0}, {0, 1}}, {}};
        c.png.width = 2;
        c.png.height = 2;
        c.png.colorType = PNG_COLOR_TYPE_PALETTE;
        c.png.palette = {{10, 20, 30}, {40, 50, 60}};
        c.png.rows = {{1, 0}, {0, 1}};
        cases.push_back(c);
    }
    {
        Case c{"five-entry palette, 4 bits", {}, 8, {{3, 2, 1}, {6, 5, 4}}, {{4, 0, 1}}, {}};
        c.png.width = 3;
        c.png.height = 1;
        c.png.colorType = PNG_COLOR_TYPE_PALETTE;
        c.png.bitDepth = 4;
        c.png.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
        // The nibbles of 0x40 0x10 give 4, 0, 1. A five-entry palette loads at 8 bits.
        c.png.rows = {{0x40, 0x10}};
        cases.push_back(c);
    }
    for (bool interlace : {false, true}) {
        Case c{interlace ? "interlaced RGB" : "RGB", {}, 24, {}, {}, {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}, {12, 11, 10}}};
        c.png.width = 2;
        c.png.height = 2;
        c.png.colorType = PNG_COLOR_TYPE_RGB;
        c.png.interlace = interlace;
        c.png.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
        cases.push_back(c);
    }
    {
        Case c{"RGBA drops alpha", {}, 24, {}, {}, {{3, 2, 1}}};
        c.png.width = 1;
        c.png.height = 1;
        c.png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        // An alpha of 0 does not clear the colour; the RGB values are kept.
        c.png.rows = {{1, 2, 3, 0}};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        std::string path = m_dir.File("fixture.png");
        ASSERT_TRUE(WritePng(path, c.png)) << c.what;
        xImage img;
        ASSERT_TRUE(img.Load(path.c_str(), CXIMAGE_FORMAT_BMP)) << c.what;
        ASSERT_EQ(img.GetBpp(), c.bpp) << c.what;
        for (size_t i = 0; i < c.palette.size(); ++i)
            EXPECT_EQ(Entry(img, static_cast<uint>(i)), c.palette[i]) << c.what;
        if (c.bpp < 24) {
            EXPECT_EQ(PictureOf(img), c.indices) << c.what;
        } else {
            EXPECT_EQ(PictureColours(img), c.colours) << c.what;
        }
    }

    // A cut PNG is refused.
    PngFixture big;
    big.width = 64;
    big.height = 64;
    // Random grey bytes barely compress, so the file is far longer than 200 bytes and the cut
    // falls inside the image data.
    big.rows.assign(64, std::vector<byte>(64));
    std::mt19937 rng(8);
    for (auto& r : big.rows)
        for (auto& v : r)
            v = static_cast<byte>(rng());
    std::string path = m_dir.File("cut.png");
    ASSERT_TRUE(WritePng(path, big));
    truncate(path.c_str(), 200);
    xImage img;
    EXPECT_FALSE(img.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_TRUE(img.IsEmpty());
}

// ---- JPEG ------------------------------------------------------------

bool WriteJpeg(const std::string& path, uint w, uint h, int components, J_COLOR_SPACE space,
               const std::vector<byte>& pixels)
{
    // With jpeg_std_error, a libjpeg error ends the process instead of returning false.
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    // At quality 98 the decoded pixels stay close to the input, which the tolerances below rely
    // on.
    jpeg_set_quality(&cinfo, 98, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < h) {
        // Each call writes one row, starting at next_scanline * w * components bytes into pixels.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * w * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return fclose(f) == 0;
}

TEST_F(ImageLoad, JpegGreyColourAndBroken)
{
    // 16 x 16, top half red, bottom half blue.
    std::vector<byte> rgb;
    std::vector<byte> grey;
    for (uint y = 0; y < 16; ++y)
        for (uint x = 0; x < 16; ++x) {
            bool top = y < 8;
            rgb.insert(rgb.end(), {byte(top ? 250 : 0), 0, byte(top ? 0 : 250)});
            grey.push_back(top ? 30 : 220);
        }
    std::string path = m_dir.File("fixture.jpg");
    ASSERT_TRUE(WriteJpeg(path, 16, 16, 3, JCS_RGB, rgb));
    xImage colour;
    ASSERT_TRUE(colour.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    ASSERT_EQ(colour.GetBpp(), 24u);
    // The file's first rows are red, but the image stores rows bottom-up, so row 2 is blue and row
    // 13 is red. JPEG is lossy, so these checks use ranges.
    Bgr bottom = GetBgr(colour, 4, 2); // row 0 is the picture's bottom: blue
    Bgr top = GetBgr(colour, 4, 13);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 50);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 50);

    ASSERT_TRUE(WriteJpeg(path, 16, 16, 1, JCS_GRAYSCALE, grey));
    xImage g;
    ASSERT_TRUE(g.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    ASSERT_EQ(g.GetBpp(), 8u);
    EXPECT_EQ(g.GetColorType(), FIC_MINISBLACK);
    // Grey stays within 3 of the input, and the rows are again bottom-up.
    EXPECT_NEAR(g.GetScanLine(2)[4], 220, 3);
    EXPECT_NEAR(g.GetScanLine(13)[4], 30, 3);

    std::vector<byte> cmyk(16 * 16 * 4, 0);
    // A four-component CMYK file loads as 24 bits; its colours are not checked.
    ASSERT_TRUE(WriteJpeg(path, 16, 16, 4, JCS_CMYK, cmyk));
    xImage k;
    ASSERT_TRUE(k.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(k.GetBpp(), 24u);

    // This is a start-of-image marker and a short APP0 segment, with no frame or scan after them.
    std::vector<byte> junk = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3, 4, 5, 6, 7};
    xImage bad;
    EXPECT_FALSE(LoadBytes(bad, junk, "junk.jpg"));
    EXPECT_TRUE(bad.IsEmpty());
}

// ---- TIFF ------------------------------------------------------------

struct TiffFixture {
    uint width = 0, height = 0;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t bps = 8, spp = 1;
    bool alpha = false;
    std::vector<uint16_t> r, g, b; // colour map
    std::vector<std::vector<byte>> rows; // packed, top row first
};

// Each row is written as its own strip, in order, and the colour map is set only when r is not
// empty. The result reflects only the scanline writes, not TIFFClose.
bool WriteTiff(const std::string& path, const TiffFixture& s)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    if (s.alpha) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!s.r.empty())
        TIFFSetField(tif, TIFFTAG_COLORMAP, s.r.data(), s.g.data(), s.b.data());
    bool ok = true;
    for (uint y = 0; y < s.height; ++y)
        ok = ok && TIFFWriteScanline(tif, const_cast<byte*>(s.rows[y].data()), y, 0) >= 0;
    TIFFClose(tif);
    return ok;
}

TEST_F(ImageLoad, TiffKinds)
{
    std::string path = m_dir.File("fixture.tif");
    xImage img;

    // Bilevel, white is zero: the bits stay as stored, entry 0 is white.
    TiffFixture bw;
    bw.width = 9;
    bw.height = 2;
    bw.bps = 1;
    bw.photometric = PHOTOMETRIC_MINISWHITE;
    bw.rows = {{0xB0, 0x80}, {0x40, 0x00}};
    ASSERT_TRUE(WriteTiff(path, bw));
    ASSERT_TRUE(img.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    ASSERT_EQ(img.GetBpp(), 1u);
    EXPECT_EQ(img.GetColorType(), FIC_MINISWHITE);
    EXPECT_EQ(PictureOf(img), (Grid{{1, 0, 1, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0}}));

    TiffFixture grey;
    grey.width = 3;
    grey.height = 2;
    grey.rows = {{0, 100, 255}, {5, 6, 7}};
    ASSERT_TRUE(WriteTiff(path, grey));
    ASSERT_TRUE(img.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    ASSERT_EQ(img.GetBpp(), 8u);
    EXPECT_EQ(PictureOf(img), (Grid{{0, 100, 255}, {5, 6, 7}}));

    TiffFixture pal;
    pal.width = 3;
    pal.height = 1;
    pal.bps = 4;
    pal.photometric = PHOTOMETRIC_PALETTE;
    // The 16-bit map entries scale to 8 bits by dividing by 256. Entry 3 has red 12288, giving 48;
    // green 53247, giving 207 (255 - 48); and blue 25600, giving 100.
    for (uint i = 0; i < 16; ++i) {
        pal.r.push_back(static_cast<uint16_t>(i * 4096));
        pal.g.push_back(static_cast<uint16_t>(65535 - i * 4096));
        pal.b.push_back(static_cast<uint16_t>(256 * 100));
    }
    // The nibbles give 3, 15, 1; a palette image at 4 bits is expected to load at 8 bits.
    pal.rows = {{0x3F, 0x10}};
    ASSERT_TRUE(WriteTiff(path, pal));
    ASSERT_TRUE(img.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    ASSERT_EQ(img.GetBpp(), 8u);
    EXPECT_EQ(PictureOf(img), (Grid{{3, 15, 1}}));
    EXPECT_EQ(Entry(img, 3), (Bgr{100, 255 - 48, 48}));

    // A two-entry map at 1 bit keeps 1 bit. Entry 0 is pure blue and entry 1 pure red, and 0x40
    // gives 0, 1, 0.
    TiffFixture two = pal;
    two.bps = 1;
    two.r = {0, 65535};
    two.g = {0, 0};
    two.b = {65535, 0};
    two.rows = {{0x40}};
    ASSERT_TRUE(WriteTiff(path, two));
    ASSERT_TRUE(img.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    ASSERT_EQ(img.GetBpp(), 1u);
    EXPECT_EQ(Entry(img, 0), (Bgr{255, 0, 0}));
    EXPECT_EQ(Entry(img, 1), (Bgr{0, 0, 255}));
    EXPECT_EQ(PictureOf(img), (Grid{{0, 1, 0}}));

    TiffFixture rgba;
    rgba.width = 2;
    rgba.height = 2;
    rgba.spp = 4;
    rgba.alpha = true;
    rgba.photometric = PHOTOMETRIC_RGB;
    // An unassociated alpha sample is dropped, and the RGB order is reversed into Bgr.
    rgba.rows = {{1, 2, 3, 255, 4, 5, 6, 255}, {7, 8, 9, 255, 10, 11, 12, 255}};
    ASSERT_TRUE(WriteTiff(path, rgba));
    ASSERT_TRUE(img.Load(path.c_str(), CXIMAGE_FORMAT_BMP));
    ASSERT_EQ(img.GetBpp(), 24u);
    EXPECT_EQ(PictureColours(img), (std::vector<Bgr>{{3, 2, 1}, {6, 5, 4}, {9, 8, 7}, {12, 11, 10}}));

    // This is a little-endian header that points to a directory at offset 8; the directory claims
    // 200 entries, but the file ends there.
    std::vector<byte> cut = {'I', 'I', 42, 0, 8, 0, 0, 0, 200, 0};
    EXPECT_FALSE(LoadBytes(img, cut, "cut.tif"));
    EXPECT_TRUE(img.IsEmpty());
}

} // namespace
