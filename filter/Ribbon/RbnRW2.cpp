/*
 * Gives the combined printer's rewritable layer its own erase-mask preparation and its own
 * senders. LoadAndFormatMask brings a mask file to an 8-bit image that is shifted, upright, top
 * row first and at the bitmap's size. CreateEraseMask then widens the kept area by the margin,
 * cuts the mask to 1 bit and extracts both bitmaps. The print and erase bitmaps go out as panels
 * named "WrBitMap" and "ErBitMap" through the colour command, not the rewritable text commands.
 */
#include "Ribbon/RbnRW2.h"

#include "Log/log4z.h"

RbnRW2::RbnRW2(const JobInfo& jobInfo, xImage* pxImage)
    : RbnRW(jobInfo, pxImage)
{
}

RbnRW2::~RbnRW2() = default;

bool RbnRW2::LoadAndFormatMask(const std::string& eraseMask, xImage* pMask, uint width, uint height,
                               int horOffset, int verOffset, bool* pFileRead)
{
    if (!pMask) {
        return false;
    }
    const bool read = pMask->Load(eraseMask.c_str(), CXIMAGE_FORMAT_BMP);
    if (!read) {
        // All 0, black: everything is to be erased.
        pMask->Create(width, height, 8);
    }
    if (pFileRead) {
        *pFileRead = read;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Color type is %d", pMask->GetColorType());
    if (pMask->GetBpp() != 8) {
        pMask->ToGray();
    }
    // The shift acts on the rows as the file holds them, bottom row first.
    if (horOffset != 0 || verOffset != 0) {
        pMask->Offset(horOffset, verOffset);
    }
    // The quarter turn comes before the size compare, so a landscape mask is measured upright.
    if (pMask->GetWidth() > pMask->GetHeight()) {
        pMask->Rotate(-90);
    }
    pMask->FlipVertical();
    if (pMask->GetWidth() != width || pMask->GetHeight() != height) {
        pMask->Resample(width, height, IM_BOX);
    }
    return !pMask->IsEmpty();
}

// The kept (white) area grows by the erase margin, so the erase area keeps
// clear of it.
void RbnRW2::CreateEraseMask()
{
    const std::string path = EraseMaskPath();
    FILTER_LOG(LOG_LEVEL_DEBUG, "EraseMask is %s", path.c_str());
    LoadAndFormatMask(path, &m_xImageErase, m_width, m_height, m_jobInfo.QuessaHorOffsetOfErasable(),
                      m_jobInfo.QuessaVerOffsetOfErasable());
    // With a min-is-black palette white is 255; otherwise the palette runs the other way and white
    // is 0.
    const byte white = m_xImageErase.GetColorType() == FIC_MINISBLACK ? 255 : 0;
    m_xImageErase.EnlargeWhite(m_jobInfo.QuessaMarginOfErasable(), white);
    // The threshold comes after the widening, so the added white survives the cut to 1 bit.
    m_xImageErase.Thresdhold(55);
    ExtractBitmaps();
}

bool RbnRW2::PrintImage()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Print RW2 image function");
    return PrintBitmap("WrBitMap", m_image);
}

bool RbnRW2::PrintErase()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Print RW2 Erase function");
    return PrintBitmap("ErBitMap", m_erase);
}

bool RbnRW2::PrintBitmap(const char* colorCode, const std::vector<byte>& bitmap)
{
    if (!m_pCmdHandler) {
        return false;
    }
    // Both bitmaps go out at the model's card size with ribbon RBN_RW and offset 0;
    // RbnRW::SendOnePage has already checked their byte counts.
    return m_pCmdHandler->wrColor(colorCode, static_cast<uint16_t>(m_width), static_cast<uint16_t>(m_height), 0,
                                  RBN_RW, bitmap.data(), bitmap.size(), m_jobInfo.Bidirection(),
                                  PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO);
}
