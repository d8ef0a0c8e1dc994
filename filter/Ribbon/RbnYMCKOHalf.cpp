/*
 * Half-card overlay ribbon: only its whole colour send narrows to the inked band.
 */
#include "Ribbon/RbnYMCKOHalf.h"

RbnYMCKOHalf::RbnYMCKOHalf(const JobInfo& jobInfo, xImage* pxImage)
    : RbnYMCKO(jobInfo, pxImage)
{
}

RbnYMCKOHalf::~RbnYMCKOHalf() = default;

bool RbnYMCKOHalf::PrintYMC()
{
    return PrintHalfCardYMC({__FILE__, __LINE__});
}
