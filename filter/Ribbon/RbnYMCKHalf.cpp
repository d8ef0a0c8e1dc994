/*
 * Half-card colour ribbon: its whole colour send narrows to the inked band.
 */
#include "Ribbon/RbnYMCKHalf.h"

RbnYMCKHalf::RbnYMCKHalf(const JobInfo& jobInfo, xImage* pxImage)
    : RbnYMCK(jobInfo, pxImage)
{
}

RbnYMCKHalf::~RbnYMCKHalf() = default;

bool RbnYMCKHalf::PrintYMC()
{
    return PrintHalfCardYMC({__FILE__, __LINE__});
}
