// Ink planes and masks: the black plane, the colour planes, the inked band,
// masking with an optional neighbourhood, growing an area, shifting, and
// the unpadded rows of a bitmap.
#include "Image/ximage.h"

#include "Image/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Mask value of a pixel: 0 is the mask's black, whatever its palette order.
inline byte MaskValue(byte m, bool minIsBlack)
{
    // Folds both palette orders onto one scale where 0 is black: for example, with minIsBlack
    // false a raw 255 becomes 0 and a raw 0 becomes 255.
    return minIsBlack ? m : static_cast<byte>(255 - m);
}

// Manhattan distance to the nearest seed, saturated at cap, in two passes:
// from the top left (left and upper neighbours), then from the bottom right.
template <typename T>
void DistanceToSeeds(const std::vector<byte>& seeds, uint w, uint h, T cap, std::vector<T>& d)
{
    // Seeds start at 0 and everything else starts at cap. Each pass can only lower a value, so a
    // value never exceeds cap.
    d.resize(seeds.size());
    for (size_t i = 0; i < seeds.size(); ++i)
        d[i] = seeds[i] ? 0 : cap;
    // Keeps the smaller of a pixel's value and its neighbour's value plus one. The callers keep
    // cap below T's maximum, so b + 1 cannot wrap.
    auto step = [](T a, T b) { return static_cast<T>(b + 1 < a ? b + 1 : a); };
    for (uint y = 0; y < h; ++y) {
        T* row = d.data() + static_cast<size_t>(y) * w;
        if (y > 0) {
            const T* up = row - w;
            for (uint x = 0; x < w; ++x)
                row[x] = step(row[x], up[x]);
        }
        for (uint x = 1; x < w; ++x)
            row[x] = step(row[x], row[x - 1]);
    }
    // The first pass carries distances only down and right. This pass carries them up and left.
    // With a single seed at (2,2) in a 3x3 image, the first pass leaves (0,0) at cap, and this
    // pass brings it to 4.
    for (uint y = h; y-- > 0;) {
        T* row = d.data() + static_cast<size_t>(y) * w;
        if (y + 1 < h) {
            const T* down = row + w;
            for (uint x = 0; x < w; ++x)
                row[x] = step(row[x], down[x]);
        }
        // Starts at w - 2, because the rightmost column has no right neighbour to copy from.
        for (uint x = w - 1; x-- > 0;)
            row[x] = step(row[x], row[x + 1]);
    }
}

// Paints every pixel whose distance is at most reach. One-byte pixels get a single byte. Any wider
// pixel has its first three bytes set.
template <typename T>
void FillWithin(PixelBuffer& img, const std::vector<T>& d, uint64_t reach, byte value)
{
    const uint bytes = img.bpp / 8;
    for (uint y = 0; y < img.height; ++y) {
        const T* dist = d.data() + static_cast<size_t>(y) * img.width;
        byte* row = img.Row(y);
        if (bytes == 1) {
            for (uint x = 0; x < img.width; ++x)
                row[x] = dist[x] <= reach ? value : row[x];
        } else {
            for (uint x = 0; x < img.width; ++x) {
                if (dist[x] <= reach) {
                    byte* px = row + static_cast<size_t>(x) * 3;
                    px[0] = px[1] = px[2] = value;
                }
            }
        }
    }
}

} // namespace

