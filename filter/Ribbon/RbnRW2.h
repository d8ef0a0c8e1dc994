// Rewritable layer of the combined printer: the bitmaps of the rewritable
// ribbon, with the erase area shifted and kept clear of the rest by a
// margin, sent as panels.
#ifndef TARVO_RIBBON_RBNRW2_H
#define TARVO_RIBBON_RBNRW2_H

#include <string>

#include "Ribbon/RbnRW.h"

class RbnRW2 : public RbnRW {
public:
    RbnRW2(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnRW2() override;

    // Loads an erase mask as an 8-bit image of width by height, shifted by
    // the offsets, upright and top row first; black marks the erase area.
    // A file that cannot be read gives an all-black mask, and *pFileRead
    // (when given) tells which happened.
    static bool LoadAndFormatMask(const std::string& eraseMask, xImage* pMask, uint width, uint height,
                                  int horOffset, int verOffset, bool* pFileRead = nullptr);

protected:
    bool PrintImage() override;
    bool PrintErase() override;
    void CreateEraseMask() override;

private:
    bool PrintBitmap(const char* colorCode, const std::vector<byte>& bitmap);
};

#endif
