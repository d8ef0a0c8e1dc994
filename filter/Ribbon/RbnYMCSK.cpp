#include "Ribbon/RbnYMCSK.h"

namespace {

const SendOrders kOrders = {
    {PANEL_YMC, PANEL_S, PANEL_K}, {PANEL_K},   // one side: colour, mono
    {PANEL_YMC, PANEL_S}, {PANEL_YMC, PANEL_S}, // split front
    {PANEL_K}, {PANEL_K},                       // split back
};

} // namespace

RbnYMCSK::RbnYMCSK(const JobInfo& jobInfo, xImage* pxImage)
    : RbnYMCKS(jobInfo, pxImage)
{
}

RbnYMCSK::~RbnYMCSK() = default;

const SendOrders* RbnYMCSK::Orders() const
{
    return &kOrders;
}
