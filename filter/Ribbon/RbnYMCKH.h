// Colour ribbon with a heat seal panel after the black one.
// On a split-ribbon card the heat seal goes with the black, on the back.
#ifndef TARVO_RIBBON_RBNYMCKH_H
#define TARVO_RIBBON_RBNYMCKH_H

#include "Ribbon/RbnSpecial.h"

class RbnYMCKH : public RbnSpecial<RbnYMCK> {
public:
    RbnYMCKH(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCKH() override;

    // Makes the heat seal panel from the side's "hValid" mask; uniform
    // without one.
    bool CombiMask(xImage* pMask) override;

protected:
    virtual bool PrintH();
    bool PrintPanel(panel_t panel) override;
    const SendOrders* Orders() const override;

    xImage m_xImageH;
};

#endif