// Gives every pixel within Manhattan distance `reach` of a seed the value,
// all its bytes, whatever it held: the same pixels as one diamond fill of
// radius `reach` around every seed.
void xImage::GrowArea(const std::vector<byte>& seeds, int reach, byte value)
{
    PixelBuffer& img = m_xImage;
    // A negative reach changes nothing, not even the seeds.
    if (reach < 0)
        return;
    const uint w = img.width;
    const uint h = img.height;
    const uint bytes = img.bpp / 8;
    // With reach 0, only the seeds themselves are painted. With no seeds, nothing is painted.
    // Either way, no distance buffer is built.
    if (reach == 0 || !std::any_of(seeds.begin(), seeds.end(), [](byte s) { return s != 0; })) {
        for (uint y = 0; y < h; ++y) {
            byte* row = img.Row(y);
            const byte* s = seeds.data() + static_cast<size_t>(y) * w;
            for (uint x = 0; x < w; ++x) {
                if (s[x])
                    memset(row + static_cast<size_t>(x) * bytes, value, bytes);
            }
        }
        return;
    }
    // The largest Manhattan distance between two pixels of the image. For example, a 100x50 image
    // gives 99 + 49 = 148.
    const uint64_t farthest = static_cast<uint64_t>(w) + h - 2;
    if (static_cast<uint64_t>(reach) >= farthest) {
        // At least one seed exists here, and every pixel lies within reach of it. An all-zero
        // distance vector with reach 0 therefore paints the whole image without a distance pass.
        FillWithin(img, std::vector<byte>(seeds.size(), 0), 0, value);
        return;
    }
    // Distances saturate one above the reach, which is all the test needs.
    const uint64_t cap = static_cast<uint64_t>(reach) + 1;
    // The 16-bit buffer halves the memory. Reach 65533 gives cap 65534 and takes this branch.
    // Reach 65534 gives cap 65535 and takes the 32-bit one, so b + 1 in the step stays in range.
    if (cap < std::numeric_limits<uint16_t>::max()) {
        std::vector<uint16_t> d;
        DistanceToSeeds<uint16_t>(seeds, w, h, static_cast<uint16_t>(cap), d);
        FillWithin(img, d, static_cast<uint64_t>(reach), value);
    } else {
        std::vector<uint32_t> d;
        DistanceToSeeds<uint32_t>(seeds, w, h, static_cast<uint32_t>(cap), d);
        FillWithin(img, d, static_cast<uint64_t>(reach), value);
    }
}

// One pass over the page writes every byte of the plane: 255 where the
// pixel moves to black, else 0.
bool xImage::ExtractBlack(xImage* pkMask, xImage* pkImg)
{
    // The mask is optional, but if given it must be 8-bit and the same size as this image.
    PixelBuffer& img = m_xImage;
    if (!pkImg || img.bpp < 8)
        return false;
    const PixelBuffer* mask = pkMask ? &pkMask->m_xImage : nullptr;
    if (mask && (mask->bpp != 8 || mask->width != img.width || mask->height != img.height))
        return false;
    // Without a mask this flag is false, and no mask byte is ever read.
    const bool minIsBlack = pkMask && pkMask->GetColorType() == FIC_MINISBLACK;
    PixelBuffer plane;
    // The plane is allocated before any pixel changes, so a failed allocation leaves this image
    // and pkImg as they were.
    if (!plane.CreateToFill(img.width, img.height, 8))
        return false;
    const uint bytes = img.bpp / 8;
    const uint w = img.width;
    for (uint y = 0; y < img.height; ++y) {
        byte* row = img.Row(y);
        byte* out = plane.Row(y);
        const byte* m = mask ? mask->Row(y) : nullptr;
        // Three-byte pixels go to the row helper along with the raw mask byte that means black: 0
        // for a min-is-black mask, 255 otherwise. Every other width is handled as one byte per
        // pixel.
        if (bytes == 3) {
            pixelrows::TakeBlack(row, w, m, minIsBlack ? 0 : 255, out);
        } else {
            for (uint x = 0; x < w; ++x) {
                // Only a pure 0 pixel whose mask, if any, is black moves to the plane. That pixel
                // is then turned to 255 here, so a second call finds nothing left to take.
                const bool take = row[x] == 0 && (!m || MaskValue(m[x], minIsBlack) == 0);
                out[x] = take ? 255 : 0;
                if (take)
                    row[x] = 255;
            }
        }
    }
    // The plane replaces pkImg's buffer only after every row is done.
    pkImg->m_xImage = std::move(plane);
    return true;
}

// Splits each row into three 8-bit planes, handed out as Y, M and C in that order. All three are
// allocated first, so a failed allocation changes no output. This image is only read.
bool xImage::ExtractYMC(xImage* pxImgY, xImage* pxImgM, xImage* pxImgC)
{
    const PixelBuffer& img = m_xImage;
    if (!pxImgY || !pxImgM || !pxImgC || img.bpp < 24)
        return false;
    PixelBuffer planes[3];
    for (PixelBuffer& p : planes) {
        if (!p.CreateToFill(img.width, img.height, 8))
            return false;
    }
    for (uint y = 0; y < img.height; ++y)
        pixelrows::SplitYmc(img.Row(y), img.width, planes[0].Row(y), planes[1].Row(y), planes[2].Row(y));
    pxImgY->m_xImage = std::move(planes[0]);
    pxImgM->m_xImage = std::move(planes[1]);
    pxImgC->m_xImage = std::move(planes[2]);
    return true;
}

