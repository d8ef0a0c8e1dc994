// Special panels: interval, silver, white, heat seal, fluorescent and
// overlay. Each is a uniform 8-bit panel of one fill level whose area on the
// card is drawn by a mask file of the side, black marking the area. The
// ribbons that carry them make and send them through RbnSpecial.
#ifndef TARVO_RIBBON_RBNSPECIAL_H
#define TARVO_RIBBON_RBNSPECIAL_H

#include "Log/log4z.h"
#include "Ribbon/RbnType.h"
#include "Ribbon/RbnYMCK.h"

// What a special panel is: its name in the panel head, its fixed size in
// dots, its level inside the mask's black area and its mask files.
struct SpecialPanel {
    panel_t panel;
    const char* colorCode;
    uint width;
    uint height;
    byte level;
    // Preceded by the overlay area command; the retransfer models print no
    // such panel at all.
    bool overlayArea;
    // Left out of the side when it was not made (no mask); any other panel
    // that is missing fails the side.
    bool optional;
    // The mask file of the front and of the back, indexed by side_e.
    const char* maskFiles[2];
    // Logged by the ribbons whose panel stays uniform without its mask.
    const char* maskFailedText;
};

// The table row of a special panel; null for the colour and black panels.
const SpecialPanel* FindSpecialPanel(panel_t panel);

// Adds the making and sending of special panels to a ribbon base.
template <class Base>
class RbnSpecial : public Base {
public:
    using Base::Base;

protected:
    // The panel uniform at its level over its whole size; false (and an
    // empty panel) when it could not be made.
    bool CreateSpecialPanel(panel_t kind, xImage& panel);
    // The side's mask of the panel, prepared to the page's size; false when
    // it cannot be read.
    bool LoadPanelMask(panel_t kind, xImage& mask);
    // The same, and a mask that cannot be read logs the panel's text with
    // the ribbon class's own source position.
    bool LoadPanelMask(panel_t kind, xImage& mask, const LogSite& from);
    // Keeps the panel's level where the mask is black and clears the rest.
    // A mask of another size than the panel changes nothing (false).
    static bool KeepUnderBlack(xImage& panel, xImage& mask);
    // The whole scheme: the uniform panel, then the side's mask shapes it.
    // Without a readable mask the panel stays uniform, the panel's text is
    // logged from the ribbon class's position, and the result is true.
    bool MakeSpecialPanel(panel_t kind, xImage& panel, const LogSite& from);
    // Sends the panel whole, after the overlay area command where it takes
    // one. A panel that was not made is left out when optional, else fails.
    bool SendSpecialPanel(panel_t kind, xImage& panel);
};

extern template class RbnSpecial<RbnType>;
extern template class RbnSpecial<RbnYMCK>;

#endif
