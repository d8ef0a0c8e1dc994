// What the black-only ribbons share: every page in the mono flow, and one
// black panel per side covering only the rows that carry black. Each class
// supplies the sender of that band, with its own colour code.
#ifndef TARVO_RIBBON_RBNKONLY_H
#define TARVO_RIBBON_RBNKONLY_H

#include "Ribbon/RbnType.h"

class RbnKOnly : public RbnType {
public:
    RbnKOnly(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnKOnly() override;

    // The mono flow, whatever the mono-print option says.
    void CreatePage() override;
    bool SendOnePage() override;
    // Each part of a split-ribbon card sends its own black band.
    bool SendSplitFirstPart() override;
    bool SendSplitSecondPart() override;

protected:
    virtual bool PrintBand(const XRECT& band) = 0;
};

#endif
