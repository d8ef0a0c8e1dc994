// Lifetime, access, files and the tone, grey, negative, flip, rotation and
// threshold operations of the image object.
#include "Image/ximage.h"

#include "Image/PixelRows.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Grey level of a blue, green, red triple; the weights sum to 1024.
inline byte GreyOf(uint blue, uint green, uint red)
{
    // The weights sum to 1024, so the shift divides by 1024 and the result fits a byte: white
    // (255, 255, 255) gives 261120 >> 10 = 255.
    return static_cast<byte>((117 * blue + 601 * green + 306 * red) >> 10);
}

// Little-endian, low byte first: 0x0118 goes out as 0x18, 0x01.
void PutLe16(std::vector<byte>& out, uint v)
{
    out.push_back(static_cast<byte>(v));
    out.push_back(static_cast<byte>(v >> 8));
}

void PutLe32(std::vector<byte>& out, uint v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<byte>(v >> (8 * i)));
}

} // namespace

xImage::xImage() {}

// A null buffer, or a depth other than 1, 4, 8, 24 or 32, leaves the image empty; 32-bit input
// becomes a 24-bit image with its fourth bytes in alpha.
xImage::xImage(byte* img, uint pitch, uint width, uint height, uint bpp)
{
    if (!img)
        return;
    uint depth = bpp == 32 ? 24 : bpp;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24)
        return;
    // Rows that the copy below fills whole need no clearing first.
    const uint64_t used = (static_cast<uint64_t>(width) * depth + 7) / 8;
    // A 32-bit source, a depth below 8 or a source pitch shorter than a row's pixel bytes leaves
    // bytes the copy does not reach, so those rows go through Create instead.
    const bool fills = bpp != 32 && depth >= 8 && pitch >= used;
    if (!(fills ? m_xImage.CreateToFill(width, height, depth) : m_xImage.Create(width, height, depth)))
        return;
    if (bpp == 32) {
        // The fourth byte is kept apart; the image itself is 24-bit.
        uint pixels = std::min<uint>(width, pitch / 4);
        // One alpha byte per pixel, width bytes per row with no padding.
        m_xImage.alpha.assign(static_cast<size_t>(width) * height, 0);
        for (uint r = 0; r < height; ++r) {
            const byte* src = img + static_cast<size_t>(r) * pitch;
            byte* dst = m_xImage.Row(r);
            byte* a = m_xImage.alpha.data() + static_cast<size_t>(r) * width;
            for (uint x = 0; x < pixels; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
                a[x] = src[4 * x + 3];
            }
        }
        return;
    }
    // The smaller of the two pitches, so neither buffer is read or written past its row; a longer
    // source pitch loses its extra bytes.
    uint n = std::min(m_xImage.pitch, pitch);
    for (uint r = 0; r < height; ++r)
        memcpy(m_xImage.Row(r), img + static_cast<size_t>(r) * pitch, n);
}

xImage::~xImage() {}

bool xImage::Create(uint width, uint height, uint bpp)
{
    // The depth rounds up to the next of 1, 4, 8 or 24: 2 gives 4, 16 and 32 give 24. The result
    // is true whatever the buffer's Create does.
    uint depth = bpp <= 1 ? 1 : bpp <= 4 ? 4 : bpp <= 8 ? 8 : 24;
    m_xImage.Create(width, height, depth);
    return true;
}

bool xImage::CreateToFill(uint width, uint height, uint bpp)
{
    // The same rounding as Create, but the buffer's own result is returned.
    uint depth = bpp <= 1 ? 1 : bpp <= 4 ? 4 : bpp <= 8 ? 8 : 24;
    return m_xImage.CreateToFill(width, height, depth);
}

void xImage::Destory()
{
    m_xImage.Clear();
}

bool xImage::CopyTo(xImage* pDstImg, bool copyData)
{
    if (!pDstImg)
        return false;
    // The new buffer has the source's size and depth; without copyData its pixel bytes stay as
    // Create set them. An empty source empties the destination.
    PixelBuffer copy;
    if (!m_xImage.Empty()) {
        copy.Create(m_xImage.width, m_xImage.height, m_xImage.bpp);
        if (copyData)
            copy.data = m_xImage.data;
    }
    pDstImg->m_xImage = std::move(copy);
    return true;
}

bool xImage::IsEmpty() const
{
    return m_xImage.Empty();
}

byte* xImage::GetBits()
{
    return m_xImage.Empty() ? nullptr : m_xImage.data.data();
}

const byte* xImage::GetBits() const
{
    return m_xImage.Empty() ? nullptr : m_xImage.data.data();
}

