// Colour ribbon with an interval panel after the black one. Nothing is
// printed under the interval area: the page is whitened there before its
// planes are made.
#ifndef TARVO_RIBBON_RBNYMCKI_H
#define TARVO_RIBBON_RBNYMCKI_H

#include "Ribbon/RbnSpecial.h"

class RbnYMCKI : public RbnSpecial<RbnYMCK> {
public:
    RbnYMCKI(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCKI() override;

    // Makes the interval panel from the side's "iValid" mask; without one
    // the side has no interval panel and its page is left as it is.
    bool CombiMask(xImage* pMask) override;

protected:
    // The interval panel; nothing is sent when the side has none.
    virtual bool PrintI();
    bool PrintPanel(panel_t panel) override;
    const SendOrders* Orders() const override;

    // Whitens the page where the mask is not white and makes the interval
    // panel at its level where the mask is black.
    bool MakeIntervalPanel(xImage& mask);

    xImage m_xImageI;
};

#endif