// Requires exactly 24 bits per pixel, unlike ExtractYMC, which accepts any depth of 24 or more.
bool xImage::ExtractPlanes(xImage* pkMask, xImage* pkImg, const xColourTransform* pTransform, xImage* pxImgY,
                           xImage* pxImgM, xImage* pxImgC)
{
    PixelBuffer& img = m_xImage;
    if (!pxImgY || !pxImgM || !pxImgC || img.bpp != 24)
        return false;
    const PixelBuffer* mask = pkMask ? &pkMask->m_xImage : nullptr;
    if (mask && (mask->bpp != 8 || mask->width != img.width || mask->height != img.height))
        return false;
    const bool minIsBlack = pkMask && pkMask->GetColorType() == FIC_MINISBLACK;
    PixelBuffer planes[4];
    // The black plane is allocated only when pkImg is given. Without it, planes[0] stays empty and
    // is never touched.
    for (int p = pkImg ? 0 : 1; p < 4; ++p) {
        if (!planes[p].CreateToFill(img.width, img.height, 8))
            return false;
    }
    const bool convert = pTransform && pTransform->IsOpen();
    // The order within each row matters. The black plane is taken from the row as it stands. The
    // transform then gets the row, and the split reads the row after that.
    for (uint y = 0; y < img.height; ++y) {
        byte* row = img.Row(y);
        if (pkImg)
            pixelrows::TakeBlack(row, img.width, mask ? mask->Row(y) : nullptr, minIsBlack ? 0 : 255,
                                 planes[0].Row(y));
        if (convert)
            pTransform->ConvertRow(row, img.width, img.pitch);
        pixelrows::SplitYmc(row, img.width, planes[1].Row(y), planes[2].Row(y), planes[3].Row(y));
    }
    if (pkImg)
        pkImg->m_xImage = std::move(planes[0]);
    pxImgY->m_xImage = std::move(planes[1]);
    pxImgM->m_xImage = std::move(planes[2]);
    pxImgC->m_xImage = std::move(planes[3]);
    return true;
}

XRECT xImage::GetValidRect(bool invert)
{
    const PixelBuffer& img = m_xImage;
    XRECT rect = {0, 0, 0, 0};
    // An empty image gives an all-zero rect.
    if (img.Empty())
        return rect;
    // Starts from an inverted rect so that the first inked row sets all four sides. If no row has
    // ink, or the depth is below 8, this inverted rect is returned as is.
    rect.left = static_cast<int>(img.width) - 1;
    rect.top = static_cast<int>(img.height) - 1;
    rect.right = 0;
    rect.bottom = 0;
    if (img.bpp < 8)
        return rect;
    const byte background = invert ? 0 : 255;
    const uint bytes = img.bpp / 8;
    // Bytes are scanned instead of pixels. A pixel counts as ink if any of its bytes differs from
    // the background.
    const size_t used = static_cast<size_t>(img.width) * bytes;
    for (uint y = 0; y < img.height; ++y) {
        const byte* row = img.Row(y);
        size_t first = 0;
        while (first < used && row[first] == background)
            ++first;
        if (first == used)
            continue;
        size_t last = used - 1;
        // No bound is needed here, because row[first] is known not to be background.
        while (row[last] == background)
            --last;
        // Byte offsets become pixel columns. At 24 bits, byte 7 lies in pixel 2.
        int x0 = static_cast<int>(first / bytes);
        int x1 = static_cast<int>(last / bytes);
        rect.left = std::min(rect.left, x0);
        rect.right = std::max(rect.right, x1);
        rect.top = std::min(rect.top, static_cast<int>(y));
        rect.bottom = std::max(rect.bottom, static_cast<int>(y));
    }
    return rect;
}

