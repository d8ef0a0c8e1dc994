// Writes test inputs for scripts and benchmarks:
//
//     tarvo-fixtures raster OUT WIDTH HEIGHT DPI PAGES [SEED]
//         photo-like 24-bit RGB card pages: gradients with noise, a pure
//         black block and a white border, different on every page
//     tarvo-fixtures mask OUT WIDTH HEIGHT LEFT TOP RIGHT BOTTOM
//         a 1-bit BMP, white with the rectangle in black (the marked area)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RasterWriter.h"
#include "SimPrinter.h"

namespace {

int Usage()
{
    fputs("usage: tarvo-fixtures raster OUT WIDTH HEIGHT DPI PAGES [SEED]\n"
          "       tarvo-fixtures mask OUT WIDTH HEIGHT LEFT TOP RIGHT BOTTOM\n",
          stderr);
    return 2;
}

bool Number(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    out = strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= low && out <= high;
}

void Put(std::vector<uint8_t>& out, size_t at, unsigned long value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Bottom row first, palette entry 0 black and entry 1 white.
std::vector<uint8_t> MaskBmp(long width, long height, long left, long top, long right, long bottom)
{
    const size_t rowBytes = (static_cast<size_t>(width) + 31) / 32 * 4;
    const size_t offset = 14 + 40 + 8;
    std::vector<uint8_t> file(offset + rowBytes * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put(file, 2, file.size(), 4);
    Put(file, 10, offset, 4);
    Put(file, 14, 40, 4);
    Put(file, 18, width, 4);
    Put(file, 22, height, 4);
    Put(file, 26, 1, 2);
    Put(file, 28, 1, 2);
    Put(file, 34, rowBytes * height, 4);
    Put(file, 46, 2, 4);
    Put(file, 58, 0xFFFFFF, 4);
    for (long y = 0; y < height; ++y) {
        const long row = height - 1 - y;
        for (long x = 0; x < width; ++x) {
            const bool marked = x >= left && x < right && y >= top && y < bottom;
            if (!marked) {
                file[offset + row * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 7 && argc <= 8 && strcmp(argv[1], "raster") == 0) {
        long width, height, dpi, pages, seed = 1;
        if (!Number(argv[3], 1, 20000, width) || !Number(argv[4], 1, 20000, height) ||
            !Number(argv[5], 1, 4800, dpi) || !Number(argv[6], 1, 1000, pages) ||
            (argc == 8 && !Number(argv[7], 0, 1000000, seed))) {
            return Usage();
        }
        std::vector<sim::RasterPage> list;
        for (long p = 0; p < pages; ++p) {
            list.push_back(sim::PhotoPage(width, height, dpi, dpi, static_cast<unsigned>(seed + p)));
        }
        if (!sim::WriteRaster(argv[2], list)) {
            fprintf(stderr, "tarvo-fixtures: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 9 && strcmp(argv[1], "mask") == 0) {
        long v[6];
        for (int i = 0; i < 6; ++i) {
            if (!Number(argv[3 + i], 0, 20000, v[i])) {
                return Usage();
            }
        }
        if (v[0] == 0 || v[1] == 0) {
            return Usage();
        }
        if (!sim::WriteFile(argv[2], MaskBmp(v[0], v[1], v[2], v[3], v[4], v[5]))) {
            fprintf(stderr, "tarvo-fixtures: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    return Usage();
}
