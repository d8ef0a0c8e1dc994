/*
 * A black-only ribbon for plastic cards: each black band goes out through PrintKBand under the
 * "BlackPl" code.
 */
#include "Ribbon/RbnK2Plastic.h"

RbnK2Plastic::RbnK2Plastic(const JobInfo& jobInfo, xImage* pxImage)
    : RbnKOnly(jobInfo, pxImage)
{
}

RbnK2Plastic::~RbnK2Plastic() = default;

bool RbnK2Plastic::PrintK2Plastic(const XRECT& rect)
{
    return PrintKBand(rect, "BlackPl", "Method PrintK2Plastic in");
}

bool RbnK2Plastic::PrintBand(const XRECT& band)
{
    return PrintK2Plastic(band);
}
