/*
 * Renders a Brival or Ulvana page by logging the model's line, then running the common render
 * steps.
 */
#include "Render/RenderBrival.h"

#include "Log/log4z.h"

RenderBrival::RenderBrival(const JobInfo& jobInfo)
    : Render(jobInfo)
{
}

RenderBrival::~RenderBrival() = default;

void RenderBrival::RenderPage(xImage* pxImage)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "RenderBrival render page");
    Render::RenderPage(pxImage);
}
