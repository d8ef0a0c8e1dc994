// Renderer of the combined model Quessa: the Morlen renderer after its own line.
#ifndef TARVO_RENDER_RENDERQUESSA_H
#define TARVO_RENDER_RENDERQUESSA_H

#include "Render/RenderMorlen.h"

class RenderQuessa : public RenderMorlen {
public:
    explicit RenderQuessa(const JobInfo& jobInfo);
    ~RenderQuessa() override;

    void RenderPage(xImage* pxImage) override;
};

#endif
