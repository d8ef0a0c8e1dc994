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
    // When nothing between them changes the page, the swap and the flip
    // are one pass; the log reads the same.
    const bool fold = KeepsPage(pxImage) && pxImage->GetBpp() == 24;
    if (fold) {
        m_pxImage = pxImage;
        m_pxImage->ConvertRgbAndBgrFlipped();
    } else {
        Render::RenderPage(pxImage);
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Printer is Tavik, need to filp vertical");
    if (!fold) {
        m_pxImage->FlipVertical();
    }
}
