#include "Ribbon/RbnRW.h"

#include <cstring>

#include "Job/ModelTable.h"
#include "Log/log4z.h"

namespace {

// Erase mask file of each erase pattern, by value.
const char* const kEraseMasks[] = {
    "erasing_black.bmp",    // RW_ERASING_FULL
    "erasing_white.bmp",    // RW_ERASING_NO
    "erasing_ISO.bmp",      // RW_ERASING_ISO
    "erasing_AFNOR.bmp",    // RW_ERASING_AFNOR
    "erasing_Magnetic.bmp", // RW_ERASING_MAGNETIC
    "erasing_custom.bmp",   // RW_ERASING_CUSTOM
    "erasing_custom_r.bmp", // RW_ERASING_CUSTOM_R
};

} // namespace

RbnRW::RbnRW(const JobInfo& jobInfo, xImage* pxImage)
    : RbnType(jobInfo, pxImage), m_width(ModelOf(jobInfo.Printer()).width),
      m_height(ModelOf(jobInfo.Printer()).height)
{
}

RbnRW::~RbnRW() = default;

std::string RbnRW::GetEraseMask(rw_erasing erasing)
{
    const int index = static_cast<int>(erasing);
    if (index < 0 || index >= static_cast<int>(sizeof(kEraseMasks) / sizeof(kEraseMasks[0]))) {
        return std::string();
    }
    return kEraseMasks[index];
}

// Dark content of the page becomes index 1 of the halftoned bitmap: the
// dots to write.
void RbnRW::CreatePage()
{
    const halftone tone = m_jobInfo.Halftone();
    if (m_pxImage) {
        if (m_pxImage->GetWidth() != m_width || m_pxImage->GetHeight() != m_height) {
            m_pxImage->Resample(m_width, m_height, IM_LANCZOS);
        }
        m_pxImage->Invert();
        m_pxImage->Dither(tone);
    }
    CreateEraseMask();
}

std::string RbnRW::EraseMaskPath() const
{
    return m_jobInfo.ConfigFolder() + GetEraseMask(m_jobInfo.RWErasing());
}

void RbnRW::CreateEraseMask()
{
    const std::string path = EraseMaskPath();
    FILTER_LOG(LOG_LEVEL_DEBUG, "EraseMask is %s", path.c_str());
    FormatEraseMask(path);
    ExtractBitmaps();
}

// A mask that cannot be read erases nothing.
void RbnRW::FormatEraseMask(const std::string& eraseMask)
{
    if (!m_xImageErase.Load(eraseMask.c_str(), CXIMAGE_FORMAT_BMP)) {
        m_xImageErase.Create(m_width, m_height, 1);
        const bool created = !m_xImageErase.IsEmpty();
        FILTER_LOG(LOG_LEVEL_DEBUG, "Load EraseMask failed, Create: %d", created ? 1 : 0);
        if (created) {
            memset(m_xImageErase.GetBits(), 0xFF, m_xImageErase.GetDataSize());
        }
    }
    if (m_xImageErase.GetWidth() > m_xImageErase.GetHeight()) {
        m_xImageErase.Rotate(-90);
    }
    // A BMP holds its bottom row first.
    m_xImageErase.FlipVertical();
    if (m_xImageErase.GetWidth() != m_width || m_xImageErase.GetHeight() != m_height) {
        m_xImageErase.Resample(m_width, m_height, IM_BOX);
        m_xImageErase.Thresdhold(55);
    } else if (m_xImageErase.GetBpp() != 1) {
        // A deeper mask of the right size still has to become 1 bit.
        m_xImageErase.Thresdhold(55);
    }
}

// Black of the mask is what gets erased, whichever palette entry holds it.
void RbnRW::ExtractBitmaps()
{
    m_image.clear();
    if (m_pxImage) {
        m_pxImage->ExtractValidBytes(m_image, false);
    }
    m_erase.clear();
    m_xImageErase.ExtractValidBytes(m_erase, m_xImageErase.GetColorType() == FIC_MINISBLACK);
}

size_t RbnRW::BitmapSize() const
{
    return static_cast<size_t>((m_width + 7) / 8) * m_height;
}

// A bitmap of any other size would be read by the printer as something
// else: neither goes out then.
bool RbnRW::SendOnePage()
{
    const size_t expected = BitmapSize();
    if (m_image.size() != expected || m_erase.size() != expected) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Rewritable bitmaps of %zu and %zu bytes, %zu expected: card not printed",
                   m_image.size(), m_erase.size(), expected);
        return false;
    }
    if (!PrintImage()) {
        return false;
    }
    return PrintErase();
}

bool RbnRW::PrintImage()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Print RW image function");
    if (!m_pCmdHandler) {
        return false;
    }
    return m_pCmdHandler->wRWImageData(m_image.data(), static_cast<int32_t>(m_image.size()));
}

bool RbnRW::PrintErase()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Print Erase function");
    if (!m_pCmdHandler) {
        return false;
    }
    return m_pCmdHandler->wRWEraseImageData(m_erase.data(), static_cast<int32_t>(m_erase.size()));
}
