// Half-card colour ribbon: its colour panels cover at most half the card.
#ifndef TARVO_RIBBON_RBNYMCKHALF_H
#define TARVO_RIBBON_RBNYMCKHALF_H

#include "Ribbon/RbnYMCK.h"

class RbnYMCKHalf : public RbnYMCK {
public:
    RbnYMCKHalf(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCKHalf() override;

protected:
    using RbnYMCK::PrintYMC;
    // The colour panels of the band of rows that hold colour.
    bool PrintYMC() override;
};

#endif
