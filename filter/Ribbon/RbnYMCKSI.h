// Colour ribbon with a silver and an interval panel after the black one.
// The silver is cleared under the interval area.
#ifndef TARVO_RIBBON_RBNYMCKSI_H
#define TARVO_RIBBON_RBNYMCKSI_H

#include "Ribbon/RbnYMCKI.h"

class RbnYMCKSI : public RbnYMCKI {
public:
    RbnYMCKSI(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCKSI() override;

    // Makes the silver panel from the side's "sValid" mask (uniform without
    // one) and the interval panel from its "iValid" mask; always true.
    bool CombiMask(xImage* pMask) override;

protected:
    virtual bool PrintS();
    bool PrintPanel(panel_t panel) override;
    const SendOrders* Orders() const override;

    xImage m_xImageS;
};

#endif
