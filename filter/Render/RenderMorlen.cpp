/*
 * Renders a Morlen page by logging the model's line, then running the common render steps
 * unchanged.
 */
#include "Render/RenderMorlen.h"

#include "Log/log4z.h"

RenderMorlen::RenderMorlen(const JobInfo& jobInfo)
    : Render(jobInfo)
{
}

RenderMorlen::~RenderMorlen() = default;

void RenderMorlen::RenderPage(xImage* pxImage)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "RenderMorlen render page");
    Render::RenderPage(pxImage);
}
