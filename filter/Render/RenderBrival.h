// Renderer of the retransfer models Brival and Ulvana.
#ifndef TARVO_RENDER_RENDERBRIVAL_H
#define TARVO_RENDER_RENDERBRIVAL_H

#include "Render/Render.h"

class RenderBrival : public Render {
public:
    explicit RenderBrival(const JobInfo& jobInfo);
    ~RenderBrival() override;

    void RenderPage(xImage* pxImage) override;
};

#endif
