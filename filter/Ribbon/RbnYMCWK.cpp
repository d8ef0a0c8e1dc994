#include "Ribbon/RbnYMCWK.h"

#include "Log/log4z.h"

namespace {

const SendOrders kOrders = {
    {PANEL_YMC, PANEL_W, PANEL_K}, {PANEL_W, PANEL_K}, // one side: colour, mono
    {PANEL_YMC, PANEL_W}, {PANEL_YMC, PANEL_W},        // split front
    {PANEL_K}, {PANEL_K},                              // split back
};

} // namespace

const char* const RbnYMCWK::S_WValidPath[2] = {"wValid.bmp", "wValidR.bmp"};

RbnYMCWK::RbnYMCWK(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnYMCK>(jobInfo, pxImage)
{
}

RbnYMCWK::~RbnYMCWK() = default;

bool RbnYMCWK::CombiMask(xImage*)
{
    return MakeSpecialPanel(PANEL_W, m_xImageW, S_WValidPath,
                            [] { FILTER_LOG(LOG_LEVEL_DEBUG, "RbnYMCWK Load wValid bitmap failed"); });
}

bool RbnYMCWK::PrintW()
{
    return SendSpecialPanel(PANEL_W, m_xImageW);
}

bool RbnYMCWK::PrintPanel(panel_t panel)
{
    return panel == PANEL_W ? PrintW() : RbnSpecial<RbnYMCK>::PrintPanel(panel);
}

const SendOrders* RbnYMCWK::Orders() const
{
    return &kOrders;
}
