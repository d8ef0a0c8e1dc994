#include "Ribbon/RbnYMCKHalf.h"

#include "Log/log4z.h"

RbnYMCKHalf::RbnYMCKHalf(const JobInfo& jobInfo, xImage* pxImage)
    : RbnYMCK(jobInfo, pxImage)
{
}

RbnYMCKHalf::~RbnYMCKHalf() = default;

bool RbnYMCKHalf::PrintYMC()
{
    XRECT band = HalfCardBand();
    FILTER_LOG(LOG_LEVEL_DEBUG, "Rect left:%d, right: %d, top: %d, bottom: %d", band.left, band.right, band.top,
               band.bottom);
    return RbnType::PrintYMC(band);
}