byte* xImage::GetScanLine(int scanLine)
{
    // Rows are counted in storage order, and anything outside 0 to height - 1 gives null.
    if (m_xImage.Empty() || scanLine < 0 || static_cast<uint>(scanLine) >= m_xImage.height)
        return nullptr;
    return m_xImage.Row(static_cast<uint>(scanLine));
}

const byte* xImage::GetScanLine(int scanLine) const
{
    // The non-const overload only reads, so the const one reuses it.
    return const_cast<xImage*>(this)->GetScanLine(scanLine);
}

uint xImage::GetWidth() const { return m_xImage.width; }
uint xImage::GetHeight() const { return m_xImage.height; }
uint xImage::GetPitch() const { return m_xImage.pitch; }
uint xImage::GetBpp() const { return m_xImage.bpp; }
uint xImage::GetDataSize() const { return m_xImage.pitch * m_xImage.height; }

uint xImage::BytePerLine(uint width, uint bpp)
{
    return static_cast<uint>(PixelBuffer::PitchFor(width, bpp));
}

FREE_IMAGE_COLOR_TYPE xImage::GetColorType() const
{
    if (m_xImage.Empty())
        return FIC_PALETTE;
    // 1 and 8-bit images are told apart only by whether palette entry 0 is black; 4-bit and empty
    // images report FIC_PALETTE.
    if (m_xImage.bpp == 1 || m_xImage.bpp == 8) {
        const RgbQuad& e = m_xImage.palette[0];
        return (e.blue == 0 && e.green == 0 && e.red == 0) ? FIC_MINISBLACK : FIC_MINISWHITE;
    }
    if (m_xImage.bpp == 24)
        return FIC_RGB;
    return FIC_PALETTE;
}

const RgbQuad* xImage::GetPalette() const
{
    return m_xImage.palette.empty() ? nullptr : m_xImage.palette.data();
}

uint xImage::GetPaletteSize() const
{
    return static_cast<uint>(m_xImage.palette.size());
}

bool xImage::SetPaletteColor(uint index, byte blue, byte green, byte red)
{
    if (index >= m_xImage.palette.size())
        return false;
    m_xImage.palette[index] = RgbQuad{blue, green, red, 0};
    return true;
}

bool xImage::Save(const char* name, ENUM_CXIMAGE_FORMATS fif, int mask)
{
    if (!name || m_xImage.Empty() || fif != CXIMAGE_FORMAT_BMP)
        return false;
    const PixelBuffer& img = m_xImage;
    uint colours = static_cast<uint>(img.palette.size());
    // A 14-byte file header, a 40-byte info header, then 4 bytes per palette entry: 54 for a
    // 24-bit image, 54 + 1024 = 1078 for 256 colours.
    uint offBits = 14 + 40 + colours * 4;
    uint dataSize = img.pitch * img.height;

    std::vector<byte> head;
    head.reserve(offBits);
    head.push_back('B');
    head.push_back('M');
    PutLe32(head, offBits + dataSize);
    PutLe32(head, 0);
    PutLe32(head, offBits);
    PutLe32(head, 40);
    PutLe32(head, img.width);
    // A positive height marks the rows as stored bottom-up.
    PutLe32(head, img.height);
    PutLe16(head, 1);
    PutLe16(head, img.bpp);
    // Compression 0 means uncompressed; 2835 pixels per metre is about 72 dpi.
    PutLe32(head, 0);
    PutLe32(head, dataSize);
    PutLe32(head, 2835);
    PutLe32(head, 2835);
    // Number of palette entries used; the next field, important colours, is 0 for all of them.
    PutLe32(head, colours);
    PutLe32(head, 0);
    for (const RgbQuad& e : img.palette) {
        head.push_back(e.blue);
        head.push_back(e.green);
        head.push_back(e.red);
        head.push_back(0);
    }

    // A mask of -1 keeps the process umask; any other value is set only around fopen, so it shapes
    // the permissions of a newly created file, and is then restored.
    mode_t oldMask = 0;
    if (mask != -1)
        oldMask = umask(static_cast<mode_t>(mask));
    bool ok = false;
    FILE* f = fopen(name, "wb");
    if (f) {
        // Rows go out in storage order: row 0 is the file's bottom row.
        ok = fwrite(head.data(), 1, head.size(), f) == head.size() &&
             fwrite(img.data.data(), 1, img.data.size(), f) == img.data.size();
        // fclose's result is included so that a failed final flush also counts as failure.
        ok = (fclose(f) == 0) && ok;
    }
    if (mask != -1)
        umask(oldMask);
    return ok;
}