bool xImage::CombiMask(xImage* pMask, mask_valid_t maskValid, int neighbor, byte value)
{
    PixelBuffer& img = m_xImage;
    if (img.Empty() || !pMask || img.bpp < 8)
        return false;
    const PixelBuffer& mask = pMask->m_xImage;
    if (mask.bpp != 8 || mask.width != img.width || mask.height != img.height)
        return false;
    // Any neighbour count below 1 means the unmasked pixels are painted alone, with no growth.
    const int reach = neighbor < 1 ? 0 : neighbor;
    // Four bytes per pixel is the largest distance buffer GrowArea may build. A request above the
    // data limit is refused before any pixel changes.
    const uint64_t distBytes = static_cast<uint64_t>(img.width) * img.height * 4;
    if (reach > 0 && distBytes > PixelBuffer::kMaxDataSize)
        return false;
    const bool minIsBlack = pMask->GetColorType() == FIC_MINISBLACK;
    // Pixels whose black-normalised mask value differs from this byte become seeds. For example,
    // with keep 0 and a min-is-white mask, a raw 255 maps to 0 and is kept untouched.
    const byte keep = static_cast<byte>(maskValid);
    std::vector<byte> seeds(static_cast<size_t>(img.width) * img.height);
    for (uint y = 0; y < img.height; ++y) {
        const byte* m = mask.Row(y);
        byte* s = seeds.data() + static_cast<size_t>(y) * img.width;
        for (uint x = 0; x < img.width; ++x)
            s[x] = MaskValue(m[x], minIsBlack) != keep;
    }
    GrowArea(seeds, reach, value);
    return true;
}

bool xImage::EnlargeWhite(int enlarge, byte pix)
{
    PixelBuffer& img = m_xImage;
    if (img.Empty() || img.bpp != 8)
        return false;
    // The same four-byte-per-pixel limit as in CombiMask guards the distance buffer.
    const uint64_t distBytes = static_cast<uint64_t>(img.width) * img.height * 4;
    if (enlarge > 0 && distBytes > PixelBuffer::kMaxDataSize)
        return false;
    // The border pixels are found on the image as it was, before any fill.
    const uint w = img.width;
    const uint h = img.height;
    // A seed is a pixel that is not `other` and has at least one of its four neighbours equal to
    // `other`. Neighbours outside the image are skipped. The fill then paints pix over everything
    // within `enlarge` of a seed, `other` pixels included.
    const byte other = static_cast<byte>(255 - pix);
    std::vector<byte> seeds(static_cast<size_t>(w) * h);
    for (uint y = 0; y < h; ++y) {
        const byte* row = img.Row(y);
        const byte* up = y > 0 ? img.Row(y - 1) : nullptr;
        const byte* down = y + 1 < h ? img.Row(y + 1) : nullptr;
        byte* s = seeds.data() + static_cast<size_t>(y) * w;
        for (uint x = 0; x < w; ++x) {
            if (row[x] == other)
                continue;
            s[x] = (up && up[x] == other) || (down && down[x] == other) ||
                   (x > 0 && row[x - 1] == other) || (x + 1 < w && row[x + 1] == other);
        }
    }
    GrowArea(seeds, enlarge, pix);
    return true;
}

bool xImage::Offset(int horOffset, int verOffset)
{
    PixelBuffer& img = m_xImage;
    if (img.Empty() || (img.bpp != 8 && img.bpp != 24))
        return false;
    // Uncovered pixels become 255 in a min-is-black image and 0 otherwise.
    const byte fill = GetColorType() == FIC_MINISBLACK ? 255 : 0;
    PixelBuffer out;
    if (!out.CreateToFill(img.width, img.height, img.bpp))
        return false;
    // The palette is copied so that the colour type of the shifted image stays the same.
    out.palette = img.palette;
    const int64_t w = img.width;
    const int64_t h = img.height;
    const int64_t bytes = img.bpp / 8;
    // Columns x with 0 <= x - horOffset < w come from the old image.
    const int64_t x0 = std::min(w, std::max<int64_t>(0, horOffset));
    // For example, with w = 10 and horOffset = 3, destination columns 3..9 come from source
    // columns 0..6. With horOffset = -4, columns 0..5 come from 4..9. With horOffset >= w, x0
    // equals x1 and no row is copied.
    const int64_t x1 = std::max(x0, std::min(w, w + static_cast<int64_t>(horOffset)));
    for (int64_t y = 0; y < h; ++y) {
        byte* dst = out.Row(static_cast<uint>(y));
        memset(dst, fill, static_cast<size_t>(w * bytes));
        // Positive offsets move content down and right. A source row outside the image leaves only
        // fill.
        int64_t sy = y - verOffset;
        if (sy < 0 || sy >= h || x1 <= x0)
            continue;
        memcpy(dst + x0 * bytes, img.Row(static_cast<uint>(sy)) + (x0 - horOffset) * bytes,
               static_cast<size_t>((x1 - x0) * bytes));
    }
    img = std::move(out);
    return true;
}

