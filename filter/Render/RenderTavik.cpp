#include "Render/RenderTavik.h"

#include "Log/log4z.h"

RenderTavik::RenderTavik(const JobInfo& jobInfo)
    : Render(jobInfo)
{
}

RenderTavik::~RenderTavik() = default;

void RenderTavik::RenderPage(xImage* pxImage)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "RenderTavik render page");
    if (!pxImage) {
        return;
    }
    Render::RenderPage(pxImage);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Printer is Tavik, need to filp vertical");
    m_pxImage->FlipVertical();
}
