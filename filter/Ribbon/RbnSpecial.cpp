#include "Ribbon/RbnSpecial.h"

#include "Log/log4z.h"

namespace {

// Sizes and levels are fixed: they follow neither the model nor the
// resolution options. 1324 x 2112 is the retransfer models' 600-dpi page,
// 656 x 1016 the direct-to-card models' 300-dpi page.
const SpecialPanel kSpecialPanels[] = {
    // panel, code, width, height, level, overlay area, optional, masks (front, back), text without a mask
    {PANEL_I, "Interval", 1324, 2112, 255, false, true, {"iValid.bmp", "iValidR.bmp"},
     "RbnYMCKI Load iValid bitmap failed"},
    {PANEL_S, "Silver", 1324, 2112, 255, false, false, {"sValid.bmp", "sValidR.bmp"},
     "RbnYMCS Load sValid bitmap failed"},
    {PANEL_W, "White", 1324, 2112, 255, false, false, {"wValid.bmp", "wValidR.bmp"},
     "RbnYMCWK Load wValid bitmap failed"},
    {PANEL_H, "HeatSeal", 1324, 2112, 255, false, false, {"hValid.bmp", "hValidR.bmp"},
     "RbnYMCKH Load hValid bitmap failed"},
    {PANEL_F, "Fluor", 1324, 2112, 180, false, false, {"fValid.bmp", "fValidR.bmp"},
     "RbnYMCFK Load fValid bitmap failed"},
    {PANEL_O, "OverCort", 656, 1016, 200, true, false, {"oValid.bmp", "oValidR.bmp"},
     "RbnYMCKO Load oValid bitmap failed"},
};

// The row of a panel that a ribbon names as special; a panel without one is
// a fault of the ribbon class, logged.
const SpecialPanel* RowOf(panel_t panel)
{
    const SpecialPanel* row = FindSpecialPanel(panel);
    if (!row) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Panel %d is not a special panel", panel);
    }
    return row;
}

} // namespace

const SpecialPanel* FindSpecialPanel(panel_t panel)
{
    for (const SpecialPanel& row : kSpecialPanels) {
        if (row.panel == panel) {
            return &row;
        }
    }
    return nullptr;
}

template <class Base>
bool RbnSpecial<Base>::CreateSpecialPanel(panel_t kind, xImage& panel)
{
    const SpecialPanel* row = RowOf(kind);
    if (!row) {
        return false;
    }
    if (!this->CreateUniformPanel(panel, row->width, row->height, row->level)) {
        panel.Destory();
        FILTER_LOG(LOG_LEVEL_ERROR, "Create %s panel of %ux%u failed", row->colorCode, row->width, row->height);
        return false;
    }
    return true;
}

template <class Base>
bool RbnSpecial<Base>::LoadPanelMask(panel_t kind, xImage& mask)
{
    const SpecialPanel* row = RowOf(kind);
    return row && this->LoadSideMask(row->maskFiles, mask);
}

template <class Base>
bool RbnSpecial<Base>::LoadPanelMask(panel_t kind, xImage& mask, const LogSite& from)
{
    if (LoadPanelMask(kind, mask)) {
        return true;
    }
    if (const SpecialPanel* row = FindSpecialPanel(kind)) {
        FILTER_LOG_AT(from.file, from.line, LOG_LEVEL_DEBUG, "%s", row->maskFailedText);
    }
    return false;
}

template <class Base>
bool RbnSpecial<Base>::KeepUnderBlack(xImage& panel, xImage& mask)
{
    return panel.CombiMask(&mask, MASK_VALID_BLACK, 0, 0);
}

template <class Base>
bool RbnSpecial<Base>::MakeSpecialPanel(panel_t kind, xImage& panel, const LogSite& from)
{
    if (!CreateSpecialPanel(kind, panel)) {
        return false;
    }
    xImage mask;
    if (!LoadPanelMask(kind, mask, from)) {
        return true;
    }
    return KeepUnderBlack(panel, mask);
}

template <class Base>
bool RbnSpecial<Base>::SendSpecialPanel(panel_t kind, xImage& panel)
{
    const SpecialPanel* row = RowOf(kind);
    if (!row) {
        return false;
    }
    // The retransfer models have no overlay: neither its area nor its panel.
    if (row->overlayArea && this->IsRetransfer()) {
        return true;
    }
    if (panel.IsEmpty()) {
        if (row->optional) {
            return true;
        }
        FILTER_LOG(LOG_LEVEL_DEBUG, "No %s panel was made, the side is not sent", row->colorCode);
        return false;
    }
    if (row->overlayArea) {
        if (!this->m_pCmdHandler) {
            FILTER_LOG(LOG_LEVEL_DEBUG, "No command handler for the %s panel", row->colorCode);
            return false;
        }
        // The overlay is always laid at 300 dpi, whatever the dpi options.
        const XRECT area = {0, 0, static_cast<int>(panel.GetWidth()), static_cast<int>(panel.GetHeight())};
        if (!this->SendArea(&CmdHandler::wrSetO, area, DPI_300_300)) {
            return false;
        }
    }
    return this->PrintSpecialPanel(row->colorCode, panel);
}

template class RbnSpecial<RbnType>;
template class RbnSpecial<RbnYMCK>;