bool xImage::ApplyToneTable(int brightness, int contrast)
{
    if (m_xImage.Empty())
        return false;
    // One table in single precision; halves round up, then clamp.
    float m = static_cast<float>(static_cast<long long>(contrast) + 100) / 100.0f;
    float offset = static_cast<float>(static_cast<long long>(brightness) + 128);
    byte table[256];
    for (int i = 0; i < 256; ++i) {
        float v = m * static_cast<float>(i - 128) + offset + 0.5f;
        table[i] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<byte>(static_cast<int>(v));
    }

    // In 24-bit images every byte, padding included, goes through the table.
    if (m_xImage.bpp == 24) {
        for (byte& b : m_xImage.data)
            b = table[b];
        return true;
    }
    // Palette images change only their entries; when the palette was a ramp before toning, ToGray
    // then writes each pixel's toned grey level and turns the image into 8-bit grey levels.
    bool wasRamp = m_xImage.IsRampPalette();
    for (RgbQuad& e : m_xImage.palette) {
        e.blue = table[e.blue];
        e.green = table[e.green];
        e.red = table[e.red];
    }
    if (wasRamp)
        ToGray();
    return true;
}

bool xImage::AdjustBrightness(int value)
{
    return ApplyToneTable(value, 0);
}

bool xImage::AdjustContrast(int value)
{
    return ApplyToneTable(0, value);
}

bool xImage::ToGray()
{
    PixelBuffer& img = m_xImage;
    if (img.Empty())
        return false;
    if (img.bpp == 24) {
        PixelBuffer grey;
        // Every pixel byte is written below, so CreateToFill skips the clearing.
        if (!grey.CreateToFill(img.width, img.height, 8))
            return false;
        for (uint y = 0; y < img.height; ++y) {
            const byte* src = img.Row(y);
            byte* dst = grey.Row(y);
            for (uint x = 0; x < img.width; ++x, src += 3)
                dst[x] = GreyOf(src[0], src[1], src[2]);
        }
        img = std::move(grey);
        return true;
    }

    PixelBuffer grey;
    if (img.bpp != 8 && !grey.Create(img.width, img.height, 8))
        return false;
    // Each entry's blue byte is overwritten with the entry's grey level and read by the loops
    // below; the palette's colours are not kept.
    for (RgbQuad& e : img.palette)
        e.blue = GreyOf(e.blue, e.green, e.red);
    // 8-bit indices are replaced in place by their grey level, and the grey palette then makes
    // each index equal to its level.
    if (img.bpp == 8) {
        for (uint y = 0; y < img.height; ++y) {
            byte* row = img.Row(y);
            for (uint x = 0; x < img.width; ++x)
                row[x] = img.palette[row[x]].blue;
        }
        img.SetGreyPalette();
        return true;
    }
    // 1 and 4-bit images get a new 8-bit buffer, made by Create above, with one grey byte per
    // pixel.
    for (uint y = 0; y < img.height; ++y) {
        byte* dst = grey.Row(y);
        for (uint x = 0; x < img.width; ++x)
            dst[x] = img.palette[img.Index(x, y)].blue;
    }
    img = std::move(grey);
    return true;
}

bool xImage::Invert()
{
    PixelBuffer& img = m_xImage;
    if (img.Empty())
        return false;
    // Raw bytes, padding included, are inverted for 24-bit and ramp-palette images; other palettes
    // invert their entries and keep the indices.
    if (img.bpp == 24 || img.IsRampPalette()) {
        for (byte& b : img.data)
            b = static_cast<byte>(255 - b);
        return true;
    }
    for (RgbQuad& e : img.palette) {
        e.blue = static_cast<byte>(255 - e.blue);
        e.green = static_cast<byte>(255 - e.green);
        e.red = static_cast<byte>(255 - e.red);
    }
    return true;
}

bool xImage::FlipVertical()
{
    if (m_xImage.Empty())
        return false;
    SwapRows(false);
    return true;
}

// Each pair of rows changes places whole, padding included; with
// swapColours each 24-bit row's pixels are swapped while it is at hand.
void xImage::SwapRows(bool swapColours)
{
    PixelBuffer& img = m_xImage;
    std::vector<byte> tmp(img.pitch);
    // Only height / 2 pairs are swapped: with height 5 these are rows 0 and 4, and 1 and 3. Row 2
    // stays in place and is colour-swapped separately below.
    for (uint r = 0; r < img.height / 2; ++r) {
        byte* a = img.Row(r);
        byte* b = img.Row(img.height - 1 - r);
        memcpy(tmp.data(), a, img.pitch);
        memcpy(a, b, img.pitch);
        memcpy(b, tmp.data(), img.pitch);
        if (swapColours) {
            // SwapRedBlue treats the row as 24-bit, so swapColours is only for 24-bit images.
            pixelrows::SwapRedBlue(a, img.width);
            pixelrows::SwapRedBlue(b, img.width);
        }
    }
    if (swapColours && img.height % 2)
        pixelrows::SwapRedBlue(img.Row(img.height / 2), img.width);
}

