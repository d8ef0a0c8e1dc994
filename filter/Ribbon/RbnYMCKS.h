// Colour ribbon with black and then silver. In mono print only the black
// panel goes out; on a split-ribbon card the silver goes with the black, on
// the back.
#ifndef TARVO_RIBBON_RBNYMCKS_H
#define TARVO_RIBBON_RBNYMCKS_H

#include "Ribbon/RbnYMCS.h"

class RbnYMCKS : public RbnYMCS {
public:
    // With the split-ribbon option every panel is marked split.
    RbnYMCKS(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCKS() override;

    bool SendOnePage() override;
    bool SendSplitFirstPart() override;
    bool SendSplitSecondPart() override;

protected:
    // The colour ribbons' flow: black extracted under the black-area mask,
    // or on a split-ribbon card colour only on the front, black on the back.
    void CreateNormalPage() override;
    // The black plane only.
    void CreateMonoPage() override;
    const SendOrders* Orders() const override;
};

#endif
