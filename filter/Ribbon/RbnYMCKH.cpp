#include "Ribbon/RbnYMCKH.h"

#include "Log/log4z.h"

namespace {

const SendOrders kOrders = {
    {PANEL_YMC, PANEL_K, PANEL_H}, {PANEL_K, PANEL_H}, // one side: colour, mono
    {PANEL_YMC}, {PANEL_YMC},                          // split front
    {PANEL_K, PANEL_H}, {PANEL_K, PANEL_H},            // split back
};

} // namespace

const char* const RbnYMCKH::S_HValidPath[2] = {"hValid.bmp", "hValidR.bmp"};

RbnYMCKH::RbnYMCKH(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnYMCK>(jobInfo, pxImage)
{
}

RbnYMCKH::~RbnYMCKH() = default;

bool RbnYMCKH::CombiMask(xImage*)
{
    return MakeSpecialPanel(PANEL_H, m_xImageH, S_HValidPath,
                            [] { FILTER_LOG(LOG_LEVEL_DEBUG, "RbnYMCKH Load hValid bitmap failed"); });
}

bool RbnYMCKH::PrintH()
{
    return SendSpecialPanel(PANEL_H, m_xImageH);
}

bool RbnYMCKH::PrintPanel(panel_t panel)
{
    return panel == PANEL_H ? PrintH() : RbnSpecial<RbnYMCK>::PrintPanel(panel);
}

const SendOrders* RbnYMCKH::Orders() const
{
    return &kOrders;
}
