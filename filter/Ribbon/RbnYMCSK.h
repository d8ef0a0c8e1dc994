// Colour ribbon with silver and then black. In mono print only the black
// panel goes out; on a split-ribbon card the silver goes with the colour, on
// the front.
#ifndef TARVO_RIBBON_RBNYMCSK_H
#define TARVO_RIBBON_RBNYMCSK_H

#include "Ribbon/RbnYMCKS.h"

class RbnYMCSK : public RbnYMCKS {
public:
    RbnYMCSK(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCSK() override;

protected:
    const SendOrders* Orders() const override;
};

#endif
