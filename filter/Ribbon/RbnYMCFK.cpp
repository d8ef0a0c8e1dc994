#include "Ribbon/RbnYMCFK.h"

#include "Log/log4z.h"

namespace {

const SendOrders kOrders = {
    {PANEL_YMC, PANEL_F, PANEL_K}, {PANEL_F, PANEL_K}, // one side: colour, mono
    {PANEL_YMC, PANEL_F}, {PANEL_YMC, PANEL_F},        // split front
    {PANEL_K}, {PANEL_K},                              // split back
};

} // namespace

const char* const RbnYMCFK::S_FValidPath[2] = {"fValid.bmp", "fValidR.bmp"};

RbnYMCFK::RbnYMCFK(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnYMCK>(jobInfo, pxImage)
{
}

RbnYMCFK::~RbnYMCFK() = default;

bool RbnYMCFK::CombiMask(xImage*)
{
    return MakeSpecialPanel(PANEL_F, m_xImageF, S_FValidPath,
                            [] { FILTER_LOG(LOG_LEVEL_DEBUG, "RbnYMCFK Load fValid bitmap failed"); });
}

bool RbnYMCFK::PrintF()
{
    return SendSpecialPanel(PANEL_F, m_xImageF);
}

bool RbnYMCFK::PrintPanel(panel_t panel)
{
    return panel == PANEL_F ? PrintF() : RbnSpecial<RbnYMCK>::PrintPanel(panel);
}

const SendOrders* RbnYMCFK::Orders() const
{
    return &kOrders;
}
