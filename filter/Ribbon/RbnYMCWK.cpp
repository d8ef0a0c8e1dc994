/*
 * Adds a white panel to the YMCK ribbon. CombiMask builds it in m_xImageW through
 * MakeSpecialPanel, and PrintPanel sends it when the send order reaches PANEL_W, passing the
 * colour and black panels to the base.
 */
#include "Ribbon/RbnYMCWK.h"

namespace {

const SendOrders kOrders = {
    {PANEL_YMC, PANEL_W, PANEL_K}, {PANEL_W, PANEL_K}, // one side: colour, mono
    {PANEL_YMC, PANEL_W}, {PANEL_YMC, PANEL_W},        // split front
    {PANEL_K}, {PANEL_K},                              // split back
};

} // namespace

RbnYMCWK::RbnYMCWK(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnYMCK>(jobInfo, pxImage)
{
}

RbnYMCWK::~RbnYMCWK() = default;

bool RbnYMCWK::CombiMask(xImage*)
{
    return MakeSpecialPanel(PANEL_W, m_xImageW, {__FILE__, __LINE__});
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
