// Colour ribbon with an overlay panel after the black one. The overlay has
// its own print area at 300 dpi and is not printed on the retransfer models.
// On a split-ribbon card it goes with the colour, on the front.
#ifndef TARVO_RIBBON_RBNYMCKO_H
#define TARVO_RIBBON_RBNYMCKO_H

#include "Ribbon/RbnSpecial.h"

class RbnYMCKO : public RbnSpecial<RbnYMCK> {
public:
    RbnYMCKO(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCKO() override;

    // Makes the overlay panel from the side's "oValid" mask; uniform without
    // one.
    bool CombiMask(xImage* pMask) override;

protected:
    // The overlay area command and the overlay panel.
    virtual bool PrintO();
    bool PrintPanel(panel_t panel) override;
    const SendOrders* Orders() const override;

    xImage m_xImageO;
};

#endif
