// Pixel storage that released images hand back to the next ones: every
// image operation gives the same bytes whatever the kept storage held, a
// buffer too large for the store is not kept at the others' expense, and a
// moved-from buffer is empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Image/PixelBuffer.h"
#include "Image/ximage.h"

namespace {

const char kSrgb[] = "/usr/share/color/icc/ghostscript/srgb.icc";
const char kA98[] = "/usr/share/color/icc/ghostscript/a98.icc";

// Odd widths, so that 8 and 24-bit rows carry padding; every image here is
// above the size from which storage is kept.
const uint kWidth = 301;
const uint kHeight = 250;

// A photo-like image with whole black and whole white pixels.
std::unique_ptr<xImage> Source(uint bpp, unsigned seed, uint width = kWidth, uint height = kHeight)
{
    std::unique_ptr<xImage> image(new xImage());
    image->Create(width, height, bpp);
    std::mt19937 rng(seed);
    const uint used = width * bpp / 8;
    for (uint y = 0; y < height; ++y) {
        byte* row = image->GetScanLine(static_cast<int>(y));
        for (uint i = 0; i < used; ++i) {
            const unsigned r = rng() % 8;
            row[i] = r == 0 ? 0 : r == 1 ? 255 : static_cast<byte>(rng());
        }
        if (bpp == 24 && y % 7 == 0)
            memset(row, 0, std::min<uint>(used, 60));
    }
    return image;
}

// A mask of the page's size: black on the left, white on the right.
std::unique_ptr<xImage> Mask()
{
    std::unique_ptr<xImage> mask(new xImage());
    mask->Create(kWidth, kHeight, 8);
    for (uint y = 0; y < kHeight; ++y)
        memset(mask->GetScanLine(static_cast<int>(y)), 255, kWidth / 2);
    return mask;
}

// An image as bytes: its size, depth and every byte of its storage.
std::string Bytes(const xImage& image)
{
    std::string out = std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()) + "x" +
                      std::to_string(image.GetBpp()) + "/" + std::to_string(image.GetPitch()) + ":";
    if (image.GetBits())
        out.append(reinterpret_cast<const char*>(image.GetBits()), image.GetDataSize());
    return out;
}

// Empties the store, then fills it with one buffer of every power of two
// from 64 KB to 4 MB holding the byte given: whatever an operation asks
// for, a kept buffer of that content is there to be handed out.
void FillStore(byte value)
{
    PixelBuffer::ReleaseSpare();
    std::vector<PixelBuffer> buffers(7);
    for (size_t k = 0; k < buffers.size(); ++k) {
        const uint bytes = (64u * 1024) << k;
        ASSERT_TRUE(buffers[k].Create(bytes, 1, 8));
        std::fill(buffers[k].data.begin(), buffers[k].data.end(), value);
    }
}

struct Operation {
    const char* name;
    // Runs the operation and returns the bytes of every image it made.
    std::function<std::string()> run;
};

std::string OnCopy(uint bpp, const std::function<bool(xImage&)>& op)
{
    std::unique_ptr<xImage> image = Source(bpp, 11);
    const bool ok = op(*image);
    return (ok ? "ok " : "failed ") + Bytes(*image);
}

