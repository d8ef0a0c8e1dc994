/*
 * Colour ribbon: each send operation hands its part to SendPart, which walks the matching kOrders
 * entry through PrintPanel and stops at the first failing panel.
 */
#include "Ribbon/RbnYMCK.h"

namespace {

// Mono sends black only; a split card sends colour on the front and black on the back, in a mono
// job too.
const SendOrders kOrders = {
    {PANEL_YMC, PANEL_K}, {PANEL_K}, // one side: colour, mono
    {PANEL_YMC}, {PANEL_YMC},        // split front
    {PANEL_K}, {PANEL_K},            // split back
};

} // namespace

RbnYMCK::RbnYMCK(const JobInfo& jobInfo, xImage* pxImage)
    : RbnType(jobInfo, pxImage)
{
    if (m_jobInfo.IsNeedSplit()) {
        m_printType = PRINT_TYPE_SPLIT;
    }
}

RbnYMCK::~RbnYMCK() = default;

bool RbnYMCK::SendOnePage()
{
    return SendPart(SEND_ONE_PAGE);
}

bool RbnYMCK::SendSplitFirstPart()
{
    return SendPart(SEND_SPLIT_FIRST);
}

bool RbnYMCK::SendSplitSecondPart()
{
    return SendPart(SEND_SPLIT_SECOND);
}

void RbnYMCK::CreateNormalPage()
{
    CreateSplitAwarePage();
}

const SendOrders* RbnYMCK::Orders() const
{
    return &kOrders;
}

bool RbnYMCK::PrintHalfCardYMC(const LogSite& from)
{
    XRECT band = HalfCardBand();
    FILTER_LOG_AT(from.file, from.line, LOG_LEVEL_DEBUG, "Rect left:%d, right: %d, top: %d, bottom: %d", band.left,
                  band.right, band.top, band.bottom);
    // The qualified call reaches RbnType's band sender directly, without virtual dispatch to any
    // subclass's band override.
    return RbnType::PrintYMC(band);
}
