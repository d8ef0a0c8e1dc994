#include "Ribbon/RbnYMCKI.h"

namespace {

const SendOrders kOrders = {
    {PANEL_YMC, PANEL_K, PANEL_I}, {PANEL_K, PANEL_I}, // one side: colour, mono
    {PANEL_YMC}, {PANEL_YMC},                          // split front
    {PANEL_K, PANEL_I}, {PANEL_K, PANEL_I},            // split back
};

} // namespace

RbnYMCKI::RbnYMCKI(const JobInfo& jobInfo, xImage* pxImage)
    : RbnSpecial<RbnYMCK>(jobInfo, pxImage)
{
}

RbnYMCKI::~RbnYMCKI() = default;

bool RbnYMCKI::CombiMask(xImage*)
{
    xImage mask;
    if (!LoadPanelMask(PANEL_I, mask, {__FILE__, __LINE__})) {
        return true;
    }
    return MakeIntervalPanel(mask);
}

bool RbnYMCKI::MakeIntervalPanel(xImage& mask)
{
    // The page is whitened even where the mask cannot shape the panel.
    if (m_pxImage) {
        m_pxImage->CombiMask(&mask, MASK_VALID_WHITE, 0, 255);
    }
    // A false here returns before KeepUnderBlack, leaving the page whitened but no shaped panel.
    if (!CreateSpecialPanel(PANEL_I, m_xImageI)) {
        return false;
    }
    return KeepUnderBlack(m_xImageI, mask);
}

bool RbnYMCKI::PrintI()
{
    return SendSpecialPanel(PANEL_I, m_xImageI);
}

bool RbnYMCKI::PrintPanel(panel_t panel)
{
    return panel == PANEL_I ? PrintI() : RbnSpecial<RbnYMCK>::PrintPanel(panel);
}

const SendOrders* RbnYMCKI::Orders() const
{
    return &kOrders;
}
