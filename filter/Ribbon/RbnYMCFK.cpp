/*
 * Fluorescent ribbon: RbnYMCK's colour flow plus an F panel, which CombiMask makes and PrintPanel
 * sends when SendPart's walk over kOrders reaches it, so F lies between YMC and K.
 */
#include "Ribbon/RbnYMCFK.h"

namespace {

// Mono drops YMC but keeps F before K; both split-front orders carry F with the colour, and the
// back has black only.
const SendOrders kOrders = {
    {PANEL_YMC, PANEL_F, PANEL_K}, {PANEL_F, PANEL_K}, // one side: colour, mono
    {PANEL_YMC, PANEL_F}, {PANEL_YMC, PANEL_F},        // split front
    {PANEL_K}, {PANEL_K},                              // split back
};

} // namespace

RbnYMCFK::RbnYMCFK(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnYMCK>(jobInfo, pxImage)
{
}

RbnYMCFK::~RbnYMCFK() = default;

bool RbnYMCFK::CombiMask(xImage*)
{
    return MakeSpecialPanel(PANEL_F, m_xImageF, {__FILE__, __LINE__});
}

bool RbnYMCFK::PrintF()
{
    return SendSpecialPanel(PANEL_F, m_xImageF);
}

bool RbnYMCFK::PrintPanel(panel_t panel)
{
    // Any other panel, YMC and K among them, goes to the base.
    return panel == PANEL_F ? PrintF() : RbnSpecial<RbnYMCK>::PrintPanel(panel);
}

const SendOrders* RbnYMCFK::Orders() const
{
    return &kOrders;
}
