// Threshold matrices of the halftones.
#ifndef TARVO_IMAGE_DITHERTABLES_H
#define TARVO_IMAGE_DITHERTABLES_H

#include "Image/PixelBuffer.h"

// Dot matrices of the ordered dither to bytes, row index y mod rows,
// column index x mod cols.
extern const byte Mask300[15][15];
extern const byte Mask600[22][11];
extern const byte Mask1200[44][11];
// 100 rows of 100 values, row by row.
const byte* Mask600x600();

// Thresholds of the 6 x 6 ordered dither: first index x mod 6, second y mod 6.
extern const byte OrderDither6x6[6][6];

struct DitherMatrix {
    const byte* values;
    int rows;
    int cols;
    int levels;
    int offset;
};

// The matrix of OrderDitherByte's mask type 0 to 3; false for any other.
bool GetDitherMatrix(int maskType, DitherMatrix& matrix);

#endif
