// Renderer of the Tavik, Zandor and Pelvar. After the common steps the page
// is flipped vertically, so that it leaves the renderer with its rows reversed.
#ifndef TARVO_RENDER_RENDERTAVIK_H
#define TARVO_RENDER_RENDERTAVIK_H

#include "Render/Render.h"

class RenderTavik : public Render {
public:
    explicit RenderTavik(const JobInfo& jobInfo);
    ~RenderTavik() override;

    void RenderPage(xImage* pxImage) override;
};

#endif
