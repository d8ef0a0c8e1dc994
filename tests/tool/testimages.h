#ifndef TESTIMAGES_H
#define TESTIMAGES_H

#include <QString>

// Pictures for the mask pages, written with FreeImage: a white card with a
// black area inset by a border, so that the picture's orientation shows.
bool writeMaskPicture(const QString &path, int width, int height, int bpp = 1, int border = 40);
bool writePngPicture(const QString &path, int width, int height);

// True when both files load as BMPs with the same size, depth, palette and
// pixels.
bool sameBitmap(const QString &a, const QString &b);

#endif
