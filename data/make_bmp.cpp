// Writes a plain 1-bit BMP of one colour, such as the erase bitmaps of the
// rewritable models: palette entry 0 black, entry 1 white, bottom row first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Stores the low 16 bits of value little-endian at out[at] and out[at + 1]; higher bits are
// dropped, and both indexes must already lie inside out.
void Put16(std::vector<unsigned char>& out, size_t at, unsigned value)
{
    out[at] = static_cast<unsigned char>(value);
    out[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Stores the low 32 bits of value little-endian, least significant byte first, at out[at] to
// out[at + 3].
void Put32(std::vector<unsigned char>& out, size_t at, unsigned long value)
{
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Any argument count other than four leaves width 0, which fails the check below; strtol also
    // gives 0 for text with no digits, so such a width is rejected too.
    const long width = argc == 5 ? strtol(argv[1], nullptr, 10) : 0;
    const long height = argc == 5 ? strtol(argv[2], nullptr, 10) : 0;
    const bool white = argc == 5 && strcmp(argv[3], "white") == 0;
    // The width test comes first and short-circuits, so argv[3] is read only when argc is 5; any
    // colour word but "black" or "white" gets the usage message.
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000 ||
        (!white && strcmp(argv[3], "black") != 0)) {
        fputs("usage: tarvo-make-bmp WIDTH HEIGHT black|white OUTPUT.bmp\n", stderr);
        return 2;
    }
    // Each row is padded to whole 32-bit words: width 1 gives 4 bytes, width 33 gives (33 + 31) /
    // 32 * 4 = 8.
    const size_t rowBytes = (static_cast<size_t>(width) + 31) / 32 * 4;
    // 14-byte file header, 40-byte info header and two 4-byte palette entries: the pixels start at
    // byte 62.
    const size_t offset = 14 + 40 + 2 * 4;
    const size_t imageSize = rowBytes * static_cast<size_t>(height);
    // Zero-filled, so unset header fields such as compression stay 0 and every pixel bit is 0,
    // palette entry 0.
    std::vector<unsigned char> file(offset + imageSize, 0);

    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, file.size());
    Put32(file, 10, offset);
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<unsigned long>(width));
    Put32(file, 22, static_cast<unsigned long>(height));
    // One plane, then one bit per pixel at byte 28.
    Put16(file, 26, 1);
    Put16(file, 28, 1);
    Put32(file, 34, imageSize);
    Put32(file, 38, 11811); // 300 dpi
    Put32(file, 42, 11811);
    // Two palette colours; the palette starts at 54, entry 0 stays all zeros and entry 1 takes
    // bytes 58 to 61.
    Put32(file, 46, 2);
    // Palette: 0 black, 1 white (blue, green, red, reserved).
    file[58] = file[59] = file[60] = 0xFF;
    // All bits set select entry 1 for every pixel, row padding included.
    if (white) {
        memset(file.data() + offset, 0xFF, imageSize);
    }

    FILE* out = fopen(argv[4], "wb");
    if (!out) {
        fprintf(stderr, "tarvo-make-bmp: cannot write %s\n", argv[4]);
        return 1;
    }
    // The fclose result also counts, since buffered bytes may fail only when flushed on close.
    const bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
    if (fclose(out) != 0 || !written) {
        fprintf(stderr, "tarvo-make-bmp: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
