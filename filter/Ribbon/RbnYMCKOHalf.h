// Overlay ribbon whose colour panels cover at most half the card; the black
// and overlay panels stay whole.
#ifndef TARVO_RIBBON_RBNYMCKOHALF_H
#define TARVO_RIBBON_RBNYMCKOHALF_H

#include "Ribbon/RbnYMCKO.h"

class RbnYMCKOHalf : public RbnYMCKO {
public:
    RbnYMCKOHalf(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCKOHalf() override;

protected:
    using RbnYMCKO::PrintYMC;
    // The colour panels of the band of rows that hold colour.
    bool PrintYMC() override;
};

#endif
