/*
 * Ribbon with a silver panel and no black. The page is always prepared as colour planes, and every
 * send goes out as one page of YMC followed by S, whether it is one side or either split part.
 */
#include "Ribbon/RbnYMCS.h"

#include "Log/log4z.h"

namespace {

const SendOrders kOrders = {
    {PANEL_YMC, PANEL_S}, {PANEL_YMC, PANEL_S}, // one side: colour, mono
    {PANEL_YMC, PANEL_S}, {PANEL_YMC, PANEL_S}, // split front
    {PANEL_YMC, PANEL_S}, {PANEL_YMC, PANEL_S}, // split back
};

} // namespace

RbnYMCS::RbnYMCS(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnType>(jobInfo, pxImage)
{
}

RbnYMCS::~RbnYMCS() = default;

bool RbnYMCS::CombiMask(xImage*)
{
    return MakeSpecialPanel(PANEL_S, m_xImageS, {__FILE__, __LINE__});
}

bool RbnYMCS::SendOnePage()
{
    return SendPart(SEND_ONE_PAGE);
}

bool RbnYMCS::SendSplitFirstPart()
{
    return SendOnePage();
}

bool RbnYMCS::SendSplitSecondPart()
{
    return SendOnePage();
}

void RbnYMCS::CreateNormalPage()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "RbnYMCS CreateNormalPage in");
    CreateColorOnlyPage();
}

void RbnYMCS::CreateMonoPage()
{
    // The qualified call keeps this class's colour-only page even if a subclass overrides
    // CreateNormalPage.
    RbnYMCS::CreateNormalPage();
}

bool RbnYMCS::PrintS()
{
    return SendSpecialPanel(PANEL_S, m_xImageS);
}

bool RbnYMCS::PrintPanel(panel_t panel)
{
    return panel == PANEL_S ? PrintS() : RbnSpecial<RbnType>::PrintPanel(panel);
}

const SendOrders* RbnYMCS::Orders() const
{
    return &kOrders;
}