bool xImage::Rotate(double angle)
{
    PixelBuffer& img = m_xImage;
    if (img.Empty() || !std::isfinite(angle))
        return false;
    // The angle is brought into [0, 360): -90 becomes 270 and 450 becomes 90. Only 0, 180 and 270
    // are accepted, and 0 leaves the image as it is.
    double turn = std::fmod(angle, 360.0);
    if (turn < 0)
        turn += 360.0;
    if (turn == 0.0)
        return true;
    if (turn != 180.0 && turn != 270.0)
        return false;

    const uint w = img.width;
    const uint h = img.height;
    // Zero for 1 and 4-bit images, which take the per-index paths.
    const uint bytes = img.bpp / 8;
    PixelBuffer out;

    if (turn == 180.0) {
        if (!out.CreateToFill(w, h, img.bpp))
            return false;
        out.palette = img.palette;
        for (uint y = 0; y < h; ++y) {
            if (bytes) {
                // New row y takes old row h - 1 - y with its pixels in reverse order.
                const byte* src = img.Row(h - 1 - y);
                byte* dst = out.Row(y);
                for (uint x = 0; x < w; ++x)
                    memcpy(dst + static_cast<size_t>(x) * bytes,
                           src + static_cast<size_t>(w - 1 - x) * bytes, bytes);
            } else {
                for (uint x = 0; x < w; ++x)
                    out.SetIndex(x, y, img.Index(w - 1 - x, h - 1 - y));
            }
        }
        img = std::move(out);
        return true;
    }

    // A quarter turn clockwise (row 0 on top), moved one column to the
    // right: new (x', y') = old (y', h - x'); old row 0 is lost and new
    // column 0 holds the colour of the first pixel bytes.
    if (!out.CreateToFill(h, w, img.bpp))
        return false;
    out.palette = img.palette;
    if (bytes) {
        for (uint y2 = 0; y2 < w; ++y2) {
            byte* dst = out.Row(y2);
            // The first pixel of the buffer fills column 0 of every new row.
            memcpy(dst, img.data.data(), bytes);
            // With h = 3, x2 = 1 reads old row 2 and x2 = 2 reads old row 1; old row 0 is never
            // read.
            for (uint x2 = 1; x2 < h; ++x2)
                memcpy(dst + static_cast<size_t>(x2) * bytes,
                       img.Row(h - x2) + static_cast<size_t>(y2) * bytes, bytes);
        }
    } else {
        byte first = img.data[0];
        // The fill index comes from the low bit (1-bit) or the low nibble (4-bit) of the first
        // data byte.
        uint fallback = img.bpp == 1 ? (first & 1u) : (first & 0x0Fu);
        for (uint y2 = 0; y2 < w; ++y2) {
            out.SetIndex(0, y2, fallback);
            for (uint x2 = 1; x2 < h; ++x2)
                out.SetIndex(x2, y2, img.Index(y2, h - x2));
        }
    }
    img = std::move(out);
    return true;
}

bool xImage::Thresdhold(byte value)
{
    if (m_xImage.Empty())
        return false;
    // A 1-bit image is returned unchanged, whatever the value.
    if (m_xImage.bpp == 1)
        return true;
    // After this point a failure still leaves the image converted to grey.
    if (!ToGray())
        return false;
    PixelBuffer& img = m_xImage;
    PixelBuffer bits;
    if (!bits.Create(img.width, img.height, 1))
        return false;
    for (uint y = 0; y < img.height; ++y) {
        const byte* src = img.Row(y);
        byte* dst = bits.Row(y);
        for (uint x = 0; x < img.width; ++x) {
            // A bit is set only where the grey level is above value, so 255 sets none. Bits are
            // packed from the high end: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
            if (src[x] > value)
                dst[x >> 3] |= static_cast<byte>(0x80 >> (x & 7));
        }
    }
    img = std::move(bits);
    return true;
}

bool xImage::To24Bits()
{
    PixelBuffer& img = m_xImage;
    if (img.Empty())
        return false;
    if (img.bpp == 24)
        return true;
    PixelBuffer out;
    // Every pixel byte is written from its palette entry, so CreateToFill skips the clearing.
    if (!out.CreateToFill(img.width, img.height, 24))
        return false;
    for (uint y = 0; y < img.height; ++y) {
        byte* dst = out.Row(y);
        for (uint x = 0; x < img.width; ++x, dst += 3) {
            const RgbQuad& e = img.palette[img.Index(x, y)];
            dst[0] = e.blue;
            dst[1] = e.green;
            dst[2] = e.red;
        }
    }
    img = std::move(out);
    return true;
}
