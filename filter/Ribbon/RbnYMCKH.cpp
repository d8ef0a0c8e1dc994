/*
 * Heat-seal ribbon: RbnYMCK's flow plus an H panel, which CombiMask makes and PrintPanel sends
 * when SendPart's walk over kOrders reaches it.
 */
#include "Ribbon/RbnYMCKH.h"

namespace {

// H follows K in every order that has black, mono included, and never goes out with the split
// front's colour.
const SendOrders kOrders = {
    {PANEL_YMC, PANEL_K, PANEL_H}, {PANEL_K, PANEL_H}, // one side: colour, mono
    {PANEL_YMC}, {PANEL_YMC},                          // split front
    {PANEL_K, PANEL_H}, {PANEL_K, PANEL_H},            // split back
};

} // namespace

RbnYMCKH::RbnYMCKH(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnYMCK>(jobInfo, pxImage)
{
}

RbnYMCKH::~RbnYMCKH() = default;

bool RbnYMCKH::CombiMask(xImage*)
{
    return MakeSpecialPanel(PANEL_H, m_xImageH, {__FILE__, __LINE__});
}

bool RbnYMCKH::PrintH()
{
    return SendSpecialPanel(PANEL_H, m_xImageH);
}

bool RbnYMCKH::PrintPanel(panel_t panel)
{
    // Other panels go to the base.
    return panel == PANEL_H ? PrintH() : RbnSpecial<RbnYMCK>::PrintPanel(panel);
}

const SendOrders* RbnYMCKH::Orders() const
{
    return &kOrders;
}
