#include "Ribbon/RbnYMCKOHalf.h"

#include "Log/log4z.h"

RbnYMCKOHalf::RbnYMCKOHalf(const JobInfo& jobInfo, xImage* pxImage)
    : RbnYMCKO(jobInfo, pxImage)
{
}

RbnYMCKOHalf::~RbnYMCKOHalf() = default;

bool RbnYMCKOHalf::PrintYMC()
{
    XRECT band = HalfCardBand();
    FILTER_LOG(LOG_LEVEL_DEBUG, "Rect left:%d, right: %d, top: %d, bottom: %d", band.left, band.right, band.top,
               band.bottom);
    return RbnType::PrintYMC(band);
}
