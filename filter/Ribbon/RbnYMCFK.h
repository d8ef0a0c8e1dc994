// Colour ribbon with a fluorescent panel between the colour and the black
// panels. On a split-ribbon card the fluorescent goes with the colour, on the
// front.
#ifndef TARVO_RIBBON_RBNYMCFK_H
#define TARVO_RIBBON_RBNYMCFK_H

#include "Ribbon/RbnSpecial.h"

class RbnYMCFK : public RbnSpecial<RbnYMCK> {
public:
    RbnYMCFK(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCFK() override;

    // Makes the fluorescent panel from the side's "fValid" mask; uniform
    // without one.
    bool CombiMask(xImage* pMask) override;

protected:
    virtual bool PrintF();
    bool PrintPanel(panel_t panel) override;
    const SendOrders* Orders() const override;

    xImage m_xImageF;
};

#endif