std::vector<Operation> Operations()
{
    auto on24 = [](std::function<bool(xImage&)> op) { return [op] { return OnCopy(24, op); }; };
    auto on8 = [](std::function<bool(xImage&)> op) { return [op] { return OnCopy(8, op); }; };
    return {
        {"page rows copied, padded pitch", [] {
             std::unique_ptr<xImage> src = Source(24, 3);
             const xImage page(src->GetBits(), src->GetPitch(), kWidth, kHeight, 24);
             return Bytes(page);
         }},
        {"page rows copied, 32 bits", [] {
             std::unique_ptr<xImage> src = Source(8, 4, kWidth * 4, kHeight);
             const xImage page(src->GetBits(), src->GetPitch(), kWidth, kHeight, 32);
             return Bytes(page);
         }},
        {"copy", [] {
             std::unique_ptr<xImage> src = Source(24, 5);
             xImage copy;
             src->CopyTo(&copy);
             return Bytes(copy);
         }},
        {"grey of 24 bits", on24([](xImage& i) { return i.ToGray(); })},
        {"24 bits of 8", on8([](xImage& i) { return i.To24Bits(); })},
        {"half turn", on24([](xImage& i) { return i.Rotate(180); })},
        {"quarter turn", on24([](xImage& i) { return i.Rotate(-90); })},
        {"quarter turn of a 1-bit mask", [] {
             std::unique_ptr<xImage> mask = Source(1, 12, 1301, 1000);
             const bool ok = mask->Rotate(-90);
             return std::string(ok ? "ok " : "failed ") + Bytes(*mask);
         }},
        {"quarter turn of 8 bits", on8([](xImage& i) { return i.Rotate(270); })},
        {"flip and swap", on24([](xImage& i) { return i.ConvertRgbAndBgrFlipped(); })},
        {"saturation", on24([](xImage& i) {
             i.AdjustSaturate(40);
             return true;
         })},
        {"centred on a larger card", on24([](xImage& i) { return i.CenFormat(kWidth + 40, kHeight + 31); })},
        {"centred on a smaller card", on24([](xImage& i) { return i.CenFormat(kWidth - 41, kHeight - 30); })},
        {"lanczos up", on24([](xImage& i) { return i.Resample(kWidth * 2 + 1, kHeight * 2 - 1, IM_LANCZOS); })},
        {"box down of 8 bits", on8([](xImage& i) { return i.Resample(kWidth / 2 + 1, kHeight / 3, IM_BOX); })},
        {"offset", on24([](xImage& i) { return i.Offset(3, -2); })},
        {"offset of 8 bits", on8([](xImage& i) { return i.Offset(-5, 4); })},
        {"unsharp mask", on24([](xImage& i) { return i.UnsharpMask(2.0f, 0.5f, 3); })},
        {"dither", on8([](xImage& i) { return i.Dither(0); })},
        {"threshold", on8([](xImage& i) { return i.Thresdhold(128); })},
        {"black plane under a mask", [] {
             std::unique_ptr<xImage> page = Source(24, 6);
             std::unique_ptr<xImage> mask = Mask();
             xImage black;
             const bool ok = page->ExtractBlack(mask.get(), &black);
             return std::string(ok ? "ok " : "failed ") + Bytes(black) + Bytes(*page);
         }},
        {"colour planes", [] {
             std::unique_ptr<xImage> page = Source(24, 7);
             xImage y, m, c;
             const bool ok = page->ExtractYMC(&y, &m, &c);
             return std::string(ok ? "ok " : "failed ") + Bytes(y) + Bytes(m) + Bytes(c);
         }},
        {"black, conversion and colour planes in one pass", [] {
             std::unique_ptr<xImage> page = Source(24, 8);
             std::unique_ptr<xImage> mask = Mask();
             xColourTransform transform;
             const bool opened = transform.Open(kSrgb, kA98);
             xImage black, y, m, c;
             const bool ok = page->ExtractPlanes(mask.get(), &black, opened ? &transform : nullptr, &y, &m, &c);
             return std::string(opened ? "converted " : "") + (ok ? "ok " : "failed ") + Bytes(black) + Bytes(y) +
                    Bytes(m) + Bytes(c);
         }},
    };
}

TEST(PixelStorage, OperationsGiveTheSameBytesWhateverTheKeptStorageHeld)
{
    for (const Operation& op : Operations()) {
        FillStore(0);
        const std::string zeros = op.run();
        FillStore(0xA5);
        const std::string ones = op.run();
        EXPECT_TRUE(zeros == ones) << op.name;
        EXPECT_EQ(zeros.find("failed"), std::string::npos) << op.name << ": " << zeros.substr(0, 40);
    }
    PixelBuffer::ReleaseSpare();
}

// A 24-bit image whose rows have no padding, made to be filled, shows
// whether its storage was kept: a kept buffer still holds its bytes.
bool ReusesKeptStorage(uint width, uint height, byte value)
{
    PixelBuffer image;
    image.CreateToFill(width, height, 24);
    return std::all_of(image.data.begin(), image.data.end(), [value](byte b) { return b == value; });
}

TEST(PixelStorage, ABufferLargerThanTheStoreIsNotKept)
{
    PixelBuffer::ReleaseSpare();
    {
        PixelBuffer kept;
        ASSERT_TRUE(kept.Create(400, 200, 24));
        std::fill(kept.data.begin(), kept.data.end(), 0x5A);
    }
    {
        // 168 MB, more than the store ever keeps.
        PixelBuffer huge;
        ASSERT_TRUE(huge.Create(8000, 7000, 24));
    }
    EXPECT_TRUE(ReusesKeptStorage(400, 200, 0x5A));
    PixelBuffer::ReleaseSpare();
}

void ExpectMovedFrom(const PixelBuffer& from, const PixelBuffer& to, const char* how)
{
    EXPECT_TRUE(from.Empty() && from.width == 0 && from.height == 0 && from.bpp == 0 && from.pitch == 0 &&
                from.palette.empty())
        << how;
    EXPECT_TRUE(to.width == 301 && to.pitch == 304 && to.palette.size() == 256 && to.data.size() == 304 * 250)
        << how;
}

TEST(PixelStorage, AMovedFromBufferIsEmpty)
{
    PixelBuffer from;
    ASSERT_TRUE(from.Create(301, 250, 8));
    const PixelBuffer constructed(std::move(from));
    ExpectMovedFrom(from, constructed, "construction");

    ASSERT_TRUE(from.Create(301, 250, 8));
    PixelBuffer assigned;
    assigned = std::move(from);
    ExpectMovedFrom(from, assigned, "assignment");
}

} // namespace
