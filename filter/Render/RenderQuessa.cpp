/*
 * Renders a Quessa page by logging its own line, then running the whole Morlen render, whose line
 * follows.
 */
#include "Render/RenderQuessa.h"

#include "Log/log4z.h"

RenderQuessa::RenderQuessa(const JobInfo& jobInfo)
    : RenderMorlen(jobInfo)
{
}

RenderQuessa::~RenderQuessa() = default;

void RenderQuessa::RenderPage(xImage* pxImage)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "RenderQuessa render page");
    RenderMorlen::RenderPage(pxImage);
}
