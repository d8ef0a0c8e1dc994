// The pixel container inside xImage: size, depth, padded rows and palette.
#ifndef TARVO_IMAGE_PIXELBUFFER_H
#define TARVO_IMAGE_PIXELBUFFER_H

#include <cstddef>
#include <cstdint>
#include <vector>

typedef unsigned char byte;
typedef unsigned int uint;

// One palette entry, in the byte order of a BMP palette.
struct RgbQuad {
    byte blue;
    byte green;
    byte red;
    byte reserved;
};

// A computed channel value as a byte: truncated toward zero, then clamped
// to 0 ... 255.
inline byte TruncByte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<byte>(static_cast<int>(v));
}

// The pixel storage of a released image goes back to a store of the
// process and is handed out again to the next image of about its size, so
// that page after page of a job reuses memory already mapped instead of
// mapping, faulting in and zeroing fresh pages.
struct PixelBuffer {
    // No image holds more pixel data than this.
    static const uint64_t kMaxDataSize = 268435456;

    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer&) = default;
    // A moved-from buffer is empty: no pixels, no size.
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(const PixelBuffer&) = default;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer();

    uint width = 0;
    uint height = 0;
    uint bpp = 0;
    uint pitch = 0;
    std::vector<byte> data;
    std::vector<RgbQuad> palette;
    // Fourth byte of 32-bit page pixels, kept apart; nothing reads it.
    std::vector<byte> alpha;

    // Bytes per row, padded to 4, in 64 bits so that no size can wrap.
    static uint64_t PitchFor(uint64_t width, uint bpp)
    {
        return ((width * bpp + 31) / 32) * 4;
    }
    // True when an image of that size fits under the limit.
    static bool SizeAllowed(uint64_t width, uint64_t height, uint bpp);

    // Gives the spare storage of the process back to the allocator; false
    // when there was none.
    static bool ReleaseSpare();

    // A zero-filled image of exactly 1, 4, 8 or 24 bits with the grey
    // palette; false (and empty) for a zero or oversized image. Storage
    // that cannot be had, even after the spare storage was given back,
    // throws std::bad_alloc.
    bool Create(uint width, uint height, uint bpp);
    // The same for a caller that writes every pixel byte of every row of an
    // 8 or 24-bit image itself: only the padding after each row's pixels is
    // cleared (other depths are cleared whole).
    bool CreateToFill(uint width, uint height, uint bpp);
    void Clear();
    bool Empty() const { return data.empty(); }

    byte* Row(uint y) { return data.data() + static_cast<size_t>(y) * pitch; }
    const byte* Row(uint y) const { return data.data() + static_cast<size_t>(y) * pitch; }

    // Palette index of a pixel of a 1, 4 or 8-bit image.
    uint Index(uint x, uint y) const;
    void SetIndex(uint x, uint y, uint index);

    // Entry i = (v, v, v) with v = i * (255 / (n - 1)).
    void SetGreyPalette();
    // Every entry k is exactly (k, k, k).
    bool IsRampPalette() const;
    // Every entry has blue = green = red.
    bool IsGreyPalette() const;

private:
    // Size, depth and palette, and storage of unspecified content; zeroed
    // tells whether it is all zeros.
    bool Shape(uint width, uint height, uint bpp, bool& zeroed);
};

#endif
