// Colour ribbon with a second black panel: on a split-ribbon card the front
// keeps its own black.
#ifndef TARVO_RIBBON_RBNYMCKK_H
#define TARVO_RIBBON_RBNYMCKK_H

#include "Ribbon/RbnYMCK.h"

class RbnYMCKK : public RbnYMCK {
public:
    RbnYMCKK(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCKK() override;

protected:
    void CreateNormalPage() override;
    const SendOrders* Orders() const override;
};

#endif
