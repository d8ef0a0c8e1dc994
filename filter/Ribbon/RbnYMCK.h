// Colour ribbon: yellow, magenta, cyan and black panels. Its colour flow and
// split-ribbon marking serve every colour ribbon derived from it.
#ifndef TARVO_RIBBON_RBNYMCK_H
#define TARVO_RIBBON_RBNYMCK_H

#include "Log/log4z.h"
#include "Ribbon/RbnType.h"

class RbnYMCK : public RbnType {
public:
    // With the split-ribbon option every panel is marked split, in simplex
    // jobs too.
    RbnYMCK(const JobInfo& jobInfo, xImage* pxImage);
    ~RbnYMCK() override;

    bool SendOnePage() override;
    bool SendSplitFirstPart() override;
    bool SendSplitSecondPart() override;

protected:
    void CreateNormalPage() override;
    const SendOrders* Orders() const override;

    // The colour panels of the half-card ribbons: the band of rows that hold
    // colour, at most half the card, logged with the ribbon class's own
    // source position.
    bool PrintHalfCardYMC(const LogSite& from);
};

#endif
