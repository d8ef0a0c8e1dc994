/*
 * Builds CUPS raster pages in memory and serialises them with libcups. CardPage fills the header
 * for a white 24-bit chunked RGB card. ColourPage and PhotoPage start from that page and paint it
 * with Fill. RasterStream writes each header and its pixels through cupsRasterOpenIO into a byte
 * vector by way of AppendBytes, and WriteRaster saves that vector with WriteFile.
 */
#include "RasterWriter.h"

#include <algorithm>
#include <cstring>

#include "SimPrinter.h"

namespace sim {

namespace {

// Write callback for cupsRasterOpenIO. ctx is the output vector, and every byte is taken, so the
// full count is always returned.
ssize_t AppendBytes(void* ctx, unsigned char* buffer, size_t bytes)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(ctx);
    out->insert(out->end(), buffer, buffer + bytes);
    return static_cast<ssize_t>(bytes);
}

} // namespace

RasterPage& RasterPage::Fill(unsigned x, unsigned y, unsigned width, unsigned height, uint8_t r, uint8_t g,
                             uint8_t b)
{
    // Clips to the page: a fill at x 600 with width 100 on a 656-dot card stops before column 656.
    const unsigned right = std::min(x + width, header.cupsWidth);
    const unsigned bottom = std::min(y + height, header.cupsHeight);
    for (unsigned row = y; row < bottom; ++row) {
        for (unsigned col = x; col < right; ++col) {
            const size_t at = static_cast<size_t>(row) * header.cupsBytesPerLine + col * 3u;
            // Also checks against the pixel buffer itself, since pixels may be shorter than the
            // header claims.
            if (at + 2 < pixels.size()) {
                pixels[at] = r;
                pixels[at + 1] = g;
                pixels[at + 2] = b;
            }
        }
    }
    return *this;
}

RasterPage CardPage(unsigned width, unsigned height, unsigned dpiX, unsigned dpiY)
{
    RasterPage page;
    // Zeroing first leaves every header field not set below at 0 and every string empty.
    memset(&page.header, 0, sizeof(page.header));
    cups_page_header2_t& h = page.header;
    strcpy(h.MediaClass, "PwgRaster");
    strcpy(h.MediaType, "");
    strcpy(h.OutputType, "");
    h.HWResolution[0] = dpiX;
    h.HWResolution[1] = dpiY;
    // Page size in points uses integer division: 656 dots at 300 dpi give 656*72/300 = 157 points.
    h.PageSize[0] = width * 72 / dpiX;
    h.PageSize[1] = height * 72 / dpiY;
    h.ImagingBoundingBox[2] = h.PageSize[0];
    h.ImagingBoundingBox[3] = h.PageSize[1];
    h.NumCopies = 1;
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = 24;
    h.cupsBytesPerLine = width * 3;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsColorSpace = CUPS_CSPACE_RGB;
    h.cupsNumColors = 3;
    h.cupsBorderlessScalingFactor = 1.0f;
    h.cupsPageSize[0] = static_cast<float>(h.PageSize[0]);
    h.cupsPageSize[1] = static_cast<float>(h.PageSize[1]);
    strcpy(h.cupsPageSizeName, "Card");
    // 0xFF in every byte makes the whole page white.
    page.pixels.assign(static_cast<size_t>(h.cupsBytesPerLine) * height, 0xFF);
    return page;
}

RasterPage ColourPage(unsigned width, unsigned height, unsigned dpiX, unsigned dpiY)
{
    RasterPage page = CardPage(width, height, dpiX, dpiY);
    // On the default card, the top 338 rows get the colour band. The black block then starts at x
    // 82, y 508 and is 328 dots wide and 127 rows high.
    page.Fill(0, 0, width, height / 3, 0xE0, 0x40, 0x20);
    page.Fill(width / 8, height / 2, width / 2, height / 8, 0, 0, 0);
    return page;
}

RasterPage PhotoPage(unsigned width, unsigned height, unsigned dpiX, unsigned dpiY, unsigned seed)
{
    RasterPage page = CardPage(width, height, dpiX, dpiY);
    // On a 656-dot card the border is 16 dots on every side, and it stays white from CardPage.
    const unsigned border = width / 40;
    // The noise state depends only on the seed, so the same seed always reproduces the same page.
    uint32_t noise = 2463534242u ^ (seed * 2654435761u);
    for (unsigned y = border; y + border < height; ++y) {
        uint8_t* row = page.pixels.data() + static_cast<size_t>(y) * page.header.cupsBytesPerLine;
        for (unsigned x = border; x + border < width; ++x) {
            // xorshift32: cheap noise, the same on every machine.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The low five bits give noise from -16 to 15. It is added to each channel and clamped
            // to 0..255 below.
            const int n = static_cast<int>(noise & 31u) - 16;
            // The phase shifts the red and green gradients forward and the blue one back, so
            // different seeds also move the colours.
            const unsigned phase = (seed * 37u) % 256u;
            const int r = static_cast<int>((x * 255u / width + phase) % 256u) + n;
            const int g = static_cast<int>((y * 255u / height + phase / 2) % 256u) + n;
            const int b = static_cast<int>(((x + y) * 255u / (width + height) + 255u - phase) % 256u) + n;
            row[x * 3u] = static_cast<uint8_t>(std::min(255, std::max(0, r)));
            row[x * 3u + 1] = static_cast<uint8_t>(std::min(255, std::max(0, g)));
            row[x * 3u + 2] = static_cast<uint8_t>(std::min(255, std::max(0, b)));
        }
    }
    // Pure black text-like block (black panel), and a grey ramp.
    page.Fill(width / 8, height / 2, width / 2, height / 10, 0, 0, 0);
    // Sixteen grey steps, 17 apart, run from 0 to 255 across the inner width. Each step is one dot
    // wider than its share, so no gaps are left between steps.
    for (unsigned i = 0; i < 16; ++i) {
        const uint8_t v = static_cast<uint8_t>(i * 17u);
        page.Fill(border + i * (width - 2 * border) / 16, height * 3 / 4, (width - 2 * border) / 16 + 1, height / 20, v,
                  v, v);
    }
    return page;
}

std::vector<uint8_t> RasterStream(const std::vector<RasterPage>& pages, bool compressed)
{
    std::vector<uint8_t> out;
    cups_raster_t* ras =
        cupsRasterOpenIO(AppendBytes, &out, compressed ? CUPS_RASTER_WRITE_COMPRESSED : CUPS_RASTER_WRITE);
    if (!ras) {
        return out;
    }
    for (const RasterPage& page : pages) {
        // cupsRasterWriteHeader2 takes a non-const header, hence the copy.
        cups_page_header2_t header = page.header;
        if (!cupsRasterWriteHeader2(ras, &header)) {
            break;
        }
        const size_t whole = static_cast<size_t>(header.cupsBytesPerLine) * header.cupsHeight;
        // Only as many bytes as the page holds are written. A short page stops the loop after its
        // partial data, which leaves a truncated stream.
        const size_t len = std::min(whole, page.pixels.size());
        if (len > 0) {
            cupsRasterWritePixels(ras, const_cast<unsigned char*>(page.pixels.data()), static_cast<unsigned>(len));
        }
        if (len < whole) {
            break;
        }
    }
    cupsRasterClose(ras);
    return out;
}

bool WriteRaster(const std::string& path, const std::vector<RasterPage>& pages, bool compressed)
{
    return WriteFile(path, RasterStream(pages, compressed));
}

} // namespace sim
