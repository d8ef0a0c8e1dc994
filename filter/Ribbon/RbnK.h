// Black-only ribbon.
#ifndef TARVO_RIBBON_RBNK_H
#define TARVO_RIBBON_RBNK_H

#include "Ribbon/RbnKOnly.h"

class RbnK : public RbnKOnly {
public:
    RbnK(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnK() override;

protected:
    // Sends the band through RbnType::PrintK under the plain "Black" code.
    bool PrintBand(const XRECT& band) override;
};

#endif
