/*
 * Silver ribbon built on RbnYMCS but sending the colour ribbons' way: each send operation walks
 * kOrders through SendPart, and the normal flow is split-aware.
 */
#include "Ribbon/RbnYMCKS.h"

namespace {

// Mono sends K without S; S follows K on a whole colour side and on the split back.
const SendOrders kOrders = {
    {PANEL_YMC, PANEL_K, PANEL_S}, {PANEL_K}, // one side: colour, mono
    {PANEL_YMC}, {PANEL_YMC},                 // split front
    {PANEL_K, PANEL_S}, {PANEL_K, PANEL_S},   // split back
};

} // namespace

RbnYMCKS::RbnYMCKS(const JobInfo& jobInfo, xImage* pxImage)
    : RbnYMCS(jobInfo, pxImage)
{
    if (m_jobInfo.IsNeedSplit()) {
        m_printType = PRINT_TYPE_SPLIT;
    }
}

RbnYMCKS::~RbnYMCKS() = default;

bool RbnYMCKS::SendOnePage()
{
    return SendPart(SEND_ONE_PAGE);
}

bool RbnYMCKS::SendSplitFirstPart()
{
    return SendPart(SEND_SPLIT_FIRST);
}

bool RbnYMCKS::SendSplitSecondPart()
{
    return SendPart(SEND_SPLIT_SECOND);
}

void RbnYMCKS::CreateNormalPage()
{
    CreateSplitAwarePage();
}

void RbnYMCKS::CreateMonoPage()
{
    // The qualified call takes RbnType's mono flow directly, passing over whatever RbnYMCS does in
    // between.
    RbnType::CreateMonoPage();
}

const SendOrders* RbnYMCKS::Orders() const
{
    return &kOrders;
}
