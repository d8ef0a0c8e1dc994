/*
 * Draws the mask test pictures with FreeImage and compares BMP files. makePicture builds the
 * pattern in memory, the two writers each save it in one format and unload it, and sameBitmap
 * loads two BMPs and compares header, palette and pixel rows.
 */
#include "testimages.h"

#include <FreeImage.h>

#include <cstring>

namespace {

// Black inside the border, except a notch where x < width / 3 and y > height * 2 / 3. FreeImage
// counts rows from the bottom, so a large y is the top of the picture. For 1016 x 656 with border
// 40: black for x 40 to 975 and y 40 to 615, but not where x is below 338 and y above 437.
FIBITMAP *makePicture(int width, int height, int bpp, int border)
{
    FIBITMAP *dib = FreeImage_Allocate(width, height, bpp);
    if (dib == nullptr)
        return nullptr;
    // The loop writes index 0 for black and 1 for white, so the palette must map them that way.
    if (bpp == 1) {
        RGBQUAD *pal = FreeImage_GetPalette(dib);
        pal[0] = RGBQUAD{0, 0, 0, 0};
        pal[1] = RGBQUAD{255, 255, 255, 0};
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A black area with a notch in its upper left corner.
            const bool black = x >= border && x < width - border && y >= border && y < height - border
                               && !(x < width / 3 && y > height * 2 / 3);
            if (bpp == 1) {
                BYTE index = black ? 0 : 1;
                FreeImage_SetPixelIndex(dib, x, y, &index);
            } else {
                RGBQUAD colour = black ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
                FreeImage_SetPixelColor(dib, x, y, &colour);
            }
        }
    }
    return dib;
}

} // namespace

bool writeMaskPicture(const QString &path, int width, int height, int bpp, int border)
{
    FIBITMAP *dib = makePicture(width, height, bpp, border);
    // The && skips saving when allocation failed, so ok is false in that case.
    const bool ok = dib != nullptr && FreeImage_Save(FIF_BMP, dib, path.toUtf8().constData(), 0);
    FreeImage_Unload(dib);
    return ok;
}

bool writePngPicture(const QString &path, int width, int height)
{
    // Always 1-bit with a 40-pixel border: the default mask pattern, stored as PNG.
    FIBITMAP *dib = makePicture(width, height, 1, 40);
    const bool ok = dib != nullptr && FreeImage_Save(FIF_PNG, dib, path.toUtf8().constData(), 0);
    FreeImage_Unload(dib);
    return ok;
}

bool sameBitmap(const QString &a, const QString &b)
{
    FIBITMAP *x = FreeImage_Load(FIF_BMP, a.toUtf8().constData(), 0);
    FIBITMAP *y = FreeImage_Load(FIF_BMP, b.toUtf8().constData(), 0);
    bool same = x != nullptr && y != nullptr && FreeImage_GetWidth(x) == FreeImage_GetWidth(y)
                && FreeImage_GetHeight(x) == FreeImage_GetHeight(y)
                && FreeImage_GetBPP(x) == FreeImage_GetBPP(y)
                && FreeImage_GetColorsUsed(x) == FreeImage_GetColorsUsed(y);
    if (same && FreeImage_GetColorsUsed(x) > 0)
        same = std::memcmp(FreeImage_GetPalette(x), FreeImage_GetPalette(y),
                           FreeImage_GetColorsUsed(x) * sizeof(RGBQUAD)) == 0;
    if (same) {
        // Only the width * bpp bits of a row are compared, never the scan line's padding. Example:
        // width 1017 at 1 bpp compares 127 whole bytes, then masks the last byte with 0xff << 7
        // cut to a byte (0x80), so only its top bit counts.
        const unsigned bits = FreeImage_GetWidth(x) * FreeImage_GetBPP(x);
        for (unsigned row = 0; same && row < FreeImage_GetHeight(x); ++row) {
            const BYTE *p = FreeImage_GetScanLine(x, int(row));
            const BYTE *q = FreeImage_GetScanLine(y, int(row));
            same = std::memcmp(p, q, bits / 8) == 0;
            if (same && bits % 8 != 0) {
                const BYTE keep = BYTE(0xff << (8 - bits % 8));
                same = (p[bits / 8] & keep) == (q[bits / 8] & keep);
            }
        }
    }
    FreeImage_Unload(x);
    FreeImage_Unload(y);
    return same;
}
