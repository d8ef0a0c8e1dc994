#include "Image/PixelBuffer.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Storage smaller than this comes and goes through the allocator's own
// heap cheaply; larger storage is what the allocator maps afresh each time.
const size_t kKeptMin = 64 * 1024;
// At most this much spare storage is kept; beyond it the oldest goes.
const size_t kKeptMax = 160u << 20;
const size_t kKeptCount = 24;

// Spare storage of released images, oldest first. Never destroyed, so that
// an image released during the exit of the process still finds it.
struct SpareStore {
    // Room for one over the count, so that keeping never allocates.
    SpareStore() { spare.reserve(kKeptCount + 1); }

    std::vector<std::vector<byte>> spare;
    size_t bytes = 0;
};

SpareStore& Store()
{
    static SpareStore* s_store = new SpareStore();
    return *s_store;
}

// Made when the program starts, so that a buffer released when memory has
// run out never needs memory for the store itself.
const bool s_storeMade = (Store(), true);

void Keep(std::vector<byte>& data)
{
    // Small storage, and storage larger than the whole store, goes back to
    // the allocator; neither makes the store give up what it keeps.
    if (data.capacity() < kKeptMin || data.capacity() > kKeptMax) {
        std::vector<byte>().swap(data);
        return;
    }
    SpareStore& store = Store();
    store.bytes += data.capacity();
    store.spare.push_back(std::move(data));
    data = std::vector<byte>();
    while (store.bytes > kKeptMax || store.spare.size() > kKeptCount) {
        store.bytes -= store.spare.front().capacity();
        store.spare.erase(store.spare.begin());
    }
}

// Gives every kept buffer back to the allocator, and the allocator's free
// memory back to the system; false when nothing was kept.
bool DropSpare()
{
    SpareStore& store = Store();
    if (store.spare.empty())
        return false;
    for (std::vector<byte>& data : store.spare)
        std::vector<byte>().swap(data);
    store.spare.clear();
    store.bytes = 0;
    malloc_trim(0);
    return true;
}

// Storage of n bytes: the smallest spare one that holds n bytes and is
// not more than four times as large, of unspecified content, or else new
// storage, zero-filled (zeroed tells which). When new storage cannot be
// had, the store gives back what it keeps and new storage is tried once
// more; std::bad_alloc when that fails too.
std::vector<byte> Take(size_t n, bool& zeroed)
{
    zeroed = true;
    std::vector<byte> data;
    if (n >= kKeptMin) {
        SpareStore& store = Store();
        size_t best = store.spare.size();
        for (size_t i = 0; i < store.spare.size(); ++i) {
            const size_t cap = store.spare[i].capacity();
            if (cap >= n && cap / 4 <= n && (best == store.spare.size() || cap < store.spare[best].capacity()))
                best = i;
        }
        if (best < store.spare.size()) {
            store.bytes -= store.spare[best].capacity();
            data = std::move(store.spare[best]);
            store.spare.erase(store.spare.begin() + static_cast<std::ptrdiff_t>(best));
            zeroed = false;
        }
    }
    // Shrinking keeps the bytes as they are; only growth writes zeros.
    try {
        data.resize(n);
    } catch (const std::bad_alloc&) {
        std::vector<byte>().swap(data);
        DropSpare();
        data.resize(n);
    }
    return data;
}

} // namespace

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : width(other.width), height(other.height), bpp(other.bpp), pitch(other.pitch), data(std::move(other.data)),
      palette(std::move(other.palette)), alpha(std::move(other.alpha))
{
    other.width = other.height = other.bpp = other.pitch = 0;
    other.data.clear();
    other.palette.clear();
    other.alpha.clear();
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept
{
    if (this != &other) {
        Keep(data);
        width = other.width;
        height = other.height;
        bpp = other.bpp;
        pitch = other.pitch;
        data = std::move(other.data);
        palette = std::move(other.palette);
        alpha = std::move(other.alpha);
        other.width = other.height = other.bpp = other.pitch = 0;
    }
    return *this;
}

PixelBuffer::~PixelBuffer()
{
    Keep(data);
}

bool PixelBuffer::ReleaseSpare()
{
    return DropSpare();
}

bool PixelBuffer::SizeAllowed(uint64_t w, uint64_t h, uint depth)
{
    if (w == 0 || h == 0 || w > 0xFFFFFFFFull || h > 0xFFFFFFFFull)
        return false;
    // The padded rows are what gets allocated, so they are what is limited.
    uint64_t rowBytes = PitchFor(w, depth);
    return rowBytes <= kMaxDataSize && rowBytes * h <= kMaxDataSize;
}

bool PixelBuffer::Shape(uint w, uint h, uint depth, bool& zeroed)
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
    data = Take(static_cast<size_t>(pitch) * h, zeroed);
    if (depth < 24) {
        palette.assign(static_cast<size_t>(1) << depth, RgbQuad{0, 0, 0, 0});
        SetGreyPalette();
    }
    return true;
}

bool PixelBuffer::Create(uint w, uint h, uint depth)
{
    bool zeroed = false;
    if (!Shape(w, h, depth, zeroed))
        return false;
    if (!zeroed)
        std::fill(data.begin(), data.end(), 0);
    return true;
}

bool PixelBuffer::CreateToFill(uint w, uint h, uint depth)
{
    bool zeroed = false;
    if (!Shape(w, h, depth, zeroed))
        return false;
    if (zeroed)
        return true;
    if (depth < 8) {
        std::fill(data.begin(), data.end(), 0);
        return true;
    }
    const size_t used = static_cast<size_t>(w) * (depth / 8);
    if (used < pitch) {
        for (uint y = 0; y < h; ++y)
            memset(Row(y) + used, 0, pitch - used);
    }
    return true;
}

void PixelBuffer::Clear()
{
    width = height = bpp = pitch = 0;
    Keep(data);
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
