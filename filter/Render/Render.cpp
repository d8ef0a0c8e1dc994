/*
 * Prepares a rendered page in place for the ribbon, in a fixed order. The channels are swapped
 * between RGB and BGR, then brightness, contrast and saturation are applied, a landscape page is
 * turned upright, the page is fitted to the standard input size, and the half turn is applied if
 * asked. The image is only borrowed through m_pxImage, which RenderPage sets before any step uses
 * it. KeepsPage reports whether the tone, turn and size steps would leave the image as it is.
 */
#include "Render/Render.h"

#include <string>

#include "Log/log4z.h"

Render::Render(const JobInfo& jobInfo)
    : m_jobInfo(jobInfo), m_pxImage(nullptr)
{
    // The standard size is read once, so JobInfo changes after construction are not seen here.
    m_stdInputHeight = static_cast<uint32_t>(m_jobInfo.StdInputHeight());
    m_stdInputWidth = static_cast<uint32_t>(m_jobInfo.StdInputWidth());
    FILTER_LOG(LOG_LEVEL_DEBUG, "std Width:%d, std Height:%d.", m_stdInputWidth, m_stdInputHeight);
}

Render::~Render() = default;

// Tone first, then the upright turn, the standard size and, last, the
// half turn that the job asks for this side.
void Render::RenderPage(xImage* pxImage)
{
    if (!pxImage) {
        return;
    }
    m_pxImage = pxImage;
    m_pxImage->ConvertRgbAndBgr();
    SetColorStyle();
    ToVertical();
    FormatInputSize();
    Rotate180();
}

bool Render::KeepsPage(const xImage* pxImage) const
{
    // Example: with a 600 x 1000 standard size, a 600 x 1000 page with no tone settings and no
    // half turn is kept. A 1000 x 600 page is not kept, because ToVertical would turn it.
    return pxImage && !m_jobInfo.NeedSetBrightness() && !m_jobInfo.NeedSetContrast() && !m_jobInfo.NeedSetSaturate()
           && pxImage->GetWidth() <= pxImage->GetHeight() && pxImage->GetWidth() == m_stdInputWidth
           && pxImage->GetHeight() == m_stdInputHeight && !m_jobInfo.NeedRotate();
}

void Render::ToVertical()
{
    uint width = m_pxImage->GetWidth();
    uint height = m_pxImage->GetHeight();
    if (width > height) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Image width(%d) > height(%d), need to rotate", width, height);
        // The page is turned by -90 degrees, so a 1000 x 600 page becomes 600 x 1000 before it is
        // fitted to size.
        m_pxImage->Rotate(-90);
    }
}

void Render::Rotate180()
{
    if (m_jobInfo.NeedRotate()) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Side: %d, page: %d, Rotate 180 degree", m_jobInfo.Side(),
                   m_jobInfo.CurrentPage());
        m_pxImage->Rotate(180);
    }
}

// Cropped to its centre where larger, white margins where smaller.
void Render::FormatInputSize()
{
    uint width = m_pxImage->GetWidth();
    uint height = m_pxImage->GetHeight();
    if (width == m_stdInputWidth && height == m_stdInputHeight) {
        return;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Not standard image width:%d, height:%d.", width, height);
    m_pxImage->CenFormat(static_cast<int>(m_stdInputWidth), static_cast<int>(m_stdInputHeight));
}

void Render::ColorTransform()
{
    // RenderPage does not call this step. It runs only when the job uses colour management and an
    // image is set.
    if (!m_jobInfo.UsedCMS() || !m_pxImage) {
        return;
    }
    std::string pathIn = m_jobInfo.ConfigFolder() + "sRGB.icc";
    std::string pathOut = m_jobInfo.ConfigFolder() + "cms.icc";
    FILTER_LOG(LOG_LEVEL_DEBUG, "Use cms pathIn:%s, pathOut:%s", pathIn.c_str(), pathOut.c_str());
    m_pxImage->ColorTransform(pathIn.c_str(), pathOut.c_str());
}

void Render::SetColorStyle()
{
    if (!m_jobInfo.NeedSetBrightness() && !m_jobInfo.NeedSetContrast() && !m_jobInfo.NeedSetSaturate()) {
        return;
    }
    int side = m_jobInfo.Side();
    int page = m_jobInfo.CurrentPage();
    if (m_jobInfo.NeedSetBrightness()) {
        m_pxImage->AdjustBrightness(m_jobInfo.BrightnessValue());
        FILTER_LOG(LOG_LEVEL_DEBUG, "Side: %d, page: %d, Brightness: %d", side, page, m_jobInfo.BrightnessValue());
    }
    if (m_jobInfo.NeedSetContrast()) {
        m_pxImage->AdjustContrast(m_jobInfo.ContrastValue());
        FILTER_LOG(LOG_LEVEL_DEBUG, "Side: %d, page: %d, Contrast: %d", side, page, m_jobInfo.ContrastValue());
    }
    if (m_jobInfo.NeedSetSaturate()) {
        m_pxImage->AdjustSaturate(m_jobInfo.SaturateValue());
        FILTER_LOG(LOG_LEVEL_DEBUG, "Side: %d, page: %d, Saturate: %d", side, page, m_jobInfo.SaturateValue());
    }
}