bool xImage::ExtractValidBytes(std::vector<byte>& validData, bool flip, uint validBytesPerLine,
                               uint validHeight)
{
    const PixelBuffer& img = m_xImage;
    // By default a row gives its pixels packed with no padding, rounded up to whole bytes. For
    // example, width 10 at 1 bit gives (10 + 7) / 8 = 2.
    const uint64_t n = validBytesPerLine ? validBytesPerLine
                                         : (static_cast<uint64_t>(img.width) * img.bpp + 7) / 8;
    // A zero or oversized validHeight falls back to the full height. Rows are always taken from
    // the top.
    const uint64_t rows = (validHeight != 0 && validHeight <= img.height) ? validHeight : img.height;
    if (n * rows > PixelBuffer::kMaxDataSize)
        return false;
    // Output rows are packed back to back, n bytes each, with no pitch padding.
    validData.assign(static_cast<size_t>(n * rows), 0);
    // A row gives at most its pitch; bytes asked beyond it stay 0.
    const size_t copy = static_cast<size_t>(std::min<uint64_t>(n, img.pitch));
    for (uint64_t r = 0; r < rows; ++r) {
        const byte* src = img.Row(static_cast<uint>(r));
        byte* dst = validData.data() + r * n;
        if (flip) {
            for (size_t i = 0; i < copy; ++i)
                dst[i] = static_cast<byte>(~src[i]);
        } else {
            memcpy(dst, src, copy);
        }
    }
    return true;
}

bool xImage::SetNeighborEmpty(byte* pData, int x, int y, int width, int height, int neighbor,
                              int bytesPerPix, byte value, int pitch)
{
    if (!pData)
        return false;
    // Without a pitch, rows are taken as tightly packed.
    const int64_t stride = pitch > 0 ? pitch : static_cast<int64_t>(width) * bytesPerPix;
    const int64_t n = neighbor;
    const int64_t j0 = std::max<int64_t>(y - n, 0);
    const int64_t j1 = std::min<int64_t>(height, y + n + 1);
    for (int64_t j = j0; j < j1; ++j) {
        // b is the half-width of the diamond on row j. For neighbor 2 around row 5, row 5 spans
        // x-2..x+2, row 4 spans x-1..x+1, and row 3 holds only x. Each span is clipped to the
        // image.
        int64_t b = n - (j > y ? j - y : y - j);
        int64_t i0 = std::max<int64_t>(x - b, 0);
        int64_t i1 = std::min<int64_t>(width, x + b + 1);
        if (i1 > i0)
            memset(pData + j * stride + i0 * bytesPerPix, value,
                   static_cast<size_t>((i1 - i0) * bytesPerPix));
    }
    return true;
}

bool xImage::SetHDirectEmpty(byte* pData, int x, int y, int width, int, int neighbor, int bytesPerPix,
                             byte value, int pitch)
{
    if (!pData)
        return false;
    const int64_t stride = pitch > 0 ? pitch : static_cast<int64_t>(width) * bytesPerPix;
    // Fills the run x-neighbor..x+neighbor on row y only, clipped to the width. The height
    // parameter goes unused, so y is not checked against it.
    const int64_t i0 = std::max<int64_t>(static_cast<int64_t>(x) - neighbor, 0);
    const int64_t i1 = std::min<int64_t>(width, static_cast<int64_t>(x) + neighbor + 1);
    if (i1 > i0)
        memset(pData + y * stride + i0 * bytesPerPix, value, static_cast<size_t>((i1 - i0) * bytesPerPix));
    return true;
}

bool xImage::NearPixel(const byte* pData, int x, int y, int width, int height, byte pix, int pitch)
{
    if (!pData)
        return false;
    const int64_t stride = pitch > 0 ? pitch : width;
    const byte other = static_cast<byte>(255 - pix);
    // Coordinates are clamped to the edge. An off-image neighbour becomes the pixel itself, which
    // has already been found not to be `other`, so it never counts. This gives the same test as
    // EnlargeWhite's seeds.
    auto at = [&](int64_t i, int64_t j) {
        i = std::min<int64_t>(std::max<int64_t>(i, 0), width - 1);
        j = std::min<int64_t>(std::max<int64_t>(j, 0), height - 1);
        return pData[j * stride + i];
    };
    if (at(x, y) == other)
        return false;
    return at(x, y - 1) == other || at(x, y + 1) == other || at(x - 1, y) == other || at(x + 1, y) == other;
}
