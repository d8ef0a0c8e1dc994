/*
 * Sends each side, and each part of a split-ribbon card, as a single black band through the
 * derived class's PrintBand.
 */
#include "Ribbon/RbnKOnly.h"

RbnKOnly::RbnKOnly(const JobInfo& jobInfo, xImage* pxImage)
    : RbnType(jobInfo, pxImage)
{
}

RbnKOnly::~RbnKOnly() = default;

void RbnKOnly::CreatePage()
{
    CreateMonoPage();
}

bool RbnKOnly::SendOnePage()
{
    // An all-zero black plane sends nothing and counts as success.
    if (IsWhite(&m_pxImageK)) {
        return true;
    }
    return PrintBand(InkedBlackBand());
}

bool RbnKOnly::SendSplitFirstPart()
{
    return SendOnePage();
}

bool RbnKOnly::SendSplitSecondPart()
{
    return SendOnePage();
}
