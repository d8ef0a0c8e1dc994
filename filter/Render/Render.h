// Page renderers: bring one raster page to what the ribbons expect, in
// place. One renderer class per model family.
#ifndef TARVO_RENDER_RENDER_H
#define TARVO_RENDER_RENDER_H

#include <cstdint>

#include "Image/ximage.h"
#include "Job/JobInfo.h"

class Render {
public:
    explicit Render(const JobInfo& jobInfo);
    virtual ~Render();

    // Renders the page in place; the page stays the caller's.
    virtual void RenderPage(xImage* pxImage);
    xImage* ImageData() const { return m_pxImage; }

protected:
    void ToVertical();
    void Rotate180();
    void FormatInputSize();
    void ColorTransform();
    void SetColorStyle();
    // Whether the steps after the colour order swap (tone, the upright
    // turn, the standard size, the half turn) all leave the page as it is.
    bool KeepsPage(const xImage* pxImage) const;

    JobInfo m_jobInfo;
    xImage* m_pxImage;
    uint32_t m_stdInputWidth;
    uint32_t m_stdInputHeight;
};

#endif
