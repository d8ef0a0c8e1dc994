// Colour ribbon with a white panel between the colour and the black panels.
// On a split-ribbon card the white goes with the colour, on the front.
#ifndef TARVO_RIBBON_RBNYMCWK_H
#define TARVO_RIBBON_RBNYMCWK_H

#include "Ribbon/RbnSpecial.h"

class RbnYMCWK : public RbnSpecial<RbnYMCK> {
public:
    RbnYMCWK(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCWK() override;

    // Makes the white panel from the side's "wValid" mask; uniform
    // without one.
    bool CombiMask(xImage* pMask) override;

protected:
    virtual bool PrintW();
    bool PrintPanel(panel_t panel) override;
    const SendOrders* Orders() const override;

    xImage m_xImageW;
};

#endif
