// Renderer of the rewritable-card model Morlen.
#ifndef TARVO_RENDER_RENDERMORLEN_H
#define TARVO_RENDER_RENDERMORLEN_H

#include "Render/Render.h"

class RenderMorlen : public Render {
public:
    explicit RenderMorlen(const JobInfo& jobInfo);
    ~RenderMorlen() override;

    void RenderPage(xImage* pxImage) override;
};

#endif
