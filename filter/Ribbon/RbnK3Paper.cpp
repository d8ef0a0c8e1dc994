/*
 * A black-only ribbon for paper cards: each black band goes out through PrintKBand under the
 * "BlackPa" code.
 */
#include "Ribbon/RbnK3Paper.h"

RbnK3Paper::RbnK3Paper(const JobInfo& jobInfo, xImage* pxImage)
    : RbnKOnly(jobInfo, pxImage)
{
}

RbnK3Paper::~RbnK3Paper() = default;

bool RbnK3Paper::PrintK3Paper(const XRECT& rect)
{
    return PrintKBand(rect, "BlackPa", "Method PrintK3Paper in");
}

bool RbnK3Paper::PrintBand(const XRECT& band)
{
    return PrintK3Paper(band);
}
