// Black-only ribbon for paper cards.
#ifndef TARVO_RIBBON_RBNK3PAPER_H
#define TARVO_RIBBON_RBNK3PAPER_H

#include "Ribbon/RbnKOnly.h"

class RbnK3Paper : public RbnKOnly {
public:
    RbnK3Paper(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnK3Paper() override;

    // One band of the black plane as a "BlackPa" panel.
    bool PrintK3Paper(const XRECT& rect);

protected:
    bool PrintBand(const XRECT& band) override;
};

#endif
