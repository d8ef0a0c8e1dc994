/*
 * A black-only ribbon whose bands go out as the base's "Black" panel.
 */
#include "Ribbon/RbnK.h"

RbnK::RbnK(const JobInfo& jobInfo, xImage* pxImage)
    : RbnKOnly(jobInfo, pxImage)
{
}

RbnK::~RbnK() = default;

bool RbnK::PrintBand(const XRECT& band)
{
    return PrintK(band);
}
