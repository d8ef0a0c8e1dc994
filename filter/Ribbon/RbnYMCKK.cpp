#include "Ribbon/RbnYMCKK.h"

namespace {

// The split front sends what a whole side sends.
const SendOrders kOrders = {
    {PANEL_YMC, PANEL_K}, {PANEL_K}, // one side: colour, mono
    {PANEL_YMC, PANEL_K}, {PANEL_K}, // split front
    {PANEL_K}, {PANEL_K},            // split back
};

} // namespace

RbnYMCKK::RbnYMCKK(const JobInfo& jobInfo, xImage* pxImage)
    : RbnYMCK(jobInfo, pxImage)
{
}

RbnYMCKK::~RbnYMCKK() = default;

void RbnYMCKK::CreateNormalPage()
{
    if (IsSplitBack()) {
        CreateMonoPage();
    } else {
        CreateFullColorPage();
    }
}

const SendOrders* RbnYMCKK::Orders() const
{
    return &kOrders;
}
