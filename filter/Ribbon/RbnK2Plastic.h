// Black-only ribbon for plastic cards.
#ifndef TARVO_RIBBON_RBNK2PLASTIC_H
#define TARVO_RIBBON_RBNK2PLASTIC_H

#include "Ribbon/RbnKOnly.h"

class RbnK2Plastic : public RbnKOnly {
public:
    RbnK2Plastic(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnK2Plastic() override;

    // One band of the black plane as a "BlackPl" panel.
    bool PrintK2Plastic(const XRECT& rect);

protected:
    bool PrintBand(const XRECT& band) override;
};

#endif
