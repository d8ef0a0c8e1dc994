// Ribbon of the rewritable-card printer: the page becomes a print bitmap
// and the side's erase mask an erase bitmap, 1 bit per dot, which go to the
// printer with the rewritable-card text commands.
#ifndef TARVO_RIBBON_RBNRW_H
#define TARVO_RIBBON_RBNRW_H

#include <string>
#include <vector>

#include "Ribbon/RbnType.h"

class RbnRW : public RbnType {
public:
    RbnRW(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnRW() override;

    // Scales, inverts and halftones the page to the print bitmap, and makes
    // the erase bitmap of the side.
    void CreatePage() override;
    // The print bitmap, then the erase bitmap when the first went out.
    bool SendOnePage() override;

    // File name of the erase mask of a pattern; empty for an unknown one.
    static std::string GetEraseMask(rw_erasing erasing);

protected:
    virtual bool PrintImage();
    virtual bool PrintErase();
    virtual void CreateEraseMask();

    // Loads the erase mask into m_xImageErase and brings it to 1 bit at the
    // bitmap's size, upright, the picture's top row first.
    void FormatEraseMask(const std::string& eraseMask);
    // The side's erase mask in the model's folder.
    std::string EraseMaskPath() const;
    // m_image and m_erase from the halftoned page and the 1-bit mask, so
    // that a 1 bit means a dot to write or to erase.
    void ExtractBitmaps();
    // Bytes of one bitmap as the printer takes it.
    size_t BitmapSize() const;

    xImage m_xImageErase;
    std::vector<byte> m_image;
    std::vector<byte> m_erase;
    // The bitmap's size in dots, the model's standard card.
    uint m_width;
    uint m_height;
};

#endif
