/*
 * Overlay ribbon: RbnYMCK's flow plus an O panel, which CombiMask makes and PrintPanel sends when
 * SendPart's walk over kOrders reaches it.
 */
#include "Ribbon/RbnYMCKO.h"

namespace {

// O follows K on a whole side, mono included; on a split card it goes with YMC on the front,
// leaving the back black only.
const SendOrders kOrders = {
    {PANEL_YMC, PANEL_K, PANEL_O}, {PANEL_K, PANEL_O}, // one side: colour, mono
    {PANEL_YMC, PANEL_O}, {PANEL_YMC, PANEL_O},        // split front
    {PANEL_K}, {PANEL_K},                              // split back
};

} // namespace

RbnYMCKO::RbnYMCKO(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnYMCK>(jobInfo, pxImage)
{
}

RbnYMCKO::~RbnYMCKO() = default;

bool RbnYMCKO::CombiMask(xImage*)
{
    return MakeSpecialPanel(PANEL_O, m_xImageO, {__FILE__, __LINE__});
}

bool RbnYMCKO::PrintO()
{
    return SendSpecialPanel(PANEL_O, m_xImageO);
}

bool RbnYMCKO::PrintPanel(panel_t panel)
{
    return panel == PANEL_O ? PrintO() : RbnSpecial<RbnYMCK>::PrintPanel(panel);
}

const SendOrders* RbnYMCKO::Orders() const
{
    return &kOrders;
}
