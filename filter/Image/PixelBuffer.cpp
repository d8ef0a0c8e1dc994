#include "Image/PixelBuffer.h"

bool PixelBuffer::SizeAllowed(uint64_t w, uint64_t h, uint depth)
{
    if (w == 0 || h == 0 || w > 0xFFFFFFFFull || h > 0xFFFFFFFFull)
        return false;
    // The padded rows are what gets allocated, so they are what is limited.
    uint64_t rowBytes = PitchFor(w, depth);
    return rowBytes <= kMaxDataSize && rowBytes * h <= kMaxDataSize;
}

bool PixelBuffer::Create(uint w, uint h, uint depth)
{
    Clear();
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24)
        return false;
    if (!SizeAllowed(w, h, depth))
        return false;
    width = w;
    height = h;
    bpp = depth;
    pitch = static_cast<uint>(PitchFor(w, depth));
    data.assign(static_cast<size_t>(pitch) * h, 0);
    if (depth < 24) {
        palette.assign(static_cast<size_t>(1) << depth, RgbQuad{0, 0, 0, 0});
        SetGreyPalette();
    }
    return true;
}

void PixelBuffer::Clear()
{
    width = height = bpp = pitch = 0;
    std::vector<byte>().swap(data);
    palette.clear();
    std::vector<byte>().swap(alpha);
}

uint PixelBuffer::Index(uint x, uint y) const
{
    const byte* row = Row(y);
    switch (bpp) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

void PixelBuffer::SetIndex(uint x, uint y, uint index)
{
    byte* row = Row(y);
    switch (bpp) {
    case 1: {
        byte bit = static_cast<byte>(0x80 >> (x & 7));
        if (index & 1)
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= static_cast<byte>(~bit);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = static_cast<byte>((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = static_cast<byte>((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    default:
        row[x] = static_cast<byte>(index);
        break;
    }
}

void PixelBuffer::SetGreyPalette()
{
    size_t n = palette.size();
    if (n < 2)
        return;
    uint step = static_cast<uint>(255 / (n - 1));
    for (size_t i = 0; i < n; ++i) {
        byte v = static_cast<byte>(i * step);
        palette[i] = RgbQuad{v, v, v, 0};
    }
}

bool PixelBuffer::IsRampPalette() const
{
    if (palette.empty())
        return false;
    for (size_t k = 0; k < palette.size(); ++k) {
        const RgbQuad& e = palette[k];
        if (e.blue != k || e.green != k || e.red != k)
            return false;
    }
    return true;
}

bool PixelBuffer::IsGreyPalette() const
{
    for (const RgbQuad& e : palette) {
        if (e.blue != e.green || e.green != e.red)
            return false;
    }
    return !palette.empty();
}
