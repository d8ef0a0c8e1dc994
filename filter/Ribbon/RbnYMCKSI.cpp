/*
 * Adds a silver panel to the YMCKI ribbon. CombiMask builds the silver plane in m_xImageS, trims
 * it by the side's silver mask and clears it where the interval mask lies. PrintPanel sends that
 * plane when the send order reaches PANEL_S and passes every other panel to RbnYMCKI.
 */
#include "Ribbon/RbnYMCKSI.h"

#include "Log/log4z.h"

namespace {

// Silver and interval always follow black, and a split card gets colour alone on its front.
const SendOrders kOrders = {
    {PANEL_YMC, PANEL_K, PANEL_S, PANEL_I}, {PANEL_K, PANEL_S, PANEL_I}, // one side: colour, mono
    {PANEL_YMC}, {PANEL_YMC},                                            // split front
    {PANEL_K, PANEL_S, PANEL_I}, {PANEL_K, PANEL_S, PANEL_I},            // split back
};

} // namespace

RbnYMCKSI::RbnYMCKSI(const JobInfo& jobInfo, xImage* pxImage)
    : RbnYMCKI(jobInfo, pxImage)
{
}

RbnYMCKSI::~RbnYMCKSI() = default;

bool RbnYMCKSI::CombiMask(xImage*)
{
    CreateSpecialPanel(PANEL_S, m_xImageS);
    xImage silverMask;
    if (LoadPanelMask(PANEL_S, silverMask)) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "RbnYMCKSI Load sValid bitmap succeeded!");
        KeepUnderBlack(m_xImageS, silverMask);
    }

    xImage intervalMask;
    // A side without an interval mask is not an error.
    if (!LoadPanelMask(PANEL_I, intervalMask)) {
        return true;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "RbnYMCKSI Load iValid bitmap succeeded!");
    MakeIntervalPanel(intervalMask);
    // No silver where the interval lies.
    m_xImageS.CombiMask(&intervalMask, MASK_VALID_WHITE, 0, 0);
    return true;
}

bool RbnYMCKSI::PrintS()
{
    return SendSpecialPanel(PANEL_S, m_xImageS);
}

bool RbnYMCKSI::PrintPanel(panel_t panel)
{
    return panel == PANEL_S ? PrintS() : RbnYMCKI::PrintPanel(panel);
}

const SendOrders* RbnYMCKSI::Orders() const
{
    return &kOrders;
}
