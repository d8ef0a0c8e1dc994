// CUPS raster pages for tests: 24-bit RGB card pages built in memory and
// written through libcups, as CUPS's own filters would hand them over.
#ifndef TARVO_TESTS_SUPPORT_RASTERWRITER_H
#define TARVO_TESTS_SUPPORT_RASTERWRITER_H

#include <cups/raster.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct RasterPage {
    cups_page_header2_t header;
    std::vector<uint8_t> pixels; // cupsBytesPerLine x cupsHeight bytes

    // Paints a rectangle of an RGB page (clipped to the page).
    RasterPage& Fill(unsigned x, unsigned y, unsigned width, unsigned height, uint8_t r, uint8_t g, uint8_t b);
};

// A white 24-bit RGB page of width x height dots at the given resolution,
// with the fields CUPS's raster filters set for a card.
RasterPage CardPage(unsigned width = 656, unsigned height = 1016, unsigned dpiX = 300, unsigned dpiY = 300);

// A card page with ink: a colour band, a pure-black block and white around.
RasterPage ColourPage(unsigned width = 656, unsigned height = 1016, unsigned dpiX = 300, unsigned dpiY = 300);

// A photo-like page: smooth colour gradients with noise, a pure-black
// block, a grey ramp and a white border; the seed varies the noise and the
// gradients' phase, so that pages differ.
RasterPage PhotoPage(unsigned width, unsigned height, unsigned dpiX, unsigned dpiY, unsigned seed);

// The whole raster stream of the pages. Pages whose pixels are shorter
// than their header says end the stream inside the page.
std::vector<uint8_t> RasterStream(const std::vector<RasterPage>& pages, bool compressed = false);

bool WriteRaster(const std::string& path, const std::vector<RasterPage>& pages, bool compressed = false);

} // namespace sim

#endif
