// The per-pixel passes of a page's road, one row of 24-bit pixels at a
// time: the red and blue swap, the black plane and the three colour planes.
// Each gives exactly the bytes of its plain per-pixel rule; on processors
// with SSSE3 sixteen pixels go at once.
#ifndef TARVO_IMAGE_PIXELROWS_H
#define TARVO_IMAGE_PIXELROWS_H

#include "Image/PixelBuffer.h"

namespace pixelrows {

// Swaps the first and third byte of each of the width 3-byte pixels.
void SwapRedBlue(byte* row, uint width);

// black[x] = 255 where pixel x is 0, 0, 0 and, with a mask row, mask[x] is
// maskBlack; such a pixel becomes 255, 255, 255. Every other black[x] is 0.
void TakeBlack(byte* row, uint width, const byte* mask, byte maskBlack, byte* black);

// yellow[x] = 255 - first byte, magenta[x] = 255 - second, cyan[x] = 255 -
// third byte of pixel x.
void SplitYmc(const byte* row, uint width, byte* yellow, byte* magenta, byte* cyan);

} // namespace pixelrows

#endif
