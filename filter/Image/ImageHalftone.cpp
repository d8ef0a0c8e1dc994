// Halftones: error diffusion, the 6 x 6 ordered dither, the ordered dither
// to bytes with the black panel's dot matrices, and the 8-bit threshold.
#include "Image/ximage.h"

#include <utility>

#include "Image/DitherTables.h"
#include "Log/log4z.h"

namespace {

// Clamps so diffused error saturates: 250 + 20 gives 255, 10 - 30 gives 0.
inline void AddError(byte& v, int e)
{
    int n = v + e;
    v = static_cast<byte>(n < 0 ? 0 : n > 255 ? 255 : n);
}

// Bits go most significant first: x = 10 sets 0x20 in byte 1.
inline void SetBit(byte* row, uint x)
{
    row[x >> 3] |= static_cast<byte>(0x80 >> (x & 7));
}

} // namespace

// Returns true in every case; an empty or 1-bit image, an unknown type or a failed ToGray leaves
// the image as it was, and type 2 hands off to the threshold at 128.
bool xImage::Dither(int type)
{
    PixelBuffer& img = m_xImage;
    if (!img.Empty() && img.bpp != 1) {
        if (type == 2) {
            Thresdhold(128);
        } else if ((type == 0 || type == 1) && ToGray()) {
            PixelBuffer bits;
            if (bits.Create(img.width, img.height, 1)) {
                const uint w = img.width;
                const uint h = img.height;
                if (type == 0) {
                    // Floyd-Steinberg, every row left to right; each share of
                    // the error is rounded toward zero on its own.
                    for (uint y = 0; y < h; ++y) {
                        byte* row = img.Row(y);
                        byte* next = y + 1 < h ? img.Row(y + 1) : nullptr;
                        byte* out = bits.Row(y);
                        for (uint x = 0; x < w; ++x) {
                            int g = row[x];
                            int e = g;
                            // A pixel above 128 prints as a set bit and its error turns negative:
                            // 200 gives e = -55, so the right neighbour gets -385 / 16 = -24.
                            if (g > 128) {
                                SetBit(out, x);
                                e = g - 255;
                            }
                            // Row and image edges drop their share rather than pass it elsewhere.
                            if (x + 1 < w)
                                AddError(row[x + 1], e * 7 / 16);
                            if (next) {
                                if (x > 0)
                                    AddError(next[x - 1], e * 3 / 16);
                                AddError(next[x], e * 5 / 16);
                                if (x + 1 < w)
                                    AddError(next[x + 1], e * 1 / 16);
                            }
                        }
                    }
                } else {
                    for (uint y = 0; y < h; ++y) {
                        const byte* row = img.Row(y);
                        byte* out = bits.Row(y);
                        for (uint x = 0; x < w; ++x) {
                            // The matrix value is scaled by 14: a cell of 9 sets the bit only for
                            // pixels above 126.
                            if (row[x] > 14 * OrderDither6x6[x % 6][y % 6])
                                SetBit(out, x);
                        }
                    }
                }
                // The grey image is replaced only when the 1-bit buffer was made; otherwise it
                // stays grey.
                img = std::move(bits);
            }
        }
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Size of image after dither: %d, width: %d, height: %d, pitch: %d",
               img.pitch * img.height, img.width, img.height, img.pitch);
    return true;
}

// Returns true even when nothing changed: an unknown mask type, an empty image or a failed ToGray.
bool xImage::OrderDitherByte(int maskType)
{
    DitherMatrix matrix;
    if (!GetDitherMatrix(maskType, matrix) || m_xImage.Empty())
        return true;
    if (m_xImage.bpp != 8 && !ToGray())
        return true;

    // The rule v / 255 > t or v >= 255 grows with v, so each matrix value
    // has a smallest value that prints; it is found by that same rule.
    byte cut[256];
    // One cut per possible matrix value, so the pixel loop only compares: a threshold t of 0.5
    // gives a cut of 128, and any t of 1 or above gives 255.
    for (int m = 0; m < 256; ++m) {
        double t = (m - matrix.offset > 0 ? m - matrix.offset : 0) / static_cast<double>(matrix.levels);
        int v = 0;
        while (!(v / 255.0 > t || v >= 255))
            ++v;
        cut[m] = static_cast<byte>(v);
    }

    PixelBuffer& img = m_xImage;
    for (uint y = 0; y < img.height; ++y) {
        byte* row = img.Row(y);
        // The row of the matrix is y mod rows; c walks 0 to cols - 1, which is x mod cols without
        // a division.
        const byte* cells = matrix.values + static_cast<size_t>(y % matrix.rows) * matrix.cols;
        uint c = 0;
        for (uint x = 0; x < img.width; ++x) {
            // Pixels end as 0 or 255 only.
            row[x] = row[x] >= cut[cells[c]] ? 255 : 0;
            if (++c == static_cast<uint>(matrix.cols))
                c = 0;
        }
    }
    // The palette is set after the pixels hold only 0 and 255.
    img.SetGreyPalette();
    return true;
}

// Strictly greater: with 128, a pixel of 129 becomes 255 and one of 128 becomes 0.
bool xImage::Thresdhold8Bits(byte value)
{
    if (m_xImage.Empty())
        return true;
    if (m_xImage.bpp != 8 && !ToGray())
        return true;
    PixelBuffer& img = m_xImage;
    for (uint y = 0; y < img.height; ++y) {
        byte* row = img.Row(y);
        for (uint x = 0; x < img.width; ++x)
            row[x] = row[x] > value ? 255 : 0;
    }
    img.SetGreyPalette();
    return true;
}
