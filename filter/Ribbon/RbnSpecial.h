// Special panels: interval, silver, white, heat seal, fluorescent and
// overlay. Each is a uniform 8-bit panel of one fill level whose area on the
// card is drawn by a mask file of the side, black marking the area. The
// ribbons that carry them make and send them through RbnSpecial.
#ifndef TARVO_RIBBON_RBNSPECIAL_H
#define TARVO_RIBBON_RBNSPECIAL_H

#include "Ribbon/RbnType.h"
#include "Ribbon/RbnYMCK.h"

// What a special panel is: its name in the panel head, its fixed size in
// dots and its level inside the mask's black area.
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
};

// The table row of a special panel; null for the colour and black panels.
const SpecialPanel* FindSpecialPanel(panel_t panel);

// Logs that a side's mask could not be read. Each ribbon class gives its own,
// so that the line carries that class's source position.
typedef void (*MaskFailedLog)();

// Adds the making and sending of special panels to a ribbon base.
template <class Base>
class RbnSpecial : public Base {
public:
    using Base::Base;

protected:
    // The panel uniform at its level over its whole size; false (and an
    // empty panel) when it could not be made.
    bool CreateSpecialPanel(panel_t kind, xImage& panel);
    // The side's mask from a front/back name table, prepared to the page's
    // size. A mask that cannot be read calls logFailed (unless null).
    bool LoadPanelMask(const char* const names[2], xImage& mask, MaskFailedLog logFailed);
    // Keeps the panel's level where the mask is black and clears the rest.
    // A mask of another size than the panel changes nothing (false).
    static bool KeepUnderBlack(xImage& panel, xImage& mask);
    // The whole scheme: the uniform panel, then the side's mask shapes it.
    // Without a readable mask the panel stays uniform and the result is true.
    bool MakeSpecialPanel(panel_t kind, xImage& panel, const char* const names[2], MaskFailedLog logFailed);
    // Sends the panel whole, after the overlay area command where it takes
    // one. A panel that was not made is left out when optional, else fails.
    bool SendSpecialPanel(panel_t kind, xImage& panel);
};

extern template class RbnSpecial<RbnType>;
extern template class RbnSpecial<RbnYMCK>;

#endif
